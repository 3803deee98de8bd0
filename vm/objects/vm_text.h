// Text forms at the machine's edges: script texts are UTF-16 in machine memory, natives and
// messages use UTF-32, traces UTF-8.
#pragma once

#include <string>

#include "system/string/s_string.h"

namespace BVSMovena2 {

// UTF-32 to UTF-16, characters above U+FFFF as surrogate pairs.
std::u16string ToUnits(const wchar_t *text);
// Each UTF-16 unit widened on its own (surrogate pairs are not combined).
std::wstring WidenUnits(const std::u16string &units);
// The string's UTF-8 bytes ("" for a null string).
std::string ToUtf8(const SSystem::SString &text);

}  // namespace BVSMovena2
