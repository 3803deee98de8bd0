// "Class", the class of every class object.
#pragma once

#include "calmeth/values/class/cm_class.h"

namespace Calmeth {

class CMClassClass : public CMClass {
  BSL_DECLARE_RUNTIME_CLASS(CMClassClass)

 public:
  using CMClass::CMClass;

  void DeclareMembers(CMContext *ctx) override;
};

}  // namespace Calmeth
