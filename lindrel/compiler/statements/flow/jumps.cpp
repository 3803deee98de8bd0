// Break, Continue, Goto and Label. A jump that leaves blocks first undoes what they hold:
// naked code destroys their objects, legacy code leaves their name spaces.
#include <string>

#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/compiler/statements/flow/flow_codes.h"
#include "lindrel/runtime/context/instructions/legacy_opcodes.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "lindrel/runtime/types/bvs_prototype_info.h"

namespace {

constexpr char kBreakUnmatched[] = "Break 文に対応する反復文が見つかりません。";
constexpr char kContinueUnmatched[] = "Continue 文に対応する反復文が見つかりません。";
constexpr char kBreakSyntax[] = "Break 文に不正な構文が指定されています。";
constexpr char kContinueSyntax[] = "Continue 文に不正な構文が指定されています。";
constexpr char kContinueInSwitch[] = "Switch ブロック内で Continue 文が記述されています。";
constexpr char kGotoOutside[] = "Goto 文は Function ブロック内でしか使用できません。";
constexpr char kLabelOutside[] = "Label 文は Function ブロック内でしか使用できません。";
constexpr char kLabelInBlock[] = "Label 文が制御ブロックの中に記述されています。";
constexpr char kBadLabelName[] = "ラベル名に不正な文字が使用されています。";
constexpr char kPublicLabelInNaked[] = "naked モードで public ラベルが定義されています";
// Compose puts the quoted label name between this head and a tail. The head serves both the
// duplicate message and the undefined one.
constexpr char kLabelTwiceHead[] = "ラベル '";
constexpr char kLabelTwiceTail[] = "' は既に定義されています。";
constexpr char kLabelUndefinedTail[] = "' は定義されていないラベルです。";

// ASCII letters compared in either case; the whole word must match.
bool SameWordAnyCase(const EWideString& token, const wchar_t* word) {
  const wchar_t* text = token.GetText() != nullptr ? token.GetText() : L"";
  std::size_t i = 0;
  // The walk follows the word, so a shorter text stops it at its own terminator: "I" against "If"
  // fails at index 1, where 0 differs from 'f'. A longer text such as "Ifx" gets through the loop
  // and is refused by the check after it.
  for (; word[i] != 0; ++i) {
    wchar_t a = text[i], b = word[i];
    if (a >= L'A' && a <= L'Z') a = static_cast<wchar_t>(a - L'A' + L'a');
    if (b >= L'A' && b <= L'Z') b = static_cast<wchar_t>(b - L'A' + L'a');
    if (a != b) return false;
  }
  return text[i] == 0;
}

// This is a range test, so it depends on the numeric order of the nest kinds: a kind numbered
// between these bounds becomes a target for Break and Continue. The upper bound takes in the value
// one past kSwitchNest.
bool IsLoopOrSwitch(std::int32_t kind) { return kind >= flow::kForNest && kind <= flow::kSwitchNest + 1; }

}  // namespace

// The innermost loop or Switch (its index), or -1.
static std::int32_t FindJumpTarget(const BVSCompiler& c) {
  // The index is unsigned and lowered inside the test: three nests are visited as 2, 1, 0, and an
  // empty list never enters the body.
  for (std::uint32_t i = c.ControlNests.GetLength(); i-- > 0;) {
    const BVSCompiler::EControlNest* nest = c.ControlNests.GetAt(i);
    if (nest == nullptr) continue;
    // A template nest is a barrier. A loop outside it cannot be the target of a jump written
    // inside it, so the caller reports the jump as unmatched.
    if (nest->Kind == flow::kTemplateNest) return -1;
    if (IsLoopOrSwitch(nest->Kind)) return static_cast<std::int32_t>(i);
  }
  return -1;
}

// "If condition" after Break or Continue: the jump that skips the statement's jump, or 0
// with *conditional false for a plain statement.
static const char* ReadJumpCondition(BVSCompiler& c, BVSSourceStream& statement, const char* syntax,
                                     bool* conditional, std::uint32_t* skip) {
  *conditional = false;
  const EWideString token = statement.GetToken();
  // Nothing after the word means a plain statement. *skip is left unwritten here, so callers may
  // read it only when *conditional is true.
  if (token.GetLength() == 0) return nullptr;
  if (!SameWordAnyCase(token, L"If")) return syntax;
  if (const char* m = c.CompileFlowCondition(statement)) return m;
  // Both paths must find the frame slots up to date: the path that skips the jump continues
  // with the cache the jump's own flush leaves behind.
  c.FlushFlow();
  *skip = c.EmitConditionalBranch(false, false);
  c.TempRegisterCount = 0;
  *conditional = true;
  return nullptr;
}

