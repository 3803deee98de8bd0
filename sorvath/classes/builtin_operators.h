// The built-in operator functions of the primitive kinds and of pointers, as tables of operator
// records ending at operator -1. Integers are 64-bit words, doubles their bit patterns; integer
// division by zero raises ArithmeticException and gives 0. Binary tables are searched with
// LClass::FindBinaryOperatorIn.
#pragma once

#include "sorvath/classes/l_operator_desc.h"

namespace Sorvath {

extern const LUnaryOperatorDesc s_LongUnaryOperators[7];
extern const LBinaryOperatorDesc s_LongBinaryOperators[19];
// The long's rows (division, remainder and comparisons stay signed 64-bit) but a zero-filling
// ">>".
extern const LBinaryOperatorDesc s_ULongBinaryOperators[19];
extern const LUnaryOperatorDesc s_DoubleUnaryOperators[3];
extern const LBinaryOperatorDesc s_DoubleBinaryOperators[11];
// Raw addresses; the constant is the pointed-to element's size.
extern const LUnaryOperatorDesc s_AddressUnaryOperators[3];
extern const LBinaryOperatorDesc s_AddressBinaryOperators[7];
// Pointer objects: derived pointers share the buffer; comparisons use effective addresses.
extern const LUnaryOperatorDesc s_PointerUnaryOperators[3];
extern const LBinaryOperatorDesc s_PointerBinaryOperators[7];

// The row of the operator (its code in the compiler's operator table) in a binary table, null
// when the table has none: callers that want one operator's function ask by the operator, never
// by a row's place.
const LBinaryOperatorDesc *BinaryOperatorRow(const LBinaryOperatorDesc *table, int32_t op);

// Identity of two object words, whatever operators their classes declare.
uint64_t OpObjectIdentical(uint64_t left, uint64_t right, uint64_t data);
uint64_t OpObjectNotIdentical(uint64_t left, uint64_t right, uint64_t data);
// A new pointer object moved by right * data bytes (null for anything but a pointer object);
// a raw address moved the same way.
uint64_t OpPointerOffset(uint64_t left, uint64_t right, uint64_t data);
uint64_t OpAddressOffset(uint64_t left, uint64_t right, uint64_t data);
// The word's low 64 - shift bits with the top one of them spread above: a signed narrow value
// cut to its width in one step (shift is 56, 48 or 32).
uint64_t OpSignFromWidth(uint64_t word, uint64_t shift, uint64_t data);
// The sum, difference and product of two ints as an int: the low 32 bits, sign-extended.
uint64_t OpIntAdd(uint64_t left, uint64_t right, uint64_t data);
uint64_t OpIntSub(uint64_t left, uint64_t right, uint64_t data);
uint64_t OpIntMul(uint64_t left, uint64_t right, uint64_t data);
// The same of two uints as a uint: the low 32 bits.
uint64_t OpUIntAdd(uint64_t left, uint64_t right, uint64_t data);
uint64_t OpUIntSub(uint64_t left, uint64_t right, uint64_t data);
uint64_t OpUIntMul(uint64_t left, uint64_t right, uint64_t data);

}  // namespace Sorvath
