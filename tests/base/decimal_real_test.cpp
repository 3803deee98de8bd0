// The decimal reader every language's literals and text conversions share: the nearest double,
// whatever the number of digits or the size of the exponent.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "base/decimal_real.h"

namespace {

// The digits of `text` (a point allowed) with an exponent, as a reader hands them over.
double Read(const std::string &text, std::int64_t exponent = 0) {
  DecimalDigits digits;
  bool afterPoint = false;
  for (const char c : text) {
    if (c == '.') {
      afterPoint = true;
      continue;
    }
    digits.Add(static_cast<unsigned char>(c), afterPoint);
  }
  return digits.Value(exponent);
}

TEST(DecimalReal, DigitsGiveTheNearestDouble) {
  const std::string zeros(800, '0');
  const struct {
    const char *name;
    std::string text;
    std::int64_t exponent;
    double expected;
  } rows[] = {
      {"a fraction a digit sum misses", "0.999999", 0, 999999.0 / 1000000.0},
      {"0.3 is not 0.1 * 3", "0.3", 0, 3.0 / 10.0},
      {"an exponent", "92", 17, 9.2e18},
      {"a negative exponent", "123456789", -20, 123456789.0 / 1e20},
      {"leading zeros", "000000.0000125", 0, 125.0 / 10000000.0},
      {"no digits", "", 5, 0.0},
      {"zeros only", "0.000", 400, 0.0},
      // 2^53 + 1 lies halfway between two doubles: ties go to the even one...
      {"a tie rounds to even", "9007199254740993", 0, 9007199254740992.0},
      // ...and a non-zero digit far past the kept ones breaks the tie upwards.
      {"a far digit breaks the tie", "9007199254740993." + zeros + "1", 0, 9007199254740994.0},
      {"many digits before the point", "1" + zeros, -800, 1.0},
      {"past the range", "1", 400, std::numeric_limits<double>::infinity()},
      {"an exponent no double reaches", "1", 9000000000000000000, std::numeric_limits<double>::infinity()},
      {"below the least subnormal", "1", -400, 0.0},
      {"the least subnormal", "49406564584124654", -340, std::numeric_limits<double>::denorm_min()},
  };
  for (const auto &row : rows) {
    EXPECT_EQ(Read(row.text, row.exponent), row.expected) << row.name;
  }
  EXPECT_EQ(DecimalDigitsToReal("0000123", -2), 1.23);
  EXPECT_EQ(DecimalDigitsToReal("", 0), 0.0);
}

}  // namespace
