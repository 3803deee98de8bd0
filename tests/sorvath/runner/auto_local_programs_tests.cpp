// auto locals inside a function body: the variable takes its initial value's type, whether
// that value is a constant, a computed value or another variable, and stays assignable.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/sorvath/stdlib/script_run.h"

namespace {

using SorvathTest::RunScript;

TEST(SorvathAutoLocals, TakeTheirInitialValueWhateverItsShape) {
  struct Row {
    const char *body;
    const char *printed;
  } rows[] = {
      {"auto y = 3; y += 4; Console.print(\"\" + y);", "7"},
      {"auto d = 1.5; { auto k = 2; d += k; } Console.print(\"\" + d);", "3.5"},
      {"auto s = \"abc\"; s = s + \"d\"; Console.print(s);", "abcd"},
      {"auto e = E.A | E.B; auto f = E.A; f = E.B; Console.print(\"\" + e + \" \" + f);", "3 2"},
      {"int x = 3; auto y = x * 2; auto z = x; Console.print(\"\" + y + \" \" + z);", "6 3"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.body);
    const auto ran = RunScript(std::string("enum E { A = 1, B = 2 }\nvoid f() { ") + row.body + " }\nf();\n");
    EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
    EXPECT_EQ(ran.out, row.printed);
  }
}

}  // namespace

// The initial value may leave more than itself on the stack (the elements of a literal under
// it): all of it stays as the nest's locals, later locals sit above it, and the nest's end
// releases each object once.
TEST(SorvathAutoLocals, KeepWhatTheirValueLeftOnTheStack) {
  const std::string classes =
      "class D { public int v; public D(int k) { v = k; Console.print(\"+\"); }\n"
      "  public void finalize() { Console.print(\"-\"); } }\n";
  struct Row {
    const char *body;
    const char *printed;
  } rows[] = {
      {"auto x = [new D(1), new D(2)]; long after = 7; D d = x[1];"
       " Console.print(\"\" + x.length() + d.v + after + x[0].v);",
       "++2271"},
      {"auto x = [1, 2, new D(3)]; long after = 7; D d = x[2]; Console.print(\"\" + x[1] + d.v + after);",
       "+237"},
      {"auto x = [\"a\", \"b\" + 1, \"c\"]; long after = 7; Console.print(x[1] + x[2] + after);", "b1c7"},
      {"long k = 4; auto x = [[k, 2], [new D(5)]]; long after = 7; Array y = x[1]; D d = y[0];"
       " Console.print(\"\" + x[0][0] + d.v + after);",
       "+457"},
      {"int[4] a = [1, 2, 3, 4]; int* p = a; auto q = p + 1; long after = 7;"
       " Console.print(\"\" + *q + after + q[1]);",
       "273"},
  };
  for (const Row &row : rows) {
    for (const std::string &program : SorvathTest::InAFunctionAndAtTheTopLevel(classes, row.body)) {
      SCOPED_TRACE(program);
      const auto ran = RunScript(program + "Console.print(\"|\");\n");
      EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
      // Every object made is released when its block ends, before the bar.
      const std::string printed = row.printed;
      const std::string released(std::count(printed.begin(), printed.end(), '+'), '-');
      EXPECT_EQ(ran.out, printed + released + "|");
    }
  }
}
