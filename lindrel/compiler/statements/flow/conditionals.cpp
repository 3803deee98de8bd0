// If, ElseIf, Else and EndIf, and the Begin ... End block. Each branch ends in a jump to the
// end of the chain; a branch's false jump lands on the next test. In naked code the register
// cache seen at a test is restored where the skipped path arrives.
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/compiler/statements/flow/flow_codes.h"
#include "lindrel/compiler/statements/flow/if_statement_form.h"
#include "lindrel/runtime/context/instructions/legacy_opcodes.h"
#include "lindrel/runtime/strings/bvs_string.h"

namespace {

constexpr char kIfForm[] = "If 文の書式が不正です。";
constexpr char kElseIfUnmatched[] = "ElseIf 文が If 文と対応していません。";
constexpr char kElseUnmatched[] = "Else 文が If 文と対応していません。";
constexpr char kEndIfUnmatched[] = "EndIf 文が If 文と対応していません。";
constexpr char kBeginName[] = "Begin 名前空間名が文字列ではありません。";
constexpr char kEndUnmatched[] = "End 文が Begin 文と対応していません。";

const flow::BlockRefusals kIfRefusals = {
    "Data ブロックの中で If 文が記述されています。", "Enumerator ブロックの中で If 文が記述されています。",
    "Structure ブロックの中で If 文が記述されています。", "Class ブロックの中で If 文が記述されています。"};
const flow::BlockRefusals kBeginRefusals = {
    "Data ブロックの中で Begin 文が記述されています。", "Enumerator ブロックの中で Begin 文が記述されています。",
    "Structure ブロックの中で Begin 文が記述されています。", "Class ブロックの中で Begin 文が記述されています。"};

bool IsIfChain(std::int32_t block) {
  return block == flow::kIfNest || block == flow::kElseIfNest || block == flow::kElseNest;
}

}  // namespace

std::uint32_t BVSCompiler::EmitIfTestBranch(EControlNest& nest) {
  // A test that is an || arrives false, or an && true, only by its right operand's way: the
  // branch that way goes on with what that operand bound too.
  BVSExecutionImageCompiler::RegisterCache skipWay{}, thenWay{};
  const auto reg = static_cast<std::uint32_t>(GetTempRegister(0));
  const bool skipThrough = NakedMode != 0 && ShortCircuitWay(reg, false, skipWay);
  const bool thenThrough = NakedMode != 0 && ShortCircuitWay(reg, true, thenWay);
  const std::uint32_t field = EmitConditionalBranch(false, false);
  if (NakedMode != 0) nest.SkipWayMark = Output->MarkWay();
  nest.SkipRegisterCache = nest.SavedRegisterCache;
  if (skipThrough) BVSExecutionImageCompiler::AddBindings(nest.SkipRegisterCache, skipWay);
  if (thenThrough) Output->AddBindingsOf(thenWay);
  return field;
}

