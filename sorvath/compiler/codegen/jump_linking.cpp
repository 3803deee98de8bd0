#include <algorithm>

#include "sorvath/compiler/codegen/codegen_errors.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/objects/l_exception_obj.h"
#include "sorvath/types/l_expr_value.h"
#include "sorvath/types/l_local_var_array.h"
#include "sorvath/types/stack_model.h"
#include "sorvath/vm/l_opcode.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

using namespace codegen_errors;

namespace {

bool IsJumpWord(uint8_t opcode) {
  return opcode == opJump || opcode == opJumpIfNonZero || opcode == opJumpIfZero;
}

int64_t SumOfSlots(const LCompiler::CodePoint::Snapshot &levels) {
  int64_t total = 0;
  for (const auto &level : levels) total += level ? static_cast<int64_t>(level->m_nSlots) : 0;
  return total;
}

// Raised where a jump of a statement that failed to compile would have gone.
constexpr char32_t kFailedStatementMessage[] = U"コンパイルに失敗した文の飛び先に到達しました";

bool IsBooleanConstant(const LExprValue &value) {
  return value.IsConstExpr() && value.m_type.m_type == LType::typeBoolean;
}

}  // namespace

std::shared_ptr<LCompiler::CodePoint> LCompiler::AddJump(
    const std::shared_ptr<CodePoint> &destination) {
  if (!m_spContext || !m_spContext->m_spCode) {
    OnError(kNotConstant, nullptr, nullptr);
    return MakeCodePoint(false);
  }
  // The jump itself releases what nothing holds any more.
  const uint64_t n = CountFreeAtTop();
  PopEntries(m_spContext->m_vecStack, n);
  auto jump = MakeCodePoint(false);
  AddCode(opJump, 0, 0, 0, static_cast<int32_t>(std::min<uint64_t>(n, INT32_MAX)));
  if (destination) LinkJump(jump, destination);
  return jump;
}

std::shared_ptr<LCompiler::CodePoint> LCompiler::AddJumpIfFalse(
    std::shared_ptr<LExprValue> condition, const std::shared_ptr<CodePoint> &destination) {
  if (condition && IsBooleanConstant(*condition)) {
    return condition->m_value != 0 ? nullptr : AddJump(destination);
  }
  return AddConditionalJump(opJumpIfZero, std::move(condition), destination);
}

std::shared_ptr<LCompiler::CodePoint> LCompiler::AddJumpIfTrue(
    std::shared_ptr<LExprValue> condition, const std::shared_ptr<CodePoint> &destination) {
  if (condition && IsBooleanConstant(*condition)) {
    return condition->m_value != 0 ? AddJump(destination) : nullptr;
  }
  return AddConditionalJump(opJumpIfNonZero, std::move(condition), destination);
}

std::shared_ptr<LCompiler::CodePoint> LCompiler::AddConditionalJump(
    int opcode, std::shared_ptr<LExprValue> condition,
    const std::shared_ptr<CodePoint> &destination) {
  if (!m_spContext || !m_spContext->m_spCode) {
    OnError(kNotConstant, nullptr, nullptr);
    return MakeCodePoint(false);
  }
  condition = EvaluateToStack(std::move(condition));
  const int64_t offset = GetStackOffset(condition.get());
  condition.reset();
  // The machine tests before it releases, so the condition may be among the released.
  const uint64_t n = CountFreeAtTop();
  PopEntries(m_spContext->m_vecStack, n);
  auto jump = MakeCodePoint(false);
  if (offset < 0 || offset > 255) {
    OnError(kTooComplex, nullptr, nullptr);
    return jump;
  }
  const int64_t target = destination && destination->m_iCode >= 0 ? destination->m_iCode : 0;
  AddCode(opcode, static_cast<int>(offset), 0, 0,
          static_cast<int32_t>(std::min<uint64_t>(n, INT32_MAX)), &target);
  if (destination) LinkJump(jump, destination);
  return jump;
}

LString LCompiler::FindLabelName(const std::shared_ptr<CodePoint> &point) const {
  if (m_spContext && point) {
    for (const auto &[name, entry] : m_spContext->m_mapLabels) {
      if (entry.m_spPoint == point) return LString(name.c_str());
    }
  }
  return LString();
}

