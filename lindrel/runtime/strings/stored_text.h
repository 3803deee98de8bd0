// The engine keeps names and texts (sprite ids, item texts, skin resource names) as UTF-16; a
// Lindrel string holds characters.
#pragma once

#include <string>

#include "system/string/s_string.h"

namespace BVSRuntime {

// The text's characters: a surrogate pair is its one character, any other unit (a lone
// surrogate included) stays as it is; a null text is empty.
std::wstring CharactersOfStoredText(const SSystem::SString &text);

}  // namespace BVSRuntime
