// RuxalTez4.Sprite: the hit area, visibility, priority and ID, the rectangle and coordinate
// conversions, update requests and the hold on re-rendering the sprite's buffer.
#include <cstring>

#include "bindings/sorvath/sprite/callbacks/system_lock_scope.h"
#include "bindings/sorvath/sprite/sprite_natives.h"
#include "bindings/sorvath/sprite/sprite_record.h"
#include "common/movenaglx/sprite/core/mglx_sprite_lists.h"
#include "sorvath/vm/l_context.h"

namespace Sorvath {

namespace {

using MovenaGL::MGLSprite;
using MovenaGL::MGLSpriteRect;
using SpriteLock = MovenaGL::SpriteLists::LockScope;

MGLSprite *This(LNativeArgs &args) { return args.NeedEngineObject<MGLSprite>(); }

// A point converted in place; a copy in between, as script memory need not be aligned.
template <bool (MGLSprite::*Convert)(double[2])>
void ConvertPoint(LContext &context) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  void *at = args.NeedPointer(16);
  if (at == nullptr) return;
  double point[2];
  std::memcpy(point, at, sizeof(point));
  bool done = false;
  {
    SpriteLock hold(sprite, __LINE__);  // the walk reads the parents' parameters
    done = (sprite->*Convert)(point);
  }
  if (done) std::memcpy(at, point, sizeof(point));
  context.SetResultBoolean(done);
}

}  // namespace

SORVATH_NATIVE(RuxalTez4_Sprite_getClickableRect) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  int32_t rect[4];
  {
    SpriteLock hold(sprite, __LINE__);
    std::memcpy(rect, sprite->GetClickableRect(), sizeof(rect));
  }
  ReturnCopy(context, rect, sizeof(rect));
}

SORVATH_NATIVE(RuxalTez4_Sprite_setClickableRect) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  const void *at = args.NeedPointer(sizeof(ScriptRect));
  if (at == nullptr) return;
  ScriptRect rect;
  std::memcpy(&rect, at, sizeof(rect));
  SpriteLock hold(sprite, __LINE__);
  sprite->SetClickableRect(rect.x, rect.y, rect.width, rect.height);
}

SORVATH_NATIVE(RuxalTez4_Sprite_isVisible) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  bool visible = false;
  {
    SpriteLock hold(sprite, __LINE__);
    visible = sprite->IsVisible();
  }
  context.SetResultBoolean(visible);
}

SORVATH_NATIVE(RuxalTez4_Sprite_setVisible) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  if (MGLSprite *sprite = This(args)) sprite->SetVisible(args.NextBoolean());
}

SORVATH_NATIVE(RuxalTez4_Sprite_getPriority) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  int32_t priority = 0;
  {
    SpriteLock hold(sprite, __LINE__);
    priority = sprite->GetPriority();
  }
  context.SetResultInteger(priority);
}

SORVATH_NATIVE(RuxalTez4_Sprite_changePriority) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  const int32_t priority = args.NextInt32();
  SpriteLock hold(sprite, __LINE__);  // the parent's list is re-sorted
  sprite->ChangePriority(priority);
}

SORVATH_NATIVE(RuxalTez4_Sprite_getID) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  SSystem::SString id;
  {
    SpriteLock hold(sprite, __LINE__);
    id = sprite->GetId();
  }
  ReturnString(context, id.GetWideCharArray());
}

SORVATH_NATIVE(RuxalTez4_Sprite_setID) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  const LString text = args.Reader().NextString();
  SSystem::SString id;
  id.AssignWide(reinterpret_cast<const wchar_t *>(text.c_str()));
  SpriteLock hold(sprite, __LINE__);  // id paths are resolved under it
  sprite->SetId(id);
}

SORVATH_NATIVE(RuxalTez4_Sprite_getRectangle) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  void *at = args.NeedPointer(sizeof(ScriptRect));
  if (at == nullptr) return;
  MGLSpriteRect rect = {0, 0, -1, -1};
  bool known = false;
  {
    SpriteLock hold(sprite, __LINE__);
    known = sprite->GetRectangle(&rect);
  }
  if (known) {
    const ScriptRect written = ScriptRectOf(rect);
    std::memcpy(at, &written, sizeof(written));
  }
  context.SetResultBoolean(known);
}

SORVATH_NATIVE(RuxalTez4_Sprite_localToGlobal) { ConvertPoint<&MGLSprite::LocalToGlobal>(context); }
SORVATH_NATIVE(RuxalTez4_Sprite_globalToLocal) { ConvertPoint<&MGLSprite::GlobalToLocal>(context); }

// Without a whole rectangle the whole sprite; the argument never raises. Always true, as a
// window sprite's answer is.
SORVATH_NATIVE(RuxalTez4_Sprite_postUpdate) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  const void *at = args.NextPointer(sizeof(ScriptRect));
  if (at == nullptr) {
    sprite->PostUpdate(nullptr);
  } else {
    ScriptRect rect;
    std::memcpy(&rect, at, sizeof(rect));
    const MGLSpriteRect inclusive = InclusiveRect(rect);
    sprite->PostUpdate(&inclusive);
  }
  context.SetResultBoolean(true);
}

SORVATH_NATIVE(RuxalTez4_Sprite_hasUpdate) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  bool pending = false;
  {
    SpriteLock hold(sprite, __LINE__);
    pending = sprite->GetBufferUpdateState() != 0;
  }
  context.SetResultBoolean(pending);
}

SORVATH_NATIVE(RuxalTez4_Sprite_freezeFrameUpdate) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  if (MGLSprite *sprite = This(args)) sprite->AdjustBufferFreeze(1);
}

SORVATH_NATIVE(RuxalTez4_Sprite_defrostFrameUpdate) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  if (MGLSprite *sprite = This(args)) context.SetResultBoolean(sprite->AdjustBufferFreeze(-1) <= 0);
}

}  // namespace Sorvath
