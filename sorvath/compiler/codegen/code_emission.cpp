#include <algorithm>

#include "sorvath/classes/l_prototype.h"
#include "sorvath/compiler/codegen/codegen_errors.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/types/block_pool.h"
#include "sorvath/types/l_expr_value.h"
#include "sorvath/types/l_local_var_array.h"
#include "sorvath/types/stack_model.h"
#include "sorvath/vm/l_opcode.h"

namespace Sorvath {

using namespace codegen_errors;

namespace {

// The nest's locals as they stand: the copy the last point took while they are unchanged (no
// one changes a copy), a new one when they changed.
const std::shared_ptr<LLocalVarArray> &SnapshotOf(LCompiler::CodeNest &nest) {
  std::shared_ptr<LLocalVarArray> &kept = nest.m_spSnapshot;
  if (!nest.m_spLocals) {
    if (!kept || kept->m_pParent || kept->m_nSlots != 0 || !kept->m_mapVars.empty() ||
        !kept->m_mapNames.empty()) {
      // Most nests declare nothing: their points share one empty copy, which no one changes.
      thread_local const std::shared_ptr<LLocalVarArray> t_spEmpty = std::make_shared<LLocalVarArray>();
      kept = t_spEmpty;
    }
    return kept;
  }
  const LLocalVarArray &live = *nest.m_spLocals;
  if (!kept || kept->m_pParent != live.m_pParent || kept->m_nSlots != live.m_nSlots ||
      kept->m_nRevision != live.m_nRevision) {
    kept = std::make_shared<LLocalVarArray>(live);
  }
  return kept;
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
  // Nests hold their points and points their nests: the points let go first.
  for (const auto &point : m_vecCodePoints) {
    point->m_spNest.reset();
    point->m_vecSnapshot.clear();
  }
  m_vecLocalScopes.clear();
  m_vecFetchFixups.clear();
  m_vecJumpPoints.clear();
  m_vecPointOrder.clear();
  m_vecCodePoints.clear();
  m_vecForwardJumps.clear();
  m_mapLabels.clear();
  m_vecStack.clear();
  m_spCode.reset();
  m_spNest.reset();
  m_spPrototype.reset();
}

bool LCompiler::RefuseCode() {
  if (!m_spContext || !m_spContext->m_spCode) {
    OnError(kNotConstant, nullptr, nullptr);
  } else {
    OnError(kTooComplex, nullptr, nullptr);
  }
  return false;
}

uint64_t LCompiler::CountFreeAtTop() {
  if (!m_spContext) return 0;
  return Sorvath::CountFreeAtTop(m_spContext->m_vecStack);
}

void LCompiler::AddFreeStack(uint64_t n) {
  if (!m_spContext || !m_spContext->m_spCode) {
    OnError(kNotConstant, nullptr, nullptr);
    return;
  }
  if (n == 0) return;
  Context &context = *m_spContext;
  auto &code = context.m_spCode->m_code;
  PopEntries(context.m_vecStack, n);
  if (!context.m_bAtCodePoint && !code.empty()) {
    LCodeBuffer::Word &last = code.back();
    if (n == 1 && OnlyPushes(last.opcode)) {
      TruncateCode(code.size() - 1);
      return;
    }
    if (last.opcode == opFreeStack && n <= static_cast<uint64_t>(INT32_MAX - last.imm32)) {
      last.imm32 += static_cast<int32_t>(n);
      return;
    }
  }
  if (n > static_cast<uint64_t>(INT32_MAX)) {
    OnError(kTooComplex, nullptr, nullptr);
    return;
  }
  AddCode(opFreeStack, 0, 0, 0, static_cast<int32_t>(n));
}

uint64_t LCompiler::FlushFreeStack() {
  if (!m_spContext) return 0;
  const uint64_t n = CountFreeAtTop();
  if (n > 0) AddFreeStack(n);
  return n;
}

void LCompiler::TruncateCode(uint64_t count) {
  if (!m_spContext || !m_spContext->m_spCode) return;
  Context &context = *m_spContext;
  const auto at = static_cast<int64_t>(count);
  // The points past the cut are the tail of the order.
  auto &order = context.m_vecPointOrder;
  while (!order.empty()) {
    CodePoint &point = *order.back();
    if (point.m_iCode < at || (point.m_iCode == at && !point.m_bMovesOnInsert)) break;
    point.m_iCode = -1;
    order.pop_back();
  }
  context.m_spCode->m_code.resize(count);
}

std::shared_ptr<LCompiler::CodePoint> LCompiler::MakeCodePoint(bool stayBeforeInsert) {
  if (m_spContext) FlushFreeStack();
  auto point = MakePooled<CodePoint>();
  point->m_bMovesOnInsert = !stayBeforeInsert;
  if (!m_spContext || !m_spContext->m_spCode) {
    OnError(kNotConstant, nullptr, nullptr);
    return point;
  }
  Context &context = *m_spContext;
  context.m_bAtCodePoint = true;
  point->m_iSource = m_iStatementSource;
  point->m_iCode = static_cast<int64_t>(context.m_spCode->m_code.size());
  point->m_spNest = context.m_spNest;
  point->m_nStackDepth = context.m_vecStack.size();
  // Every open nest has its level, an empty one where it declared nothing: jump checks walk
  // the nests and the levels in step.
  size_t levels = 0;
  for (CodeNest *nest = context.m_spNest.get(); nest != nullptr; nest = nest->m_spParent.get()) ++levels;
  CodePoint::Snapshot &snapshot = point->m_vecSnapshot;
  snapshot.reserve(levels);
  for (CodeNest *nest = context.m_spNest.get(); nest != nullptr; nest = nest->m_spParent.get()) {
    snapshot.push_back(SnapshotOf(*nest));
  }
  std::reverse(snapshot.begin(), snapshot.end());
  // A body takes many points: their list grows in few steps.
  if (context.m_vecCodePoints.capacity() == 0) context.m_vecCodePoints.reserve(64);
  context.m_vecCodePoints.push_back(point);
  // One that stays goes before those at the same end that move.
  auto &order = context.m_vecPointOrder;
  auto place = order.end();
  if (stayBeforeInsert) {
    while (place != order.begin() && (*(place - 1))->m_iCode == point->m_iCode &&
           (*(place - 1))->m_bMovesOnInsert) {
      --place;
    }
  }
  order.insert(place, point.get());
  return point;
}

int64_t LCompiler::GetStackOffset(const LExprValue *value) const {
  if (!m_spContext || value == nullptr) return -1;
  // An entry is its value object, on the stack once; the operands asked for lie near the top.
  const auto &stack = m_spContext->m_vecStack;
  for (size_t depth = 0; depth < stack.size(); ++depth) {
    if (stack[stack.size() - 1 - depth].get() == value) return static_cast<int64_t>(depth);
  }
  return -1;
}

}  // namespace Sorvath
