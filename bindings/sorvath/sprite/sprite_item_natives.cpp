// RuxalTez4.Sprite: a descendant's state addressed by its id path (the sprite's own operation
// resolves the path, so a formed sprite can look among its form's items first), and the
// sprite's 3D view: projection screen, parallax and virtual camera.
#include <cstring>

#include "bindings/sorvath/sprite/callbacks/system_lock_scope.h"
#include "bindings/sorvath/sprite/held_sprite_this.h"
#include "bindings/sorvath/sprite/sprite_natives.h"
#include "bindings/sorvath/sprite/sprite_record.h"
#include "bindings/sorvath/sprite/sprite_views.h"
#include "common/movenaglx/sprite/core/mglx_sprite_lists.h"
#include "sorvath/vm/l_context.h"

namespace Sorvath {

namespace {

using MovenaGL::MGLSprite;
using MovenaGL::MGLSpriteRect;
using SpriteLock = MovenaGL::SpriteLists::LockScope;
using Camera = MGLSprite::Virtual3DParam;

// The script sees these 80 bytes directly through getVirtual3DParam, so the layout is a contract.
// vCamera at 32 and vTarget at 56 take 24 bytes each, which ends the record at 56 + 24 = 80.
static_assert(sizeof(Camera) == 80);
static_assert(offsetof(Camera, zScale) == 12);
static_assert(offsetof(Camera, xScreenDelta) == 28);
static_assert(offsetof(Camera, vCamera) == 32);
static_assert(offsetof(Camera, vTarget) == 56);

// Takes the next argument as the sprite, so it must run before any other argument is read. On null
// each caller returns without setting a result.
MGLSprite *This(LNativeArgs &args) { return args.NeedEngineObject<MGLSprite>(); }
// Reinterprets the characters without converting them, so it relies on wchar_t being as wide as
// LString's unit. The pointer borrows the string's storage: keep the LString in a named local
// until the engine call returns.
const wchar_t *Wide(const LString &text) { return reinterpret_cast<const wchar_t *>(text.c_str()); }

// One native shape per signature: the path first, then what the operation takes.
template <bool (MGLSprite::*Get)(const wchar_t *)>
void ItemBoolean(LContext &context) {
  // Declared before the lock, and locals are destroyed in reverse order, so the lock is released
  // while the arguments still exist.
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  const LString path = args.Reader().NextString();
  // The operation is a template argument, so each instantiation is a plain native with its target
  // fixed at compile time.
  context.SetResultBoolean((sprite->*Get)(Wide(path)));
}

template <void (MGLSprite::*Set)(const wchar_t *, bool)>
void ItemSetBoolean(LContext &context) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  // Read in a statement of its own, ahead of the flag. The flag can be read inside the call
  // because it is the only read left there.
  const LString path = args.Reader().NextString();
  (sprite->*Set)(Wide(path), args.NextBoolean());
}

template <int32_t (MGLSprite::*Get)(const wchar_t *), bool kUnsigned>
void ItemInteger(LContext &context) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  const LString path = args.Reader().NextString();
  const int32_t value = (sprite->*Get)(Wide(path));
  // With kUnsigned the 32 bits are zero-extended: a stored -1 answers 4294967295. Without it the
  // sign is kept and the same value answers -1.
  context.SetResultInteger(kUnsigned ? static_cast<int64_t>(static_cast<uint32_t>(value)) : value);
}

template <void (MGLSprite::*Set)(const wchar_t *, int32_t)>
void ItemSetInteger(LContext &context) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  const LString path = args.Reader().NextString();
  (sprite->*Set)(Wide(path), args.NextInt32());
}

template <int32_t (MGLSprite::*Get)(const wchar_t *, int32_t)>
void ItemScroll(LContext &context) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  const LString path = args.Reader().NextString();
  // The number after the path goes to the operation as it came; nothing here checks its range.
  context.SetResultInteger((sprite->*Get)(Wide(path), args.NextInt32()));
}

template <void (MGLSprite::*Set)(const wchar_t *, int32_t, int32_t)>
void ItemSetScroll(LContext &context) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  const LString path = args.Reader().NextString();
  // Both numbers go into locals because C++ does not fix the order in which call arguments are
  // evaluated. Two reads inside the call could swap value and direction.
  const int32_t value = args.NextInt32();
  const int32_t direction = args.NextInt32();
  (sprite->*Set)(Wide(path), value, direction);
}

template <bool (MGLSprite::*Get)(const wchar_t *, MGLSpriteRect *)>
void ItemRectangle(LContext &context) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  const LString path = args.Reader().NextString();
  // The destination is checked before the sprite is asked, so a failed pointer ends the native
  // with neither a lookup nor a result.
  void *at = args.NeedPointer(sizeof(ScriptRect));
  if (at == nullptr) return;
  // Edges are inclusive, so this start value is the empty rectangle: the width is -1 - 0 + 1 = 0,
  // and the height likewise.
  MGLSpriteRect rect = {0, 0, -1, -1};
  const bool known = (sprite->*Get)(Wide(path), &rect);
  // When the operation answers false, the script's rectangle keeps its old contents, and only the
  // boolean result tells the caller so.
  if (known) {
    // Turns inclusive edges into a size: left 10 and right 19 give x 10 and width 19 - 10 + 1 =
    // 10.
    const ScriptRect written = ScriptRectOf(rect);
    std::memcpy(at, &written, sizeof(written));
  }
  context.SetResultBoolean(known);
}

