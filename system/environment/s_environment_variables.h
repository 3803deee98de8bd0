// Read access to the process environment in the system's string types.
#pragma once

#include "system/string/s_string.h"
#include "system/string/s_string_array.h"

namespace SSystem {

// The value of the variable into `value` (its previous contents replaced) and value's own
// wide copy of it, valid until value changes; null (and a null value) when the variable is
// not set. A variable set to the empty text gives a non-null empty result.
const wchar_t *GetEnvironmentVariable(const wchar_t *name, SString &value);

// Fills the array with one new string per variable, holding the variable's name only, in the
// order the process-wide environment object lists them. The array's old strings are deleted.
void GetEnvironmentVariableNames(SStringArray &names);

}  // namespace SSystem
