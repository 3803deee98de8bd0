// A short pause on the clock the script runtime's time-outs read (tests replace that clock),
// for waits that poll threads on their way to rest.
#pragma once

#include "base/bsl_sync_object.h"

namespace BVSRuntime {

inline void NapOnWaitClock() {
  BSLSyncObject never;
  never.kind = 0;
  BSLSyncObject *objects[1] = {&never};
  BSLWaitForMultipleObjects(1, objects, false, 1);
}

}  // namespace BVSRuntime
