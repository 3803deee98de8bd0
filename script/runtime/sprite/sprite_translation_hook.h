// How sprite texts reach the translation tables: the translation patches install a lookup
// here when they load; without one every text is shown as it is.
#pragma once

#include <string>

namespace BVSSpriteObjects {

// True with the replacement when the loaded patch translates text.
using SpriteTranslationLookup = bool (*)(const wchar_t *text, std::wstring *replacement);

void InstallSpriteTranslationLookup(SpriteTranslationLookup lookup);
// The translation of a non-empty text, or false.
bool TranslateSpriteText(const wchar_t *text, std::wstring *replacement);

}  // namespace BVSSpriteObjects
