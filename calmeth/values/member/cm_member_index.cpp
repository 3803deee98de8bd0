#include "calmeth/values/member/cm_member_index.h"

#include <cstring>

#include "system/memory/script_heap.h"
#include "system/string/wide_name_order.h"

namespace Calmeth {

namespace {

// FNV-1a over the 16-bit units, then mixed so that the low bits (the slot) depend on all.
constexpr uint32_t kOffset = 2166136261u;
constexpr uint32_t kPrime = 16777619u;

uint32_t Mixed(uint32_t h) {
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  h ^= h >> 16;
  return h;
}

// `length` counts the key's units (HashOf's count).
bool SameName(const SSystem::SString &name, const wchar_t *key, uint32_t length) {
  if (name.GetLength() != length) return false;
  const char16_t *units = name.GetText();
  for (uint32_t i = 0; i < length; ++i) {
    // From a character above U+FFFF on, units and characters part: the stored-name order.
    if (static_cast<uint32_t>(key[i]) > 0xFFFF) return SSystem::CompareStoredName(units, length, key) == 0;
    if (static_cast<int32_t>(static_cast<uint16_t>(units[i])) != static_cast<int32_t>(key[i])) return false;
  }
  return true;
}

}  // namespace

uint32_t CMMemberIndex::HashOf(const wchar_t *key, uint32_t &length) {
  uint32_t h = kOffset;
  uint32_t n = 0;
  if (key != nullptr) {
    for (; key[n] != 0; ++n) {
      if (static_cast<uint32_t>(key[n]) > 0xFFFF) {
        // A character above U+FFFF: hashed and counted as the units it is stored as.
        const SSystem::SString stored(key);
        length = stored.GetLength();
        return HashOf(stored);
      }
      h = (h ^ static_cast<uint16_t>(key[n])) * kPrime;
    }
  }
  length = n;
  return Mixed(h);
}

uint32_t CMMemberIndex::HashOfUnits(const char16_t *units, uint32_t n, bool &zero) {
  uint32_t h = kOffset;
  bool found = false;
  for (uint32_t i = 0; i < n; ++i) {
    const uint16_t unit = static_cast<uint16_t>(units[i]);
    h = (h ^ unit) * kPrime;
    found |= unit == 0;
  }
  zero = found;
  return Mixed(h);
}

uint32_t CMMemberIndex::HashOf(const SSystem::SString &name) {
  uint32_t h = kOffset;
  const char16_t *units = name.GetText();
  const uint32_t n = units != nullptr ? name.GetLength() : 0;
  for (uint32_t i = 0; i < n; ++i) h = (h ^ static_cast<uint16_t>(units[i])) * kPrime;
  return Mixed(h);
}

CMMemberIndex::~CMMemberIndex() { Clear(); }

CMMemberEntry *CMMemberIndex::Find(const wchar_t *key, uint32_t length, uint32_t hash) const {
  if (slots_ == nullptr) return nullptr;
  for (uint32_t at = hash & mask_;; at = (at + 1) & mask_) {
    const Slot &slot = slots_[at];
    if (slot.entry == nullptr) return nullptr;
    if (slot.hash == hash && SameName(slot.entry->name, key, length)) return slot.entry;
  }
}

CMMemberEntry *CMMemberIndex::FindUnits(const char16_t *key, uint32_t length, uint32_t hash) const {
  if (slots_ == nullptr) return nullptr;
  for (uint32_t at = hash & mask_;; at = (at + 1) & mask_) {
    const Slot &slot = slots_[at];
    if (slot.entry == nullptr) return nullptr;
    const SSystem::SString &name = slot.entry->name;
    if (slot.hash == hash && name.GetLength() == length &&
        (length == 0 || std::memcmp(name.GetText(), key, length * sizeof(char16_t)) == 0)) {
      return slot.entry;
    }
  }
}

void CMMemberIndex::Place(CMMemberEntry *entry) {
  uint32_t at = entry->hash & mask_;
  while (slots_[at].entry != nullptr) at = (at + 1) & mask_;
  slots_[at] = Slot{entry, entry->hash};
}

void CMMemberIndex::Grow() {
  const uint32_t capacity = slots_ == nullptr ? 64 : (mask_ + 1) * 2;
  Slot *old = slots_;
  const uint32_t oldCapacity = old == nullptr ? 0 : mask_ + 1;
  slots_ = new Slot[capacity];
  std::memset(slots_, 0, sizeof(Slot) * capacity);
  mask_ = capacity - 1;
  for (uint32_t i = 0; i < oldCapacity; ++i) {
    if (old[i].entry != nullptr) Place(old[i].entry);
  }
  delete[] old;
  // Counted without a refusal, as the table's own slots are: a table must take its member.
  SSystem::ForceChargeScriptHeap(uint64_t{capacity - oldCapacity} * sizeof(Slot));
}

void CMMemberIndex::Insert(CMMemberEntry *entry) {
  // At most half full: probes stay short.
  if (slots_ == nullptr || uint64_t{used_ + 1} * 2 > uint64_t{mask_} + 1) Grow();
  Place(entry);
  ++used_;
}

void CMMemberIndex::Erase(const CMMemberEntry *entry) {
  if (slots_ == nullptr) return;
  uint32_t at = entry->hash & mask_;
  while (slots_[at].entry != entry) {
    if (slots_[at].entry == nullptr) return;
    at = (at + 1) & mask_;
  }
  // Backward shift: each later entry of the run moves into the gap when its home slot does
  // not lie between the gap and it, so that no probe meets an empty slot early.
  uint32_t gap = at;
  for (uint32_t next = (gap + 1) & mask_; slots_[next].entry != nullptr; next = (next + 1) & mask_) {
    const uint32_t home = slots_[next].hash & mask_;
    const bool stays = gap <= next ? (gap < home && home <= next) : (gap < home || home <= next);
    if (stays) continue;
    slots_[gap] = slots_[next];
    gap = next;
  }
  slots_[gap] = Slot{nullptr, 0};
  --used_;
}

void CMMemberIndex::Clear() {
  SSystem::RefundScriptHeap(GetSlotBytes());
  delete[] slots_;
  slots_ = nullptr;
  mask_ = 0;
  used_ = 0;
}

}  // namespace Calmeth
