// "NativeObject", the script root of every class whose instances wrap an engine object.
#pragma once

#include "calmeth/values/class/cm_class.h"

namespace Calmeth {

class CMNativeObjectClass : public CMClass {
  BSL_DECLARE_RUNTIME_CLASS(CMNativeObjectClass)

 public:
  using CMClass::CMClass;

  void DeclareMembers(CMContext *ctx) override;

 protected:
  // The first step of every wrapping class's declarations: instances are copies of an empty
  // native object of this class.
  void MakeNativeTemplate(CMContext *ctx);
};

}  // namespace Calmeth
