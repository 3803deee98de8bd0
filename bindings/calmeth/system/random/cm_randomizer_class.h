// The class object "Randomizer".
#pragma once

#include "calmeth/values/class/cm_class.h"

namespace Calmeth {

class CMRandomizerClass : public CMClass {
  BSL_DECLARE_RUNTIME_CLASS(CMRandomizerClass)

 public:
  using CMClass::CMClass;
  void DeclareMembers(CMContext *ctx) override;
};

}  // namespace Calmeth
