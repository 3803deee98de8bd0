// A structure declared const, as an argument or as a member, is held through a pointer to a
// const structure: its members can be read but not written.
#include <gtest/gtest.h>

#include <string>

#include "tests/sorvath/stdlib/script_run.h"

namespace {

using SorvathTest::RunScript;

TEST(SorvathConstStructures, ConstStructuresAreNotWritten) {
  const std::string head = "struct S { int x; int get() const { return x; } }\n";
  struct Row {
    const char *program;
    const char *error;
  } rows[] = {
      {"void f(const S s) { s.x = 1; }", "script.sv(2:27):error: const 修飾された記憶領域へ書き込もうとしています\n"},
      {"class C { public const S s; void m() { s.x = 1; } }",
       "script.sv(2:46):error: const 修飾された記憶領域へ書き込もうとしています\n"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.program);
    const auto ran = RunScript(head + row.program);
    EXPECT_EQ(ran.exitCode, 1);
    ASSERT_FALSE(ran.errors.empty());
    EXPECT_EQ(ran.errors[0], row.error);
  }

  const auto read = RunScript(head + "int f(const S s) { return s.x + s.get(); }\nS v; v.x = 4;\nConsole.print(\"\" + f(v));\n");
  EXPECT_EQ(read.exitCode, 0) << read.AllErrors();
  EXPECT_EQ(read.out, "8");
}

}  // namespace
