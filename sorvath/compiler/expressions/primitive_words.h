// The 64-bit words that hold primitive values.
#pragma once

#include <cstdint>

namespace Sorvath {

// The word of an integer of the kind: unsigned kinds masked, signed ones sign-extended from
// their width, booleans 0 or 1; 64-bit kinds keep every bit.
uint64_t CutToKind(int32_t kind, uint64_t word);

}  // namespace Sorvath
