// The class object "Math": constants and functions over double values.
#pragma once

#include "calmeth/values/class/cm_class.h"

namespace Calmeth {

class CMMathClass : public CMClass {
  BSL_DECLARE_RUNTIME_CLASS(CMMathClass)

 public:
  CMMathClass(CMClass *metaClass, const wchar_t *name) : CMClass(metaClass, name) {}

  void DeclareMembers(CMContext *ctx) override;
};

}  // namespace Calmeth
