// RuxalTez4.Sprite: the script timers and listeners a sprite refers to (never owns), commands,
// the mouse capture and the key focus.
#include <cstring>

#include "bindings/sorvath/sprite/callbacks/l_sprite_key_listener.h"
#include "bindings/sorvath/sprite/callbacks/l_sprite_mouse_listener.h"
#include "bindings/sorvath/sprite/callbacks/l_sprite_timer.h"
#include "bindings/sorvath/sprite/callbacks/system_lock_scope.h"
#include "bindings/sorvath/sprite/held_sprite_this.h"
#include "bindings/sorvath/sprite/sprite_natives.h"
#include "bindings/sorvath/sprite/sprite_wrapper.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "common/movenaglx/sprite/core/mglx_sprite_lists.h"
#include "sorvath/vm/l_context.h"

namespace Sorvath {

namespace {

using MovenaGL::MGLSprite;

using SpriteLock = MovenaGL::SpriteLists::LockScope;

// Must be the first read from the arguments, because the sprite comes ahead of the others. Callers
// return without a result when it is null.
MGLSprite *This(LNativeArgs &args) { return args.NeedEngineObject<MGLSprite>(); }

// Listener is both the type the argument must have and the type Link accepts, so a mouse listener
// cannot be passed to a key operation.
template <class Listener, void (MGLSprite::*Link)(Listener *)>
void ListenerLink(LContext &context) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  // The listener is resolved before the sprite lock is taken; if it is null, nothing is linked and
  // the lock is never touched.
  if (Listener *listener = args.NeedEngineObject<Listener>()) {
    SpriteLock hold(sprite, __LINE__);
    (sprite->*Link)(listener);
  }
}

template <int32_t (MGLSprite::*Operation)()>
void StatusCall(LContext &context) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  // These operations report a status where 0 is success, so the comparison turns 0 into true and
  // anything else into false. Without a sprite no result is set.
  if (MGLSprite *sprite = This(args)) context.SetResultBoolean((sprite->*Operation)() == 0);
}

template <bool (MGLSprite::*Operation)()>
void FocusMove(LContext &context) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  // The operation's bool already means success and is passed through unchanged. The differing
  // return types keep the two templates apart: a bool operation does not compile in StatusCall.
  if (MGLSprite *sprite = This(args)) context.SetResultBoolean((sprite->*Operation)());
}

}  // namespace

SORVATH_NATIVE(RuxalTez4_Sprite_addTimer) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  // Timers are asked for as the binding's own LSpriteTimer, while listeners go by the engine's
  // types. A null timer leaves the sprite unchanged.
  if (auto *timer = args.NeedEngineObject<LSpriteTimer>()) sprite->AddTimer(timer);
}

SORVATH_NATIVE(RuxalTez4_Sprite_removeTimer) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  if (auto *timer = args.NeedEngineObject<LSpriteTimer>()) sprite->RemoveTimer(timer);
}

SORVATH_NATIVE(RuxalTez4_Sprite_removeAllTimers) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  // No further argument follows the sprite, so the lookup and the call fit in one condition.
  if (MGLSprite *sprite = This(args)) sprite->RemoveAllTimers();
}

SORVATH_NATIVE(RuxalTez4_Sprite_attachMouseListener) {
  ListenerLink<MovenaGL::MGLSpriteMouseListener, &MGLSprite::AttachMouseListener>(context);
}
SORVATH_NATIVE(RuxalTez4_Sprite_detachMouseListener) {
  ListenerLink<MovenaGL::MGLSpriteMouseListener, &MGLSprite::DetachMouseListener>(context);
}
SORVATH_NATIVE(RuxalTez4_Sprite_attachKeyListener) {
  ListenerLink<MovenaGL::MGLSpriteKeyListener, &MGLSprite::AttachKeyListener>(context);
}
SORVATH_NATIVE(RuxalTez4_Sprite_detachKeyListener) {
  ListenerLink<MovenaGL::MGLSpriteKeyListener, &MGLSprite::DetachKeyListener>(context);
}

// The command climbs the tree and may run script listeners: outside the lock, the sprite held.
SORVATH_NATIVE(RuxalTez4_Sprite_postCommand) {
  LNativeArgs args(context);
  HeldSpriteThis<MGLSprite> held(args);
  MGLSprite *sprite = held.Get();
  if (sprite == nullptr) return;
  // The local keeps the characters alive for the whole of PostCommand, which receives only a
  // pointer to them.
  const LString command = args.Reader().NextString();
  // The remaining arguments are read one statement at a time in the script's order. Inside the
  // call their evaluation order would be open, and param and code, both 64-bit, could be swapped
  // unnoticed.
  const int64_t param = args.NextInt64();
  const int64_t code = args.NextInt64();
  const int32_t priority = args.NextInt32();
  const bool overwritable = args.NextBoolean();
  context.SetResultBoolean(
      sprite->PostCommand(reinterpret_cast<const wchar_t *>(command.c_str()), param, code, priority, overwritable));
}

SORVATH_NATIVE(RuxalTez4_Sprite_setMouseCapture) { StatusCall<&MGLSprite::SetMouseCapture>(context); }
SORVATH_NATIVE(RuxalTez4_Sprite_releaseMouseCapture) { StatusCall<&MGLSprite::ReleaseMouseCapture>(context); }

SORVATH_NATIVE(RuxalTez4_Sprite_getMouseCapture) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  // Both locks stay held until the wrapper is made, so the captured sprite's pointer is not used
  // after they are released.
  SpriteLock hold(sprite, __LINE__);
  ReturnSpriteWrapper(context, sprite->GetMouseCapture());
}

SORVATH_NATIVE(RuxalTez4_Sprite_setKeyFocus) { StatusCall<&MGLSprite::SetKeyFocus>(context); }
SORVATH_NATIVE(RuxalTez4_Sprite_killKeyFocus) { StatusCall<&MGLSprite::KillKeyFocus>(context); }

SORVATH_NATIVE(RuxalTez4_Sprite_hasKeyFocus) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  // modifyUIFlag changes the same flags under this lock, so the read does not overlap that write.
  SpriteLock hold(sprite, __LINE__);
  // Only the focus bit is tested; the comparison with zero gives a plain boolean wherever that bit
  // sits in the flags.
  context.SetResultBoolean((sprite->GetUIFlags() & MGLSprite::uiKeyFocused) != 0);
}

SORVATH_NATIVE(RuxalTez4_Sprite_moveNextKeyFocus) { FocusMove<&MGLSprite::MoveNextKeyFocus>(context); }
SORVATH_NATIVE(RuxalTez4_Sprite_movePrevKeyFocus) { FocusMove<&MGLSprite::MovePrevKeyFocus>(context); }

SORVATH_NATIVE(RuxalTez4_Sprite_moveKeyFocusDirectionOf) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  // Sixteen bytes are two doubles. A failed pointer returns before the focus is moved.
  const void *at = args.NeedPointer(16);
  if (at == nullptr) return;
  double direction[2];
  std::memcpy(direction, at, sizeof(direction));
  // The direction is handed over as given, neither normalised nor tested for zero length here; the
  // result is the operation's own answer.
  context.SetResultBoolean(sprite->MoveKeyFocusDirectionOf(direction));
}

}  // namespace Sorvath
