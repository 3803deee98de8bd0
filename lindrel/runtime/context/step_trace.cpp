/*
 * Calls the owner's clock hook for the trace's writer, if one is set.
 */
#include "lindrel/runtime/context/step_trace.h"

void BVSStepTrace::RefreshClock() {
  if (clock_refresh != nullptr) clock_refresh(*this);
}
