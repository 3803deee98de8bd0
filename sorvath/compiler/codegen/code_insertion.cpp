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

}  // namespace

void LCompiler::InsertCode(uint64_t position, int opcode, int32_t imm32, const int64_t *imm64) {
  if (!m_spContext || !m_spContext->m_spCode) {
    OnError(kNotConstant, nullptr, nullptr);
    return;
  }
  Context &context = *m_spContext;
  LCodeBuffer &buffer = *context.m_spCode;
  if (position > buffer.m_code.size()) return;
  bool moved = false;
  const auto at = static_cast<int64_t>(position);
  for (const auto &point : context.m_vecCodePoints) {
    if (point->m_iCode == -1) continue;
    if (point->m_iCode > at || (point->m_iCode == at && point->m_bMovesOnInsert)) {
      ++point->m_iCode;
      moved = true;
    }
  }
  LCodeBuffer::Word word;
  word.opcode = static_cast<uint8_t>(opcode);
  word.imm32 = imm32;
  word.imm64 = imm64 != nullptr ? *imm64 : 0;
  buffer.m_code.insert(buffer.m_code.begin() + static_cast<std::ptrdiff_t>(position), word);
  buffer.ShiftRangesForInsert(position);
  if (!moved) return;
  const auto size = static_cast<int64_t>(buffer.m_code.size());
  for (const JumpPoint &jump : context.m_vecJumpPoints) {
    const int64_t from = jump.m_spJump->m_iCode;
    const int64_t to = jump.m_spDestination->m_iCode;
    if (from < 0 || from >= size || to < 0 || to > size) continue;
    LCodeBuffer::Word &w = buffer.m_code[static_cast<size_t>(from)];
    if (CarriesTarget(w.opcode)) w.imm64 = to;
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
