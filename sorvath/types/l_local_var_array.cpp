/*
 * Hands out frame slots to the variables of nested scopes and finds them again by name. A name
 * leads to a slot and the slot to the variable, so lookups take two steps. Slot numbers include
 * the parents' counts at the time of the call, so an enclosing scope must keep its count while an
 * inner one holds variables. Each change takes a fresh revision, which IsSubsetOf uses to skip the
 * comparison.
 */
#include "sorvath/types/l_local_var_array.h"

#include <atomic>
#include <string_view>

#include "sorvath/types/block_pool.h"

namespace Sorvath {

uint64_t LLocalVarArray::NewRevision() {
  // One counter serves all threads. Relaxed order is enough, since only the uniqueness of the
  // number matters and no other data is published through it.
  static std::atomic<uint64_t> s_revisions{0};
  return s_revisions.fetch_add(1, std::memory_order_relaxed) + 1;
}

int64_t LLocalVarArray::GetBase() const {
  int64_t base = 0;
  for (const LLocalVarArray *scope = m_pParent.get(); scope != nullptr;
       scope = scope->m_pParent.get()) {
    base += static_cast<int64_t>(scope->m_nSlots);
  }
  return base;
}

// With a base of 4 and 3 slots used, a new pointer gets slot 7, its hidden long slot 9, and the
// scope's count becomes 6.
std::shared_ptr<LLocalVar> LLocalVarArray::AllocVar(const LType &type) {
  const int64_t s = GetBase() + static_cast<int64_t>(m_nSlots);
  auto var = MakePooled<LLocalVar>(type);
  var->m_iSlot = s;
  uint64_t slots;
  // Structures and data arrays held by value are taken out first, so they get inline storage even
  // with fetch_addr.
  if (type.IsDataType() && !type.IsPrimitive()) {
    var->m_storage = LLocalVar::storageInline;
    // Rounds bytes up to whole 8-byte slots: 20 bytes take 3. The sum is done in 64 bits, so that
    // the largest 32-bit size does not wrap.
    slots = (static_cast<uint64_t>(type.GetSizeOf()) + 7) / 8;
    if (slots == 0) slots = 1;
  } else if ((type.m_accMod & LType::modFetchAddr) != 0 || type.IsPrimitive()) {
    var->m_storage = LLocalVar::storageSlot;
    slots = 1;
  } else if (type.IsPointer()) {
    var->m_storage = LLocalVar::storagePointer;
    slots = 3;
    auto hidden = std::make_shared<LLocalVar>(LType(LType::typeInt64));
    hidden->m_iSlot = s + 2;
    // The hidden long has no name, but as an entry of its own it takes part in RestoreSize and
    // IsSubsetOf.
    m_mapVars.emplace(s + 2, std::move(hidden));
  } else {
    var->m_storage = LLocalVar::storageObject;
    slots = 2;
  }
  m_nSlots += slots;
  m_mapVars.emplace(s, var);  // an entry already there stays
  m_nRevision = NewRevision();
  return var;
}

// The slot counts from this scope's base: base 4 and slot 2 give 6. Only the value's type is used,
// m_nSlots does not move, and a pointer is stored here as an object reference without a hidden
// long.
std::shared_ptr<LLocalVar> LLocalVarArray::DeclareVarAt(int64_t slot, const LExprValue &value) {
  auto var = MakePooled<LLocalVar>(value.m_type);
  const bool oneSlot = value.m_type.IsPrimitive() || (value.m_type.m_accMod & LType::modFetchAddr) != 0;
  var->m_storage = oneSlot ? LLocalVar::storageSlot : LLocalVar::storageObject;
  var->m_iSlot = GetBase() + slot;
  m_mapVars.emplace(var->m_iSlot, var);
  m_nRevision = NewRevision();
  return var;
}

void LLocalVarArray::AddVarName(const char32_t *name, const LLocalVar &var) {
  // A name already present keeps its first slot; a null name is filed under the empty text.
  m_mapNames.emplace(name != nullptr ? std::u32string(name) : std::u32string(), var.m_iSlot);
  m_nRevision = NewRevision();
}

// Searches this scope alone; the names of an enclosing scope are found by asking that scope.
std::shared_ptr<LLocalVar> LLocalVarArray::FindVar(const char32_t *name) const {
  auto named = m_mapNames.find(name != nullptr ? std::u32string_view(name) : std::u32string_view());
  if (named == m_mapNames.end()) return nullptr;
  auto var = m_mapVars.find(named->second);
  return var != m_mapVars.end() ? var->second : nullptr;
}

void LLocalVarArray::RestoreSize(uint64_t slots) {
  m_nRevision = NewRevision();
  if (slots < m_nSlots) m_nSlots = slots;
  // With a base of 4 and a count of 2, top is 6: names and variables whose first slot is 6 or more
  // go. A count above the current one does not enlarge the scope, yet entries past top are still
  // dropped.
  const int64_t top = GetBase() + static_cast<int64_t>(m_nSlots);
  for (auto it = m_mapNames.begin(); it != m_mapNames.end();) {
    auto var = m_mapVars.find(it->second);
    const int64_t slot = var != m_mapVars.end() ? var->second->m_iSlot : it->second;
    it = slot >= top ? m_mapNames.erase(it) : std::next(it);
  }
  for (auto it = m_mapVars.begin(); it != m_mapVars.end();) {
    it = it->second->m_iSlot >= top ? m_mapVars.erase(it) : std::next(it);
  }
}

bool LLocalVarArray::IsSubsetOf(const LLocalVarArray &other, bool exact) const {
  if (exact && m_nSlots != other.m_nSlots) return false;
  if (other.m_nSlots < m_nSlots) return false;
  // Equal revisions hold the same variables: most jumps stay among the points of one state.
  if (m_nRevision == other.m_nRevision) return true;
  for (const auto &[slot, var] : m_mapVars) {
    auto found = other.m_mapVars.find(slot);
    // The same variable object is required, so another variable declared in the same slot with the
    // same type does not match.
    if (found == other.m_mapVars.end() || found->second != var) return false;
  }
  return true;
}

}  // namespace Sorvath
