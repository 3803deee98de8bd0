/*
 * Holds two atomic switches, both false until ApplySpriteCompatibility stores them, one after the
 * other and not as a pair.
 */
#include "bindings/lindrel/objects/sprite/legacy_sprite_settings.h"

namespace BVSSpriteObjects {

std::atomic<bool> LegacySpritesStartHidden{false};
std::atomic<bool> LegacySpriteChildOrder{false};

void ApplySpriteCompatibility(bool startHidden, bool childOrder) {
  LegacySpritesStartHidden.store(startHidden);
  LegacySpriteChildOrder.store(childOrder);
}

}  // namespace BVSSpriteObjects
