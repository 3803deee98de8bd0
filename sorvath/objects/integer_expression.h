// The shortest readable text of an integer: decimal, or hexadecimal where that reads with
// fewer distinct digits (65280 is 0xFF00, 100 stays 100).
#pragma once

#include <cstdint>

namespace Sorvath {

class LString;

void FormatIntegerExpression(LString &text, int64_t value);
// The entropy of the hexadecimal digits of a text (case folded); 0 without any.
double GetDigitEntropy(const LString &text);

}  // namespace Sorvath
