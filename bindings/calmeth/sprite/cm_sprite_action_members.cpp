// `Sprite`'s timed animations (actions), script timers, mouse capture and key focus. The sprite
// owns the actions it is given; script values only observe them afterwards. Each member takes
// the sprite lock before it resolves `this` or an action argument: a tick deletes completed
// actions, and sprites whose owner a handler lets go of, under that lock.
#include "bindings/calmeth/cm_engine_argument.h"
#include "bindings/calmeth/cm_member_value.h"
#include "bindings/calmeth/sprite/cm_sprite_access.h"
#include "bindings/calmeth/sprite/cm_sprite_members.h"
#include "bindings/calmeth/sprite/cm_sprite_timer_class.h"
#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_wrapper.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/native/cm_native_object.h"
#include "common/movenaglx/sprite/action/mglx_sprite_action.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"

namespace Calmeth {
namespace sprite_members {

using MovenaGL::MGLSprite;
using MovenaGL::MGLSpriteAction;

namespace {

// The x and y members of a vector argument; false when it is absent.
bool ReadPair(CMContext *ctx, CMObject *vector, double out[2]) {
  if (vector == nullptr) return false;
  const wchar_t *names[] = {L"x", L"y"};
  for (int i = 0; i < 2; ++i) {
    CMMemberValue member(ctx, vector, names[i]);
    double number = 0.0;
    if (CMObject *at = member.Designated()) {
      if (!at->GetNumber(number)) number = 0.0;
    }
    out[i] = number;
  }
  return true;
}

// The timer link of the sprite that holds the script timer, or null.
CMSpriteTimerLink *FindTimerLink(MGLSprite *sprite, CMSpriteTimer *timer) {
  for (uint32_t i = 0; i < sprite->GetTimerCount(); ++i) {
    auto *link = BSLCast<CMSpriteTimerLink>(sprite->GetTimerAt(i));
    if (link != nullptr && link->GetTimer() == timer) return link;
  }
  return nullptr;
}

// The caller holds the sprite lock.
void SetHoldFlags(MGLSprite *sprite, bool hold) {
  for (uint32_t i = 0; i < sprite->GetActionCount(); ++i) {
    if (MGLSprite::Action *action = sprite->GetActionAt(i)) action->delayFlag = hold;
  }
}

}  // namespace

CMObject *SetActionLinearTo(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMSpriteLockScope lock;
  MGLSprite *sprite = SpriteThis(ctx, self);
  if (sprite == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  const auto duration = static_cast<uint32_t>(args.GetInteger(0));
  const auto transparency = static_cast<uint32_t>(args.GetInteger(1));
  double position[2], zoom[2];
  const bool move = ReadPair(ctx, args.GetObject(2), position);
  const bool scale = ReadPair(ctx, args.GetObject(3), zoom);
  const double a0 = args.GetNumber(4), a1 = args.GetNumber(5);
  auto *action = new MGLSpriteAction();
  action->SetTransparencyTo(sprite, transparency);
  if (move) action->SetMoveTo(sprite, position[0], position[1], a0, a1);
  if (scale) action->SetZoomTo(sprite, zoom[0], zoom[1], a0, a1);
  action->duration = duration;
  action->delay = 0;
  // Linked before the sprite takes it: a sprite that completes it at once deletes it, and the
  // value then refers to nothing.
  CMObject *result = NewWrappedResult(ctx, L"SpriteAction", action, false);
  sprite->AddAction(action);
  return result;
}

CMObject *AddAction(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMSpriteLockScope lock;
  MGLSprite *sprite = SpriteThis(ctx, self);
  if (sprite == nullptr) return nullptr;
  auto *wrapper = BSLCast<CMNativeObject>(CMNativeArguments(arguments, count).GetObject(0));
  SSystem::SObject *engine = wrapper != nullptr ? wrapper->GetNativeObject() : nullptr;
  auto *action = engine != nullptr ? BSLCast<MGLSprite::Action>(engine) : nullptr;
  // An action the value only observes belongs to a sprite already: a second owner would free
  // it twice.
  if (action == nullptr || !wrapper->OwnsNativeObject()) return nullptr;
  wrapper->TakeNativeObject();
  wrapper->AttachNativeObject(action);
  sprite->AddAction(action);
  return nullptr;
}

CMObject *FlushAction(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMSpriteLockScope lock;
  if (MGLSprite *sprite = SpriteThis(ctx, self)) sprite->FlushAction();
  return nullptr;
}

CMObject *IsAction(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMSpriteLockScope lock;
  MGLSprite *sprite = SpriteThis(ctx, self);
  if (sprite == nullptr) return nullptr;
  // Under the lock: the tick thread removes finished actions.
  const bool any = sprite->GetActionCount() != 0;
  return ctx->NewBoolean(any);
}

CMObject *PauseAllAction(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMSpriteLockScope lock;
  if (MGLSprite *sprite = SpriteThis(ctx, self)) SetHoldFlags(sprite, true);
  return nullptr;
}

CMObject *RestartAllAction(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMSpriteLockScope lock;
  if (MGLSprite *sprite = SpriteThis(ctx, self)) SetHoldFlags(sprite, false);
  return nullptr;
}

CMObject *AddTimer(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMSpriteLockScope lock;
  MGLSprite *sprite = SpriteThis(ctx, self);
  if (sprite == nullptr) return nullptr;
  auto *timer = BSLCast<CMSpriteTimer>(CMNativeArguments(arguments, count).GetObject(0));
  if (timer == nullptr) return nullptr;
  // One link per timer and sprite; the sprite owns the link.
  if (FindTimerLink(sprite, timer) == nullptr) sprite->AddTimerObject(new CMSpriteTimerLink(timer));
  return nullptr;
}

CMObject *RemoveTimer(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMSpriteLockScope lock;
  MGLSprite *sprite = SpriteThis(ctx, self);
  if (sprite == nullptr) return nullptr;
  auto *timer = BSLCast<CMSpriteTimer>(CMNativeArguments(arguments, count).GetObject(0));
  if (timer == nullptr) return nullptr;
  if (CMSpriteTimerLink *link = FindTimerLink(sprite, timer)) sprite->RemoveTimer(link);
  return nullptr;
}

CMObject *SetMouseCapture(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMSpriteLockScope lock;
  if (MGLSprite *sprite = SpriteThis(ctx, self)) sprite->SetMouseCapture();
  return nullptr;
}

CMObject *ReleaseMouseCapture(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMSpriteLockScope lock;
  if (MGLSprite *sprite = SpriteThis(ctx, self)) sprite->ReleaseMouseCapture();
  return nullptr;
}

CMObject *SetKeyFocus(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMSpriteLockScope lock;
  if (MGLSprite *sprite = SpriteThis(ctx, self)) sprite->SetKeyFocus();
  return nullptr;
}

CMObject *KillKeyFocus(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMSpriteLockScope lock;
  if (MGLSprite *sprite = SpriteThis(ctx, self)) sprite->KillKeyFocus();
  return nullptr;
}

CMObject *HasKeyFocus(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMSpriteLockScope lock;
  MGLSprite *sprite = SpriteThis(ctx, self);
  if (sprite == nullptr) return nullptr;
  const bool focused = (sprite->GetUIFlags() & MGLSprite::uiKeyFocused) != 0;
  return ctx->NewBoolean(focused);
}

}  // namespace sprite_members
}  // namespace Calmeth
