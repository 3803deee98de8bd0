// RuxalTez4.Sprite: the script timers and listeners a sprite refers to (never owns).
#include "bindings/sorvath/sprite/callbacks/l_sprite_timer.h"
#include "bindings/sorvath/sprite/sprite_natives.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"

namespace Sorvath {

namespace {

using MovenaGL::MGLSprite;

MGLSprite *This(LNativeArgs &args) { return args.NeedEngineObject<MGLSprite>(); }

}  // namespace

SORVATH_NATIVE(RuxalTez4_Sprite_addTimer) {
  LNativeArgs args(context);
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  if (auto *timer = args.NeedEngineObject<LSpriteTimer>()) sprite->AddTimer(timer);
}

SORVATH_NATIVE(RuxalTez4_Sprite_removeTimer) {
  LNativeArgs args(context);
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  if (auto *timer = args.NeedEngineObject<LSpriteTimer>()) sprite->RemoveTimer(timer);
}

SORVATH_NATIVE(RuxalTez4_Sprite_removeAllTimers) {
  LNativeArgs args(context);
  if (MGLSprite *sprite = This(args)) sprite->RemoveAllTimers();
}

}  // namespace Sorvath
