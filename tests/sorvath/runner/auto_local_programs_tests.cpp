// auto locals inside a function body: the variable takes its initial value's type, whether
// that value is a constant, a computed value or another variable, and stays assignable.
#include <gtest/gtest.h>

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
