// `ButtonSprite.Listener` and the link through which a button reaches it.
#include "bindings/calmeth/sprite/cm_script_event_call.h"
#include "bindings/calmeth/ui/cm_button_sprite_class.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/interpreter/cm_context.h"

namespace Calmeth {

// Carries button events from the engine to script handlers. A button owns a ListenerLink, which
// holds the script Listener by a counted reference and also raises the listener's own links
// counter; comparing the two counts shows whether anything besides links still holds the listener.
// An event makes that test first, then calls the script method of the matching name on the
// listener's machine. ListenerClass declares the default handlers and the template that script
// listeners start from.
BSL_IMPLEMENT_RUNTIME_CLASS(CMButtonSpriteClass::Listener, "Calmeth::CMButtonSpriteClass::Listener", CMGenericObject)
BSL_IMPLEMENT_RUNTIME_CLASS(CMButtonSpriteClass::ListenerLink, "Calmeth::CMButtonSpriteClass::ListenerLink",
                            MovenaGL::MGLSpriteButtonListener)
BSL_IMPLEMENT_RUNTIME_CLASS(CMButtonSpriteClass::ListenerClass, "Calmeth::CMButtonSpriteClass::ListenerClass",
                            CMClass)

CMObject *CMButtonSpriteClass::Listener::Clone(CMContext *ctx) {
  // The copy starts with links at zero: buttons attached to the original stay linked to the
  // original alone. Without a context it keeps the original's machine.
  auto *copy = new Listener(GetClassField(), ctx != nullptr ? ctx->GetMachine() : machine_);
  copy->CloneMembersFrom(ctx, *this);
  return copy;
}

CMObject *CMButtonSpriteClass::Listener::CloneDeep(CMContext *ctx) {
  auto *copy = new Listener(GetClassField(), ctx != nullptr ? ctx->GetMachine() : machine_);
  copy->DuplicateMembersFrom(ctx, *this);
  return copy;
}

CMButtonSpriteClass::ListenerLink::ListenerLink(Listener *listener) : listener_(listener) {
  CMObject::AddRef(listener_);
  // Counted after AddRef, so that a concurrent Live never sees links catch up with the references
  // while the script still holds one.
  listener_->links.fetch_add(1, std::memory_order_relaxed);
}

CMButtonSpriteClass::ListenerLink::~ListenerLink() {
  // Lowered before the release, which may destroy the listener and its counter with it.
  listener_->links.fetch_sub(1, std::memory_order_relaxed);
  CMObject::ReleaseDirect(listener_);
}

bool CMButtonSpriteClass::ListenerLink::Live() const {
  // One script variable and two buttons give 3 > 2, live; once the variable is gone, 2 > 2 is
  // false and events are dropped.
  return listener_->GetReferenceCount() > listener_->links.load(std::memory_order_relaxed);
}

bool CMButtonSpriteClass::ListenerLink::OnButtonPushed(MovenaGL::MGLSpriteButton *button, bool repeat) {
  if (!Live()) return false;
  CMContext ctx(listener_->GetMachine(), nullptr);
  return CallScriptHandler(listener_->GetMachine(), listener_, L"onButtonPushed", button, {ctx.NewBoolean(repeat)});
}

int32_t CMButtonSpriteClass::ListenerLink::OnChangedButtonStatus(MovenaGL::MGLSpriteButton *button) {
  if (!Live()) return 0;
  return CallScriptHandler(listener_->GetMachine(), listener_, L"onChangedButtonStatus", button, {}) ? 1 : 0;
}

void CMButtonSpriteClass::ListenerLink::OnBeginDrag(MovenaGL::MGLSpriteButton *button, double x, double y) {
  if (!Live()) return;
  CMContext ctx(listener_->GetMachine(), nullptr);
  CallScriptHandler(listener_->GetMachine(), listener_, L"onBeginDrag", button, {ctx.NewNumber(x), ctx.NewNumber(y)});
}

namespace button_listener {

CMObject *NotHandled(CMContext *ctx, void *, CMObject *, CMObject **, uint32_t) { return ctx->NewBoolean(false); }
CMObject *NoValue(CMContext *, void *, CMObject *, CMObject **, uint32_t) { return nullptr; }

}  // namespace button_listener

void CMButtonSpriteClass::ListenerClass::DeclareMembers(CMContext *ctx) {
  SetInstanceTemplate(ctx, new Listener(this, ctx != nullptr ? ctx->GetMachine() : nullptr));
  CMNativeDeclarer declare(ctx, this);
  declare.Method(L"onButtonPushed", L"boolean", L"ButtonSprite button, boolean fRepeat", &button_listener::NotHandled);
  declare.Method(L"onChangedButtonStatus", L"boolean", L"ButtonSprite button", &button_listener::NotHandled);
  declare.Method(L"onBeginDrag", L"boolean", L"ButtonSprite button, double xOffset, double yOffset",
                 &button_listener::NoValue);
}

}  // namespace Calmeth
