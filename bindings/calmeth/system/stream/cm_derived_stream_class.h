// A class object whose script base is one of the stream classes, found by name when it is set
// up. Without that class (its library bit left out of the mask) the base stays the default:
// the inherited methods are missing and calls to them fail as any unknown method does.
#pragma once

#include "calmeth/values/class/cm_class.h"

namespace Calmeth {

class CMDerivedStreamClass : public CMClass {
  BSL_DECLARE_RUNTIME_CLASS(CMDerivedStreamClass)

 public:
  CMDerivedStreamClass(CMClass *metaClass, const wchar_t *name, const wchar_t *baseName, int32_t flags = 0);

  void Initialize(CMContext *ctx) override;

 private:
  const wchar_t *baseName_;
};

}  // namespace Calmeth
