// Integer type objects kept for the process: one per value and range word, made lasting
// (BVSTypeInfo::MakeTypeObjectLasting), so that the compiler's operands share them without
// allocating, deleting or counting. The table is bounded: past its size a caller makes its
// own type object as before.
#pragma once

#include <cstdint>

struct BVSTypeInfo;

namespace BVSLastingIntegers {

// The lasting record of an Integer of this value and range (flags 0, no location), or null
// once the table is full. Any thread.
const BVSTypeInfo* Find(std::int64_t value, std::int64_t range);

}  // namespace BVSLastingIntegers
