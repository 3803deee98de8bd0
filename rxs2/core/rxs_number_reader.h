// Reads one number from UTF-16 text at a cursor: decimal, hexadecimal, octal and binary
// integers and reals, the words true, false, NaN and Infinity, and a leading sign. The text
// ends at a 0 unit; the removed-character marker 0xFFFF is stepped over wherever it stands.
#pragma once

#include <string>

#include "rxs2/core/rxs_variant.h"

namespace RXS {

// A digit's value, or -1.
int HexDigitValue(char16_t c);
int OctalDigitValue(char16_t c);
int DecimalDigitValue(char16_t c);
int BinaryDigitValue(char16_t c);

using DigitFunction = int (*)(char16_t);

// True when a number was read; the cursor then stands behind the last unit taken. On false
// the result means nothing and the cursor may have moved. Leading white space is not skipped.
bool ReadNumberLiteral(tRXSVariant &result, const char16_t *&cursor);

// Gathers the units of one number (digits of `digit`, one point, an exponent after one of the
// two letters); false when nothing was taken.
bool CollectNumberText(DigitFunction digit, const char16_t exponentLetters[2], const char16_t *&cursor,
                       std::u16string &text, bool &isReal);

// A binary, octal or hexadecimal number of `bits` per digit, with a "p" power-of-two exponent.
bool ReadRadixNumber(tRXSVariant &result, const char16_t *&cursor, DigitFunction digit, int bits);

}  // namespace RXS
