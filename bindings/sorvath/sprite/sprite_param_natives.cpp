// RuxalTez4.Sprite: construction and copies, the parameter record and the flags, position,
// centre, zoom, rotation, transparency and the filters' parameters.
#include <cstring>

#include "bindings/sorvath/sprite/callbacks/system_lock_scope.h"
#include "bindings/sorvath/sprite/sprite_natives.h"
#include "bindings/sorvath/sprite/sprite_record.h"
#include "bindings/sorvath/sprite/sprite_views.h"
#include "common/movenaglx/sprite/core/mglx_sprite_lists.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

namespace {

using MovenaGL::MGLSprite;
using SpriteLock = MovenaGL::SpriteLists::LockScope;

MGLSprite *This(LNativeArgs &args) { return args.NeedEngineObject<MGLSprite>(); }

// A field read under the sprite lock: the drawing thread writes the same fields under it.
template <class Read>
void ResultInteger(LContext &context, Read read) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  int64_t value = 0;
  {
    SpriteLock hold(sprite, __LINE__);
    value = read(*sprite);
  }
  context.SetResultInteger(value);
}

template <void (MGLSprite::*Set)(double, double)>
void SetPair(LContext &context) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  const double x = args.NextDouble();
  const double y = args.NextDouble();
  (sprite->*Set)(x, y);
}

template <void (MGLSprite::*Modify)(uint32_t, uint32_t)>
void ModifyFlags(LContext &context) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  const auto set = static_cast<uint32_t>(args.NextInt32());
  const auto clear = static_cast<uint32_t>(args.NextInt32());
  (sprite->*Modify)(set, clear);
}

// Under the lock from the lookup on: a tick that deletes the sprite then either comes first
// (no sprite) or finds the view already remembered, and takes it back.
void View(LContext &context, const void *(*field)(const MGLSprite &), uint64_t bytes) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  if (MGLSprite *sprite = This(args)) ReturnSpriteView(args, *sprite, field(*sprite), bytes);
}

}  // namespace

SORVATH_NATIVE(RuxalTez4_Sprite_init) {
  LNativeArgs args(context);
  args.Construct<MGLSprite>(new MGLSprite());
}

// The copy is wrapped as its own class says, not as the caller's: a text sprite's copy is a
// TextSprite. A class the machine has not loaded gives no copy at all. The copy reads
// the sprite's lists, which the tick changes under the lock.
SORVATH_NATIVE(RuxalTez4_Sprite_duplicate) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  MovenaGL::MGLObject *made = sprite->Duplicate();
  auto *copy = made != nullptr ? static_cast<MGLSprite *>(made->DynamicCast(BSL_RUNTIME_CLASS(MGLSprite))) : nullptr;
  const wchar_t *path = copy != nullptr ? copy->GetSerialClassName() : nullptr;
  LClass *cls = path != nullptr ? context.m_pVM->GetClassPathAs(reinterpret_cast<const char32_t *>(path)) : nullptr;
  if (cls == nullptr) {
    delete made;
    ReturnObject(context, nullptr);
    return;
  }
  ReturnOwnedObject(context, reinterpret_cast<const char32_t *>(path), copy);
}

SORVATH_NATIVE(RuxalTez4_Sprite_getParameter) {
  View(context, [](const MGLSprite &s) -> const void * { return &s.GetParameter(); }, kSpriteParameterBytes);
}

// Every field of the 96 bytes; the vertex list stays the sprite's own.
SORVATH_NATIVE(RuxalTez4_Sprite_setParameter) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  const void *bytes = args.NeedPointer(kSpriteParameterBytes);
  if (bytes == nullptr) return;
  SpriteLock hold(sprite, __LINE__);
  SpriteParameter param = sprite->GetParameter();
  // The record's bytes as the script's structure lays them out.
  std::memcpy(static_cast<void *>(&param), bytes, kSpriteParameterBytes);
  sprite->SetParameter(param);
}

SORVATH_NATIVE(RuxalTez4_Sprite_getDrawParamFlags) {
  ResultInteger(context, [](MGLSprite &s) -> int64_t { return s.GetParameter().nFlags; });
}
SORVATH_NATIVE(RuxalTez4_Sprite_getSpriteFlags) {
  ResultInteger(context, [](MGLSprite &s) -> int64_t { return s.GetParameter().nSpriteFlags; });
}
SORVATH_NATIVE(RuxalTez4_Sprite_modifyDrawFlags) { ModifyFlags<&MGLSprite::ModifyDrawFlags>(context); }
SORVATH_NATIVE(RuxalTez4_Sprite_modifySpriteFlags) { ModifyFlags<&MGLSprite::ModifySpriteFlags>(context); }

