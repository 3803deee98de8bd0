// Script memory over a sprite's own fields (its parameter record, position, centre, zoom):
// reads see the sprite's current values, writes change it in place. A view keeps an owned
// sprite alive and is taken back when the sprite starts dying all the same, so no view ever
// reads a destroyed sprite.
#pragma once

#include <cstdint>

namespace MovenaGL {
class MGLSprite;
}

namespace Sorvath {

class LNativeArgs;

// The view as the native's result; args' last held object is the sprite's reference.
void ReturnSpriteView(LNativeArgs &args, MovenaGL::MGLSprite &sprite, const void *address, uint64_t bytes);

}  // namespace Sorvath