// "Break If x" becomes: test x, branch past the jump when it is false, clean up the blocks being
// left, jump to the exit. The exit address is not known yet, so the jump's field waits in the
// target's ExitJumps; for a loop, its closing statement patches it.
const char* BVSCompiler::StatementBreak(BVSSourceStream& statement) {
  if (RecordFlowStatement(statement, 34)) return nullptr;
  if (Output == nullptr) return flow::kNoModule;
  const std::int32_t target = FindJumpTarget(*this);
  if (target < 0) return kBreakUnmatched;
  bool conditional = false;
  std::uint32_t skip = 0;
  if (const char* m = ReadJumpCondition(*this, statement, kBreakSyntax, &conditional, &skip)) return m;
  const EControlNest* loop = ControlNests.GetAt(static_cast<std::uint32_t>(target));
  // A conditional Break has already flushed in ReadJumpCondition, so it takes the other branch. So
  // do loops without a kept head (Repeat, legacy code), and code inside a Try, where locals have
  // to be written back for a Catch to find.
  if (NakedMode != 0 && !conditional && loop->Kind != flow::kSwitchNest && loop->LoopHead >= 0 && !InsideTryBlock()) {
    // Out of a loop that keeps its locals in registers: its passes go on without this one.
    ReportEncoderResult(Output->LeaveLoopByBreak(loop->LoopHead));
  } else {
    FlushFlow();
  }
  // The cleanup has to be emitted before the jump, because code placed after it would not run on
  // this path.
  LeaveFlowNests(target, true);
  ControlNests.GetAt(static_cast<std::uint32_t>(target))->ExitJumps.push_back(EmitForwardJump());
  if (conditional) {
    PatchJumpTo(skip, Output->GetCodeSize());
  } else if (EControlNest* top = InnermostNest()) {
    // The mark goes on the innermost block, not on the target loop, and only for a plain jump:
    // after a conditional one the following code can still be reached.
    top->BranchLeft = 1;
  }
  return nullptr;
}

const char* BVSCompiler::StatementContinue(BVSSourceStream& statement) {
  if (RecordFlowStatement(statement, 35)) return nullptr;
  if (Output == nullptr) return flow::kNoModule;
  const std::int32_t target = FindJumpTarget(*this);
  if (target < 0) return kContinueUnmatched;
  EControlNest* loop = ControlNests.GetAt(static_cast<std::uint32_t>(target));
  // The search stops at the innermost loop or Switch, so a Continue in a Switch is refused even
  // when a loop surrounds that Switch.
  if (loop->Kind == flow::kSwitchNest) return kContinueInSwitch;
  bool conditional = false;
  std::uint32_t skip = 0;
  if (const char* m = ReadJumpCondition(*this, statement, kContinueSyntax, &conditional, &skip)) return m;
  FlushFlow();
  LeaveFlowNests(target, false);
  // An in-place For has its test at PendingJump and its increment at Next. Jumping straight back
  // would skip the increment: with "For i := 0 To 9", a Continue at i = 3 would test 3 > (9) again
  // and never advance.
  if (loop->IncrementAtNext != 0) {
    // To the increment at Next.
    loop->ContinueJumps.push_back(EmitForwardJump());
  } else {
    // The code at the head expects the register state recorded there, so that state is restored
    // before the jump back, as EndKeptLoop does at the end of a pass.
    if (loop->LoopHead >= 0) ReportEncoderResult(Output->ReturnToLoopHead(loop->LoopHead));
    // Despite its name, the emitted jump goes backward here: the head's address is already known,
    // so the field is patched at once.
    PatchJumpTo(EmitForwardJump(), static_cast<std::uint32_t>(loop->PendingJump));
  }
  if (conditional) {
    PatchJumpTo(skip, Output->GetCodeSize());
  } else if (EControlNest* top = InnermostNest()) {
    top->BranchLeft = 1;
  }
  return nullptr;
}

