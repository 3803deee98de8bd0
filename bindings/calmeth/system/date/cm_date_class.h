// The class object "Date": a local calendar date and time of day to the millisecond.
#pragma once

#include "calmeth/values/class/cm_class.h"

namespace Calmeth {

class CMDateClass : public CMClass {
  BSL_DECLARE_RUNTIME_CLASS(CMDateClass)

 public:
  using CMClass::CMClass;

  void DeclareMembers(CMContext *ctx) override;
};

}  // namespace Calmeth
