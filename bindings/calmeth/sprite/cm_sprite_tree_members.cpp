// `Sprite`'s tree: children added and detached, the parent, lookups by id path and by point,
// and the child list. Sprites found here go to the script as values that borrow them. Each
// member takes the sprite lock before `this` is resolved (see CMSpriteLockScope).
#include "bindings/calmeth/sprite/cm_sprite_access.h"
#include "bindings/calmeth/sprite/cm_sprite_members.h"
#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_wrapper.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/native/cm_native_object.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"

namespace Calmeth {
namespace sprite_members {

using MovenaGL::MGLSprite;

CMObject *AddChild(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMSpriteLockScope lock;
  MGLSprite *sprite = SpriteThis(ctx, self);
  if (sprite == nullptr) return nullptr;
  MGLSprite *child = SpriteArgument(CMNativeArguments(arguments, count), 0);
  if (child == nullptr) return RaiseOnce(ctx, L"Sprite.addChild の引数が null です");
  sprite->AddChild(child);
  return nullptr;
}

CMObject *DetachChild(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMSpriteLockScope lock;
  MGLSprite *sprite = SpriteThis(ctx, self);
  if (sprite == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  MGLSprite *child = SpriteArgument(args, 0);
  if (child == nullptr) return RaiseOnce(ctx, L"Sprite.detachChild の引数が null です");
  bool handedBack = false;
  MGLSprite *taken = sprite->DetachChildHandingBack(child, &handedBack);
  if (taken != nullptr && handedBack) {
    // An item the sprite owned (one a skin page built) has no owner left but this call: the
    // value it was detached through owns it from here on, as it owns a sprite the script made.
    if (auto *wrapper = BSLCast<CMNativeObject>(args.GetObject(0))) {
      AttachOwnedObject(wrapper, taken);
    } else {
      delete taken;
    }
  }
  return nullptr;
}

CMObject *DetachAllChildren(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMSpriteLockScope lock;
  MGLSprite *sprite = SpriteThis(ctx, self);
  if (sprite != nullptr) sprite->ReleaseChildLinks();
  return nullptr;
}

CMObject *GetParent(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMSpriteLockScope lock;
  MGLSprite *sprite = SpriteThis(ctx, self);
  if (sprite == nullptr) return nullptr;
  return WrapEngineSprite(ctx, sprite->GetParent());
}

CMObject *GetItemAs(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMSpriteLockScope lock;
  MGLSprite *sprite = SpriteThis(ctx, self);
  if (sprite == nullptr) return nullptr;
  SSystem::SString path = CMNativeArguments(arguments, count).GetTextOrEmpty(0);
  MGLSprite *found = path.GetLength() == 0 ? sprite : sprite->FindSprite(path.GetWideCharArray());
  return WrapEngineSprite(ctx, found);
}

CMObject *GetHitSpriteAt(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMSpriteLockScope lock;
  MGLSprite *sprite = SpriteThis(ctx, self);
  if (sprite == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  double point[2] = {args.GetNumber(0), args.GetNumber(1)};
  return WrapEngineSprite(ctx, sprite->GetHitSpriteAt(point));
}

CMObject *IsHitSprite(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMSpriteLockScope lock;
  MGLSprite *sprite = SpriteThis(ctx, self);
  if (sprite == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  return ctx->NewBoolean(sprite->IsHitSprite(args.GetNumber(0), args.GetNumber(1)));
}

CMObject *GetChildCount(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMSpriteLockScope lock;
  MGLSprite *sprite = SpriteThis(ctx, self);
  if (sprite == nullptr) return nullptr;
  return ctx->NewInteger(sprite->GetChildCount(), 7);
}

CMObject *GetChildAt(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMSpriteLockScope lock;
  MGLSprite *sprite = SpriteThis(ctx, self);
  if (sprite == nullptr) return nullptr;
  const int64_t index = CMNativeArguments(arguments, count).GetInteger(0);
  if (index < 0 || index >= sprite->GetChildCount()) return nullptr;
  return WrapEngineSprite(ctx, sprite->GetChildAt(static_cast<uint32_t>(index)));
}

}  // namespace sprite_members
}  // namespace Calmeth