const char* BVSCompiler::StatementIf(BVSSourceStream& statement) {
  if (RecordFlowStatement(statement, 28)) return nullptr;
  if (Output == nullptr) return flow::kNoModule;
  if (const char* refused = flow::RefusedIn(CurrentBlock, kIfRefusals)) return refused;

  // A condition that is the whole rest is read from the statement's own text.
  EWideString condition, thenPart, elsePart;
  const wchar_t* conditionText = nullptr;
  std::uint32_t conditionStart = 0;
  if (flow::ConditionIsTheRest(statement, &conditionStart)) {
    conditionText = statement.GetText() + conditionStart;
  } else {
    if (!flow::SplitIfStatement(statement, condition, thenPart, elsePart)) return kIfForm;
    conditionText = condition.GetText();
  }

  EControlNest* nest = PushFlowNest(flow::kIfNest, 1);
  BVSSourceStream test(conditionText, BVSSourceStream::InPlace{});
  if (const char* m = CompileFlowCondition(test)) {
    CloseControlNest(nullptr);
    return m;
  }
  if (const char* m = TrailingCheck(test)) {
    CloseControlNest(nullptr);
    return m;
  }
  nest->SavedRegisterCache = Output->GetRegisterCache();
  if (NakedMode != 0) {
    EmitFlowBlockCleanupKeeping(nest, TempRegisterCount > 0 ? GetTempRegister(0) : -1);
    ForgetFlowLocals(*nest);
  }
  nest->PendingJump = static_cast<std::int32_t>(EmitIfTestBranch(*nest));
  if (thenPart.GetLength() == 0 && elsePart.GetLength() == 0) return nullptr;

  // One-line form: the parts are single expressions and the block closes at once.
  const char* result = nullptr;
  if (thenPart.GetLength() != 0) {
    BVSSourceStream then(thenPart.GetText(), BVSSourceStream::InPlace{});
    result = CompileDiscardedExpression(then);
    if (result == nullptr) result = TrailingCheck(then);
  }
  if (result == nullptr && elsePart.GetLength() != 0) {
    result = StatementElse(statement);
    if (result == nullptr) {
      BVSSourceStream otherwise(elsePart.GetText(), BVSSourceStream::InPlace{});
      result = CompileDiscardedExpression(otherwise);
      if (result == nullptr) result = TrailingCheck(otherwise);
    }
  }
  TempRegisterCount = 0;
  const char* closed = StatementEndIf(statement);
  return result != nullptr ? result : closed;
}

// The end of the current branch of an If chain: its objects and its name space are left.
static const char* LeaveBranch(BVSCompiler& c, BVSCompiler::EControlNest& nest) {
  c.FlushFlow();
  if (c.NakedMode != 0) return c.EmitFlowBlockCleanup(&nest, 0);
  if (nest.LocalNames.GetLength() != 0) c.WriteLegacy(BVSLegacy::kOpLeaveNamespace);
  return nullptr;
}

const char* BVSCompiler::StatementElseIf(BVSSourceStream& statement) {
  if (RecordFlowStatement(statement, 29)) return nullptr;
  if (Output == nullptr) return flow::kNoModule;
  EControlNest* nest = InnermostNest();
  if (nest == nullptr || (CurrentBlock != flow::kIfNest && CurrentBlock != flow::kElseIfNest)) return kElseIfUnmatched;
  if (const char* m = LeaveBranch(*this, *nest)) return m;
  nest->ExitJumps.push_back(EmitForwardJump());
  ForgetFlowLocals(*nest);
  PatchJumpTo(static_cast<std::uint32_t>(nest->PendingJump), Output->GetCodeSize());
  Output->StartSkippingWay(nest->SkipRegisterCache);
  if (NakedMode != 0) Output->AddHeldPreloads(nest->SkipWayMark);

  if (const char* m = CompileFlowCondition(statement)) return m;
  nest->SavedRegisterCache = Output->GetRegisterCache();
  EmitFlowBlockCleanupKeeping(nest, kFirstTempRegister);
  nest->AllBranchesReturned =
      nest->Kind == flow::kIfNest ? nest->BranchReturned : (nest->AllBranchesReturned & nest->BranchReturned);
  nest->Kind = CurrentBlock = flow::kElseIfNest;
  nest->LazyNameSpace = 1;
  nest->BranchReturned = 0;
  nest->BranchLeft = 0;
  ForgetFlowLocals(*nest);
  nest->PendingJump = static_cast<std::int32_t>(EmitIfTestBranch(*nest));
  return nullptr;
}

