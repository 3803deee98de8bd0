#include "base/decimal_real.h"

#include <cmath>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

constexpr std::size_t kKeptDigits = 780;
// Far past any double's range either way, and well inside what the text below can carry.
constexpr std::int64_t kExponentLimit = 1000000000;

}  // namespace

double DecimalDigitsToReal(std::string_view digits, std::int64_t exponent) {
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string_view::npos) return 0.0;
  digits.remove_prefix(first);
  // No decimal point in the text: only digits, "e" and a sign, which strtod reads alike in
  // every locale (and correctly rounded).
  std::string text(digits);
  text += 'e';
  text += std::to_string(std::clamp(exponent, -kExponentLimit, kExponentLimit));
  return std::strtod(text.c_str(), nullptr);
}

void DecimalDigits::Add(std::uint32_t digitChar, bool afterPoint) {
  const char digit = static_cast<char>(digitChar);
  if (text_.empty() && digit == '0') {
    if (afterPoint) --scale_;
    return;
  }
  if (text_.size() < kKeptDigits) {
    text_ += digit;
    if (afterPoint) --scale_;
    return;
  }
  // A digit past the kept ones still moves the point when it comes before it.
  if (!afterPoint) scale_ = std::min(scale_ + 1, kExponentLimit);
  if (digit != '0') sticky_ = true;
}

double DecimalDigits::Value(std::int64_t exponent) const {
  const std::int64_t scale = std::clamp(scale_, -kExponentLimit, kExponentLimit) +
                             std::clamp(exponent, -kExponentLimit, kExponentLimit);
  // A non-zero digit beyond the kept ones lies strictly between the kept value and the next:
  // a final 1 stands for all of them.
  if (sticky_) return DecimalDigitsToReal(text_ + '1', scale - 1);
  return DecimalDigitsToReal(text_, scale);
}

double ScaledByPowerOfTen(double value, std::int32_t exponent) {
  constexpr std::int32_t kLargestPower = 308;
  if (exponent > kLargestPower) return value * 1e308 * std::pow(10.0, exponent - kLargestPower);
  return value * std::pow(10.0, exponent);
}
