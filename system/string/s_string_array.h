// The owning array of strings that file listings, path splitting and many other operations
// fill. Null elements are allowed.
#pragma once

#include "system/object/s_array.h"
#include "system/string/s_string.h"

namespace SSystem {

class SStringArray : public SObjectArray<SString> {
 public:
  SStringArray() = default;
  SStringArray(const SStringArray &) = delete;
  SStringArray &operator=(const SStringArray &) = delete;

  // Takes the other array's count; where it holds a string, a copy replaces ours.
  void Assign(const SStringArray &other);
  // Appends a copy of the text; returns its index, or -1.
  int64_t AddCopy(const SString &text);
  // The first element equal to the name (null: the first empty one), else the index of a new
  // element holding it; -1 when the array cannot grow.
  int64_t FindOrAdd(const wchar_t *name);
};

}  // namespace SSystem
