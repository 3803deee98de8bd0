/*
 * Looks a sprite text up in the translation tables and moves a match into the caller's string,
 * which is left untouched when the result is false.
 */
#include "bindings/lindrel/objects/sprite/sprite_translation_hook.h"

#include "bindings/lindrel/objects/translation/translation_tables.h"

namespace BVSSpriteObjects {

bool TranslateSpriteText(const wchar_t *text, std::wstring *replacement) {
  if (text == nullptr || *text == 0 || replacement == nullptr) return false;
  std::optional<std::wstring> translated = BVSTranslation::LookupTranslation(text);
  if (!translated) return false;
  *replacement = std::move(*translated);
  return true;
}

}  // namespace BVSSpriteObjects