const char* BVSCompiler::StatementElse(BVSSourceStream& statement) {
  if (RecordFlowStatement(statement, 30)) return nullptr;
  if (Output == nullptr) return flow::kNoModule;
  EControlNest* nest = InnermostNest();
  if (nest == nullptr || (CurrentBlock != flow::kIfNest && CurrentBlock != flow::kElseIfNest)) return kElseUnmatched;
  if (NakedMode != 0 && nest->Kind == flow::kIfNest && !InsideTryBlock()) {
    // The Then branch goes to the end with the registers bound as at the test, when it left
    // them so; EndIf joins it with the Else branch.
    if (const char* m = EmitFlowBlockCleanup(nest, 0)) return m;
    if (Output->KeepBindingsOf(nest->SavedRegisterCache)) {
      nest->ThenRegisterCache = Output->GetRegisterCache();
      nest->KeptThenBranch = 1;
      std::uint32_t field = 0;
      ReportEncoderResult(Output->EmitJumpKeepingRegisters(&field));
      nest->ExitJumps.push_back(field);
    } else {
      FlushFlow();
      nest->ExitJumps.push_back(EmitForwardJump());
    }
  } else {
    if (const char* m = LeaveBranch(*this, *nest)) return m;
    nest->ExitJumps.push_back(EmitForwardJump());
  }
  PatchJumpTo(static_cast<std::uint32_t>(nest->PendingJump), Output->GetCodeSize());
  Output->StartSkippingWay(nest->SkipRegisterCache);
  if (NakedMode != 0) Output->AddHeldPreloads(nest->SkipWayMark);
  nest->AllBranchesReturned =
      nest->Kind == flow::kIfNest ? nest->BranchReturned : (nest->AllBranchesReturned & nest->BranchReturned);
  nest->ThenLeft = nest->Kind == flow::kIfNest && (nest->BranchReturned != 0 || nest->BranchLeft != 0) ? 1 : 0;
  nest->Kind = CurrentBlock = flow::kElseNest;
  nest->LazyNameSpace = 1;
  nest->BranchReturned = 0;
  nest->BranchLeft = 0;
  ForgetFlowLocals(*nest);
  return nullptr;
}

