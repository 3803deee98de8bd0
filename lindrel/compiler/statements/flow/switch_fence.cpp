// Switch ... EndSwitch and the fence statement. The value is computed once and the Switch
// jumps over the case bodies to a dispatch that EndSwitch writes after them: one comparison
// per Case, in the order written, then the Default.
#include <cwchar>

#include "lindrel/compiler/declarations/declaration_steps.h"
#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/compiler/statements/flow/flow_codes.h"
#include "lindrel/runtime/references/bvs_reference.h"

namespace {

constexpr char kVoidValue[] = "Switch の評価値が void です";
constexpr char kCaseUnmatched[] = "Case 文に対応する Switch 文がありません。";
constexpr char kDuplicateCase[] = "Case に同じ値が重複して記述されています";
constexpr char kDefaultUnmatched[] = "Default 文に対応する Switch 文がありません。";
constexpr char kDuplicateDefault[] = "Default が重複して記述されています";
constexpr char kEndSwitchUnmatched[] = "EndSwitch 文に対応する Switch 文がありません。";
constexpr char kLocalsInSwitch[] = "Switch ブロックに変数が定義されています";

// Opcode byte of the fence instruction; StatementFence writes it followed by two zero bytes.
constexpr std::uint8_t kFenceOpcode = 0xE0;
constexpr std::int32_t kEqualComparison = 1;

// What a Switch block may not hold: a variable of its own, or a temporary that the block's end
// destroys also on the paths whose Case never made it. The word slots that keep what a
// statement's calls made (its Strings, the objects object functions return) have nothing to
// destroy there: the statement gives those objects back itself.
bool HoldsVariables(const BVSCompiler::EControlNest& nest) {
  // Names and objects run in parallel. A name without an object at its index counts as a variable,
  // and so does a "<temp>" whose type has something to destroy.
  for (std::uint32_t i = 0; i < nest.LocalNames.GetLength(); ++i) {
    const wchar_t* name = nest.LocalNames.GetAt(i);
    const BVSTypeInfo* local = i < nest.LocalObjects.GetLength() ? nest.LocalObjects.GetAt(i) : nullptr;
    const bool temporary = name != nullptr && std::wcscmp(name, L"<temp>") == 0;
    if (!temporary || local == nullptr || declarations::DestructibleObjects(local->TypeObject, true) != 0) return true;
  }
  return false;
}

// The texts stand in the order Data, Enumerator, Structure, Class; flow::RefusedIn picks among
// them by the current block.
const flow::BlockRefusals kSwitchRefusals = {
    "Data ブロックの中で Switch 文が記述されています。", "Enumerator ブロックの中で Switch 文が記述されています。",
    "Structure ブロックの中で Switch 文が記述されています。", "Class ブロックの中で Switch 文が記述されています。"};

}  // namespace

// The code comes out as: value, jump to the dispatch, case bodies, exit jump, dispatch, end. The
// dispatch comes last because the constants and body offsets are known only once EndSwitch is
// reached.
const char* BVSCompiler::StatementSwitch(BVSSourceStream& statement) {
  if (RecordFlowStatement(statement, 49)) return nullptr;
  if (Output == nullptr) return flow::kNoModule;
  if (const char* refused = flow::RefusedIn(CurrentBlock, kSwitchRefusals)) return refused;
  // The nest is pushed before the value is parsed, since the value is parsed straight into its
  // SwitchValue. It also stays open when the value is refused.
  EControlNest* nest = PushFlowNest(flow::kSwitchNest, 1);
  BVSTypeInfo& value = nest->SwitchValue;
  if (const char* m = ParseExpression(value, statement, 0, nullptr)) {
    EndFlowExpression();
    return m;
  }
  if (value.TypeObject == nullptr) {
    EndFlowExpression();
    return kVoidValue;
  }
  if (NakedMode != 0) {
    LoadFlowValue(value);
    AllocOperandRegister(value);
  }
  EndFlowExpression(NakedMode != 0 ? OperandLocation::ValueRegister(value) : -1);
  if (NakedMode != 0) {
    // The register is taken again by EndSwitch: no code runs between here and the dispatch.
    if (TempRegisterCount <= 0) {
      ReportError(flow::kRegisterMisuse, FileName.GetText(), LineNumber);
    } else {
      --TempRegisterCount;
    }
  }
  // The target is still unknown; EndSwitch patches this jump to the start of its dispatch.
  nest->PendingJump = static_cast<std::int32_t>(EmitForwardJump());
  return nullptr;
}

// Evaluates the constant at compile time and notes where its body starts. The comparison itself is
// written later by EndSwitch. No exit jump is added here for the body before.
const char* BVSCompiler::StatementCase(BVSSourceStream& statement) {
  if (RecordFlowStatement(statement, 51)) return nullptr;
  if (Output == nullptr) return flow::kNoModule;
  EControlNest* nest = InnermostNest();
  if (nest == nullptr || CurrentBlock != flow::kSwitchNest) return kCaseUnmatched;
  FlushFlow();
  // Owned here until it is pushed into the nest's Constants, so each refusal after the evaluation
  // deletes it.
  BVSObject* constant = nullptr;
  if (const char* m = EvaluateConstExpression(&constant, statement, 0, nullptr, true)) {
    delete constant;
    return m;
  }
  // A null must not reach Constants: there it marks the Default.
  if (constant == nullptr) return kVoidValue;
  for (BVSObject* earlier : nest->Constants) {
    // Only constants of the same kind are compared, so an integer 1 and a real 1.0 are both
    // accepted. A comparison that fails counts as unequal.
    if (earlier == nullptr || earlier->GetKind() != constant->GetKind()) continue;
    std::int32_t truth = 0;
    if (earlier->Compare(Services(), &truth, BVSOp::kEqual, constant) == nullptr && truth != 0) {
      delete constant;
      return kDuplicateCase;
    }
  }
  // Constants and CaseOffsets grow together and share their index. Case 1 at offset 40, Default at
  // 60 and Case 2 at 75 give {1, null, 2} and {40, 60, 75}.
  nest->Constants.push_back(constant);
  nest->CaseOffsets.push_back(Output->GetCodeSize());
  FlushFlow();
  return nullptr;
}

