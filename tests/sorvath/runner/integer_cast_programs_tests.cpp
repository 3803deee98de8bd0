// Casts between integer kinds and from reals: a value computed at run time is cut to the
// target's width exactly as the same value written as a constant is folded.
#include <gtest/gtest.h>

#include <string>

#include "tests/sorvath/stdlib/script_run.h"

namespace {

using SorvathTest::RunScript;

TEST(SorvathIntegerCasts, RunTimeCastsCutAsFoldedConstantsDo) {
  struct Row {
    const char *cast;   // the target kind in parentheses
    const char *value;  // a constant expression, also computed from a long variable
    const char *printed;
  } rows[] = {
      {"(int)", "3000000003", "-1294967293"},
      {"(int)", "4294967296", "0"},
      {"(uint)", "-1", "4294967295"},
      {"(short)", "3000000003", "24067"},
      {"(ushort)", "-1", "65535"},
      {"(byte)", "300", "44"},
      {"(byte)", "255", "-1"},
      {"(ubyte)", "-2", "254"},
      {"(long)", "-5", "-5"},
      {"(ulong)", "-5", "-5"},
  };
  for (const Row &row : rows) {
    // The run-time value is the constant plus a variable that holds zero.
    const std::string program = std::string("long zero = 0;\nConsole.print(\"\" + ") + row.cast + "(" + row.value +
                                ") + \" \" + " + row.cast + "(" + row.value + " + zero) + \" \" + (" + row.cast +
                                "(" + row.value + ") == " + row.cast + "(" + row.value + " + zero)));\n";
    const auto ran = RunScript(program);
    EXPECT_EQ(ran.exitCode, 0) << program << ran.AllErrors();
    EXPECT_EQ(ran.out, std::string(row.printed) + " " + row.printed + " 1") << program;
  }

  // From reals: the truncated value is cut too, and a cast value stored wider keeps its cut.
  const auto reals = RunScript(
      "double d = 300.7; double big = 3000000003.5;\n"
      "long wide = (int)big;\n"
      "Console.print(\"\" + (byte)300.7 + \" \" + (byte)d + \" \" + (int)3000000003.5 + \" \" + (int)big + \" \" +"
      " wide);\n");
  EXPECT_EQ(reals.exitCode, 0) << reals.AllErrors();
  EXPECT_EQ(reals.out, "44 44 -1294967293 -1294967293 -1294967293");

  // A written cast that changes the sign without narrowing is cut as well, and so are the
  // values an int function returns.
  const auto signs = RunScript(
      "int minus = -1; byte small = -1; long z = 3000000003;\n"
      "int back() { return z; }\n"
      "Console.print(\"\" + (uint)minus + \" \" + uint(minus) + \" \" + (ushort)small + \" \" + back());\n");
  EXPECT_EQ(signs.exitCode, 0) << signs.AllErrors();
  EXPECT_EQ(signs.out, "4294967295 4294967295 65535 -1294967293");
}

// A written cast to float rounds to float's precision, folded or computed alike: the cast of a
// constant and the cast of the same value from a variable print the same digits, and both
// equal what a float variable holds.
TEST(SorvathIntegerCasts, FloatCastsRoundAtRunTimeAsFoldedConstantsDo) {
  const auto ran = RunScript(
      "long one = 1; double x = 0.1 * one;\n"
      "float stored = (float)0.1; float storedRun = (float)x; double wide = stored; double wideRun = storedRun;\n"
      "Console.print(String.numberOf((double)(float)0.1, 16) + \" \" + String.numberOf((double)(float)x, 16) + \" \" +\n"
      "  String.numberOf((float)0.1 + (float)0.2, 16) + \" \" + String.numberOf((float)x + (float)(x * 2), 16) + \" \" +\n"
      "  String.numberOf(wide, 16) + \" \" + String.numberOf(wideRun, 16));\n");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "0.1000000014901161 0.1000000014901161 0.3000000044703484 0.3000000044703484 0.1000000014901161 0.1000000014901161");
}

}  // namespace

// A number before a string is turned into text as the boxed value prints it: a constant folds
// to the same text as a variable of the same kind gives at run time, whatever side it stands on.
TEST(SorvathIntegerCasts, NumbersBeforeAStringPrintAsTheirVariablesDo) {
  struct Row {
    const char *kind;
    const char *value;
    const char *printed;  // the value's text
  } rows[] = {
      {"ulong", "-1", "-1"},           {"ulong", "7", "7"},     {"uint", "4294967295", "4294967295"},
      {"ubyte", "200", "200"},         {"byte", "-5", "-5"},    {"long", "(-9223372036854775807-1)", "-9223372036854775808"},
      {"boolean", "true", "1"},        {"double", "0.1", "0.1"}, {"double", "2.0", "2."},
  };
  for (const Row &row : rows) {
    const std::string constant = std::string("((") + row.kind + ")" + row.value + ")";
    const std::string program = std::string("void f() { ") + row.kind + " v = " + constant + ";\n" +
                                "Console.print(" + constant + " + \"|\" + (v + \"|\") + (\"|\" + " + constant +
                                ") + (\"|\" + v)); }\nf();\n";
    const auto ran = RunScript(program);
    EXPECT_EQ(ran.exitCode, 0) << program << ran.AllErrors();
    const std::string text = row.printed;
    EXPECT_EQ(ran.out, text + "|" + text + "||" + text + "|" + text) << program;
  }
}