SORVATH_NATIVE(RuxalTez4_Sprite_getUIFlag) {
  ResultInteger(context, [](MGLSprite &s) { return static_cast<int64_t>(s.GetUIFlags()); });
}

// Stored at once, nothing redrawn; under the sprite lock, which the input dispatch reads it in.
SORVATH_NATIVE(RuxalTez4_Sprite_modifyUIFlag) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  const auto set = static_cast<uint64_t>(args.NextInt64());
  const auto clear = static_cast<uint64_t>(args.NextInt64());
  uint64_t now = 0;
  {
    SpriteLock hold(sprite, __LINE__);
    sprite->ModifyUIFlags(set, clear);
    now = sprite->GetUIFlags();
  }
  context.SetResultInteger(static_cast<int64_t>(now));
}

SORVATH_NATIVE(RuxalTez4_Sprite_getPosition) {
  View(context, [](const MGLSprite &s) -> const void * { return s.GetParameter().vDst; }, 24);
}

SORVATH_NATIVE(RuxalTez4_Sprite_getPosition2D) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  double xy[2];
  {
    SpriteLock hold(sprite, __LINE__);
    std::memcpy(xy, sprite->GetParameter().vDst, sizeof(xy));
  }
  ReturnCopy(context, xy, sizeof(xy));
}

SORVATH_NATIVE(RuxalTez4_Sprite_getCenterPosition) {
  View(context, [](const MGLSprite &s) -> const void * { return s.GetParameter().vCenter; }, 16);
}
SORVATH_NATIVE(RuxalTez4_Sprite_getImageCenter) {
  View(context, [](const MGLSprite &s) -> const void * { return s.GetImageOrigin(); }, 16);
}
SORVATH_NATIVE(RuxalTez4_Sprite_getZoom) {
  View(context, [](const MGLSprite &s) -> const void * { return s.GetParameter().vZoom; }, 16);
}

SORVATH_NATIVE(RuxalTez4_Sprite_getRotation) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  double angle = 0;
  {
    SpriteLock hold(sprite, __LINE__);
    angle = sprite->GetParameter().zAngle;
  }
  context.SetResultDouble(angle);
}

SORVATH_NATIVE(RuxalTez4_Sprite_getTransparency) {
  ResultInteger(context, [](MGLSprite &s) -> int64_t { return static_cast<uint32_t>(s.GetParameter().nTransparency); });
}
SORVATH_NATIVE(RuxalTez4_Sprite_getFilterParameter) {
  ResultInteger(context, [](MGLSprite &s) -> int64_t { return static_cast<int32_t>(s.GetParameter().paramFilter); });
}
SORVATH_NATIVE(RuxalTez4_Sprite_getFilter2Parameter) {
  ResultInteger(context, [](MGLSprite &s) -> int64_t { return static_cast<int32_t>(s.GetParameter().paramFilter2); });
}

SORVATH_NATIVE(RuxalTez4_Sprite_setPosition) { SetPair<&MGLSprite::SetPosition>(context); }

SORVATH_NATIVE(RuxalTez4_Sprite_setPosition3D) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  const double x = args.NextDouble();
  const double y = args.NextDouble();
  const double z = args.NextDouble();
  sprite->SetPosition3D(x, y, z);
}

SORVATH_NATIVE(RuxalTez4_Sprite_setPosition3D_1) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  const void *vector = args.NeedPointer(24);
  if (vector == nullptr) return;
  double xyz[3];
  std::memcpy(xyz, vector, sizeof(xyz));
  sprite->SetPosition3D(xyz);
}

SORVATH_NATIVE(RuxalTez4_Sprite_setCenterPosition) { SetPair<&MGLSprite::SetCenterPosition>(context); }
SORVATH_NATIVE(RuxalTez4_Sprite_setZoom) { SetPair<&MGLSprite::SetZoom>(context); }

SORVATH_NATIVE(RuxalTez4_Sprite_setRotation) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  if (MGLSprite *sprite = This(args)) sprite->SetRotation(args.NextDouble());
}

SORVATH_NATIVE(RuxalTez4_Sprite_setTransparency) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  if (MGLSprite *sprite = This(args)) sprite->SetTransparency(args.NextInt32());
}

SORVATH_NATIVE(RuxalTez4_Sprite_setFilterParameter) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  if (MGLSprite *sprite = This(args)) sprite->SetFilterParameter(static_cast<uint32_t>(args.NextInt32()));
}

SORVATH_NATIVE(RuxalTez4_Sprite_setFilter2Parameter) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  if (MGLSprite *sprite = This(args)) sprite->SetFilter2Parameter(static_cast<uint32_t>(args.NextInt32()));
}

}  // namespace Sorvath