const char* BVSCompiler::StatementDefault(BVSSourceStream& statement) {
  if (RecordFlowStatement(statement, 52)) return nullptr;
  if (Output == nullptr) return flow::kNoModule;
  EControlNest* nest = InnermostNest();
  if (nest == nullptr || CurrentBlock != flow::kSwitchNest) return kDefaultUnmatched;
  FlushFlow();
  for (BVSObject* earlier : nest->Constants) {
    if (earlier == nullptr) return kDuplicateDefault;
  }
  // The null entry is the Default's mark: the check above finds it, and EndSwitch skips it while
  // comparing.
  nest->Constants.push_back(nullptr);
  nest->CaseOffsets.push_back(Output->GetCodeSize());
  FlushFlow();
  return nullptr;
}

const char* BVSCompiler::StatementEndSwitch(BVSSourceStream& statement) {
  if (RecordFlowStatement(statement, 50)) return nullptr;
  if (Output == nullptr) return flow::kNoModule;
  if (InnermostNest() == nullptr || CurrentBlock != flow::kSwitchNest) return kEndSwitchUnmatched;
  // Detached from the list, the nest is held by this method alone. Failures below are therefore
  // reported without returning, so that CloseControlNest is always reached.
  EControlNest* nest = ControlNests.Detach(ControlNests.GetLength() - 1);
  // The last body must jump over the dispatch. This jump is written before the pending one is
  // patched, so that the code size then is the dispatch's first byte.
  nest->ExitJumps.push_back(EmitForwardJump());
  PatchJumpTo(static_cast<std::uint32_t>(nest->PendingJump), Output->GetCodeSize());
  if (NakedMode != 0) {
    if (TempRegisterCount >= kMaxTempRegisters) {
      ReportError(flow::kTooManyRegisters, FileName.GetText(), LineNumber);
    } else {
      ++TempRegisterCount;
    }
  }
  for (std::size_t i = 0; i < nest->Constants.size(); ++i) {
    BVSObject* constant = nest->Constants[i];
    // The Default waits until every comparison is written; one placed first would otherwise hide
    // the Cases after it.
    if (constant == nullptr) continue;
    const std::int32_t live = TempRegisterCount;
    // The comparison uses up a copy, so the original stays for the next Case.
    DuplicateValue(0);
    BVSTypeInfo value(nest->SwitchValue);
    if (NakedMode != 0) {
      if (TempRegisterCount < 1 || TempRegisterCount > kMaxTempRegisters) {
        ReportError(flow::kRegisterMisuse, FileName.GetText(), LineNumber);
      }
      // The copy sits in the topmost temporary register: with a count of 2 that is
      // kFirstTempRegister + 1.
      OperandLocation::SetInRegister(value, TempRegisterCount + kFirstTempRegister - 1);
    }
    BVSTypeInfo operand;
    BVSTypeInfo truth;
    const char* failed = LoadConstant(operand, constant);
    if (failed == nullptr) failed = CompileComparison(truth, value, operand, kEqualComparison);
    // A Case that fails is reported and left out, with the register count restored, and the
    // remaining ones are still compiled.
    if (failed != nullptr) {
      ReportFlowFailure(failed);
      TempRegisterCount = live;
      continue;
    }
    if (NakedMode != 0) {
      AllocOperandRegister(truth);
      PatchJumpTo(EmitConditionalBranch(true, false), nest->CaseOffsets[i]);
    } else {
      // On a mismatch the branch skips to the next comparison with the value still on the stack.
      // On a match the value is popped first, so the body starts without it. The naked form keeps
      // the value in a register and can branch straight to the body.
      const std::uint32_t next = EmitConditionalBranch(false, false);
      PopValue();
      PatchJumpTo(EmitForwardJump(), nest->CaseOffsets[i]);
      PatchJumpTo(next, Output->GetCodeSize());
    }
    TempRegisterCount = live;
  }
  if (NakedMode != 0 && TempRegisterCount <= 0) {
    ReportError(flow::kRegisterMisuse, FileName.GetText(), LineNumber);
  } else {
    // No Case matched: the value is dropped before the Default's body or the end is reached.
    PopValue();
  }
  // StatementDefault admits one null entry, so the first found is the only one. Without it,
  // control runs on to the end, where the exit jumps also land.
  for (std::size_t i = 0; i < nest->Constants.size(); ++i) {
    if (nest->Constants[i] != nullptr) continue;
    PatchJumpTo(EmitForwardJump(), nest->CaseOffsets[i]);
    break;
  }
  PatchJumpsHere(nest->ExitJumps);
  // Asked before the nest is closed, as it reads the nest's lists. The refusal is returned only
  // after the code and the nest are complete.
  const bool locals = HoldsVariables(*nest);
  CloseControlNest(nest);
  return locals ? kLocalsInSwitch : nullptr;
}

const char* BVSCompiler::StatementFence(BVSSourceStream& statement) {
  if (RecordFlowStatement(statement, 53)) return nullptr;
  if (Output == nullptr) return flow::kNoModule;
  FlushFlow();
  ReportEncoderResult(Output->WriteOpcode(kFenceOpcode));
  ReportEncoderResult(Output->WriteByte(0));
  ReportEncoderResult(Output->WriteByte(0));
  return nullptr;
}
