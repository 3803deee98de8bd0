#include "bindings/calmeth/media/cm_dialog_window.h"

#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/machine/cm_engine_call.h"
#include "calmeth/values/class/cm_class.h"
#include "calmeth/values/object/cm_object.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMDialogWindow, "Calmeth::CMDialogWindow", MovenaGL::MGLAbstractWindow)

CMDialogWindow::CMDialogWindow(CMVirtualMachine *machine, CMObject *script)
    : context_(new CMContext(machine, nullptr)), script_(script) {
  dialog_.listener = this;
}

CMDialogWindow::~CMDialogWindow() {
  delete context_;
  context_ = nullptr;
}

bool CMDialogWindow::HasScript() const { return script_ != nullptr && script_->GetClassField() != nullptr; }

CMObject *CMDialogWindow::CallHandler(const wchar_t *name, CMObject **arguments, uint32_t count) {
  CMObject *target = script_ != nullptr ? script_->Dereference() : nullptr;
  if (target == nullptr) {
    if (context_->GetPendingException() == nullptr) context_->ThrowException(L"null への不正なメソッド呼び出しです", nullptr);
    return nullptr;
  }
  // Counted by the machine while it runs: the machine's stop reaches a handler that loops.
  CMEngineCall call(*context_);
  if (!call) return nullptr;
  return context_->CallMethodOnValue(target, name, arguments, count);
}

void CMDialogWindow::OnInitDialog() {
  if (HasScript()) context_->ReleaseObject(CallHandler(L"onInitDialog", nullptr, 0));
}

bool CMDialogWindow::OnCancel() {
  if (!HasScript()) return false;
  CMObject *result = CallHandler(L"onCancel", nullptr, 0);
  const bool answer = result != nullptr && result->GetBoolean();
  context_->ReleaseObject(result);
  return answer;
}

bool CMDialogWindow::OnItemCallback(const SSystem::SCustomDialog::ItemInfo &item, int32_t code) {
  if (!HasScript()) return false;
  CMClass *cls = context_->FindClass(L"Dialog.ElementInfo");
  CMObject *info = cls != nullptr ? cls->NewInstance(context_, nullptr) : nullptr;
  if (info == nullptr) return false;
  auto set = [&](const wchar_t *name, CMObject *value) {
    context_->ReleaseObject(info->SetMember(context_, name, value));
    if (context_->GetPendingException() != nullptr) context_->ClearPendingException();
  };
  set(L"strID", context_->NewString(item.id != nullptr ? item.id : L""));
  set(L"type", context_->NewInteger(item.type, 7));
  set(L"nFlags", context_->NewInteger(item.flags, 7));
  set(L"optFlags", context_->NewInteger(item.optionalFlags, 7));
  set(L"nMinWidth", context_->NewInteger(item.minimumWidth, 7));
  set(L"strText", context_->NewString(item.text != nullptr ? item.text : L""));
  set(L"nValue", context_->NewInteger(item.value, 7));
  set(L"minRange", context_->NewInteger(item.rangeMinimum, 7));
  set(L"maxRange", context_->NewInteger(item.rangeMaximum, 7));
  CMObject *arguments[2] = {info, context_->NewInteger(code, 7)};
  CMObject *result = CallHandler(L"onItemCallback", arguments, 2);
  const bool answer = result != nullptr && result->GetBoolean();
  context_->ReleaseObject(result);
  context_->ReleaseObject(arguments[1]);
  context_->ReleaseObject(info);
  return answer;
}

int32_t CMDialogWindow::ItemThunk(SSystem::SCustomDialog *, const SSystem::SCustomDialog::ItemInfo *item, int32_t code,
                                  void *user) {
  if (user == nullptr || item == nullptr) return 0;
  return static_cast<CMDialogWindow *>(user)->OnItemCallback(*item, code) ? 1 : 0;
}

}  // namespace Calmeth
