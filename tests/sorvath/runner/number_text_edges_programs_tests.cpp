// Numbers turned into text and texts read as numbers at their edges, in whole programs: a
// number joined to a text, integerOf and numberOf, a Double's and an Integer's text, and the
// readers asInteger and asNumber with their found flag.
#include <gtest/gtest.h>

#include <string>

#include "tests/sorvath/stdlib/script_run.h"

namespace {

using SorvathTest::RunScript;

struct Row {
  const char *expression;  // a String expression; z is 0.0 at run time, big 1e308
  const char *text;
};

void Check(const Row *rows, size_t count) {
  std::string program = "double z = 0.0; double big = 1.0e308;\n";
  std::string expected;
  for (size_t i = 0; i < count; ++i) {
    program += std::string("Console.print(\"\" + ") + rows[i].expression + " + \"\\n\");\n";
    expected += std::string(rows[i].text) + "\n";
  }
  const auto ran = RunScript(program);
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // Line by line, so a failure names its row.
  size_t at = 0;
  for (size_t i = 0; i < count; ++i) {
    const size_t end = ran.out.find('\n', at);
    const std::string line = end == std::string::npos ? ran.out.substr(at) : ran.out.substr(at, end - at);
    EXPECT_EQ(line, rows[i].text) << rows[i].expression;
    at = end == std::string::npos ? ran.out.size() : end + 1;
  }
  EXPECT_EQ(ran.out, expected);
}

TEST(SorvathNumberTextEdgesPrograms, NumbersJoinedAndFormatted) {
  const Row rows[] = {
      // Joined: nine places at most, no exponent, "nan" past what 64 bits hold scaled.
      {"0.0 + \"|\" + (-z) + \"|\" + 1.0 + \"|\" + -1.0", "0.|0.|1.|-1."},
      {"0.1 + \"|\" + (1.0 / 3.0) + \"|\" + 1.0e-7 + \"|\" + 4.9e-324", "0.1|0.333333333|0.0000001|0."},
      {"1.0e9 + \"|\" + 1.0e10 + \"|\" + 1.0e15 + \"|\" + big", "1000000000.|nan|nan|nan"},
      {"(z / z) + \"|\" + (1.0 / z) + \"|\" + (-1.0 / z)", "nan|nan|nan"},
      {"9007199254740993 + \"|\" + 9223372036854775807 + \"|\" + (-9223372036854775807 - 1)",
       "9007199254740993|9223372036854775807|-9223372036854775808"},
      {"0 + \"|\" + 1 + \"|\" + -1", "0|1|-1"},
      // A Double's own text: precision 14 with the exponent form.
      {"new Double(0.0).toString() + \"|\" + new Double(-z).toString() + \"|\" + new Double(-1.0).toString() + \"|\" + new Double(0.1).toString()", "0.|0.|-1.|0.1"},
      {"new Double(1.0 / 3.0).toString() + \"|\" + new Double(1.0e15).toString() + \"|\" + new Double(1.0e16).toString() + \"|\" + new Double(1.0e21).toString()",
       "0.33333333333333|1.E+15|1.E+16|1.E+21"},
      // Below the exponent form's reach, a value whose 14 places pass 64 bits is "nan".
      {"new Double(1.0e-7).toString() + \"|\" + new Double(12345678.0).toString() + \"|\" + new Double(1234567.0).toString() + "
       "\"|\" + new Double(12345.0).toString()",
       "1.E-7|nan|nan|12345."},
      {"new Double(1.7976931348623157e308).toString() + \"|\" + new Double(9007199254740993.0).toString()",
       "1.79769313486232E+308|9.00719925474099E+15"},
      {"new Double(1.0e15).toString() + \"|\" + ((Object) new Double(1.0e15).toString()) + \"|\" + (String) big", "1.E+15|1.E+15|1.E+308"},
      // Below 1e-308 the exponent form still finds the mantissa.
      {"new Double(4.9e-324).toString() + \"|\" + String.numberOf(2.2250738585072014e-308, 14, true) + \"|\" + "
       "String.numberOf(1.5e-320, 4, true)",
       "4.94065645841247E-324|2.2250738585072E-308|1.499983301E-320"},
      {"new Double(z / z).toString() + \"|\" + new Double(1.0 / z).toString() + \"|\" + new Double(-1.0 / z).toString()", "nan|nan|nan"},
      {"new Integer(-9223372036854775807 - 1) + \"|\" + new Integer(9223372036854775807)",
       "-9223372036854775808|9223372036854775807"},
      // integerOf and numberOf.
      {"String.integerOf(-9223372036854775807 - 1) + \"|\" + String.integerOf(-1, 0, 16) + \"|\" + "
       "String.integerOf(-1, 1) + \"|\" + String.integerOf(0)",
       "-9223372036854775808|-1|-|0"},
      {"String.integerOf(-9223372036854775807 - 1, 0, 2)",
       "-1000000000000000000000000000000000000000000000000000000000000000"},
      {"String.integerOf(9223372036854775807, 0, 36) + \"|\" + String.integerOf(255, 4, 16)", "1Y2P0IJ32E8E7|00FF"},
      {"String.numberOf(1.0e10) + \"|\" + String.numberOf(1.0e10, 0, true) + \"|\" + String.numberOf(0.125, 2)",
       "nan|1.E+10|0.13"},
      {"String.numberOf(-0.25) + \"|\" + String.numberOf(2.0) + \"|\" + String.numberOf(12.5, 0, true)",
       "-0.25|2.|1.25E+1"},
  };
  Check(rows, std::size(rows));
}

TEST(SorvathNumberTextEdgesPrograms, TextsReadAsNumbers) {
  const Row rows[] = {
      {"\" 42\".asInteger() + \"|\" + \"+7\".asInteger() + \"|\" + \"-0\".asInteger() + \"|\" + \"- 5\".asInteger()",
       "42|7|0|-5"},
      {"\"0x1F\".asInteger() + \"|\" + \"1F\".asInteger(null, 16) + \"|\" + \"1e3\".asInteger() + \"|\" + "
       "\"12abc\".asInteger()",
       "0|31|1|12"},
      // 64-bit wrap, no overflow check.
      {"\"9223372036854775808\".asInteger() + \"|\" + \"18446744073709551617\".asInteger()",
       "-9223372036854775808|1"},
      {"\"\".asInteger() + \"|\" + \"+-5\".asInteger() + \"|\" + \"\\uFF11\\uFF12\".asInteger()", "0|0|0"},
      {"\" 42\".asNumber() + \"|\" + \"+7\".asNumber() + \"|\" + \"1e3\".asNumber() + \"|\" + \"12abc\".asNumber()",
       "42.|7.|1000.|12."},
      {"(1.0 / \"-0\".asNumber() < 0.0) + \"|\" + \"\".asNumber() + \"|\" + \".5\".asNumber() + \"|\" + \"3.5.1\".asNumber()",
       "1|0.|0.|3.5"},
      {"(\"1.5e400\".asNumber() > big) + \"|\" + (\"9223372036854775808\".asNumber() == 9223372036854775808.0) + "
       "\"|\" + \"0x1F\".asNumber() + \"|\" + \"\\uFF11\".asNumber()",
       "1|1|0.|0."},
      // A printed value reads back.
      {"String.integerOf(-9223372036854775807 - 1).asInteger() + \"|\" + (\"\" + 0.1).asNumber()",
       "-9223372036854775808|0.1"},
  };
  Check(rows, std::size(rows));
}

// The found flag: set exactly when a digit was read.
TEST(SorvathNumberTextEdgesPrograms, FoundFlagTellsWhetherADigitWasRead) {
  const auto ran = RunScript(
      "void show(String s) {\n"
      "  boolean* f = new boolean[1];\n"
      "  long i = s.asInteger(f); String a = \"\" + i + (f[0] ? \"y\" : \"n\");\n"
      "  double d = s.asNumber(f); Console.print(a + \" \" + d + (f[0] ? \"y\" : \"n\") + \"|\");\n"
      "}\n"
      "show(\"\"); show(\"+\"); show(\" 42\"); show(\"0x1F\"); show(\"e5\"); show(\"-0\"); show(\"\\uFF11\");\n");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "0n 0.n|0n 0.n|42y 42.y|0y 0.y|0n 0.n|0y 0.y|0n 0.n|");
}

}  // namespace
