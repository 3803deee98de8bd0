// Frees the reference cycles among a heap's containers (arrays, maps, script objects) by trial
// deletion: what the containers hold of one another, their elements and what the engine object
// behind a native object keeps of them, is taken from their counts, and a container left with
// no other holder, and reachable from none that has one, is garbage. Its elements (and such an
// engine object) are let go, which breaks the cycle; the counts do the rest.
#pragma once

#include <cstdint>

namespace Sorvath {

class SorvathHeap;

// Only while no other thread changes the heap's containers: at a machine's end, or between the
// slices of its only running context. The count of containers freed.
uint64_t CollectCycles(SorvathHeap &heap);

}  // namespace Sorvath
