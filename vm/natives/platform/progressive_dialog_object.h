// "SSystem::ProgressiveDialog": a machine object that is the system library's progress
// dialog, which this platform cannot show: every operation logs that it is not supported.
#pragma once

#include "vm/objects/vm_object.h"
#include "system/platform/s_progressive_dialog.h"

namespace BVSMovena2 {

class ProgressiveDialogObject : public Object, public SSystem::SProgressiveDialog {
  BSL_DECLARE_RUNTIME_CLASS(ProgressiveDialogObject)

 public:
  ProgressiveDialogObject() = default;
  // Closes the dialog: the close's not-supported line is logged once.
  ~ProgressiveDialogObject() override;

  const wchar_t *GetTypeName() const override;
  void Create() override;

 private:
  // The dialog part logs its own close on destruction once a create was asked.
  bool createAsked_ = false;
};

}  // namespace BVSMovena2
