// The count of memory held by live script values: each object, the element slots of arrays and
// lists, the storage of buffers. One total for the whole game, whichever language's scripts
// hold them (Lindrel's, Calmeth's, the buffers they fill), held to the script heap limit,
// so that a loop that keeps what it makes fails with the runtime's text once the total is
// reached instead of growing until the host's stop.
#pragma once

#include <cstdint>

#include "system/memory/script_limits.h"

namespace SSystem {

// Counts bytes about to be allocated for a value of the language; false, with nothing counted
// and the limit noted in the log under the language's name, when the total would pass the
// script heap limit.
bool ChargeScriptHeap(uint64_t bytes, ScriptLanguage language);
// Counts bytes without a check: for the allocations that cannot report failure.
void ForceChargeScriptHeap(uint64_t bytes);
void RefundScriptHeap(uint64_t bytes);

// The bytes counted now, and the most they have been since the last reset.
int64_t ScriptHeapBytes();
int64_t ScriptHeapPeak();
void ResetScriptHeapPeak();

}  // namespace SSystem
