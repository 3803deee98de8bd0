// Every use of a local variable names a reference to the variable's declared type. The
// reference is built once per declared type object and shared by the uses of every local that
// holds that object (most locals of a function hold one of a few plain types).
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
    const Recent& recent = recent_[RecentSlotOf(declared.TypeObject)];
    if (recent.entry != nullptr && recent.type == declared.TypeObject) return recent.entry->reference;
    return ReferenceFound(declared);
  }
  // Whether `use` is the type object of the uses of a local declared as a typed reference:
  // such a use names the reference variable itself, which "::=" rebinds.
  bool IsReferenceVariableUse(const BVSObject* use) const;
  // Forgets every type; the entries' storage is kept for reuse.
  void Clear();
  // At a function's start: forgets the types the last function's records held. The lasting
  // ones (held without a share: never changed or freed) and the untyped reference stay.
  void ForgetFunctionTypes();

 private:
  struct Entry {
    const BVSObject* type = nullptr;  // the declared type object (null: an untyped local)
    // Shares the declared type object: while it does, the object can be neither deleted nor
    // changed in place (a change goes to a private duplicate), so the same address means the
    // same type.
    BVSTypeInfo witness;
    BVSTypeInfo reference;
    std::uint32_t slot = 0;  // its place in slots_
  };
  // ReferenceTo through the table, building the reference when the type has none yet.
  const BVSTypeInfo& ReferenceFound(const BVSTypeInfo& declared);
  // The entry of `type`, and whether it was added (void) just now.
  Entry& EntryOf(const BVSObject* type, bool& added);
  std::uint32_t SlotOf(const BVSObject* type) const;
  void GrowSlots();
  // Enters entries [0, used_) into the empty slots.
  void SlotEntries();
  static std::uint32_t RecentSlotOf(const BVSObject* type) {
    return static_cast<std::uint32_t>((reinterpret_cast<std::uintptr_t>(type) >> 4) % kRecentSlots);
  }

  // Entries [0, used_) belong to types; the rest are void, kept for reuse. A deque keeps
  // every entry where it is while more are added.
  std::deque<Entry> entries_;
  std::uint32_t used_ = 0;
  // Open addressing by type object address: index + 1 of an entry, 0 free. A power of two
  // long, at most half full; only the slots of used entries are ever non-zero.
  std::vector<std::uint32_t> slots_;
  // The entries of recently used types, by address: a body names the same few over and over.
  // Entries stay where they are until Clear, which empties this too.
  struct Recent {
    const BVSObject* type = nullptr;
    Entry* entry = nullptr;
  };
  static constexpr std::uint32_t kRecentSlots = 64;
  std::array<Recent, kRecentSlots> recent_{};
};
