// Operators written without blanks between them ("a=-1", "-~x", "++*p"): the source reader
// gives the whole run as one token, and the expression reader takes the longest operator the
// run starts with, so each program means what it would with blanks.
#include <gtest/gtest.h>

#include "tests/sorvath/stdlib/script_run.h"

namespace {

using SorvathTest::RunScript;

TEST(SorvathOperatorRunPrograms, RunsOfOperatorsReadAsWithBlanks) {
  const struct {
    const char *name;
    const char *program;
    const char *expected;
  } rows[] = {
      {"assignment of a negative", "long a = 5; a=-1; Console.print(\"\" + a);", "-1"},
      {"compound assignment of a negative", "long a = 5; a+=-2; a*=-3; Console.print(\"\" + a);", "-9"},
      {"product with a negative", "long a = 2; Console.print(\"\" + a*-3);", "-6"},
      {"comparison with a negative", "long a = -2; Console.print(\"\" + (a==-2) + (a!=-2));", "10"},
      {"two prefix operators", "long a = 2; boolean t = true; Console.print(\"\" + -~a + !!t);", "31"},
      {"prefix operators before a dereference",
       "int[2] v; v[0] = 3; int* p = v; ++*p; Console.print(\"\" + -*p + \" \" + !*p);", "-4 0"},
      {"product with a dereference", "int[2] v; v[0] = 3; int* p = v; Console.print(\"\" + 2**p);", "6"},
      {"a postfix step before a binary operator", "long x = 3; long y = x--+1; Console.print(\"\" + y + x);",
       "42"},
      {"the longest operator first", "long a = 2; long b = a+++a; Console.print(\"\" + b + a);", "53"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    const auto ran = RunScript(row.program);
    EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
    EXPECT_EQ(ran.out, row.expected);
  }
}

TEST(SorvathOperatorRunPrograms, ARunWithNoOperatorInItStaysAnError) {
  const auto ran = RunScript("long a = 1;\nlong b = a $% 2;\n");
  EXPECT_EQ(ran.exitCode, 1);
  EXPECT_EQ(ran.AllErrors(), "script.sv(2:13):error: '$%' は有効な演算子ではありません\n");
}

}  // namespace
