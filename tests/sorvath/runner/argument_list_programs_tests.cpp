// Argument lists of calls and constructions: a comma may close the list. Among overloads, a
// free function name takes the first declared one that accepts the arguments; a method takes
// the one whose parameters are exactly the arguments' types before any needing a conversion.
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

// An argument followed by neither a comma nor the list's closing character is a missing
// separator, wherever the list stands.
TEST(SorvathArgumentLists, AnArgumentNotFollowedByACommaIsReported) {
  const std::string separator = "引数が ',' 記号で分割されていません";
  struct Row {
    const char *name;
    const char *text;
    const char *at;
  } rows[] = {
      {"call", "int f(int a) { return a; }\nvoid g() { int y = f(1; }\n", "script.sv(2:22)"},
      // Compiled without any report before.
      {"base construction", "class B { public B(int x) {} }\nclass K extends B { public K() : B(1;) { } }\n",
       "script.sv(2:36)"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const auto ran = RunScript(row.text);
    EXPECT_EQ(ran.exitCode, 1);
    ASSERT_FALSE(ran.errors.empty());
    EXPECT_EQ(ran.errors[0], std::string(row.at) + ":error: " + separator + "\n");
  }
}

TEST(SorvathArgumentLists, OverloadsAreChosenByDeclarationOrderOrExactMatch) {
  const std::string takesInt = "(int x) { Console.print(\"i\"); }\n";
  const std::string takesDouble = "(double x) { Console.print(\"d\"); }\n";
  const std::string calls = "g(i); g(k); g(1.5); C c = new C(); c.g(i); c.g(k); c.g(1.5);";
  struct Row {
    bool intFirst;
    const char *printed;  // three free calls, then three method calls
  } rows[] = {
      {true, "iid iid"},
      {false, "ddd iid"},
  };
  for (const Row &row : rows) {
    const std::string &first = row.intFirst ? takesInt : takesDouble;
    const std::string &second = row.intFirst ? takesDouble : takesInt;
    const std::string declarations = "void g" + first + "void g" + second + "class C { public void g" + first +
                                     " public void g" + second + "}\nint k = 3;\n";
    // The same calls with a local and a global int, in a function and at the top level.
    for (const char *place : {"void f() { int i = 2; %s }\nf();\n", "int i = 2; %s\n"}) {
      std::string program = place;
      program.replace(program.find("%s"), 2, calls);
      program = declarations + program;
      SCOPED_TRACE(program);
      const auto ran = RunScript(program);
      EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
      std::string printed = row.printed;
      printed.erase(printed.find(' '), 1);
      EXPECT_EQ(ran.out, printed);
    }
  }
}

}  // namespace