const char* BVSCompiler::StatementGoto(BVSSourceStream& statement) {
  if (RecordFlowStatement(statement, 37)) return nullptr;
  if (Output == nullptr) return flow::kNoModule;
  if (ControlNests.GetLength() == 0) return kGotoOutside;
  std::int32_t region = -1;
  // Finds the label region the Goto stands in, without looking past a template nest; region stays
  // -1 when no label precedes it in the open nests.
  for (std::uint32_t i = ControlNests.GetLength(); i-- > 0;) {
    const EControlNest* nest = ControlNests.GetAt(i);
    if (nest == nullptr) continue;
    if (nest->Kind == flow::kTemplateNest) break;
    if (nest->Kind == flow::kLabelRegion) {
      region = static_cast<std::int32_t>(i);
      break;
    }
  }
  const std::int32_t functionIndex = FindFunctionNestIndex();
  if (functionIndex < 0) return kGotoOutside;
  EControlNest* function = ControlNests.GetAt(static_cast<std::uint32_t>(functionIndex));
  const EWideString name = statement.GetToken();
  // Looking the name up creates its entry when there is none. A Goto ahead of its label thus
  // leaves an entry with Position -1, which StatementLabel fills in or ResolveFunctionLabels
  // reports.
  EControlNest::ELabelEntries& entry = function->Labels[std::wstring(name.GetText() != nullptr ? name.GetText() : L"")];
  // StatementLabel flushes before it records its position, so the jump must arrive with a flushed
  // cache too.
  FlushFlow();
  if (region >= 0) {
    ControlNests.GetAt(static_cast<std::uint32_t>(region))->HasGoto = 1;
  } else {
    function->HasGoto = 1;
  }
  // A label's position lies outside any label region, so the current region is left as well.
  // Without one, leaving starts just above the function: with the function at index 2, from index
  // 3, and the function's own nest stays open.
  LeaveFlowNests(region >= 0 ? region : functionIndex + 1, true);
  const std::uint32_t field = EmitForwardJump();
  entry.References.push_back(field);
  // A label defined before is patched at once; later ones when they are defined.
  if (entry.Position != -1) PatchJumpTo(field, static_cast<std::uint32_t>(entry.Position));
  return nullptr;
}

