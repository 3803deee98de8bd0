// The order of a stored UTF-16 name against a name held as 4-byte characters, in the units the
// name would be stored as: a character above U+FFFF meets its own surrogate pair, so a name
// stored from a wide text is found again by that text.
#pragma once

#include <cstdint>

#include "system/string/s_string.h"

namespace SSystem {

// Negative when the stored name sorts first, 0 when equal, positive when it sorts after; units
// compare as unsigned 16-bit numbers and a prefix sorts first. A null name is the empty name.
// Allocates nothing.
int32_t CompareStoredName(const char16_t *units, uint32_t length, const wchar_t *name);
inline int32_t CompareStoredName(const SString &stored, const wchar_t *name) {
  return CompareStoredName(stored.GetText(), stored.GetLength(), name);
}

}  // namespace SSystem
