// Numbers turned into text and texts read as numbers at their edges, as programs meet them:
// a number joined to a text, String.format, asInteger, asNumber, parseInt and a numeric text
// in arithmetic.
#include <gtest/gtest.h>

#include "program_fixture.h"

namespace CalmethTest {
namespace {

class NumberTextEdges : public ProgramTest {};

TEST_F(NumberTextEdges, NumbersJoinedToTexts) {
  const Row rows[] = {
      {R"(var z = 0.0; return "" + 0 + "|" + z + "|" + (-z) + "|" + 1 + "|" + -1 + "|" + 1.0 + "|" + -1.0;)",
       "0|0.|0.|1|-1|1.|-1."},
      {R"(return "" + 0.1 + "|" + (1.0 / 3.0) + "|" + 1e-7 + "|" + 0.00001 + "|" + 0.0001;)",
       "0.1|0.333333333|1.E-7|1.E-5|0.0001"},
      {R"(return "" + 1e15 + "|" + 1e16 + "|" + 1e21 + "|" + 1e10 + "|" + 1e9;)",
       "1.E+15|1.E+16|1.E+21|1.E+10|1000000000."},
      // Below the exponent form, values past 9,223,372,037 still have all their digits.
      {R"(return "" + 9500000000.0 + "|" + 9999999999.5 + "|" + 9223372037.25;)",
       "9500000000.|9999999999.5|9223372037.25"},
      {R"(return "" + 1.7976931348623157e308;)", "1.797693134862E+308"},
      // Below 1e-308 the scaling power of ten alone would overflow.
      {R"(return "" + 5e-324 + "|" + 2.2250738585072014e-308;)", "4.940656458412E-324|2.225073858507E-308"},
      {R"(var z = 0.0; return "" + (z / z) + "|" + (1.0 / z) + "|" + (-1.0 / z);)", "0.0|Infinity|-Infinity"},
      {R"(long a = 9007199254740993; long b = 9223372036854775807; long c = -9223372036854775807 - 1;)"
       R"( return "" + a + "|" + b + "|" + c + "|" + (c + "") + "|" + 2147483647;)",
       "9007199254740993|9223372036854775807|-9223372036854775808|-9223372036854775808|2147483647"},
      // A directive's real text and a joined number's text agree, below 1e-308 too.
      {R"(return String.format("%s|%g|%e|%s", 5e-324, 5e-324, 1.7976931348623157e308, 1e21);)",
       "4.940656458412E-324|4.940656458412E-324|1.797693134862E+308|1.E+21"},
      {R"(long c = -9223372036854775807 - 1; return String.format("%d|%x|%f|%.2f", c, -1, 1.0 / 3.0, 2.5);)",
       "-9223372036854775808|FFFFFFFFFFFFFFFF|0.333333333|2.50"},
  };
  RunRows(rows, std::size(rows));
}

TEST_F(NumberTextEdges, TextsReadAsNumbers) {
  const Row rows[] = {
      {R"(return "" + " 42".asInteger() + "|" + "+7".asInteger() + "|" + "-0".asInteger() + "|" + "- 5".asInteger();)",
       "42|7|0|-5"},
      {R"(return "" + "0x1F".asInteger() + "|" + "1e3".asInteger() + "|" + "12abc".asInteger() + "|" + "1 2".asInteger();)",
       "0|1|12|12"},
      // No digits: the least 64-bit value; digits past 64 bits wrap.
      {R"(return "" + "".asInteger() + "|" + "+-5".asInteger() + "|" + "\uFF11".asInteger();)",
       "-9223372036854775808|-9223372036854775808|-9223372036854775808"},
      {R"(return "" + "9223372036854775808".asInteger() + "|" + "18446744073709551617".asInteger();)",
       "-9223372036854775808|1"},
      {R"(return "" + " 42".asNumber() + "|" + "+7".asNumber() + "|" + "-0".asNumber() + "|" + "1e3".asNumber();)",
       "42.|7.|0.|1000."},
      {R"(return "" + "12abc".asNumber() + "|" + "".asNumber() + "|" + "0x1F".asNumber() + "|" + "-.25".asNumber();)",
       "12.|0.|0.|-0.25"},
      {R"(return "" + "9223372036854775808".asNumber() + "|" + ("1.5e400".asNumber() > 1e308) + "|" + "\uFF11".asNumber();)",
       "9.223372036855E+18|true|0."},
      {R"(return "" + "0x1F".parseInt(16) + "|" + "1F".parseInt(16) + "|" + "".parseInt();)",
       "0|31|-9223372036854775808"},
      // A printed number reads back.
      {R"(long c = -9223372036854775807 - 1; return "" + ("" + c).asInteger() + "|" + ("" + 0.1).asNumber();)",
       "-9223372036854775808|0.1"},
  };
  RunRows(rows, std::size(rows));
}

}  // namespace
}  // namespace CalmethTest