const char* BVSCompiler::StatementEndIf(BVSSourceStream& statement) {
  if (RecordFlowStatement(statement, 31)) return nullptr;
  if (Output == nullptr) return flow::kNoModule;
  EControlNest* nest = InnermostNest();
  if (nest == nullptr || !IsIfChain(CurrentBlock)) return kEndIfUnmatched;
  if (NakedMode != 0 && nest->KeptThenBranch != 0 && nest->Kind == flow::kElseNest) {
    if (const char* m = EmitFlowBlockCleanup(nest, 0)) return m;
    if (Output->KeepBindingsOf(nest->SavedRegisterCache, &nest->ThenRegisterCache)) {
      // Both branches bind what the test did, and the Else branch those of the Then branch's
      // own it bound alike: the join keeps them, dirty where either was.
      auto joined = nest->ThenRegisterCache;
      const auto& atElse = Output->GetRegisterCache();
      for (std::size_t i = 0; i < joined.size(); ++i) {
        if (atElse[i].mapped == 0) joined[i] = {};
      }
      Output->RestoreRegisterCache(joined);
    } else {
      // The Else branch writes back and lets go; the Then branch does so on its way in.
      FlushFlow();
      const std::uint32_t over = EmitForwardJump();
      PatchJumpsHere(nest->ExitJumps);
      nest->ExitJumps.clear();
      ReportEncoderResult(Output->WriteBackBranch(nest->ThenRegisterCache));
      Output->SettleRegisterCache();
      PatchJumpTo(over, Output->GetCodeSize());
    }
  } else if (NakedMode != 0 && (nest->Kind == flow::kIfNest || (nest->Kind == flow::kElseNest && nest->ThenLeft != 0)) &&
             (nest->BranchReturned != 0 || nest->BranchLeft != 0) == (nest->Kind == flow::kIfNest)) {
    // One path alone reaches the end, the other returned or jumped away: the end goes on
    // with that path's registers (the test's for a Then branch left, the Else branch's own
    // when the Then branch was left).
    if (const char* m = EmitFlowBlockCleanup(nest, 0)) return m;
    if (nest->Kind == flow::kIfNest) Output->StartSkippingWay(nest->SkipRegisterCache);
  } else if (NakedMode != 0) {
    if (const char* m = EmitFlowBlockCleanup(nest, 0)) return m;
    const bool same = nest->Kind == flow::kIfNest && Output->MatchRegisterCache(nest->SavedRegisterCache);
    bool dirtyAtTest = false;
    for (const auto& entry : nest->SavedRegisterCache) dirtyAtTest |= entry.mapped != 0 && entry.dirty != 0;
    const char* rebound = nullptr;
    // The Then branch binds again at its end what the test bound: the path that skips it goes
    // on with its registers as they are.
    const bool rebind = !same && nest->Kind == flow::kIfNest && !InsideTryBlock() &&
                        Output->RebindAsAt(nest->SavedRegisterCache, &rebound);
    ReportEncoderResult(rebound);
    if (!rebind && !same && nest->Kind != flow::kElseNest && dirtyAtTest) {
      // An implicit else: the skipped path writes back what was dirty at the test.
      FlushFlow();
      nest->ExitJumps.push_back(EmitForwardJump());
      nest->Kind = flow::kElseNest;
      nest->BranchReturned = 0;
      ForgetFlowLocals(*nest);
      PatchJumpTo(static_cast<std::uint32_t>(nest->PendingJump), Output->GetCodeSize());
      Output->StartSkippingWay(nest->SavedRegisterCache);
      FlushFlow();
    }
    if (same || rebind) {
      Output->RestoreRegisterCache(nest->SavedRegisterCache);
    } else {
      FlushFlow();
    }
  } else {
    FlushFlow();
    if (nest->LocalNames.GetLength() != 0) WriteLegacy(BVSLegacy::kOpLeaveNamespace);
  }
  if (nest->Kind != flow::kElseNest) PatchJumpTo(static_cast<std::uint32_t>(nest->PendingJump), Output->GetCodeSize());
  PatchJumpsHere(nest->ExitJumps);
  const bool everyBranchReturned =
      nest->Kind == flow::kElseNest && nest->BranchReturned != 0 && nest->AllBranchesReturned != 0;
  CloseControlNest(nullptr);
  if (everyBranchReturned) {
    if (EControlNest* outer = InnermostNest()) outer->BranchReturned = 1;
  }
  return nullptr;
}

const char* BVSCompiler::StatementBegin(BVSSourceStream& statement) {
  if (RecordFlowStatement(statement, 32)) return nullptr;
  if (Output == nullptr) return flow::kNoModule;
  if (const char* refused = flow::RefusedIn(CurrentBlock, kBeginRefusals)) return refused;
  EWideString name;
  if (!statement.PassSpace()) {
    BVSObject* value = nullptr;
    if (const char* m = EvaluateConstExpression(&value, statement, 0, nullptr, true)) {
      delete value;
      return m;
    }
    const bool text = value != nullptr && value->GetKind() == BVSKind::kString;
    if (text) name = static_cast<BVSString*>(value)->GetText();
    delete value;
    if (!text) return kBeginName;
  }
  PushFlowNest(flow::kBeginNest, 0);
  if (NakedMode == 0) WriteLegacyNameSpace(name.GetText());
  return nullptr;
}

const char* BVSCompiler::StatementEnd(BVSSourceStream& statement) {
  if (RecordFlowStatement(statement, 33)) return nullptr;
  if (Output == nullptr) return flow::kNoModule;
  EControlNest* nest = InnermostNest();
  if (nest == nullptr || CurrentBlock != flow::kBeginNest) return kEndUnmatched;
  const bool returned = nest->BranchReturned != 0;
  const char* result = nullptr;
  if (NakedMode != 0) {
    result = EmitFlowBlockCleanup(nest, 0);
  } else {
    WriteLegacy(BVSLegacy::kOpLeaveNamespace);
  }
  CloseControlNest(nullptr);
  if (returned) {
    if (EControlNest* outer = InnermostNest()) outer->BranchReturned = 1;
  }
  return result;
}
