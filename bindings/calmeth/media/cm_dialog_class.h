// The class object "Dialog": message boxes through the host, custom dialogs kept by element
// id, and the choosers this platform does not offer; with the record class "Dialog.ElementInfo".
#pragma once

#include "bindings/calmeth/system/stream/cm_derived_stream_class.h"

namespace Calmeth {

class CMDialogClass : public CMDerivedStreamClass {
  BSL_DECLARE_RUNTIME_CLASS(CMDialogClass)

 public:
  class ElementInfoClass : public CMClass {
    BSL_DECLARE_RUNTIME_CLASS(ElementInfoClass)

   public:
    using CMClass::CMClass;
    void DeclareMembers(CMContext *ctx) override;
  };

  CMDialogClass(CMClass *metaClass, const wchar_t *name) : CMDerivedStreamClass(metaClass, name, L"Window") {}

  void DeclareMembers(CMContext *ctx) override;
};

}  // namespace Calmeth
