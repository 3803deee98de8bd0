// RuxalTez4.Sprite: actions, the timed moves of a sprite's transparency, position and zoom.
#include <cstring>

#include "bindings/sorvath/sprite/callbacks/system_lock_scope.h"
#include "bindings/sorvath/sprite/sprite_natives.h"
#include "common/movenaglx/sprite/action/mglx_sprite_action.h"
#include "common/movenaglx/sprite/core/mglx_sprite_lists.h"
#include "sorvath/vm/l_context.h"

namespace Sorvath {

namespace {

using MovenaGL::MGLSprite;
using SpriteLock = MovenaGL::SpriteLists::LockScope;

MGLSprite *This(LNativeArgs &args) { return args.NeedEngineObject<MGLSprite>(); }

// The delay flag of every action: set, an action counts its start delay down first (a paused
// action still completes).
void SetDelayFlags(LContext &context, bool delayed) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  SpriteLock hold(sprite, __LINE__);
  for (uint32_t i = 0; i < sprite->GetActionCount(); ++i) {
    if (MGLSprite::Action *action = sprite->GetActionAt(i)) action->delayFlag = delayed;
  }
}

}  // namespace

// The transparency always moves; the position and the zoom when their targets are given.
SORVATH_NATIVE(RuxalTez4_Sprite_setActionLinearTo) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  const auto duration = static_cast<uint32_t>(args.NextInt32());
  const auto transparency = static_cast<uint32_t>(args.NextInt32());
  const void *position = args.NextPointer(16);
  const void *zoom = args.NextPointer(16);
  const double a0 = args.NextDouble();
  const double a1 = args.NextDouble();
  auto *action = new MovenaGL::MGLSpriteAction();
  SpriteLock hold(sprite, __LINE__);
  action->SetTransparencyTo(sprite, transparency);
  double xy[2];
  if (position != nullptr) {
    std::memcpy(xy, position, sizeof(xy));
    action->SetMoveTo(sprite, xy[0], xy[1], a0, a1);
  }
  if (zoom != nullptr) {
    std::memcpy(xy, zoom, sizeof(xy));
    action->SetZoomTo(sprite, xy[0], xy[1], a0, a1);
  }
  action->duration = duration;
  action->delay = 0;
  sprite->AddAction(action);
}

SORVATH_NATIVE(RuxalTez4_Sprite_flushAction) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  if (MGLSprite *sprite = This(args)) sprite->FlushAction();
}

SORVATH_NATIVE(RuxalTez4_Sprite_cancelAction) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  if (MGLSprite *sprite = This(args)) sprite->RemoveAllActions();
}

SORVATH_NATIVE(RuxalTez4_Sprite_isAction) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  SpriteLock hold(sprite, __LINE__);
  context.SetResultBoolean(sprite->GetActionCount() != 0);
}

SORVATH_NATIVE(RuxalTez4_Sprite_pauseAllAction) { SetDelayFlags(context, true); }
SORVATH_NATIVE(RuxalTez4_Sprite_restartAllAction) { SetDelayFlags(context, false); }

}  // namespace Sorvath
