// RuxalTez4.Sprite: the sprite tree (children, parent, id paths) and hit tests.
#include <cstring>

#include "bindings/sorvath/sprite/callbacks/system_lock_scope.h"
#include "bindings/sorvath/sprite/sprite_natives.h"
#include "bindings/sorvath/sprite/sprite_wrapper.h"
#include "common/movenaglx/sprite/core/mglx_sprite_lists.h"
#include "sorvath/vm/l_context.h"

namespace Sorvath {

namespace {

using MovenaGL::MGLSprite;
using SpriteLock = MovenaGL::SpriteLists::LockScope;

MGLSprite *This(LNativeArgs &args) { return args.NeedEngineObject<MGLSprite>(); }

}  // namespace

SORVATH_NATIVE(RuxalTez4_Sprite_addChild) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  if (MGLSprite *child = args.NeedEngineObject<MGLSprite>()) sprite->AddChild(child);
}

SORVATH_NATIVE(RuxalTez4_Sprite_removeChild) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  if (MGLSprite *child = args.NeedEngineObject<MGLSprite>()) context.SetResultBoolean(sprite->RemoveChild(child));
}

SORVATH_NATIVE(RuxalTez4_Sprite_removeAllChildren) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  if (MGLSprite *sprite = This(args)) sprite->RemoveAllChildren();
}

// The list is read under the sprite lock: the drawing thread and other scripts change it.
SORVATH_NATIVE(RuxalTez4_Sprite_getChildCount) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  uint32_t count = 0;
  {
    SpriteLock hold(sprite, __LINE__);
    count = sprite->GetChildCount();
  }
  context.SetResultInteger(count);
}

// The wrapper is made under the lock too, so the child cannot go between lookup and link.
SORVATH_NATIVE(RuxalTez4_Sprite_getChildAt) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  const auto index = static_cast<uint64_t>(args.NextInt64());
  SpriteLock hold(sprite, __LINE__);
  ReturnSpriteWrapper(context, index < sprite->GetChildCount() ? sprite->GetChildAt(static_cast<uint32_t>(index)) : nullptr);
}

SORVATH_NATIVE(RuxalTez4_Sprite_getParent) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  SpriteLock hold(sprite, __LINE__);
  ReturnSpriteWrapper(context, sprite->GetParent());
}

SORVATH_NATIVE(RuxalTez4_Sprite_getItemAs) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  const LString path = args.Reader().NextString();
  SpriteLock hold(sprite, __LINE__);
  ReturnSpriteWrapper(context, sprite->FindSprite(reinterpret_cast<const wchar_t *>(path.c_str())));
}

SORVATH_NATIVE(RuxalTez4_Sprite_getHitSpriteAt) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  void *at = args.NeedPointer(16);
  if (at == nullptr) return;
  double point[2];
  std::memcpy(point, at, sizeof(point));
  SpriteLock hold(sprite, __LINE__);
  MGLSprite *hit = sprite->GetHitSpriteAt(point);
  if (hit != nullptr) std::memcpy(at, point, sizeof(point));
  ReturnSpriteWrapper(context, hit);
}

SORVATH_NATIVE(RuxalTez4_Sprite_isHitSprite) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  const double x = args.NextDouble();
  const double y = args.NextDouble();
  bool hit = false;
  {
    SpriteLock hold(sprite, __LINE__);
    hit = sprite->IsHitSprite(x, y);
  }
  context.SetResultBoolean(hit);
}

}  // namespace Sorvath
