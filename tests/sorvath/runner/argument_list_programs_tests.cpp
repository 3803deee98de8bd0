// Argument lists of calls and constructions: a comma may close the list.
#include <gtest/gtest.h>

#include <string>

#include "tests/sorvath/stdlib/script_run.h"

namespace {

using SorvathTest::RunScript;

TEST(SorvathArgumentLists, ATrailingCommaEndsTheList) {
  const auto ran = RunScript(
      "int f(int a) { return a; }\n"
      "class K { public int v; public K(int x) { v = x; } }\n"
      "Console.print(\"\" + f(3,) + \" \" + f( 4 , ) + \" \" + (new K(5,)).v);\n");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "3 4 5");

  // Two commas leave an empty argument, which is still an error.
  const auto doubled = RunScript("int f(int a) { return a; }\nf(3,,);\n");
  EXPECT_EQ(doubled.exitCode, 1);
  ASSERT_FALSE(doubled.errors.empty());
  EXPECT_EQ(doubled.errors[0], "script.sv(2:4):error: 数式が記述されていないか途切れています\n");
}

}  // namespace
