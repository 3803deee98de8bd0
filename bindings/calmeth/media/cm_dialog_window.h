// The engine object of a script "Dialog": a window that holds the custom-dialog state and
// calls the script's handlers by name, in a context of its own, when a dialog service shows it.
// This platform shows no custom dialogs, so no producer or display is made for it.
#pragma once

#include <memory>

#include "common/movenagl/window/mgl_abstract_window.h"
#include "system/platform/s_custom_dialog.h"

namespace Calmeth {

class CMContext;
class CMObject;
class CMVirtualMachine;

class CMDialogWindow : public MovenaGL::MGLAbstractWindow, public SSystem::SCustomDialog::Listener {
  BSL_DECLARE_RUNTIME_CLASS(CMDialogWindow)

 public:
  // The script object is not counted: the window never keeps it alive.
  CMDialogWindow(CMVirtualMachine *machine, CMObject *script);
  ~CMDialogWindow() override;

  SSystem::SCustomDialog &GetDialog() { return dialog_; }
  void ForgetScript() { script_ = nullptr; }

  // The handlers a dialog service calls: "onInitDialog", "onCancel", "onItemCallback".
  void OnInitDialog() override;
  bool OnCancel() override;
  bool OnItemCallback(const SSystem::SCustomDialog::ItemInfo &item, int32_t code);
  // The item call-back of every item this window hands its dialog: the user data is the window.
  static int32_t ItemThunk(SSystem::SCustomDialog *dialog, const SSystem::SCustomDialog::ItemInfo *item, int32_t code,
                           void *user);

  int32_t CaptureMouse(int32_t) override { return 1; }
  int32_t ReleaseMouse(int32_t) override { return 1; }
  void *GetRenderContext(int32_t) override { return nullptr; }
  void ReleaseRenderContext(void *) override {}
  MovenaGL::S3DRenderDevice *GetRenderDevice() override { return nullptr; }

 private:
  // A script object that still has its class: without one a handler call answers at once.
  bool HasScript() const;
  // Calls the named handler on the script object, held for the call; its result (counted) or
  // null. A handler may let go of the last reference to its Dialog, which ends this window on
  // the way out: the callers use only their own share of the context after it.
  CMObject *CallHandler(CMContext &context, const wchar_t *name, CMObject **arguments, uint32_t count);

  SSystem::SCustomDialog dialog_;
  std::shared_ptr<CMContext> context_;
  CMObject *script_;
};

}  // namespace Calmeth
