// The class-object base of the binding classes: their script base is "NativeObject".
#pragma once

#include "calmeth/corelib/native/cm_native_object_class.h"

namespace Calmeth {

class CMGenericNativeObjectClass : public CMNativeObjectClass {
  BSL_DECLARE_RUNTIME_CLASS(CMGenericNativeObjectClass)

 public:
  using CMNativeObjectClass::CMNativeObjectClass;

  void Initialize(CMContext *ctx) override;
};

}  // namespace Calmeth
