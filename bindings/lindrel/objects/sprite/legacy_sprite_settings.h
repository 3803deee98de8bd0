// Two process-wide switches of the script sprite layer, stored once by the game start and read
// without the lock: whether new script sprites start hidden, and whether AddSprite places a
// child after every sibling whose priority is not greater than its own.
#pragma once

#include <atomic>

namespace BVSSpriteObjects {

extern std::atomic<bool> LegacySpritesStartHidden;
extern std::atomic<bool> LegacySpriteChildOrder;

// What the game start stores: hidden sprites, and the child order when the image's first
// header word is 0.
void ApplySpriteCompatibility(bool startHidden, bool childOrder);

}  // namespace BVSSpriteObjects
