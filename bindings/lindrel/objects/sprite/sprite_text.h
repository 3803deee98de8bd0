// The engine keeps sprite ids and texts as UTF-16; a Lindrel string holds characters.
#pragma once

#include <string>

#include "system/string/s_string.h"

namespace BVSSpriteObjects {

// The text's characters: a surrogate pair is its one character, any other unit (a lone
// surrogate included) stays as it is; a null text is empty.
std::wstring SpriteTextCharacters(const SSystem::SString &text);

}  // namespace BVSSpriteObjects
