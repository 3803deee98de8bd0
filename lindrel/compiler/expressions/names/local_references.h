// Every use of a local variable names a reference to the variable's declared type. The
// reference is built once per declared record and its type object shared by the uses, as long
// as the declared type stays the one it was built from.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "lindrel/runtime/types/bvs_type_info.h"

class BVSLocalReferences {
 public:
  // A record whose type object is a reference to `declared`'s type (the one SetReference
  // would build); only its type object is meant to be shared.
  // Inline for a recently used record whose type stayed: nearly every use of a local.
  const BVSTypeInfo& ReferenceTo(const BVSTypeInfo& declared) {
    const Recent& recent = recent_[(reinterpret_cast<std::uintptr_t>(&declared) >> 4) % kRecentSlots];
    if (recent.declared == &declared && recent.entry->reference.TypeObject != nullptr &&
        recent.entry->witness.TypeObject == declared.TypeObject) {
      return recent.entry->reference;
    }
    return ReferenceFound(declared);
  }
  // Forgets every record; the entries' storage is kept for the next function's locals.
  void Clear();

 private:
  struct Entry {
    const BVSTypeInfo* declared = nullptr;
    // Shares the declared type object: while it does, the object can be neither deleted nor
    // changed in place (a change goes to a private duplicate), so the same address means the
    // same type.
    BVSTypeInfo witness;
    BVSTypeInfo reference;
    std::uint32_t slot = 0;  // its place in slots_
  };
  // ReferenceTo through the table, building the reference when the record has none yet or
  // its type changed.
  const BVSTypeInfo& ReferenceFound(const BVSTypeInfo& declared);
  // The entry of `declared`, added (void) when it has none.
  Entry& EntryOf(const BVSTypeInfo* declared);
  std::uint32_t SlotOf(const BVSTypeInfo* declared) const;
  void GrowSlots();

  // Entries [0, used_) belong to records; the rest are void, kept for reuse. A deque keeps
  // every entry where it is while more are added.
  std::deque<Entry> entries_;
  std::uint32_t used_ = 0;
  // Open addressing by record address: index + 1 of an entry, 0 free. A power of two long,
  // at most half full; only the slots of used entries are ever non-zero.
  std::vector<std::uint32_t> slots_;
  // The entries of recently used records, by address: a body names the same few locals over
  // and over. Entries stay where they are until Clear, which empties this too.
  struct Recent {
    const BVSTypeInfo* declared = nullptr;
    Entry* entry = nullptr;
  };
  static constexpr std::uint32_t kRecentSlots = 64;
  std::array<Recent, kRecentSlots> recent_{};
};
