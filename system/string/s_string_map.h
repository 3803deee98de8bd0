// A map from names to strings kept sorted by the names' UTF-16 units (case-sensitive), so that
// every reader finds a name by bisection. Environment strings, HTTP header fields and name
// tables of the XML reader live in one.
#pragma once

#include <cstdint>

#include "system/object/s_array.h"
#include "system/string/s_string.h"

namespace SSystem {

class SStringMap : public SPointerArray<struct SStringMapEntry> {
 public:
  using Entry = SStringMapEntry;

  SStringMap() = default;
  ~SStringMap() { RemoveAll(); }
  SStringMap(const SStringMap &) = delete;
  SStringMap &operator=(const SStringMap &) = delete;

  // Stores the value (the map takes it; may be null) under the name, replacing and deleting an
  // old value. A null name and an empty name are the same key. Returns the entry's index.
  int64_t SetValue(const wchar_t *name, SString *value);
  // The index of the name, or -1.
  int64_t Find(const wchar_t *name) const;
  // The value stored under the name; null when absent or stored as null.
  SString *GetValue(const wchar_t *name) const;
  // Deletes every entry and frees the array.
  void RemoveAll();

  // Order of a stored name against a sought wide name, the sought one in the units it would be
  // stored as: below 0 when the stored one comes first, 0 when equal, above 0 when it comes
  // after.
  static int32_t CompareName(const SString &stored, const wchar_t *sought);
};

struct SStringMapEntry {
  SString name;
  SString *value = nullptr;  // owned

  ~SStringMapEntry() { delete value; }
};

}  // namespace SSystem
