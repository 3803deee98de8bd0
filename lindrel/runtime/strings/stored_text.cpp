/*
 * Decodes the engine's UTF-16 text into a temporary EWideString and copies it out by length; a
 * null text or failed decoding gives an empty string.
 */
#include "lindrel/runtime/strings/stored_text.h"

#include "base/e_wide_string.h"
#include "base/text_encoding.h"

namespace BVSRuntime {

std::wstring CharactersOfStoredText(const SSystem::SString &text) {
  EWideString characters;
  if (text.IsNull() || !DecodeUTF16ToWide(text.GetText(), text.GetLength(), characters) ||
      characters.GetText() == nullptr) {
    return std::wstring();
  }
  return std::wstring(characters.GetText(), characters.GetLength());
}

}  // namespace BVSRuntime
