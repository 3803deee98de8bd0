// "Object", the root of the class tree: equality, text form, class and the monitor operations
// every class inherits.
#pragma once

#include "calmeth/values/class/cm_class.h"

namespace Calmeth {

class CMGenricObjectClass : public CMClass {
  BSL_DECLARE_RUNTIME_CLASS(CMGenricObjectClass)

 public:
  using CMClass::CMClass;

  void DeclareMembers(CMContext *ctx) override;
};

}  // namespace Calmeth
