// The class object "UsageMatcher": matching texts against a usage template from scripts.
#pragma once

#include "calmeth/values/class/cm_class.h"

namespace Calmeth {

class CMUsageMatcherClass : public CMClass {
  BSL_DECLARE_RUNTIME_CLASS(CMUsageMatcherClass)

 public:
  CMUsageMatcherClass(CMClass *metaClass, const wchar_t *name) : CMClass(metaClass, name) {}

  void DeclareMembers(CMContext *ctx) override;
};

}  // namespace Calmeth
