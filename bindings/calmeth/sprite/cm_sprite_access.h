// How the sprite classes reach their engine sprites: `this` and sprite arguments resolved to
// the engine sprite, and engine sprites handed to scripts as values that borrow them.
#pragma once

#include <cstdint>

namespace MovenaGL {
class MGLSprite;
struct MGLSpriteRect;
}

namespace Calmeth {

class CMContext;
class CMNativeArguments;
class CMObject;

// The engine sprite of a method's `this`; null after "null ポインタから Sprite メソッドを
// 呼び出しています" (NullPointerException) for a null `this` or "this が Sprite ではありません"
// for anything else that holds no sprite, each raised only when nothing is pending.
MovenaGL::MGLSprite *SpriteThis(CMContext *ctx, CMObject *self);

// The engine sprite of a Sprite argument (dereferenced); null when absent or holding none.
MovenaGL::MGLSprite *SpriteArgument(const CMNativeArguments &arguments, uint32_t i);

// A new value that refers to the engine sprite without owning it, of the script class the
// sprite names as its element ("Sprite" when that class is missing or no Sprite); the value
// sees the sprite vanish when the engine deletes it. Null for no sprite.
CMObject *WrapEngineSprite(CMContext *ctx, MovenaGL::MGLSprite *sprite);
// The same for a new sprite (consumed) that the value owns: it dies with the value's last
// reference. Null for no sprite (and the sprite is deleted when no class takes it).
CMObject *WrapOwnedSprite(CMContext *ctx, MovenaGL::MGLSprite *sprite);

// A new Rect of an inclusive engine rectangle: x, y and the width and height it spans.
CMObject *NewRectResult(CMContext *ctx, const MovenaGL::MGLSpriteRect &box);

}  // namespace Calmeth