void LCompiler::LinkJump(const std::shared_ptr<CodePoint> &jump,
                         const std::shared_ptr<CodePoint> &destination) {
  if (!m_spContext || !m_spContext->m_spCode) {
    OnError(kNotConstant, nullptr, nullptr);
    return;
  }
  if (!jump || !destination) return;
  Context &context = *m_spContext;
  if (const CodePoint *linked = jump->m_pLinkedTo) {
    if (linked == destination.get()) {
      OnWarning(kJumpMismatch, 3, nullptr, nullptr);
    } else {
      OnError(kJumpMismatch, nullptr, nullptr);
    }
    return;
  }
  auto wordAt = [&]() -> LCodeBuffer::Word * {
    auto &code = context.m_spCode->m_code;
    if (jump->m_iCode < 0 || static_cast<uint64_t>(jump->m_iCode) >= code.size()) return nullptr;
    return &code[static_cast<size_t>(jump->m_iCode)];
  };
  LCodeBuffer::Word *word = wordAt();
  if (word == nullptr) return;
  const uint8_t opcode = word->opcode;
  // The destination's label names it in an error only: looked up when one is reported.
  const bool labelled = !m_spContext->m_mapLabels.empty();
  auto labelOf = [&]() { return labelled ? FindLabelName(destination) : LString(); };
  if (!IsJumpWord(opcode)) {
    OnError(kJumpMismatch, labelOf().c_str(), nullptr);
    return;
  }

  const auto &jumpLevels = jump->m_vecSnapshot;
  const auto &destLevels = destination->m_vecSnapshot;
  int64_t release = 0;
  bool consistent = true;
  if (destination->m_nStackDepth != 0 && destination->m_nStackDepth != jump->m_nStackDepth) {
    OnError(kStackMismatch, labelOf().c_str(), nullptr);
    consistent = false;
  } else if (destLevels.size() > jumpLevels.size()) {
    OnError(kLocalsAtDestination, labelOf().c_str(), nullptr);
    consistent = false;
  } else {
    for (size_t i = 0; i < destLevels.size() && consistent; ++i) {
      const bool innermost = i + 1 == destLevels.size();
      if (!destLevels[i]->IsSubsetOf(*jumpLevels[i], false) ||
          (!innermost && destLevels[i]->m_nSlots != jumpLevels[i]->m_nSlots)) {
        OnError(kLocalsAtDestination, labelOf().c_str(), nullptr);
        consistent = false;
      }
    }
  }
  if (consistent) {
    release = static_cast<int64_t>(jump->m_nStackDepth) + SumOfSlots(jumpLevels) -
              static_cast<int64_t>(destination->m_nStackDepth) - SumOfSlots(destLevels);
    release = std::max<int64_t>(release, 0);
  }
  if (m_nPendingError != 0) return;

  const int64_t destTotal =
      static_cast<int64_t>(destination->m_nStackDepth) + SumOfSlots(destLevels);
  const CodeNest *target = destination->m_spNest.get();
  int64_t crossed = 0;
  int64_t pending = 0;
  auto k = static_cast<int64_t>(jumpLevels.size()) - 1;
  auto insertHere = [&](int op, int32_t imm32) {
    InsertCode(static_cast<uint64_t>(jump->m_iCode), op, imm32, nullptr);
  };
  for (const CodeNest *nest = jump->m_spNest.get(); nest != target; --k) {
    if (nest == nullptr) {
      OnError(kCannotJump, labelOf().c_str(), nullptr);
      return;
    }
    const int64_t slots =
        k >= 0 && k < static_cast<int64_t>(jumpLevels.size()) && jumpLevels[k]
            ? static_cast<int64_t>(jumpLevels[static_cast<size_t>(k)]->m_nSlots)
            : 0;
    const CodeNest *parent = nest->m_spParent.get();
    const CodeNest *next = parent;
    bool ended = false;
    switch (nest->m_nestType) {
      case nestTry:
        insertHere(opLeaveTry, 0);
        ++crossed;
        pending = 0;
        break;
      case nestCatch:
        pending += slots;
        if (parent == target) {
          ended = true;
          break;
        }
        // The clause's try nest is left with it.
        insertHere(opLeaveTry, 0);
        next = parent != nullptr ? parent->m_spParent.get() : nullptr;
        ++crossed;
        pending = 0;
        break;
      case nestFinally:
        pending += slots;
        if (pending > 0) insertHere(opFreeStack, static_cast<int32_t>(std::min<int64_t>(pending, INT32_MAX)));
        insertHere(opAbandonFinally, 0);
        // A finally nest sits in its try nest; leaving one leaves both, so a destination in
        // the try nest itself is never met.
        next = parent != nullptr ? parent->m_spParent.get() : nullptr;
        ++crossed;
        pending = 0;
        break;
      default:
        pending += slots;
        break;
    }
    if (ended) break;
    nest = next;
  }

  if (crossed > 0) {
    if (opcode != opJump) OnError(kCannotJump, labelOf().c_str(), nullptr);
    InsertCode(static_cast<uint64_t>(jump->m_iCode), opSetStackTop, 0, &destTotal);
    if ((word = wordAt()) != nullptr) word->imm32 = 0;
    release = 0;
  }
  if ((word = wordAt()) != nullptr) {
    if (destination->m_iCode != -1) word->imm64 = destination->m_iCode;
    if (crossed == 0) {
      if (word->opcode == opJump) {
        word->imm32 = static_cast<int32_t>(
            std::min<int64_t>(static_cast<int64_t>(word->imm32) + release, INT32_MAX));
      } else if (release >= 0x10000) {
        OnError(kTooComplex, nullptr, nullptr);
      } else {
        word->SetExtra(static_cast<uint16_t>(release));
      }
    }
  }
  context.AddJumpPoint(jump, destination);
}

