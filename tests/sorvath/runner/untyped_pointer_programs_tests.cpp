// An object converts to an untyped pointer without a cast, as a value in memory does: the
// pointer reaches the object's own data, and such a call argument picks a void* parameter.
#include <gtest/gtest.h>

#include <string>

#include "tests/sorvath/stdlib/script_run.h"

namespace {

using SorvathTest::RunScript;

TEST(SorvathUntypedPointers, AnObjectConvertsToAVoidPointer) {
  struct Row {
    const char *body;
    const char *printed;
  } rows[] = {
      {"C c = new C; c.n = 7; c.m = 9; void* p = c; int* q = (int*) p; Console.print(\"\" + q[0] + \" \" + q[1]);",
       "7 9"},
      {"C c = new C; Console.print(\"\" + g(c) + g(null));", "10"},
      {"C c = null; void* p = c; Console.print(\"\" + (p == null));", "1"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.body);
    const auto ran = RunScript(std::string("class C { public int n; public int m; }\n"
                                           "int g(void* p) { return p == null ? 0 : 1; }\n"
                                           "void f() { ") +
                               row.body + " }\nf();\n");
    EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
    EXPECT_EQ(ran.out, row.printed);
  }
  // A typed pointer still takes no object.
  const auto typed = RunScript("class C { public int n; } void f() { C c = new C; int* p = c; } f();");
  ASSERT_FALSE(typed.errors.empty());
  EXPECT_EQ(typed.errors[0], "script.sv(1:60):error: 'C' を 'int*' に変換できません\n");
}

}  // namespace
