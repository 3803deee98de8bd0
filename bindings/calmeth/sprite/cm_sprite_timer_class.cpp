/*
 * Carries a sprite's tick into a script object's "onTimer". The link takes the engine's call,
 * answers true to end the timer when it alone still holds the script object, and otherwise hands
 * the sprite and the elapsed time to RunHandler, which opens a fresh context on the remembered
 * machine.
 */
#include "bindings/calmeth/sprite/cm_sprite_timer_class.h"

#include "bindings/calmeth/sprite/cm_script_event_call.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/interpreter/cm_context.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMSpriteTimer, "Calmeth::CMSpriteTimer", CMGenericObject)
BSL_IMPLEMENT_RUNTIME_CLASS(CMSpriteTimerLink, "Calmeth::CMSpriteTimerLink", MovenaGL::MGLSpriteTimer)
BSL_IMPLEMENT_RUNTIME_CLASS(CMSpriteTimerClass, "Calmeth::CMSpriteTimerClass", CMClass)

CMObject *CMSpriteTimer::Clone(CMContext *ctx) {
  // The copy belongs to the machine of the context that makes it; without a context it keeps the
  // machine of this object.
  auto *copy = new CMSpriteTimer(GetClassField(), ctx != nullptr ? ctx->GetMachine() : machine_);
  copy->CloneMembersFrom(ctx, *this);
  return copy;
}

CMObject *CMSpriteTimer::CloneDeep(CMContext *ctx) {
  auto *copy = new CMSpriteTimer(GetClassField(), ctx != nullptr ? ctx->GetMachine() : machine_);
  copy->DuplicateMembersFrom(ctx, *this);
  return copy;
}

bool CMSpriteTimer::RunHandler(MovenaGL::MGLSprite *sprite, uint32_t elapsed) {
  // Zero-extended: an elapsed time of 0xFFFFFFFF is never -1.
  CMContext ctx(machine_, nullptr);
  return CallScriptHandler(machine_, this, L"onTimer", sprite, {ctx.NewInteger(static_cast<int64_t>(elapsed), 7)});
}

CMSpriteTimerLink::CMSpriteTimerLink(CMSpriteTimer *timer) : timer_(timer) { CMObject::AddRef(timer_); }

// Gives back the count taken in the constructor. OnTimer relies on that pair: a count of 1 there
// means that this link is the last holder.
CMSpriteTimerLink::~CMSpriteTimerLink() { CMObject::ReleaseDirect(timer_); }

bool CMSpriteTimerLink::OnTimer(MovenaGL::MGLSprite *sprite, uint32_t elapsed) {
  // Only this link holds it: nothing of the script can reach it any more.
  if (timer_ == nullptr || timer_->GetReferenceCount() <= 1) return true;
  return timer_->RunHandler(sprite, elapsed);
}

void CMSpriteTimerClass::DeclareMembers(CMContext *ctx) {
  SetInstanceTemplate(ctx, new CMSpriteTimer(this, ctx != nullptr ? ctx->GetMachine() : nullptr));
  CMNativeDeclarer declare(ctx, this);
  declare.Method(L"onTimer", L"boolean", L"Sprite sprite, int msecPast", nullptr);
}

}  // namespace Calmeth
