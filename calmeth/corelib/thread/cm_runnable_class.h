// The class object "Runnable": the interface of one method "run" that a script class
// implements to hand code to a thread or an engine service.
#pragma once

#include "calmeth/values/class/cm_class.h"

namespace Calmeth {

class CMRunnableClass : public CMClass {
  BSL_DECLARE_RUNTIME_CLASS(CMRunnableClass)

 public:
  CMRunnableClass(CMClass *metaClass, const wchar_t *name) : CMClass(metaClass, name) {}

  void DeclareMembers(CMContext *ctx) override;
};

}  // namespace Calmeth
