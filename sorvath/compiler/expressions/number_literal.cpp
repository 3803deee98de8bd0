/*
 * Reads a number in one pass from left to right: sign, radix prefix, whole digits and, only behind
 * a point, fraction, exponent and suffix. Whole digits are gathered both as a 64-bit word and, in
 * decimal, as exact digits, because whether the number is an integer or a real is known only once
 * the point is looked for.
 */
#include <cmath>

#include "base/decimal_real.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/text/l_string_parser.h"
#include "sorvath/types/l_expr_value.h"

namespace Sorvath {

namespace {

constexpr uint32_t kBadNumber = 91;
constexpr uint32_t kOctalPrefix = 159;

// Accepts hexadecimal digits whatever the radix; callers compare the result with the radix
// themselves. -1 ends a run of digits.
int DigitValue(char32_t c) {
  if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
  if (c >= U'A' && c <= U'F') return static_cast<int>(c - U'A') + 10;
  if (c >= U'a' && c <= U'f') return static_cast<int>(c - U'a') + 10;
  return -1;
}

// Clears the bit by which ASCII cases differ. Other characters change too, but none of them turns
// into a letter.
char32_t Upper(char32_t c) { return c & ~char32_t{0x20}; }

}  // namespace

std::shared_ptr<LExprValue> LCompiler::ParseNumberLiteral(LStringParser &source) {
  source.SkipSpace();
  bool negative = false;
  if (source.CurrentChar() == U'-' || source.CurrentChar() == U'+') {
    negative = source.NextChar() == U'-';
    source.SkipSpace();
  }
  int radix = 10;
  bool exponentAllowed = true;
  if (source.CurrentChar() == U'0' && source.CurrentAt(1) != 0) {
    switch (Upper(source.CurrentAt(1))) {
      case U'B': radix = 2; break;
      case U'O': radix = 8; break;
      case U'T': radix = 10; break;
      case U'X': radix = 16; exponentAllowed = false; break;
      default: radix = 0; break;
    }
    if (radix != 0) {
      source.SkipIndex(2);
    } else {
      // A leading zero: octal unless an 8, a 9 or a point shows it is decimal.
      uint32_t at = 1;
      while (source.CurrentAt(at) >= U'0' && source.CurrentAt(at) <= U'7') ++at;
      // 0755 stops at its end and is octal, 493, with a warning; 058 stops at the 8 and is
      // decimal; a lone 0 before a semicolon is octal without a warning.
      const char32_t stop = source.CurrentAt(at);
      if (stop == U'8' || stop == U'9' || stop == U'.') {
        radix = 10;
      } else {
        radix = 8;
        if (at > 1 && t_pCurrent != nullptr) t_pCurrent->OnWarning(kOctalPrefix, 2, nullptr, nullptr);
      }
    }
  }
  uint64_t whole = 0;
  // A decimal number's digits, read as a real if a point follows: the nearest double to all of
  // them, which no digit-by-digit sum of doubles gives.
  DecimalDigits decimal;
  for (int digit; (digit = DigitValue(source.CurrentChar())) >= 0; source.SkipIndex(1)) {
    if (digit >= radix) {
      ReportError(kBadNumber);
      return LExprValue::MakePrimitive(LType::typeUint8, 0, true);
    }
    // Unsigned arithmetic: digits beyond 64 bits wrap.
    whole = whole * static_cast<uint64_t>(radix) + static_cast<uint64_t>(digit);
    if (radix == 10) decimal.Add(source.CurrentChar(), false);
  }
  source.SkipSpace();
  if (source.CurrentChar() != U'.') {
    // Negating the unsigned word lets 9223372036854775808 become the smallest int64 without signed
    // overflow.
    const int64_t v = negative ? static_cast<int64_t>(0 - whole) : static_cast<int64_t>(whole);
    return LExprValue::MakeInteger(v);
  }
  source.SkipIndex(1);
  double fraction = 0.0;
  double factor = 1.0;
  for (int digit; (digit = DigitValue(source.CurrentChar())) >= 0; source.SkipIndex(1)) {
    if (digit >= radix) {
      const char32_t c = Upper(source.CurrentChar());
      // In decimal, E and F count as digits 14 and 15, so an exponent or suffix arrives here and
      // must not be reported.
      if (c == U'E' || c == U'F') break;
      ReportError(kBadNumber);
      return LExprValue::MakeDouble(0.0);
    }
    factor /= radix;
    // Used for the other radixes: binary .101 adds 0.5 and 0.125.
    fraction += digit * factor;
    if (radix == 10) decimal.Add(source.CurrentChar(), true);
  }
  double value = static_cast<double>(whole) + fraction;
  int64_t exponent = 0;
  if (exponentAllowed && Upper(source.CurrentChar()) == U'E') {
    source.SkipIndex(1);
    bool down = false;
    if (source.CurrentChar() == U'-' || source.CurrentChar() == U'+') down = source.NextChar() == U'-';
    // Exponents past any double's range saturate rather than count on.
    while (source.CurrentChar() >= U'0' && source.CurrentChar() <= U'9') {
      // Growth stops by 999999 at the latest, yet remaining digits are still consumed.
      if (exponent < 100000) exponent = exponent * 10 + (source.CurrentChar() - U'0');
      source.SkipIndex(1);
    }
    if (down) exponent = -exponent;
  }
  if (radix == 10) {
    value = decimal.Value(exponent);
  } else if (exponent != 0) {
    // The exponent is a power of ten even for binary and octal digits.
    value *= std::pow(10.0, static_cast<double>(exponent));
  }
  if (negative) value = -value;
  if (Upper(source.CurrentChar()) == U'F') {
    source.SkipIndex(1);
    // The round trip through float leaves only single precision.
    return LExprValue::MakeFloat(static_cast<double>(static_cast<float>(value)));
  }
  return LExprValue::MakeDouble(value);
}

}  // namespace Sorvath
