/*
 * Decodes UTF-16 units into an EWideString and copies the characters out by length; a failed
 * decoding gives an empty string, just like a null text.
 */
#include "bindings/lindrel/objects/sprite/sprite_text.h"

#include "base/e_wide_string.h"
#include "base/text_encoding.h"

namespace BVSSpriteObjects {

std::wstring SpriteTextCharacters(const SSystem::SString &text) {
  EWideString characters;
  if (text.IsNull() || !DecodeUTF16ToWide(text.GetText(), text.GetLength(), characters) ||
      characters.GetText() == nullptr) {
    return std::wstring();
  }
  return std::wstring(characters.GetText(), characters.GetLength());
}

}  // namespace BVSSpriteObjects
