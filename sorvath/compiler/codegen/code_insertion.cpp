#include <algorithm>

#include "sorvath/compiler/codegen/codegen_errors.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/types/l_expr_value.h"
#include "sorvath/types/stack_model.h"
#include "sorvath/vm/l_opcode.h"

namespace Sorvath {

using namespace codegen_errors;

namespace {

bool CarriesTarget(uint8_t opcode) {
  return opcode == opPushImmediate || opcode == opJump || opcode == opJumpIfNonZero ||
         opcode == opJumpIfZero;
}

using CodePoint = LCompiler::CodePoint;
using Context = LCompiler::Context;

void Retarget(std::vector<LCodeBuffer::Word> &code, const LCompiler::JumpPoint &jump) {
  const auto size = static_cast<int64_t>(code.size());
  const int64_t from = jump.m_spJump->m_iCode;
  const int64_t to = jump.m_spDestination->m_iCode;
  if (from < 0 || from >= size || to < 0 || to > size) return;
  LCodeBuffer::Word &w = code[static_cast<size_t>(from)];
  if (CarriesTarget(w.opcode)) w.imm64 = to;
}

// Whether another linked jump stands on the same word as this one, or the jump is not one of
// the context's own moving points: then only visiting every entry gives the word its value.
bool SharesItsWord(const Context &context, const CodePoint &jump) {
  if (!jump.m_bMovesOnInsert || context.m_mapJumpWords.count(&jump) != 0) return true;
  const auto &order = context.m_vecPointOrder;
  const auto first = std::lower_bound(order.begin(), order.end(), jump.m_iCode,
                                      [](const CodePoint *p, int64_t at) { return p->m_iCode < at; });
  bool own = false;
  for (auto it = first; it != order.end() && (*it)->m_iCode == jump.m_iCode; ++it) {
    if (*it == &jump) own = true;
    else if (context.m_mapJumpWords.count(*it) != 0) return true;
  }
  return !own;
}

// Takes the jump entries linked since the last insertion into the index by destination; each
// gets its target now, as every entry does at an insertion that moves a point.
void IndexNewJumps(Context &context, std::vector<LCodeBuffer::Word> &code) {
  const auto size = static_cast<int64_t>(code.size());
  // Entries taken away behind the index's back leave it pointing past them.
  if (context.m_vecNextJumpTo.size() > context.m_vecJumpPoints.size()) context.m_bRetargetAllJumps = true;
  for (auto e = static_cast<int64_t>(context.m_vecNextJumpTo.size());
       e < static_cast<int64_t>(context.m_vecJumpPoints.size()); ++e) {
    context.m_vecNextJumpTo.push_back(-1);
    const LCompiler::JumpPoint &jump = context.m_vecJumpPoints[static_cast<size_t>(e)];
    if (!jump.m_spJump || !jump.m_spDestination) {
      context.m_bRetargetAllJumps = true;
      continue;
    }
    // A lost position never comes back: such an entry is never re-targeted.
    if (jump.m_spJump->m_iCode == -1 || jump.m_spDestination->m_iCode == -1) continue;
    if (context.m_bRetargetAllJumps) continue;
    if (jump.m_spJump->m_iCode >= size || SharesItsWord(context, *jump.m_spJump)) {
      context.m_bRetargetAllJumps = true;
      continue;
    }
    context.m_mapJumpWords.emplace(jump.m_spJump.get(), e);
    auto [head, fresh] = context.m_mapFirstJumpTo.try_emplace(jump.m_spDestination.get(), e);
    if (!fresh) {
      context.m_vecNextJumpTo.back() = head->second;
      head->second = e;
    }
    Retarget(code, jump);
  }
}

}  // namespace

void LCompiler::InsertCode(uint64_t position, int opcode, int32_t imm32, const int64_t *imm64) {
  if (!m_spContext || !m_spContext->m_spCode) {
    OnError(kNotConstant, nullptr, nullptr);
    return;
  }
  Context &context = *m_spContext;
  LCodeBuffer &buffer = *context.m_spCode;
  if (position > buffer.m_code.size()) return;
  // The points that move are the tail of the order.
  const auto at = static_cast<int64_t>(position);
  const auto &order = context.m_vecPointOrder;
  size_t moved = 0;
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    CodePoint &point = **it;
    if (point.m_iCode < at || (point.m_iCode == at && !point.m_bMovesOnInsert)) break;
    ++point.m_iCode;
    ++moved;
  }
  LCodeBuffer::Word word;
  word.opcode = static_cast<uint8_t>(opcode);
  word.imm32 = imm32;
  word.imm64 = imm64 != nullptr ? *imm64 : 0;
  buffer.m_code.insert(buffer.m_code.begin() + static_cast<std::ptrdiff_t>(position), word);
  buffer.ShiftRangesForInsert(position);
  if (moved == 0) return;
  IndexNewJumps(context, buffer.m_code);
  if (context.m_bRetargetAllJumps) {
    for (const JumpPoint &jump : context.m_vecJumpPoints) Retarget(buffer.m_code, jump);
    return;
  }
  // No two entries share a word and every other word already holds its destination's
  // position: only the jumps to a point that moved change.
  for (size_t i = order.size() - moved; i < order.size(); ++i) {
    const auto head = context.m_mapFirstJumpTo.find(order[i]);
    if (head == context.m_mapFirstJumpTo.end()) continue;
    for (int64_t e = head->second; e >= 0; e = context.m_vecNextJumpTo[static_cast<size_t>(e)]) {
      Retarget(buffer.m_code, context.m_vecJumpPoints[static_cast<size_t>(e)]);
    }
  }
}

void LCompiler::MoveValueToEntry(std::shared_ptr<LExprValue> destination,
                                 std::shared_ptr<LExprValue> source) {
  source = EvaluateToStack(std::move(source));
  if (!m_spContext) {
    OnError(kNotOnStack, nullptr, nullptr);
    return;
  }
  const int64_t d = GetStackOffset(destination.get());
  const int64_t s = GetStackOffset(source.get());
  if (d < 0 || s < 0) {
    OnError(kNotOnStack, nullptr, nullptr);
    return;
  }
  // The object the destination held loses its reference before the entry is overwritten.
  if (destination->IsCountedObject() && source->IsCountedObject()) {
    if (!AddCode(opRelease, static_cast<int>(d))) return;
  }
  destination.reset();
  source.reset();
  const uint64_t n = CountFreeAtTop();
  PopEntries(m_spContext->m_vecStack, n);
  if (d > 255 || s > 255) {
    OnError(m_spContext->m_spCode ? kTooComplex : kNotConstant, nullptr, nullptr);
    return;
  }
  // Depths before the release: the machine moves first.
  AddCode(opMove, static_cast<int>(s), static_cast<int>(d), 0,
          static_cast<int32_t>(std::min<uint64_t>(n, INT32_MAX)));
}

void LCompiler::MoveOwnReference(std::shared_ptr<LExprValue> destination,
                                 std::shared_ptr<LExprValue> source) {
  source = EvaluateToStack(std::move(source));
  const int64_t s = GetStackOffset(source.get());
  if (source->IsCountedObject() && s >= 0 && s <= 255 && m_spContext && m_spContext->m_spCode) {
    if (!AddCode(opAddRef, static_cast<int>(s))) return;
  }
  MoveValueToEntry(std::move(destination), std::move(source));
}

}  // namespace Sorvath
