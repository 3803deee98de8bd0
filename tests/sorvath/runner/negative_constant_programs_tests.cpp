// Negative constants written as a program writes them: a minus before a literal, a difference
// below zero, mixed with reals and passed to real parameters. Each prints what long and double
// variables give at run time.
#include <gtest/gtest.h>

#include <string>

#include "tests/sorvath/stdlib/script_run.h"

namespace {

using SorvathTest::RunScript;

TEST(SorvathNegativeConstants, FoldToTheValuesVariablesGive) {
  struct Row {
    const char *program;
    const char *printed;
  } rows[] = {
      {"double d = -8; Console.print(\"\" + d);", "-8."},
      {"double e = 3 - 5; Console.print(\"\" + e);", "-2."},
      {"long x = -20 - 1000; Console.print(\"\" + x);", "-1020"},
      {"long x = -7 / 2; Console.print(\"\" + x);", "-3"},
      {"long x = -7 % 2; Console.print(\"\" + x);", "-1"},
      {"long x = 100 / -2; Console.print(\"\" + x);", "-50"},
      {"boolean b = -1 < 0; Console.print(\"\" + b);", "1"},
      {"Console.print(\"\" + (1.0 * -1) + \" \" + (-8 * 1.0));", "-1. -8."},
      {"double at(double x, double y) { return x + y; } Console.print(\"\" + at(-4, 0));", "-4."},
      {"Console.print(\"\" + (3 - 5) + \" \" + ((3 - 5) >> 1) + \" \" + -(3 - 5));", "-2 -1 2"},
      {"long a = 0 - 7; Console.print(\"\" + a / 2);", "-3"},
      {"int i = -70000 / 3; Console.print(\"\" + i);", "-23333"},
      {"long x = (-20 - 1000) / 1000 * 2147483647; Console.print(\"\" + x);", "-2147483647"},
      {"uint16 u = -20 - 1000; Console.print(\"\" + u);", "64516"},  // a store still narrows
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.program);
    const auto ran = RunScript(row.program);
    EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
    EXPECT_EQ(ran.out, row.printed);
  }
}

}  // namespace
