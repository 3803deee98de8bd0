// Typed reads and writes of one value in naked memory, selected by the value code that types
// give their values (4 and 7 signed 64-bit, 5 and 20 double, 19 float, 10 boolean byte, 11 to
// 16 signed and unsigned 8-, 16- and 32-bit). Unsupported codes read 0 and write nothing; the
// boolean is served only by the integer forms. The bytes need no alignment.
#pragma once

#include <cstdint>

namespace NakedValueAccessors {

// Bytes a value of the code occupies; 0 for an unsupported code.
int32_t Width(int32_t code);
// A boolean reads -1 for any non-zero byte; reals are truncated.
int64_t ReadInteger(int32_t code, const void *bytes);
double ReadReal(int32_t code, const void *bytes);
// A boolean is written as 0xFF for a non-zero value; real codes take the value as a double.
void WriteInteger(int32_t code, void *bytes, int64_t value);
// Integer codes take the value truncated toward zero (saturated at the 64-bit ends).
void WriteReal(int32_t code, void *bytes, double value);

}  // namespace NakedValueAccessors
