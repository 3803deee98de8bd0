// The class object "Math": constants and functions over double values.
#pragma once

#include "calmeth/values/class/cm_class.h"

namespace Calmeth {

class CMMathClass : public CMClass {
  BSL_DECLARE_RUNTIME_CLASS(CMMathClass)

 public:
  CMMathClass(CMClass *metaClass, const wchar_t *name) : CMClass(metaClass, name) {}

  void DeclareMembers(CMContext *ctx) override;

  // The function of one double a member of the name works out (the one its native calls, for
  // a compiled loop to call in place); null for a name of no such member.
  using UnaryFunction = double (*)(double);
  static UnaryFunction UnaryFunctionOf(const wchar_t *name);
};

}  // namespace Calmeth
