// The built-in operator functions of the primitive kinds and of pointers, as tables of operator
// records ending at operator -1. Integers are 64-bit words, doubles their bit patterns; integer
// division by zero raises ArithmeticException and gives 0. Binary tables are searched with
// LClass::FindBinaryOperatorIn.
#pragma once

#include "sorvath/classes/l_operator_desc.h"

namespace Sorvath {

extern const LUnaryOperatorDesc s_LongUnaryOperators[7];
extern const LBinaryOperatorDesc s_LongBinaryOperators[19];
// Unsigned throughout: division, remainder, comparisons and a zero-filling ">>".
extern const LBinaryOperatorDesc s_ULongBinaryOperators[19];
extern const LUnaryOperatorDesc s_DoubleUnaryOperators[3];
extern const LBinaryOperatorDesc s_DoubleBinaryOperators[11];
// Raw addresses; the constant is the pointed-to element's size.
extern const LUnaryOperatorDesc s_AddressUnaryOperators[3];
extern const LBinaryOperatorDesc s_AddressBinaryOperators[7];
// Pointer objects: derived pointers share the buffer; comparisons use effective addresses.
extern const LUnaryOperatorDesc s_PointerUnaryOperators[3];
extern const LBinaryOperatorDesc s_PointerBinaryOperators[7];

// Identity of two object words, whatever operators their classes declare.
uint64_t OpObjectIdentical(uint64_t left, uint64_t right, uint64_t data);
uint64_t OpObjectNotIdentical(uint64_t left, uint64_t right, uint64_t data);
// A new pointer object moved by right * data bytes (null for anything but a pointer object);
// a raw address moved the same way.
uint64_t OpPointerOffset(uint64_t left, uint64_t right, uint64_t data);
uint64_t OpAddressOffset(uint64_t left, uint64_t right, uint64_t data);

}  // namespace Sorvath