// A field of the 3D view, or the value a sprite without one answers.
void CameraField(LContext &context, float Camera::*field, double none) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  // Taken after the system lock, the order used by the other natives that need both. It covers
  // fetching the pointer as well as reading through it, since the record belongs to the sprite.
  SpriteLock hold(sprite, __LINE__);
  const Camera *camera = sprite->GetVirtualCamera();
  context.SetResultDouble(camera != nullptr ? static_cast<double>(camera->*field) : none);
}

}  // namespace

SORVATH_NATIVE(RuxalTez4_Sprite_isSpriteVisible) { ItemBoolean<&MGLSprite::IsSpriteVisible>(context); }
SORVATH_NATIVE(RuxalTez4_Sprite_setSpriteVisible) { ItemSetBoolean<&MGLSprite::SetSpriteVisible>(context); }
SORVATH_NATIVE(RuxalTez4_Sprite_getSpritePriority) { ItemInteger<&MGLSprite::GetSpritePriority, false>(context); }
SORVATH_NATIVE(RuxalTez4_Sprite_changeSpritePriority) { ItemSetInteger<&MGLSprite::ChangeSpritePriority>(context); }
// True selects the unsigned answer, which matches getTransparency for the sprite itself. Priority
// above passes false, so negative priorities stay negative.
SORVATH_NATIVE(RuxalTez4_Sprite_getSpriteTransparency) { ItemInteger<&MGLSprite::GetSpriteTransparency, true>(context); }
SORVATH_NATIVE(RuxalTez4_Sprite_setSpriteTransparency) { ItemSetInteger<&MGLSprite::SetSpriteTransparency>(context); }
SORVATH_NATIVE(RuxalTez4_Sprite_getSpriteRectangle) { ItemRectangle<&MGLSprite::GetSpriteRectangle>(context); }
SORVATH_NATIVE(RuxalTez4_Sprite_getSpriteTextRectangle) { ItemRectangle<&MGLSprite::GetSpriteTextRectangle>(context); }

SORVATH_NATIVE(RuxalTez4_Sprite_getSpriteText) {
  LNativeArgs args(context);
  // The sprite is held for the whole call in place of a SystemLockScope, as in postCommand. The
  // strings declared later are destroyed first, while the sprite is still held.
  HeldSpriteThis<MGLSprite> held(args);
  MGLSprite *sprite = held.Get();
  if (sprite == nullptr) return;
  const LString path = args.Reader().NextString();
  // The text is kept in a local because the next line passes on a pointer into it, which must stay
  // valid until ReturnString is done.
  SSystem::SString text = sprite->GetSpriteText(Wide(path));
  ReturnString(context, text.GetWideCharArray());
}

SORVATH_NATIVE(RuxalTez4_Sprite_setSpriteText) {
  LNativeArgs args(context);
  HeldSpriteThis<MGLSprite> held(args);
  MGLSprite *sprite = held.Get();
  if (sprite == nullptr) return;
  const LString path = args.Reader().NextString();
  const LString text = args.Reader().NextString();
  SSystem::SString converted;
  // The engine takes its own string type here, so the script's text is converted first, while the
  // path goes over as a plain wide pointer.
  converted.AssignWide(Wide(text));
  sprite->SetSpriteText(Wide(path), converted);
}

SORVATH_NATIVE(RuxalTez4_Sprite_setSpriteTextFont) {
  LNativeArgs args(context);
  HeldSpriteThis<MGLSprite> held(args);
  MGLSprite *sprite = held.Get();
  if (sprite == nullptr) return;
  const LString path = args.Reader().NextString();
  const LString face = args.Reader().NextString();
  // Path and face are already in locals, so the one remaining read can sit in the call without an
  // ordering problem.
  sprite->SetSpriteTextFont(Wide(path), Wide(face), args.NextInt32());
}

SORVATH_NATIVE(RuxalTez4_Sprite_setSpriteImage) {
  LNativeArgs args(context);
  HeldSpriteThis<MGLSprite> held(args);
  MGLSprite *sprite = held.Get();
  if (sprite == nullptr) return;
  const LString path = args.Reader().NextString();
  const LString image = args.Reader().NextString();
  sprite->SetSpriteImage(Wide(path), Wide(image));
}