const char* BVSCompiler::StatementLabel(BVSSourceStream& statement) {
  if (RecordFlowStatement(statement, 38)) return nullptr;
  if (Output == nullptr) return flow::kNoModule;
  const std::int32_t functionIndex = FindFunctionNestIndex();
  if (functionIndex < 0) return kLabelOutside;
  // Goto unwinds to the function's level before it jumps, so a label may stand only at that level:
  // directly in the function or in the region of an earlier label.
  if (CurrentBlock != flow::kLabelRegion && CurrentBlock != flow::kFunctionNest) return kLabelInBlock;
  EControlNest* function = ControlNests.GetAt(static_cast<std::uint32_t>(functionIndex));

  int tokenClass = 0;
  EWideString name = statement.GetToken(&tokenClass);
  bool isPublic = false;
  // Private reads the same as no word at all. The name is then the next token, and tokenClass is
  // overwritten with that token's class, which the check below relies on.
  if (SameWordAnyCase(name, L"Public") || SameWordAnyCase(name, L"Private")) {
    isPublic = SameWordAnyCase(name, L"Public");
    name = statement.GetToken(&tokenClass);
  }
  if (tokenClass != EStreamWideString::kTokenWord || name.GetLength() == 0) return kBadLabelName;
  FlushFlow();

  // Label regions follow one another and do not nest: a new label first ends the previous one's
  // region. The cleanup needs that nest's contents, so it comes before CloseControlNest.
  if (CurrentBlock == flow::kLabelRegion) {
    if (NakedMode != 0) {
      if (const char* m = EmitFlowBlockCleanup(InnermostNest(), 0)) ReportFlowFailure(m);
    } else {
      WriteLegacy(BVSLegacy::kOpLeaveNamespace);
    }
    CloseControlNest(nullptr);
  }

  if (isPublic) {
    if (NakedMode != 0) ReportError(kPublicLabelInNaked, FileName.GetText(), LineNumber);
    // Code running into the label from above already has its name space, so it jumps over the
    // entry code that follows.
    const std::uint32_t over = EmitForwardJump();
    // A label Retry in a function Main gets the entry name "Retry@Main".
    const std::wstring entryName = std::wstring(name.GetText()) + L"@" +
                                   (function->Name.GetText() != nullptr ? function->Name.GetText() : L"");
    ReportEncoderResult(Output->AddFunction(entryName.c_str(), Output->GetCodeSize(), 0));
    // The entry repeats the function's own name space: its parameters, then its locals.
    const std::uint32_t arguments = function->Prototype != nullptr
                                        ? function->Prototype->ArgumentTypes.GetLength() +
                                              (function->LocalNames.FindTag(L"this") == 0 ? 1u : 0u)
                                        : 0u;
    WriteLegacy(BVSLegacy::kOpEnterNamespace);
    ReportEncoderResult(Output->WriteSymbolReference(entryName.c_str()));
    // The count includes a leading "this": two argument types in a function whose first local is
    // "this" give 3.
    ReportEncoderResult(Output->WriteBytes(&arguments, 4));
    const std::uint32_t locals = function->LocalObjects.GetLength();
    for (std::uint32_t i = 0; i < locals; ++i) {
      const BVSTypeInfo* type = function->LocalObjects.GetAt(i);
      const wchar_t* localName = i < static_cast<std::uint32_t>(function->LocalNames.GetLength())
                                     ? function->LocalNames.GetAt(i)
                                     : nullptr;
      // Indexes below the argument count are parameters, written as a kind and a name alone. Later
      // ones are locals, which need a create instruction in front of the same two items.
      if (i >= arguments) WriteLegacy(BVSLegacy::kOpCreateVariable, {BVSLegacy::kObjectStack});
      WriteLegacyKindOf(type);
      ReportEncoderResult(Output->WriteSymbolReference(localName != nullptr ? localName : L""));
      if (i < arguments || type == nullptr || type->TypeObject == nullptr) continue;
      BVSObject* value = type->TypeObject;
      bool constant = true;
      switch (value->GetKind()) {
        case BVSKind::kInteger: EmitIntegerConstant(static_cast<BVSInteger*>(value)->GetValue()); break;
        case BVSKind::kReal: EmitRealConstant(static_cast<BVSReal*>(value)->GetValue()); break;
        case BVSKind::kString: EmitStringConstant(static_cast<BVSString*>(value)->GetText()); break;
        default: constant = false;
      }
      // The store takes the constant just emitted. Kinds without one emit no value, so no store
      // may follow for them.
      if (constant) EmitStoreOperator(kPlainStore);
    }
    PatchJumpTo(over, Output->GetCodeSize());
  }

  EControlNest::ELabelEntries& entry = function->Labels[std::wstring(name.GetText())];
  if (entry.Position != -1) return Compose(kLabelTwiceHead, name.GetText(), kLabelTwiceTail);
  // The position is taken after the public entry code but before the new region opens. A Goto
  // therefore skips the entry code and still runs the instruction that opens the region's name
  // space.
  entry.Position = static_cast<std::int32_t>(Output->GetCodeSize());
  // Gotos compiled before the label are patched here; those that come later find Position set and
  // patch themselves.
  for (std::uint32_t field : entry.References) PatchJumpTo(field, static_cast<std::uint32_t>(entry.Position));
  EControlNest* nest = PushFlowNest(flow::kLabelRegion, 0);
  nest->Name = name;
  nest->PendingJump = entry.Position;
  FlushFlow();
  // Pairs with the kOpLeaveNamespace that the next Label writes when it closes this region.
  if (NakedMode == 0) WriteLegacyNameSpace(L"");
  return nullptr;
}

// Must run after the function's last Label, since until then a Position of -1 may still be filled
// in. An undefined name is reported once, however many Gotos use it, and the remaining labels are
// still resolved.
void BVSCompiler::ResolveFunctionLabels(EControlNest& function) {
  for (auto& [name, entry] : function.Labels) {
    if (entry.Position == -1) {
      ReportError(Compose(kLabelTwiceHead, name.c_str(), kLabelUndefinedTail), FileName.GetText(), LineNumber);
      continue;
    }
    // Fields patched earlier are written again with the same position, so the repetition changes
    // nothing.
    for (std::uint32_t field : entry.References) PatchJumpTo(field, static_cast<std::uint32_t>(entry.Position));
  }
}
