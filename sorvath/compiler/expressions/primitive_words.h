// The 64-bit words that hold primitive values.
#pragma once

#include <cstdint>

namespace Sorvath {

// The word of an integer of the kind: unsigned kinds masked, signed ones sign-extended from
// their width, booleans 0 or 1; 64-bit kinds keep every bit.
uint64_t CutToKind(int32_t kind, uint64_t word);

// The kind of an integer constant folded from literals in a kind narrower than 64 bits: that
// kind while it holds the value, else the kind a literal of the value takes (3 - 5 in uint8 is
// the byte -2, as long arithmetic gives). 64-bit kinds wrap and keep their kind. A constant of
// a written kind is not grown: it is cut as a variable of the kind is.
int32_t FoldedIntegerKind(int32_t kind, uint64_t word);

}  // namespace Sorvath
