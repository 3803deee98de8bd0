// Binary search of a name among entries kept sorted by name (UTF-16 units compared unit by
// unit, a prefix first): the parameter tables, the custom-shader table and the uniform table.
// The sought wide name is compared in the units it is stored as, so a character above U+FFFF
// meets its own surrogate pair.
#pragma once

#include <cstdint>

#include "system/string/s_string.h"
#include "common/movenagl/resource/mgl_resource_name_table.h"

namespace MovenaGL {

// The index of the entry named `name` (null is the empty name), or -1 with the insertion point
// in *insertAt. NameOf(entry) gives an entry's SString; a null entry sorts first.
template <class Entry, class NameOf>
int64_t FindSortedName(Entry *const *entries, uint32_t count, const wchar_t *name, NameOf nameOf,
                       uint32_t *insertAt = nullptr) {
  uint32_t low = 0;
  uint32_t high = count;
  while (low < high) {
    const uint32_t middle = low + (high - low) / 2;
    const Entry *entry = entries[middle];
    const SSystem::SString *stored = entry ? &nameOf(entry) : nullptr;
    const int32_t order = stored ? mglCompareResourceName(stored->GetText(), stored->GetLength(), name) : -1;
    if (order == 0) return middle;
    if (order < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  if (insertAt) *insertAt = low;
  return -1;
}

}  // namespace MovenaGL
