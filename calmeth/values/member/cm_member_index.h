// A hash index over the entries of a large member table: a lookup by name then costs one
// hash of the key and a compare or two, instead of a binary search whose every step reads
// another entry's name from another place in memory. The table keeps its sorted order for
// positions and listing; the index only finds entries.
#pragma once

#include <cstdint>

#include "calmeth/values/member/cm_member_entry.h"

namespace Calmeth {

class CMMemberIndex {
 public:
  CMMemberIndex() = default;
  CMMemberIndex(const CMMemberIndex &) = delete;
  CMMemberIndex &operator=(const CMMemberIndex &) = delete;
  ~CMMemberIndex();

  // The hash of a key, counting its length in units in `length`; and of an entry's name. A key
  // and a name that compare equal have the same hash (a key character above U+FFFF counts as
  // the pair it is stored as).
  static uint32_t HashOf(const wchar_t *key, uint32_t &length);
  static uint32_t HashOf(const SSystem::SString &name);
  // HashOf(SString) of units, and whether one of them is the 0 unit (which a name read as
  // wide text ends at), found in the same pass.
  static uint32_t HashOfUnits(const char16_t *units, uint32_t n, bool &zero);

  // The entry whose name equals the key (already hashed), or null.
  CMMemberEntry *Find(const wchar_t *key, uint32_t length, uint32_t hash) const;
  // The same for a key of 16-bit units, hashed as a name is (HashOf(SString)).
  CMMemberEntry *FindUnits(const char16_t *key, uint32_t length, uint32_t hash) const;
  // Adds an entry whose hash is set and whose name is not in the index yet.
  void Insert(CMMemberEntry *entry);
  void Erase(const CMMemberEntry *entry);
  void Clear();
  uint32_t GetCount() const { return used_; }
  // Bytes held for the slots, for the script heap's total.
  uint64_t GetSlotBytes() const { return uint64_t{mask_ + (slots_ != nullptr ? 1u : 0u)} * sizeof(Slot); }

 private:
  // The hash beside the entry: a probe passes other entries without reading them.
  struct Slot {
    CMMemberEntry *entry;
    uint32_t hash;
  };
  void Grow();
  void Place(CMMemberEntry *entry);

  Slot *slots_ = nullptr;
  uint32_t mask_ = 0;
  uint32_t used_ = 0;
};

}  // namespace Calmeth
