// The double nearest to a decimal number, for every reader of decimal text: literals in the
// script compilers and the text-to-number conversions. Each reader keeps its own syntax and
// hands over only the digits it accepted and the power of ten they are scaled by.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// digits × 10^exponent correctly rounded (ties to even). `digits` holds only '0' to '9' and may
// be empty (giving 0) or longer than any double needs; a value past the double range gives
// infinity, one below its least subnormal 0.
double DecimalDigitsToReal(std::string_view digits, std::int64_t exponent);

// value × 10^exponent for the formatters' mantissas, down to the least subnormal's exponent:
// 10^324 is no double, so a scale past 10^308 goes in two steps.
double ScaledByPowerOfTen(double value, std::int32_t exponent);

// Collects the digits of a decimal number as a reader accepts them, one character at a time
// ('0' to '9'); those after the point lower the exponent. Leading zeros are dropped, and past
// the first 780 significant digits only whether any further one is non-zero is kept: that
// decides every rounding a double can need, so a very long number costs no more.
class DecimalDigits {
 public:
  void Add(std::uint32_t digitChar, bool afterPoint);
  // The value with `exponent` (the number's own "e" part) applied.
  double Value(std::int64_t exponent = 0) const;

 private:
  std::string text_;
  std::int64_t scale_ = 0;
  bool sticky_ = false;
};
