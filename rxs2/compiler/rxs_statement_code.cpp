// Statement code: open statements sit on the nest stack with the forward jumps still to be
// patched; variables live in the scopes.
#include "rxs2/compiler/rxs_compile_diagnostics.h"
#include "rxs2/compiler/rxs_expression_node.h"
#include "rxs2/compiler/rxs_inter_code_context.h"
#include "rxs2/core/rxs_message.h"
#include "rxs2/core/rxs_script_block.h"
#include "rxs2/core/rxs_text_format.h"
#include "rxs2/vm/rxs_code_format.h"

namespace RXS {

namespace {
namespace statement_code {

using Nest = tRXSNestRecord;

int32_t R(int32_t reg) { return RegisterWord(reg); }

int32_t CurrentPosition(const tRXSInterCodeContext &c) {
  return c.OwnerBlock ? c.OwnerBlock->CurrentSourcePosition() : -1;
}

int32_t PositionOf(const tRXSExpressionNode *node, const tRXSInterCodeContext &c) {
  return node ? node->Position : CurrentPosition(c);
}

void ReportMessage(tRXSInterCodeContext &c, const tRXSMessage &message, int32_t position) {
  ReportCompileError(tRXSString(message.GetText()), c.OwnerBlock, position);
}

// The top nest when it is of the kind; else the mismatch is reported and there is none.
Nest *TopOfKind(tRXSInterCodeContext &c, int32_t kind) {
  if (!c.NestStack.empty() && c.NestStack.back().NestKind == kind) return &c.NestStack.back();
  tRXSString text(RXSSyntaxError().GetText());
  ReplaceMessagePlaceholder(text, tRXSString(u"%1"), tRXSString(u"statement nesting"), false);
  ReportCompileError(text, c.OwnerBlock, -1);
  return nullptr;
}

void PatchAll(tRXSInterCodeContext &c, const std::vector<int32_t> &jumps) {
  for (int32_t at : jumps) c.PatchJumpToHere(at);
}

// A jump back to a known code index.
void JumpBack(tRXSInterCodeContext &c, int32_t opcode, int32_t target, int32_t position) {
  int32_t at = c.EmitJump(opcode, position);
  c.CodeWords[size_t(at) + 1] = target - at;
}

// The condition as a flag; the jump taken when it is false, to be patched.
int32_t JumpUnless(tRXSInterCodeContext &c, tRXSExpressionNode *condition) {
  int32_t position = PositionOf(condition, c);
  int32_t r = c.GenerateStatementExpression(condition, 3);
  if (r != tRXSInterCodeContext::kFlagResult && r != tRXSInterCodeContext::kInvertedFlagResult) {
    c.EmitWord(VM_TT, position);
    c.EmitWord(R(r), -1);
    r = tRXSInterCodeContext::kFlagResult;
  }
  return c.EmitJump(r == tRXSInterCodeContext::kInvertedFlagResult ? VM_JF : VM_JNF, position);
}

// The value in the first free temporary, which the statement then keeps for itself.
int32_t ReserveValueRegister(tRXSInterCodeContext &c, tRXSExpressionNode *value) {
  int32_t counter = c.FirstTempRegister;
  int32_t v = c.GenerateExpression(counter, value, 1);
  const int32_t reg = c.FirstTempRegister;
  if (v != reg) {
    c.EmitWord(VM_CP, PositionOf(value, c));
    c.EmitWord(R(reg), -1);
    c.EmitWord(R(v), -1);
  }
  c.RaiseMaxTempRegister(counter - 1);
  c.RaiseMaxTempRegister(reg);
  ++c.FirstTempRegister;
  return reg;
}

}  // namespace statement_code
}  // namespace

void tRXSInterCodeContext::OpenBlock() {
  Scopes.Open();
  PushNest(tRXSNestRecord::kBlock);
}

tRXSNestRecord &tRXSInterCodeContext::PushNest(int32_t kind) {
  NestStack.emplace_back();
  NestStack.back().NestKind = kind;
  return NestStack.back();
}

void tRXSInterCodeContext::DeclareVariable(const char16_t *name, int32_t initialRegister) {
  using namespace statement_code;
  const int32_t position = CurrentPosition(*this);
  // A class body's own scope holds no locals: its names are members of the instance.
  if (Scopes.Count() >= (ContextKind == kContextClass ? 2 : 1)) {
    Scopes.Declare(name);
    int32_t x = -(ReservedRegisterCount + 1 + Scopes.Find(name));
    if (initialRegister != 0) {
      EmitWord(VM_CP, position);
      EmitWord(R(x), -1);
      EmitWord(R(initialRegister), -1);
    } else {
      EmitWord(VM_CL, position);
      EmitWord(R(x), -1);
    }
    return;
  }
  int32_t n = AddConstant(tRXSVariant::FromText(name));
  EmitWord(VM_SPDS, position);
  EmitWord(R(kThisRegister), -1);
  EmitWord(DataWord(n), -1);
  EmitWord(R(initialRegister), -1);
}

void tRXSInterCodeContext::LeaveBlock() {
  if (!statement_code::TopOfKind(*this, tRXSNestRecord::kBlock)) return;
  NestStack.pop_back();
  if (Scopes.Innermost()) Scopes.Close();
}

void tRXSInterCodeContext::EnterIf(tRXSExpressionNode *condition) {
  int32_t jump = statement_code::JumpUnless(*this, condition);
  if (!NestStack.empty()) NestStack.back().FirstJump = jump;
}

void tRXSInterCodeContext::LeaveIf() {
  tRXSNestRecord *nest = statement_code::TopOfKind(*this, tRXSNestRecord::kIf);
  if (!nest) return;
  PatchJumpToHere(nest->FirstJump);
  PendingElseJump = nest->FirstJump;
  NestStack.pop_back();
}

void tRXSInterCodeContext::EnterElse() {
  int32_t jump = EmitJump(VM_JMP, statement_code::CurrentPosition(*this));
  PushNest(tRXSNestRecord::kElse).SecondJump = jump;
  PatchJumpToHere(PendingElseJump);
}

void tRXSInterCodeContext::LeaveElse() {
  tRXSNestRecord *nest = statement_code::TopOfKind(*this, tRXSNestRecord::kElse);
  if (!nest) return;
  PatchJumpToHere(nest->SecondJump);
  NestStack.pop_back();
}

void tRXSInterCodeContext::EmitWhileCondition(tRXSExpressionNode *condition, bool isDoWhile) {
  using namespace statement_code;
  if (NestStack.empty()) return;
  if (!isDoWhile) {
    int32_t jump = JumpUnless(*this, condition);
    NestStack.back().ExitPatches.push_back(jump);
    return;
  }
  PatchAll(*this, NestStack.back().ContinuePatches);
  int32_t position = PositionOf(condition, *this);
  int32_t r = GenerateStatementExpression(condition, 3);
  if (r != kFlagResult && r != kInvertedFlagResult) {
    EmitWord(VM_TT, position);
    EmitWord(R(r), -1);
    r = kFlagResult;
  }
  JumpBack(*this, r == kInvertedFlagResult ? VM_JNF : VM_JF, NestStack.back().LoopStart, position);
}

void tRXSInterCodeContext::LeaveWhile(bool isDoWhile) {
  using namespace statement_code;
  tRXSNestRecord *nest = TopOfKind(*this, isDoWhile ? tRXSNestRecord::kDoWhile : tRXSNestRecord::kWhile);
  if (!nest) return;
  if (!isDoWhile) JumpBack(*this, VM_JMP, nest->LoopStart, CurrentPosition(*this));
  PatchAll(*this, nest->ExitPatches);
  NestStack.pop_back();
}

void tRXSInterCodeContext::EmitForCondition(tRXSExpressionNode *condition) {
  if (NestStack.empty()) return;
  NestStack.back().LoopStart = CodeLength();
  if (!condition) return;
  int32_t jump = statement_code::JumpUnless(*this, condition);
  NestStack.back().ExitPatches.push_back(jump);
}

void tRXSInterCodeContext::LeaveFor() {
  using namespace statement_code;
  if (NestStack.empty()) {
    TopOfKind(*this, tRXSNestRecord::kFor);
    return;
  }
  tRXSNestRecord &top = NestStack.back();
  if (top.NestKind == tRXSNestRecord::kFor) PatchAll(*this, top.ContinuePatches);
  if (NestStack.size() >= 2 && NestStack[NestStack.size() - 2].NestKind == tRXSNestRecord::kFor)
    PatchAll(*this, NestStack[NestStack.size() - 2].ContinuePatches);
  if (top.UpdateNode) GenerateStatementExpression(top.UpdateNode, 0);
  // The update may have grown the stack's storage: find the top again.
  tRXSNestRecord &block = NestStack.back();
  JumpBack(*this, VM_JMP, block.LoopStart, CurrentPosition(*this));
  PatchAll(*this, block.ExitPatches);
  LeaveBlock();
  tRXSNestRecord *loop = TopOfKind(*this, tRXSNestRecord::kFor);
  if (!loop) return;
  PatchAll(*this, loop->ExitPatches);
  NestStack.pop_back();
}

void tRXSInterCodeContext::EnterSwitch(tRXSExpressionNode *value) {
  tRXSNestRecord &nest = PushNest(tRXSNestRecord::kSwitch);
  nest.Flag = true;
  nest.FirstJump = -1;
  nest.SecondJump = -1;
  int32_t reg = statement_code::ReserveValueRegister(*this, value);
  // The value's code may have grown the stack: the switch is still the top.
  NestStack.back().Register = reg;
  OpenBlock();
}

void tRXSInterCodeContext::EmitCase(tRXSExpressionNode *value) {
  using namespace statement_code;
  const size_t n = NestStack.size();
  if (n < 3 || NestStack[n - 1].NestKind != tRXSNestRecord::kBlock ||
      NestStack[n - 2].NestKind != tRXSNestRecord::kBlock || NestStack[n - 3].NestKind != tRXSNestRecord::kSwitch) {
    ReportMessage(*this, RXSMisplacedCase(), PositionOf(value, *this));
    return;
  }
  const size_t s = n - 3;
  const bool first = NestStack[s].Flag;
  const int32_t position = PositionOf(value, *this);
  int32_t over = first ? -1 : EmitJump(VM_JMP, position);
  LeaveBlock();
  if (NestStack[s].FirstJump != -1) PatchJumpToHere(NestStack[s].FirstJump);
  if (value) {
    int32_t counter = FirstTempRegister;
    int32_t v = GenerateExpression(counter, value, 1);
    EmitWord(VM_CEQ, position);
    EmitWord(R(NestStack[s].Register), -1);
    EmitWord(R(v), -1);
    RaiseMaxTempRegister(counter - 1);
    NestStack[s].FirstJump = EmitJump(VM_JNF, position);
  } else {
    // The tests go on past the default; its body starts after this jump.
    NestStack[s].FirstJump = EmitJump(VM_JMP, position);
    NestStack[s].SecondJump = CodeLength();
  }
  if (over != -1) PatchJumpToHere(over);
  NestStack[s].Flag = false;
  OpenBlock();
}

void tRXSInterCodeContext::LeaveSwitch() {
  using namespace statement_code;
  LeaveBlock();
  tRXSNestRecord *nest = TopOfKind(*this, tRXSNestRecord::kSwitch);
  if (!nest) return;
  const bool labelSeen = !nest->Flag;
  const int32_t position = CurrentPosition(*this);
  int32_t toEnd = labelSeen ? EmitJump(VM_JMP, position) : -1;
  nest = &NestStack.back();
  if (nest->FirstJump != -1) PatchJumpToHere(nest->FirstJump);
  if (nest->SecondJump != -1) JumpBack(*this, VM_JMP, nest->SecondJump, position);
  nest = &NestStack.back();
  if (toEnd != -1) PatchJumpToHere(toEnd);
  PatchAll(*this, nest->ExitPatches);
  --FirstTempRegister;
  NestStack.pop_back();
}

void tRXSInterCodeContext::EnterWith(tRXSExpressionNode *object) {
  int32_t reg = statement_code::ReserveValueRegister(*this, object);
  PushNest(tRXSNestRecord::kWith).Register = reg;
  OpenBlock();
}

void tRXSInterCodeContext::LeaveWith() {
  LeaveBlock();
  if (!statement_code::TopOfKind(*this, tRXSNestRecord::kWith)) return;
  --FirstTempRegister;
  NestStack.pop_back();
}

void tRXSInterCodeContext::EnterTry() {
  using namespace statement_code;
  tRXSNestRecord &nest = PushNest(tRXSNestRecord::kTry);
  const int32_t at = CodeLength();
  nest.FirstJump = at;
  AddJumpPosition();
  EmitWord(VM_ENTRY, CurrentPosition(*this));
  EmitWord(0, -1);
  EmitWord(R(FirstTempRegister), -1);
  RaiseMaxTempRegister(FirstTempRegister);
}

void tRXSInterCodeContext::EnterCatch(const char16_t *name) {
  using namespace statement_code;
  tRXSNestRecord *nest = TopOfKind(*this, tRXSNestRecord::kTry);
  if (!nest) return;
  const int32_t position = CurrentPosition(*this);
  EmitWord(VM_EXTRY, position);
  int32_t over = EmitJump(VM_JMP, position);
  nest = &NestStack.back();
  nest->SecondJump = over;
  PatchJumpToHere(nest->FirstJump);
  nest->NestKind = tRXSNestRecord::kCatch;
  if (!name) return;
  nest->Flag = true;
  OpenBlock();
  DeclareVariable(name, FirstTempRegister);
}

void tRXSInterCodeContext::LeaveCatch() {
  const size_t n = NestStack.size();
  if (n >= 2 && NestStack[n - 2].NestKind == tRXSNestRecord::kCatch && NestStack[n - 2].Flag) LeaveBlock();
  tRXSNestRecord *nest = statement_code::TopOfKind(*this, tRXSNestRecord::kCatch);
  if (!nest) return;
  PatchJumpToHere(nest->SecondJump);
  NestStack.pop_back();
}

void tRXSInterCodeContext::EmitBreak() {
  using namespace statement_code;
  const int32_t position = CurrentPosition(*this);
  for (size_t i = NestStack.size(); i-- > 0;) {
    switch (NestStack[i].NestKind) {
      case tRXSNestRecord::kTry: EmitWord(VM_EXTRY, position); break;
      case tRXSNestRecord::kWhile:
      case tRXSNestRecord::kDoWhile:
      case tRXSNestRecord::kFor:
      case tRXSNestRecord::kSwitch: {
        int32_t at = EmitJump(VM_JMP, position);
        NestStack[i].ExitPatches.push_back(at);
        return;
      }
      default: break;
    }
  }
  ReportMessage(*this, RXSMisplacedBreakContinue(), -1);
}

void tRXSInterCodeContext::EmitContinue() {
  using namespace statement_code;
  const int32_t position = CurrentPosition(*this);
  for (size_t i = NestStack.size(); i-- > 0;) {
    switch (NestStack[i].NestKind) {
      case tRXSNestRecord::kTry: EmitWord(VM_EXTRY, position); break;
      case tRXSNestRecord::kWhile: JumpBack(*this, VM_JMP, NestStack[i].LoopStart, position); return;
      case tRXSNestRecord::kDoWhile:
      case tRXSNestRecord::kFor: {
        int32_t at = EmitJump(VM_JMP, position);
        NestStack[i].ContinuePatches.push_back(at);
        return;
      }
      default: break;
    }
  }
  ReportMessage(*this, RXSMisplacedBreakContinue(), -1);
}

void tRXSInterCodeContext::EmitReturn(tRXSExpressionNode *value) {
  using namespace statement_code;
  if (value) {
    int32_t counter = FirstTempRegister;
    int32_t r = GenerateExpression(counter, value, 1);
    EmitWord(VM_SRV, value->Position);
    EmitWord(R(r), -1);
    RaiseMaxTempRegister(counter - 1);
  } else {
    EmitWord(VM_SRV, CurrentPosition(*this));
    EmitWord(R(0), -1);
  }
  for (const tRXSNestRecord &nest : NestStack)
    if (nest.NestKind == tRXSNestRecord::kTry) EmitWord(VM_EXTRY, -1);
  EmitWord(VM_RET, -1);
}

}  // namespace RXS
