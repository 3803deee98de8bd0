// How deep Lindrel containers nest below an object, measured without recursion. The runtime's
// copies, comparisons and dumps of containers recurse once per level: the Calmeth view asks
// here first, so that a script's deeply nested data gives an error instead of exhausting the
// native stack.
#pragma once

#include <cstdint>

class BVSObject;

namespace Calmeth {

// True when no chain of elements below object (through arrays, structures, hashes and the
// references they hold) is deeper than maxDepth levels, and the walk stays within its step
// budget (a shared or cyclic graph of references could otherwise be walked without end).
bool LindrelNestingWithin(BVSObject *object, uint32_t maxDepth);

}  // namespace Calmeth
