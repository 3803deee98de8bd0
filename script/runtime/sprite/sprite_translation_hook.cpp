/*
 * Holds one process-wide lookup function in an atomic pointer and runs texts through it;
 * installing null turns translation off again.
 */
#include "script/runtime/sprite/sprite_translation_hook.h"

#include <atomic>

namespace BVSSpriteObjects {

namespace {
std::atomic<SpriteTranslationLookup> gSpriteTranslationLookup{nullptr};
}

void InstallSpriteTranslationLookup(SpriteTranslationLookup lookup) {
  gSpriteTranslationLookup.store(lookup);
}

bool TranslateSpriteText(const wchar_t *text, std::wstring *replacement) {
  if (text == nullptr || *text == 0 || replacement == nullptr) return false;
  // Loaded once, so the null test and the call use the same pointer even if another thread
  // installs a new lookup.
  const SpriteTranslationLookup lookup = gSpriteTranslationLookup.load();
  return lookup != nullptr && lookup(text, replacement);
}

}  // namespace BVSSpriteObjects
