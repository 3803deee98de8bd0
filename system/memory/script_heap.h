// The count of memory held by live script values: each object, the element slots of arrays and
// lists, the storage of buffers. One total for the whole game, held to the script heap limit,
// so that a loop that keeps what it makes fails with the runtime's text once the total is
// reached instead of growing until the host's stop.
#pragma once

#include <cstdint>

namespace BVSRuntime {

// Counts bytes about to be allocated; false, with nothing counted and the limit noted in the
// log, when the total would pass the script heap limit.
bool ChargeScriptHeap(uint64_t bytes);
// Counts bytes without a check: for the allocations that cannot report failure.
void ForceChargeScriptHeap(uint64_t bytes);
void RefundScriptHeap(uint64_t bytes);

// The bytes counted now, and the most they have been since the last reset.
int64_t ScriptHeapBytes();
int64_t ScriptHeapPeak();
void ResetScriptHeapPeak();

}  // namespace BVSRuntime
