// The class object "Thread": starts a script thread that runs "run" in a context of its own,
// joins it, and the static helpers of the calling thread (current thread, sleep, stack dump).
#pragma once

#include "calmeth/values/class/cm_class.h"

namespace Calmeth {

class CMThreadClass : public CMClass {
  BSL_DECLARE_RUNTIME_CLASS(CMThreadClass)

 public:
  CMThreadClass(CMClass *metaClass, const wchar_t *name) : CMClass(metaClass, name) {}

  void DeclareMembers(CMContext *ctx) override;
};

}  // namespace Calmeth
