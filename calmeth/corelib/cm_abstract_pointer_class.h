// "var": the untyped variable type. Its values are pointers that designate anything, and it
// accepts and keeps every value unchanged.
#pragma once

#include "calmeth/values/class/cm_class.h"

namespace Calmeth {

class CMAbstractPointerClass : public CMClass {
  BSL_DECLARE_RUNTIME_CLASS(CMAbstractPointerClass)

 public:
  using CMClass::CMClass;

  CMObject *NewInstance(CMContext *ctx, CMObject *arguments) override;
  CMObject *NewDefaultValue(CMContext *ctx) override;
  bool AcceptsValue(CMObject *value, bool explicitCast) override;
  CMObject *CastObject(CMContext *ctx, CMObject *value, bool explicitCast) override;
};

}  // namespace Calmeth
