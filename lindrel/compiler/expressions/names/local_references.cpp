/*
 * ReferenceFound looks a declared type up by address in the slot table, builds its reference on a
 * miss, and notes the entry in recent_ for the inline ReferenceTo. Slots hold positions in a
 * deque, so growing either one leaves entry addresses valid. Clear and ForgetFunctionTypes void or
 * move entries, so both must empty recent_ as well.
 */
#include "lindrel/compiler/expressions/names/local_references.h"

#include <utility>

#include "lindrel/runtime/references/bvs_reference.h"

const BVSTypeInfo& BVSLocalReferences::ReferenceFound(const BVSTypeInfo& declared) {
  bool added = false;
  Entry& entry = EntryOf(declared.TypeObject, added);
  if (added) {
    entry.witness.ShareTypeObjectOf(declared);
    entry.reference.SetReference(declared);
  }
  Recent& recent = recent_[RecentSlotOf(declared.TypeObject)];
  recent.type = declared.TypeObject;
  recent.entry = &entry;
  return entry.reference;
}

bool BVSLocalReferences::IsReferenceVariableUse(const BVSObject* use) const {
  if (use == nullptr) return false;
  // The slots are keyed by declared type, not by the reference built from it, so this has to scan.
  // A reference type without a target counts as untyped and gives false.
  for (std::uint32_t i = 0; i < used_; ++i) {
    const Entry& entry = entries_[i];
    if (entry.reference.TypeObject != use || entry.type == nullptr) continue;
    return entry.type->GetKind() == BVSKind::kReference &&
           static_cast<const BVSReference*>(entry.type)->GetTarget() != nullptr;
  }
  return false;
}

void BVSLocalReferences::Clear() {
  for (std::uint32_t i = 0; i < used_; ++i) {
    Entry& entry = entries_[i];
    slots_[entry.slot] = 0;
    entry.type = nullptr;
    // Void records again: the witness lets go of its share, the reference of its object.
    entry.witness = BVSTypeInfo();
    entry.reference = BVSTypeInfo();
  }
  used_ = 0;
  recent_.fill(Recent{});
}

std::uint32_t BVSLocalReferences::SlotOf(const BVSObject* type) const {
  const std::uint64_t mixed = (reinterpret_cast<std::uintptr_t>(type) >> 4) * 0x9E3779B97F4A7C15ull;
  return static_cast<std::uint32_t>(mixed >> 32) & static_cast<std::uint32_t>(slots_.size() - 1);
}

BVSLocalReferences::Entry& BVSLocalReferences::EntryOf(const BVSObject* type, bool& added) {
  if (!slots_.empty()) {
    const std::uint32_t mask = static_cast<std::uint32_t>(slots_.size() - 1);
    for (std::uint32_t s = SlotOf(type);; s = (s + 1) & mask) {
      const std::uint32_t held = slots_[s];
      if (held == 0) break;
      if (entries_[held - 1].type == type) return entries_[held - 1];
    }
  }
  // Grows before the mask is taken, as growth changes it. With 32 slots the 17th entry (2 * 17 >
  // 32) doubles them to 64; the free half is what ends each probe.
  if (2 * (used_ + 1) > slots_.size()) GrowSlots();
  if (used_ == entries_.size()) entries_.emplace_back();
  Entry& entry = entries_[used_];
  ++used_;
  entry.type = type;
  const std::uint32_t mask = static_cast<std::uint32_t>(slots_.size() - 1);
  std::uint32_t s = SlotOf(type);
  while (slots_[s] != 0) s = (s + 1) & mask;
  // used_ is already raised, so it equals this entry's index + 1.
  slots_[s] = used_;
  entry.slot = s;
  added = true;
  return entry;
}

void BVSLocalReferences::ForgetFunctionTypes() {
  std::uint32_t kept = 0;
  // Packs the kept entries to the front. Of three with only the middle one lasting, entry 1 swaps
  // into place 0, entry 2 is voided and used_ becomes 1.
  for (std::uint32_t i = 0; i < used_; ++i) {
    Entry& entry = entries_[i];
    slots_[entry.slot] = 0;
    if (!entry.witness.IsTypeObjectShared()) {
      // Those before `kept` are settled: a void one there changes places with this one.
      if (i != kept) std::swap(entries_[kept], entry);
      ++kept;
      continue;
    }
    entry.type = nullptr;
    entry.witness = BVSTypeInfo();
    entry.reference = BVSTypeInfo();
  }
  used_ = kept;
  // Positions have changed, so the kept entries are entered afresh, into slots the loop has freed.
  SlotEntries();
  recent_.fill(Recent{});
}

void BVSLocalReferences::GrowSlots() {
  std::vector<std::uint32_t> grown(slots_.empty() ? 32 : 2 * slots_.size(), 0);
  slots_.swap(grown);
  SlotEntries();
}

void BVSLocalReferences::SlotEntries() {
  const std::uint32_t mask = static_cast<std::uint32_t>(slots_.size() - 1);
  for (std::uint32_t i = 0; i < used_; ++i) {
    Entry& entry = entries_[i];
    std::uint32_t s = SlotOf(entry.type);
    while (slots_[s] != 0) s = (s + 1) & mask;
    slots_[s] = i + 1;
    entry.slot = s;
  }
}
