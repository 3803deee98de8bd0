#include "calmeth/values/number/cm_number_text.h"

#include <cmath>
#include <iterator>
#include <string>

#include "base/decimal_real.h"

namespace Calmeth {

namespace {

// ASCII text as units, without a trip through UTF-8; number texts are short.
void AssignAscii(const std::string &text, SSystem::SString &out) {
  char16_t units[64];
  if (text.size() > std::size(units)) {
    out = SSystem::SString(text.c_str());
    return;
  }
  for (size_t i = 0; i < text.size(); ++i) units[i] = static_cast<char16_t>(static_cast<unsigned char>(text[i]));
  out.AssignUTF16(units, static_cast<int64_t>(text.size()));
}

}  // namespace

void FormatIntegerText(int64_t value, SSystem::SString &out) {
  // The digits from the right, straight into units: numbers become text in every join.
  char16_t units[24];
  size_t at = std::size(units);
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  do {
    units[--at] = static_cast<char16_t>(u'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) units[--at] = u'-';
  out.AssignUTF16(units + at, static_cast<int64_t>(std::size(units) - at));
}

void FormatNumberText(double value, SSystem::SString &out) {
  if (std::isnan(value)) {
    out = SSystem::SString("0.0");
    return;
  }
  std::string text;
  if (value < 0) {
    text += '-';
    value = -value;
  }
  if (std::isinf(value)) {
    AssignAscii(text + "Infinity", out);
    return;
  }
  int32_t digits = 9;
  bool exponent = false;
  int32_t t = 0;
  if (value != 0) {
    t = static_cast<int32_t>(std::floor(std::log10(value)));
    if (t > 9 || t < -4) {
      value = ScaledByPowerOfTen(value, -t);
      digits = 12;
      exponent = true;
    }
  }
  const double scale = std::pow(10.0, digits);
  // Up to 10^10 with nine digits needs more than 63 bits.
  const auto scaled = static_cast<unsigned __int128>(value * scale + 0.5);
  auto integerPart = static_cast<uint64_t>(scaled / static_cast<unsigned __int128>(scale));
  const double fraction = (value - static_cast<double>(integerPart)) * scale + 0.5;
  auto f = fraction > 0 ? static_cast<uint64_t>(fraction) : 0;
  // Past 2^53 the scaled product is rounded and may fall just below a whole number: the
  // fraction then holds a whole unit, which belongs to the integer part (9223372037 is not
  // 9223372036.1).
  const auto unit = static_cast<uint64_t>(scale);
  if (f >= unit) {
    ++integerPart;
    f -= unit;
  }
  text += std::to_string(integerPart);
  text += '.';
  if (f >= 1) {
    std::string fractionDigits = std::to_string(f);
    if (fractionDigits.size() < static_cast<size_t>(digits)) {
      fractionDigits.insert(0, digits - fractionDigits.size(), '0');
    }
    while (!fractionDigits.empty() && fractionDigits.back() == '0') fractionDigits.pop_back();
    text += fractionDigits;
  }
  if (exponent) {
    text += t < 0 ? "E-" : "E+";
    text += std::to_string(t < 0 ? -static_cast<int64_t>(t) : t);
  }
  AssignAscii(text, out);
}

}  // namespace Calmeth
