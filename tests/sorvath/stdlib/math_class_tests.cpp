// Math as scripts call it: the rounding, sign and NaN rules, and which calls the compiler folds.
#include <gtest/gtest.h>

#include <string>

#include "tests/sorvath/stdlib/script_run.h"

namespace {

using SorvathTest::RunScript;

TEST(SorvathMathClass, CallsGiveTheCLibraryResultsWithTheirEdgeRules) {
  // Halves round away from zero. The value just below 0.5 must give 0, where adding 0.5 and
  // flooring would give 1. The lowest 64-bit integer has no positive counterpart, so abs returns
  // it unchanged. One NaN argument of max or min yields the other. Clamp applies the upper limit
  // last: for (5, 10, 0), 5 is raised to 10 and then cut to 0.
  struct Row {
    const char *expression;
    const char *printed;
  } rows[] = {
      {"Math.round(0.5)", "1."},
      {"Math.round(-0.5)", "-1."},
      {"Math.round(1.5)", "2."},
      {"Math.round(-2.5)", "-3."},
      {"Math.round(0.5 - Math.pow(2.0, -54.0))", "0."},
      {"Math.abs(-9223372036854775807 - 1)", "-9223372036854775808"},
      {"Math.abs(-7)", "7"},
      {"Math.abs(-2.5)", "2.5"},
      {"1.0 / Math.abs(-0.0) > 0.0", "1"},
      {"Math.max(Math.sqrt(-1.0), 1.0) != Math.max(Math.sqrt(-1.0), 1.0)", "1"},  // NaN
      {"Math.max(1.0, Math.sqrt(-1.0))", "1."},
      {"Math.min(1.0, Math.sqrt(-1.0))", "1."},
      {"Math.clamp(5, 10, 0)", "0"},
      {"Math.clamp(-5, 0, 10)", "0"},
      {"Math.clamp(2.5, 0.0, 1.0)", "1."},
      {"Math.clamp(Math.sqrt(-1.0), 0.0, 1.0) != Math.clamp(Math.sqrt(-1.0), 0.0, 1.0)", "1"},  // NaN stays
      {"Math.max(3, 4) * 10 + Math.min(3, 4)", "43"},
      {"Math.floor(-1.5)", "-2."},
      {"Math.atan2(1.0, -1.0) > 2.35 && Math.atan2(1.0, -1.0) < 2.36", "1"},
      {"Math.pow(2.0, 10.0)", "1024."},
      {"Math.PI > 3.14159265 && Math.PI < 3.1415927", "1"},
      {"Math.E > 2.7182818 && Math.E < 2.7182819", "1"},
      {"Math.random(0.0)", "0."},
  };
  for (const Row &row : rows) {
    // The inner parentheses keep a comparison whole, so that its result, not its left side, is
    // joined to the string.
    const auto ran = RunScript(std::string("Console.print(\"\" + (") + row.expression + "));");
    EXPECT_EQ(ran.exitCode, 0) << row.expression << ran.AllErrors();
    EXPECT_EQ(ran.out, row.printed) << row.expression;
  }
}

// Both ends of the range are accepted, and a negative argument draws from -1 to 0. One draw that
// differs from the first is enough.
TEST(SorvathMathClass, RandomDrawsNewNumbersInItsRange) {
  const auto ran = RunScript(
      "double first = Math.random(10.0); boolean differs = false;"
      "for (int i = 0; i < 200; ++i) {"
      "  double r = Math.random(10.0);"
      "  if (r < 0.0 || r > 10.0) throw \"out of range\";"
      "  double n = Math.random(-1.0);"
      "  if (n > 0.0 || n < -1.0) throw \"negative range\";"
      "  if (r != first) differs = true;"
      "}"
      "Console.print(\"\" + differs);");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "1");
}

// A constant initialiser takes only what the compiler can compute: a folded call passes, a
// call that must run at each use does not.
TEST(SorvathMathClass, TheCompilerFoldsPureCallsButNeverRandom) {
  const auto folded = RunScript("const double r = Math.sqrt(4.0); Console.print(\"\" + r);");
  EXPECT_EQ(folded.exitCode, 0) << folded.AllErrors();
  EXPECT_EQ(folded.out, "2.");
  const auto drawn = RunScript("const double r = Math.random(1.0);");
  // Refusal means exit code 1 with a reported error.
  EXPECT_EQ(drawn.exitCode, 1);
  EXPECT_FALSE(drawn.errors.empty());
}

}  // namespace
