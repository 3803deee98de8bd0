// The letter boxes of the text a sprite shows, for the host's text layout export: at most 2,048
// boxes per native sprite, a vertical-writing flag and a revision the host compares. Kept per
// native sprite beside the sprite core and changed under the system lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/movenagl/text/mgl_letterer.h"

namespace MovenaGL {
class MGLSprite;
}

namespace BVSSpriteObjects {

struct LegacySpriteTextLayout {
  static constexpr uint32_t kMaxBoxes = 2048;
  std::vector<MovenaGL::MGLLetterBox> boxes;
  bool vertical = false;
  uint32_t revision = 0;
};

// The layout of a native sprite; made when create is set, else null when it has none.
LegacySpriteTextLayout *FindSpriteTextLayout(const MovenaGL::MGLSprite *native, bool create);
// The revision and box count of a native sprite's drawn text, under the lock, without copying
// its boxes; false when it has none.
bool PeekSpriteTextLayout(const MovenaGL::MGLSprite *native, uint32_t *revision, size_t *count);
// A copy of a native sprite's drawn text, taken under the lock; false when it has none.
bool CopySpriteTextLayout(const MovenaGL::MGLSprite *native, LegacySpriteTextLayout *copy);
// Forgets a native sprite's layout (the sprite goes away).
void EraseSpriteTextLayout(const MovenaGL::MGLSprite *native);
// Removes the boxes whose centres lie in [left, right] x [top, bottom]; true when any went.
bool RemoveCoveredLetterBoxes(const MovenaGL::MGLSprite *native, float left, float top, float right,
                              float bottom);

}  // namespace BVSSpriteObjects
