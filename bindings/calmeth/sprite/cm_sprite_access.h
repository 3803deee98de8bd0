// How the sprite classes reach their engine sprites: `this` and sprite arguments resolved to
// the engine sprite, and engine sprites handed to scripts as values that borrow them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "common/movenagl/object/mgl_object_hold.h"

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

// The sprite lock (the engine's system lock, which every sprite's lock is) for a scope. A
// member that works under it takes it before it resolves `this`: a tick whose handler lets go
// of a sprite's owner deletes the sprite under this lock, so a sprite resolved outside it could
// be freed while the member waits for the lock.
class CMSpriteLockScope {
 public:
  CMSpriteLockScope();
  ~CMSpriteLockScope();
  CMSpriteLockScope(const CMSpriteLockScope &) = delete;
  CMSpriteLockScope &operator=(const CMSpriteLockScope &) = delete;
};

// `this` found by a class's lookup (with its message) under the sprite lock and then held
// through its owner for the scope, for a member whose engine work runs outside the lock (an
// image load, a buffer, text, commands): an owner let go of meanwhile ends the object only when
// the member is done with it. An object the engine owns itself has no owner to hold. Null after
// the lookup's message.
template <class T>
class CMHeldThis {
 public:
  CMHeldThis(T *(*resolve)(CMContext *, CMObject *), CMContext *ctx, CMObject *self) {
    CMSpriteLockScope lock;
    object_ = resolve(ctx, self);
    if (object_ != nullptr) hold_.emplace(object_);
  }
  CMHeldThis(const CMHeldThis &) = delete;
  CMHeldThis &operator=(const CMHeldThis &) = delete;
  T *Get() const { return object_; }

 private:
  T *object_ = nullptr;
  std::optional<MovenaGL::MGLObjectHold> hold_;
};

// The same for a Sprite's `this`, as SpriteThis finds it.
class CMHeldSpriteThis : public CMHeldThis<MovenaGL::MGLSprite> {
 public:
  // Out of line: the hold needs the whole sprite class, which this header does not include.
  CMHeldSpriteThis(CMContext *ctx, CMObject *self);
};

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