SORVATH_NATIVE(RuxalTez4_Sprite_isSpriteEnabled) { ItemBoolean<&MGLSprite::IsSpriteEnabled>(context); }
SORVATH_NATIVE(RuxalTez4_Sprite_setSpriteEnable) { ItemSetBoolean<&MGLSprite::SetSpriteEnable>(context); }
SORVATH_NATIVE(RuxalTez4_Sprite_getSpriteScrollPos) { ItemScroll<&MGLSprite::GetSpriteScrollPos>(context); }
SORVATH_NATIVE(RuxalTez4_Sprite_setSpriteScrollPos) { ItemSetScroll<&MGLSprite::SetSpriteScrollPos>(context); }
SORVATH_NATIVE(RuxalTez4_Sprite_getSpriteScrollRange) { ItemScroll<&MGLSprite::GetSpriteScrollRange>(context); }
SORVATH_NATIVE(RuxalTez4_Sprite_setSpriteScrollRange) { ItemSetScroll<&MGLSprite::SetSpriteScrollRange>(context); }
SORVATH_NATIVE(RuxalTez4_Sprite_getSpriteScrollPageSize) { ItemScroll<&MGLSprite::GetSpriteScrollPageSize>(context); }
SORVATH_NATIVE(RuxalTez4_Sprite_setSpriteScrollPageSize) { ItemSetScroll<&MGLSprite::SetSpriteScrollPageSize>(context); }
SORVATH_NATIVE(RuxalTez4_Sprite_isSpriteButtonChecked) { ItemBoolean<&MGLSprite::IsSpriteButtonChecked>(context); }
SORVATH_NATIVE(RuxalTez4_Sprite_checkSpriteButton) { ItemSetBoolean<&MGLSprite::CheckSpriteButton>(context); }

SORVATH_NATIVE(RuxalTez4_Sprite_setProjectionScreen) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  // Twelve bytes are the three floats of the screen vector, copied into a local before the engine
  // gets them.
  const void *at = args.NeedPointer(12);
  if (at == nullptr) return;
  float screen[3];
  std::memcpy(screen, at, sizeof(screen));
  // The scale comes before the aspect in the script's argument order; swapping these two lines
  // would silently exchange the values.
  const double zScale = args.NextDouble();
  const double pixelAspect = args.NextDouble();
  sprite->SetProjectionScreen(screen, zScale, pixelAspect);
}

SORVATH_NATIVE(RuxalTez4_Sprite_getProjectionScreen) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  // All three destinations are checked before the first write, so a failure on the last one leaves
  // the earlier ones untouched.
  void *screen = args.NeedPointer(12);
  if (screen == nullptr) return;
  void *zScale = args.NeedPointer(8);
  if (zScale == nullptr) return;
  void *aspect = args.NeedPointer(8);
  if (aspect == nullptr) return;
  SpriteLock hold(sprite, __LINE__);
  const Camera *camera = sprite->GetVirtualCamera();
  if (camera != nullptr) {
    std::memcpy(screen, camera->vScreen, 12);
    // The script's destinations are 8-byte doubles, so both fields are converted into double
    // locals first. Copying 8 bytes straight from a narrower field would take in its neighbour.
    const double scale = camera->zScale;
    const double pixel = camera->pixelAspect;
    std::memcpy(zScale, &scale, 8);
    std::memcpy(aspect, &pixel, 8);
  }
  // False means the sprite has no 3D view and none of the three destinations was written.
  context.SetResultBoolean(camera != nullptr);
}

SORVATH_NATIVE(RuxalTez4_Sprite_setParallax) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  const double parallax = args.NextDouble();
  const double focus = args.NextDouble();
  const double delta = args.NextDouble();
  sprite->SetParallax(parallax, focus, delta);
}

SORVATH_NATIVE(RuxalTez4_Sprite_getParallax) { CameraField(context, &Camera::xParallax, 0.0); }
// A sprite without a 3D view answers 1.0 for the focus ratio, where the parallax and the screen
// offset answer 0.0.
SORVATH_NATIVE(RuxalTez4_Sprite_getParallaxFocusRatio) { CameraField(context, &Camera::zFocusRate, 1.0); }
SORVATH_NATIVE(RuxalTez4_Sprite_getParallaxScreenX) { CameraField(context, &Camera::xScreenDelta, 0.0); }

SORVATH_NATIVE(RuxalTez4_Sprite_setVirtualCamera) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  // Each vector is three doubles, 24 bytes. Both pointers are checked before either is copied, so
  // the camera is never set from half the input.
  const void *cameraAt = args.NeedPointer(24);
  if (cameraAt == nullptr) return;
  const void *targetAt = args.NeedPointer(24);
  if (targetAt == nullptr) return;
  double camera[3];
  double target[3];
  std::memcpy(camera, cameraAt, sizeof(camera));
  std::memcpy(target, targetAt, sizeof(target));
  sprite->SetVirtualCamera(camera, target);
}

// A view: revoked with the sprite, as every view into sprite memory.
SORVATH_NATIVE(RuxalTez4_Sprite_getVirtual3DParam) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  // Declared outside the inner block so the pointer outlives the sprite lock. The system lock
  // stays held to the end, so the view is registered before a tick can delete the sprite.
  const Camera *camera = nullptr;
  {
    SpriteLock hold(sprite, __LINE__);
    camera = sprite->GetVirtualCamera();
  }
  if (camera == nullptr) {
    ReturnObject(context, nullptr);
    return;
  }
  // The script gets the sprite's own memory, not a copy. The length is the full record, whose size
  // the assertions at the top pin down.
  ReturnSpriteView(args, *sprite, camera, sizeof(Camera));
}

}  // namespace Sorvath
