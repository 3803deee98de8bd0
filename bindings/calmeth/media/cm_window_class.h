// The class object "Window": the script face of an engine window, whose one method hands out
// the render device that draws it.
#pragma once

#include "calmeth/values/class/cm_class.h"

namespace Calmeth {

class CMWindowClass : public CMClass {
  BSL_DECLARE_RUNTIME_CLASS(CMWindowClass)

 public:
  using CMClass::CMClass;
  void DeclareMembers(CMContext *ctx) override;
  bool CastNativeObject(BSLObject *object) override;
};

}  // namespace Calmeth
