#include <algorithm>

#include "sorvath/classes/l_prototype.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/types/l_expr_value.h"
#include "sorvath/types/l_local_var_array.h"
#include "sorvath/vm/l_opcode.h"

namespace Sorvath {

namespace {

constexpr int kErrorTooLarge = 38;
constexpr int kErrorNoCode = 88;
constexpr int kErrorNoLabel = 126;
constexpr int kErrorNotOnStack = 152;

bool CarriesTarget(uint8_t opcode) {
  return opcode == opPushImmediate || opcode == opJump || opcode == opJumpIfNonZero ||
         opcode == opJumpIfZero;
}

}  // namespace

std::shared_ptr<LLocalVarArray> LCompiler::CodeNest::GetLocalVarArray() {
  if (m_spLocals) return m_spLocals;
  std::shared_ptr<LLocalVarArray> parent;
  for (CodeNest *nest = m_spParent.get(); nest != nullptr; nest = nest->m_spParent.get()) {
    if (nest->m_spLocals) {
      parent = nest->m_spLocals;
      break;
    }
  }
  m_spLocals = std::make_shared<LLocalVarArray>(parent);
  return m_spLocals;
}

LCompiler::Context::~Context() {
  // Released in this order: points refer to nests, which the later fields hold.
  m_vecItemRanges.clear();
  m_vecPairs.clear();
  m_vecJumpPoints.clear();
  m_vecCodePoints.clear();
  m_vecForwardJumps.clear();
  m_mapLabels.clear();
  m_vecStack.clear();
  m_spCode.reset();
  m_spNest.reset();
  m_spPrototype.reset();
}

bool LCompiler::AddCode(int opcode, int op1, int op2, int op3, int32_t imm32,
                        const int64_t *imm64) {
  auto fits = [](int v) { return v >= 0 && v < 256; };
  if (!fits(opcode) || !fits(op1) || !fits(op2) || !fits(op3)) {
    OnError(kErrorTooLarge, nullptr, nullptr);
    return false;
  }
  if (!m_spContext || !m_spContext->m_spCode) {
    OnError(kErrorNoCode, nullptr, nullptr);
    return false;
  }
  LCodeBuffer::Word word;
  word.opcode = static_cast<uint8_t>(opcode);
  word.op1 = static_cast<uint8_t>(op1);
  word.op2 = static_cast<uint8_t>(op2);
  word.op3 = static_cast<uint8_t>(op3);
  word.imm32 = imm32;
  word.imm64 = imm64 != nullptr ? *imm64 : 0;
  m_spContext->m_spCode->m_code.push_back(word);
  m_spContext->m_bAtCodePoint = false;
  return true;
}

uint64_t LCompiler::CountDiscardableTop() {
  if (!m_spContext) return 0;
  auto &stack = m_spContext->m_vecStack;
  for (bool cleared = true; cleared;) {
    cleared = false;
    for (auto &entry : stack) {
      if (entry && entry.use_count() == 1) {
        entry.reset();
        cleared = true;
      }
    }
  }
  uint64_t count = 0;
  for (auto it = stack.rbegin(); it != stack.rend() && !*it; ++it) ++count;
  return count;
}

void LCompiler::EmitPop(uint64_t n) {
  if (n == 0) return;
  if (!m_spContext || !m_spContext->m_spCode) {
    OnError(kErrorNoCode, nullptr, nullptr);
    return;
  }
  Context &context = *m_spContext;
  auto &code = context.m_spCode->m_code;
  auto &stack = context.m_vecStack;
  const uint64_t dropped = std::min<uint64_t>(n, stack.size());
  stack.resize(stack.size() - dropped);
  if (!context.m_bAtCodePoint && !code.empty()) {
    LCodeBuffer::Word &last = code.back();
    if (n == 1 && OnlyPushes(last.opcode)) {
      code.pop_back();
      return;
    }
    if (last.opcode == opFreeStack && n <= static_cast<uint64_t>(INT32_MAX - last.imm32)) {
      last.imm32 += static_cast<int32_t>(n);
      return;
    }
  }
  if (n > static_cast<uint64_t>(INT32_MAX)) {
    OnError(kErrorTooLarge, nullptr, nullptr);
    return;
  }
  AddCode(opFreeStack, 0, 0, 0, static_cast<int32_t>(n));
}

std::shared_ptr<LCompiler::CodePoint> LCompiler::CreateCodePoint(bool fixed) {
  EmitPop(CountDiscardableTop());
  auto point = std::make_shared<CodePoint>();
  point->m_iSource = m_iStatementSource;
  point->m_bMovesOnInsert = !fixed;
  if (!m_spContext) {
    OnError(kErrorNoCode, nullptr, nullptr);
    return point;
  }
  Context &context = *m_spContext;
  if (context.m_spCode) {
    point->m_iCode = static_cast<int64_t>(context.m_spCode->m_code.size());
  } else {
    OnError(kErrorNoCode, nullptr, nullptr);
  }
  point->m_spNest = context.m_spNest;
  std::vector<std::shared_ptr<LLocalVarArray>> chain;
  for (CodeNest *nest = context.m_spNest.get(); nest != nullptr; nest = nest->m_spParent.get()) {
    if (nest->m_spLocals) chain.push_back(std::make_shared<LLocalVarArray>(*nest->m_spLocals));
  }
  point->m_vecSnapshot.assign(chain.rbegin(), chain.rend());
  point->m_nStackDepth = context.m_vecStack.size();
  context.m_vecCodePoints.push_back(point);
  context.m_bAtCodePoint = true;
  return point;
}

std::shared_ptr<LCompiler::CodePoint> LCompiler::EmitJump(
    const std::shared_ptr<CodePoint> &destination) {
  const uint64_t k = CountDiscardableTop();
  if (m_spContext) {
    auto &stack = m_spContext->m_vecStack;
    stack.resize(stack.size() - std::min<uint64_t>(k, stack.size()));
  }
  auto jump = CreateCodePoint();
  const int64_t target = destination ? destination->m_iCode : 0;
  if (!AddCode(opJump, 0, 0, 0, static_cast<int32_t>(k), &target)) return jump;
  if (destination) ResolveJump(jump, destination);
  return jump;
}

std::shared_ptr<LCompiler::CodePoint> LCompiler::EmitJumpIfTrue(
    const std::shared_ptr<LExprValue> &condition) {
  return EmitConditionalJump(condition, true);
}

std::shared_ptr<LCompiler::CodePoint> LCompiler::EmitJumpIfFalse(
    const std::shared_ptr<LExprValue> &condition) {
  return EmitConditionalJump(condition, false);
}

std::shared_ptr<LCompiler::CodePoint> LCompiler::EmitConditionalJump(
    const std::shared_ptr<LExprValue> &condition, bool whenTrue) {
  if (!condition) return nullptr;
  if (condition->IsConstExpr()) {
    bool truth;
    if (condition->m_type.m_type > LType::typeDouble) truth = condition->m_pObject.Get() != nullptr;
    else if (condition->m_type.IsFloatKind()) truth = condition->GetDouble() != 0.0;
    else truth = condition->m_value != 0;
    return truth == whenTrue ? EmitJump(nullptr) : nullptr;
  }
  const int64_t slot = GetStackOffset(condition.get());
  if (slot < 0) {
    OnError(kErrorNotOnStack, nullptr, nullptr);
    return nullptr;
  }
  auto jump = CreateCodePoint();
  // The point may have popped entries above the condition: find its slot again.
  const int64_t now = GetStackOffset(condition.get());
  const int64_t target = 0;
  AddCode(whenTrue ? opJumpIfNonZero : opJumpIfZero, static_cast<int>(now), 0, 0, 0, &target);
  return jump;
}

void LCompiler::ResolveJump(const std::shared_ptr<CodePoint> &jump,
                            const std::shared_ptr<CodePoint> &destination) {
  if (!m_spContext || !m_spContext->m_spCode || !jump || !destination) return;
  auto &code = m_spContext->m_spCode->m_code;
  if (jump->m_iCode < 0 || static_cast<uint64_t>(jump->m_iCode) >= code.size()) return;
  code[static_cast<size_t>(jump->m_iCode)].imm64 = destination->m_iCode;
  m_spContext->m_vecJumpPoints.emplace_back(jump, destination);
}

void LCompiler::InsertCode(uint64_t index, const LCodeBuffer::Word &word) {
  if (!m_spContext || !m_spContext->m_spCode) {
    OnError(kErrorNoCode, nullptr, nullptr);
    return;
  }
  Context &context = *m_spContext;
  LCodeBuffer &buffer = *context.m_spCode;
  index = std::min<uint64_t>(index, buffer.m_code.size());
  buffer.m_code.insert(buffer.m_code.begin() + static_cast<std::ptrdiff_t>(index), word);
  bool moved = false;
  const auto at = static_cast<int64_t>(index);
  for (const auto &point : context.m_vecCodePoints) {
    if (point->m_iCode > at || (point->m_iCode == at && point->m_bMovesOnInsert)) {
      ++point->m_iCode;
      moved = true;
    }
  }
  buffer.ShiftRangesForInsert(index);
  if (!moved) return;
  for (const JumpPoint &jump : context.m_vecJumpPoints) {
    const int64_t i = jump.m_spJump->m_iCode;
    if (i < 0 || static_cast<uint64_t>(i) >= buffer.m_code.size()) continue;
    LCodeBuffer::Word &w = buffer.m_code[static_cast<size_t>(i)];
    if (CarriesTarget(w.opcode)) w.imm64 = jump.m_spDestination->m_iCode;
  }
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
      OnError(kErrorNoLabel, jump.m_label.c_str(), nullptr);
      continue;
    }
    ResolveJump(jump.m_spJump, found->second.m_spPoint);
  }
}

int64_t LCompiler::GetStackOffset(const LExprValue *value) const {
  if (!m_spContext || value == nullptr) return -1;
  const auto &stack = m_spContext->m_vecStack;
  for (size_t i = 0; i < stack.size(); ++i) {
    if (stack[i].get() == value) return static_cast<int64_t>(stack.size() - 1 - i);
  }
  return -1;
}

}  // namespace Sorvath
