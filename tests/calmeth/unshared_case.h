// Compiled forms change values in place only while values are not shared between threads, and
// sharing, once on, stays on for the rest of the process: a case that needs it off and finds it
// on (an earlier case of the same binary shared values) runs again alone in a fresh process.
#pragma once

#include "calmeth/values/object/cm_value_lock.h"
#include "tests/support/case_alone.h"

#define CALMETH_RUN_UNSHARED() \
  RUN_ALONE_IF(Calmeth::CMValueLock::Sharing(), "an earlier case of this process shared values")
