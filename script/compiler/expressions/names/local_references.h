// Every use of a local variable names a reference to the variable's declared type. The
// reference is built once per declared record and its type object shared by the uses, as long
// as the declared type stays the one it was built from.
#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>

#include "script/runtime/types/bvs_type_info.h"

class BVSLocalReferences {
 public:
  // A record whose type object is a reference to `declared`'s type (the one SetReference
  // would build); only its type object is meant to be shared.
  const BVSTypeInfo& ReferenceTo(const BVSTypeInfo& declared);
  void Clear() {
    entries_.clear();
    recent_.fill(Recent{});
  }

 private:
  struct Entry {
    // Shares the declared type object: while it does, the object can be neither deleted nor
    // changed in place (a change goes to a private duplicate), so the same address means the
    // same type.
    BVSTypeInfo witness;
    BVSTypeInfo reference;
  };
  std::unordered_map<const BVSTypeInfo*, Entry> entries_;
  // The map's entries of recently used records, by address: a body names the same few locals
  // over and over. Entries stay where they are until Clear, which empties this too.
  struct Recent {
    const BVSTypeInfo* declared = nullptr;
    Entry* entry = nullptr;
  };
  static constexpr std::uint32_t kRecentSlots = 64;
  std::array<Recent, kRecentSlots> recent_{};
};