void LCompiler::Context::AddJumpPoint(const std::shared_ptr<CodePoint> &jump,
                                      const std::shared_ptr<CodePoint> &destination) {
  m_vecJumpPoints.emplace_back(jump, destination);
  if (jump && jump->m_pLinkedTo == nullptr) jump->m_pLinkedTo = destination.get();
}

void LCompiler::ResolveForwardJumps() {
  if (!m_spContext) return;
  Context &context = *m_spContext;
  const std::vector<ForwardJumpPoint> pending = std::move(context.m_vecForwardJumps);
  context.m_vecForwardJumps.clear();
  for (const ForwardJumpPoint &jump : pending) {
    auto found = context.m_mapLabels.find(jump.m_label.Text());
    if (found == context.m_mapLabels.end()) {
      m_iStatementSource = jump.m_spJump ? jump.m_spJump->m_iSource : m_iStatementSource;
      // The message tells the place of the goto, not the end of the function.
      const uint64_t here = m_pSource != nullptr ? m_pSource->m_index : 0;
      if (m_pSource != nullptr && jump.m_spJump) m_pSource->m_index = jump.m_spJump->m_iSource;
      OnError(kNoLabel, jump.m_label.c_str(), nullptr);
      if (m_pSource != nullptr) m_pSource->m_index = here;
      continue;
    }
    LinkJump(jump.m_spJump, found->second.m_spPoint);
  }
}

void LCompiler::RaiseAtUnlinkedJumps(Context &context) {
  // Only a failed statement leaves a jump unlinked, and every failure is counted.
  if (!context.m_spCode || m_nErrorCount == context.m_nErrorsBefore) return;
  auto &code = context.m_spCode->m_code;
  std::vector<bool> linked(code.size(), false);
  for (const JumpPoint &point : context.m_vecJumpPoints) {
    const int64_t at = point.m_spJump ? point.m_spJump->m_iCode : -1;
    if (at >= 0 && static_cast<uint64_t>(at) < code.size()) linked[static_cast<size_t>(at)] = true;
  }
  std::vector<size_t> unlinked;
  for (size_t i = 0; i < code.size(); ++i) {
    if (!linked[i] && IsJumpWord(code[i].opcode)) unlinked.push_back(i);
  }
  if (unlinked.empty()) return;
  const auto raise = static_cast<int64_t>(code.size());
  for (size_t i : unlinked) code[i].imm64 = raise;
  // The raise reports the statement of the first such jump.
  uint64_t sourcePos = m_iStatementSource;
  for (const auto &point : context.m_vecCodePoints) {
    if (point->m_iCode == static_cast<int64_t>(unlinked.front())) {
      sourcePos = point->m_iSource;
      break;
    }
  }
  AddRaise(context, kFailedStatementMessage, sourcePos);
  // A jump that carries a reference nothing unwinds first goes through words that release it.
  for (const auto &[jump, depth] : context.m_vecJumpHolds) {
    const int64_t at = jump ? jump->m_iCode : -1;
    if (at < 0 || static_cast<uint64_t>(at) >= linked.size() || linked[static_cast<size_t>(at)] ||
        !IsJumpWord(code[static_cast<size_t>(at)].opcode)) {
      continue;
    }
    const int64_t next = code[static_cast<size_t>(at)].imm64;
    const auto pad = static_cast<int64_t>(code.size());
    if (!AddCode(opRelease, static_cast<int>(depth))) continue;
    AddCode(opJump, 0, 0, 0, 0, &next);
    code[static_cast<size_t>(at)].imm64 = pad;
  }
}

void LCompiler::HoldAcrossJump(const std::shared_ptr<CodePoint> &jump, const LExprValue &value) {
  if (!m_spContext || !jump || !value.IsCountedObject()) return;
  const int64_t depth = GetStackOffset(&value);
  if (depth < 0 || depth > 255) return;
  m_spContext->m_vecJumpHolds.emplace_back(jump, depth);
}

void LCompiler::AddRaise(Context &context, const char32_t *message, uint64_t sourcePos) {
  if (!context.m_spCode) return;
  auto &code = context.m_spCode->m_code;
  const uint64_t first = code.size();
  LClass *cls = m_pVM != nullptr ? m_pVM->GetExceptionClassAs(nullptr) : nullptr;
  LObjPtr exception = LObjPtr::Adopt(new LExceptionObj(cls, message));
  context.m_spCode->HoldObject(exception.Get());
  const auto address = static_cast<int64_t>(reinterpret_cast<uintptr_t>(exception.Get()));
  AddCode(opCloneObject, 0, 0, 0, 0, &address);
  AddCode(opThrow);
  if (!context.m_spCode->m_spSource) context.m_spCode->m_spSource = m_spSourceFile;
  context.m_spCode->m_debugRanges.push_back({first, code.size(), sourcePos, sourcePos + 1});
}

}  // namespace Sorvath
