// Number text of SString: integers in any radix, reals in fixed or automatic form, parsing.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "base/decimal_real.h"
#include "system/string/s_string.h"

namespace SSystem {

namespace {

constexpr const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// 0-15 for '0'-'9', 'A'-'F', 'a'-'f'; -1 for anything else.
int32_t HexDigit(uint32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int32_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<int32_t>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<int32_t>(c - 'a' + 10);
  return -1;
}

// Appends ASCII text to a unit buffer.
struct UnitWriter {
  char16_t *out;
  uint32_t n = 0;
  void Put(char c) { out[n++] = static_cast<char16_t>(static_cast<unsigned char>(c)); }
  void PutDecimal(uint64_t v) {
    char digits[24];
    int k = 0;
    do {
      digits[k++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0);
    while (k > 0) Put(digits[--k]);
  }
};

}  // namespace

void SString::SetInteger(int64_t value, int32_t width, int32_t radix) {
  if (radix < 2) radix = 2;
  if (radix > 36) radix = 36;
  uint64_t room = width + 1 > 72 ? static_cast<uint64_t>(width) + 1 : 72;
  if (!ReserveText(room - 1)) return;
  bool negative = value < 0;
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  char digits[72];
  uint32_t k = 0;
  do {
    digits[k++] = kDigits[magnitude % static_cast<uint64_t>(radix)];
    magnitude /= static_cast<uint64_t>(radix);
  } while (magnitude != 0);
  uint32_t n = 0;
  if (negative) items[n++] = '-';
  if (width < 1) {
    while (k > 0) items[n++] = static_cast<char16_t>(digits[--k]);
  } else {
    // Exactly `width` units with the sign; padding zeros, higher digits dropped.
    uint32_t slots = static_cast<uint32_t>(width) > n ? static_cast<uint32_t>(width) - n : 0;
    for (uint32_t i = slots; i > 0; --i) {
      uint32_t d = i - 1;  // digit position counted from the least significant
      items[n++] = d < k ? static_cast<char16_t>(digits[d]) : static_cast<char16_t>('0');
    }
    n = static_cast<uint32_t>(width) < n ? static_cast<uint32_t>(width) : n;
  }
  Terminate(n);
}

void SString::SetRealNumber(double value, int32_t digits) {
  char16_t buffer[64];
  UnitWriter w{buffer};
  if (value < 0) {
    w.Put('-');
    value = -value;
  }
  int32_t n;
  int32_t exponent = 0;
  bool automatic = digits <= 0;
  bool writeExponent = false;
  if (!automatic) {
    n = digits;
  } else {
    n = 9;
    if (value != 0 && std::isfinite(value)) {
      exponent = static_cast<int32_t>(std::floor(std::log10(value)));
      if (exponent > 9 || exponent < -4) {
        if (exponent < -308) {
          // 10^exponent is no normal double there: scaled up in two steps instead.
          value *= 1e308;
          value *= std::pow(10.0, -exponent - 308);
        } else {
          value /= std::pow(10.0, exponent);
        }
        n = 12;
        writeExponent = true;
      } else {
        exponent = 0;
      }
    }
  }
  double scale = std::pow(10.0, n);
  double scaled = value * scale + 0.5;
  // Beyond 64 bits (too many digits, infinities, NaN) the text is 0.0.
  if (!(scaled < 9223372036854775807.0) || !(scaled > -9223372036854775807.0) || n > 18) {
    w.Put('0');
    w.Put('.');
    w.Put('0');
    if (ReserveText(39)) {
      std::memcpy(items, buffer, w.n * sizeof(char16_t));
      Terminate(w.n);
    }
    return;
  }
  int64_t iscale = 1;
  for (int32_t i = 0; i < n; ++i) iscale *= 10;
  int64_t r = static_cast<int64_t>(scaled);
  int64_t integer = r / iscale;
  w.PutDecimal(static_cast<uint64_t>(integer));
  w.Put('.');
  int64_t f = static_cast<int64_t>((value - static_cast<double>(integer)) * scale + 0.5);
  if (f < 0) f = 0;
  if (f >= iscale) f = iscale - 1;
  if (!automatic || f >= 1) {
    int64_t place = iscale / 10;
    for (int32_t i = 0; i < n; ++i) {
      w.Put(static_cast<char>('0' + (f / place) % 10));
      f %= place;
      place /= 10;
      if (automatic && f == 0) break;
      if (place == 0) break;
    }
  }
  if (writeExponent) {
    w.Put('E');
    w.Put(exponent < 0 ? '-' : '+');
    w.PutDecimal(static_cast<uint64_t>(exponent < 0 ? -exponent : exponent));
  }
  if (!ReserveText(w.n > 39 ? w.n : 39)) return;
  std::memcpy(items, buffer, w.n * sizeof(char16_t));
  Terminate(w.n);
}

int64_t SString::AsInteger(int32_t radix, bool signAllowed, bool *error) const {
  constexpr int64_t kNoValue = INT64_MIN;
  if (radix < 2) radix = 2;
  if (radix > 16) radix = 16;
  bool failed = false;
  bool negative = false;
  bool digitRead = false;
  uint64_t value = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t c = items[i];
    int32_t d = HexDigit(c);
    if (d >= 0) {
      if (d >= radix) {
        failed = true;
        break;
      }
      value = value * static_cast<uint64_t>(radix) + static_cast<uint64_t>(d);
      signAllowed = false;
      digitRead = true;
    } else if (signAllowed && (c == '-' || c == '+')) {
      negative = c == '-';
      signAllowed = false;
    } else if (c <= 32) {
      continue;
    } else {
      failed = true;
      break;
    }
  }
  if (!digitRead) failed = true;
  if (error != nullptr) *error = failed;
  if (!digitRead) return kNoValue;
  uint64_t result = negative ? 0 - value : value;
  return static_cast<int64_t>(result);
}

double SString::AsReal(int32_t radix, bool *error) const {
  if (radix < 2) radix = 2;
  if (radix > 16) radix = 16;
  bool failed = count == 0;
  bool digitRead = false;
  bool signAllowed = true;
  bool inFraction = false;
  bool inExponent = false;
  double mantissaSign = 1;
  double exponentSign = 1;
  double mantissa = 0;
  double exponent = 0;
  double fractionScale = 1;
  // Decimal text gives the nearest double to all its digits, not a sum of rounded parts.
  DecimalDigits decimal;
  for (uint32_t i = 0; i < count && !failed; ++i) {
    uint32_t c = items[i];
    int32_t d = HexDigit(c);
    if (d >= 0 && d < radix) {
      if (inExponent) {
        exponent = exponent * radix + d;
      } else if (radix == 10) {
        decimal.Add(c, inFraction);
      } else if (inFraction) {
        fractionScale /= radix;
        mantissa += d * fractionScale;
      } else {
        mantissa = mantissa * radix + d;
      }
      digitRead = true;
      signAllowed = false;
    } else if (c == '.') {
      if (inFraction || inExponent) {
        failed = true;
      } else {
        inFraction = true;
        signAllowed = false;
      }
    } else if ((c == 'E' || c == 'e') && !inExponent) {
      inExponent = true;
      signAllowed = true;
    } else if (signAllowed && (c == '-' || c == '+')) {
      (inExponent ? exponentSign : mantissaSign) = c == '-' ? -1 : 1;
      signAllowed = false;
    } else if (c <= 32) {
      continue;
    } else {
      failed = true;
    }
  }
  if (!digitRead) failed = true;
  if (error != nullptr) *error = failed;
  if (radix == 10) {
    // Far past the double range either way: the value is already infinity or 0.
    const double power = std::clamp(exponentSign * exponent, -1e9, 1e9);
    return mantissaSign * decimal.Value(static_cast<int64_t>(power));
  }
  double result = mantissaSign * mantissa;
  if (inExponent) result *= std::pow(static_cast<double>(radix), exponentSign * exponent);
  return result;
}

}  // namespace SSystem
