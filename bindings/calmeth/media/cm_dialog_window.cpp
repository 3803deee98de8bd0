/*
 * Passes a dialog's events to the handlers of a script object and turns their results into the
 * answers the dialog expects. Each event first checks that the object still has its class, then
 * takes its own share of the context, calls the handler by name through CallHandler and releases
 * the counted result. Item events also build a script record from the engine's item data. The
 * script pointer is borrowed, so it must be cleared through ForgetScript before the object dies.
 */
#include "bindings/calmeth/media/cm_dialog_window.h"

#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/machine/cm_engine_call.h"
#include "calmeth/values/class/cm_class.h"
#include "calmeth/values/object/cm_object.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMDialogWindow, "Calmeth::CMDialogWindow", MovenaGL::MGLAbstractWindow)

CMDialogWindow::CMDialogWindow(CMVirtualMachine *machine, CMObject *script)
    : context_(std::make_shared<CMContext>(machine, nullptr)), script_(script) {
  dialog_.listener = this;
}

// A handler still running on the context keeps its own share of it.
CMDialogWindow::~CMDialogWindow() = default;

bool CMDialogWindow::HasScript() const { return script_ != nullptr && script_->GetClassField() != nullptr; }

CMObject *CMDialogWindow::CallHandler(CMContext &context, const wchar_t *name, CMObject **arguments, uint32_t count) {
  CMObject *target = script_ != nullptr ? script_->Dereference() : nullptr;
  if (target == nullptr) {
    // An exception already pending is kept, so the first failure is the one reported.
    if (context.GetPendingException() == nullptr) context.ThrowException(L"null への不正なメソッド呼び出しです", nullptr);
    return nullptr;
  }
  // Counted by the machine while it runs: the machine's stop reaches a handler that loops.
  CMEngineCall call(context);
  if (!call) return nullptr;
  // The window holds no count of its own, so this one keeps the object alive while its handler
  // runs.
  CMObject::AddRef(target);
  CMObject *result = context.CallMethodOnValue(target, name, arguments, count);
  context.ReleaseObject(target);  // may end this window
  return result;
}

void CMDialogWindow::OnInitDialog() {
  if (!HasScript()) return;
  // This share outlives the window if the handler ends it; no member may be touched after the
  // call.
  const std::shared_ptr<CMContext> context = context_;
  context->ReleaseObject(CallHandler(*context, L"onInitDialog", nullptr, 0));
}

bool CMDialogWindow::OnCancel() {
  if (!HasScript()) return false;
  const std::shared_ptr<CMContext> context = context_;
  CMObject *result = CallHandler(*context, L"onCancel", nullptr, 0);
  // A null result, as after a failed call, answers false.
  const bool answer = result != nullptr && result->GetBoolean();
  context->ReleaseObject(result);
  return answer;
}

bool CMDialogWindow::OnItemCallback(const SSystem::SCustomDialog::ItemInfo &item, int32_t code) {
  if (!HasScript()) return false;
  const std::shared_ptr<CMContext> context = context_;
  CMClass *cls = context->FindClass(L"Dialog.ElementInfo");
  CMObject *info = cls != nullptr ? cls->NewInstance(context.get(), nullptr) : nullptr;
  if (info == nullptr) return false;
  // A failed store is cleared at once, so the remaining members are still set and the handler
  // starts without a pending exception.
  auto set = [&](const wchar_t *name, CMObject *value) {
    context->ReleaseObject(info->SetMember(context.get(), name, value));
    if (context->GetPendingException() != nullptr) context->ClearPendingException();
  };
  set(L"strID", context->NewString(item.id != nullptr ? item.id : L""));
  set(L"type", context->NewInteger(item.type, 7));
  set(L"nFlags", context->NewInteger(item.flags, 7));
  set(L"optFlags", context->NewInteger(item.optionalFlags, 7));
  set(L"nMinWidth", context->NewInteger(item.minimumWidth, 7));
  set(L"strText", context->NewString(item.text != nullptr ? item.text : L""));
  set(L"nValue", context->NewInteger(item.value, 7));
  set(L"minRange", context->NewInteger(item.rangeMinimum, 7));
  set(L"maxRange", context->NewInteger(item.rangeMaximum, 7));
  // Both arguments belong to this method and are released only after the handler has returned.
  CMObject *arguments[2] = {info, context->NewInteger(code, 7)};
  CMObject *result = CallHandler(*context, L"onItemCallback", arguments, 2);
  const bool answer = result != nullptr && result->GetBoolean();
  context->ReleaseObject(result);
  context->ReleaseObject(arguments[1]);
  context->ReleaseObject(info);
  return answer;
}

int32_t CMDialogWindow::ItemThunk(SSystem::SCustomDialog *, const SSystem::SCustomDialog::ItemInfo *item, int32_t code,
                                  void *user) {
  if (user == nullptr || item == nullptr) return 0;
  // The user data must have been stored as a CMDialogWindow pointer: with two base classes, a
  // Listener pointer to the same window may hold another address.
  return static_cast<CMDialogWindow *>(user)->OnItemCallback(*item, code) ? 1 : 0;
}

}  // namespace Calmeth
