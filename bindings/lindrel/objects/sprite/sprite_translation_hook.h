// How sprite texts reach the loaded translation patch.
#pragma once

#include <string>

namespace BVSSpriteObjects {

// True with the replacement when the loaded patch translates the non-empty text.
bool TranslateSpriteText(const wchar_t *text, std::wstring *replacement);

}  // namespace BVSSpriteObjects
