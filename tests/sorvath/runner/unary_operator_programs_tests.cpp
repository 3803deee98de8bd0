// ++ and -- on pointers a program may not move.
#include <gtest/gtest.h>

#include <string>

#include "tests/sorvath/stdlib/script_run.h"

namespace {

using SorvathTest::RunScript;

TEST(SorvathUnaryOperators, ConstPointersAreNotStepped) {
  struct Row {
    const char *program;
    const char *error;
  } rows[] = {
      {"int* const p = new int[2]; p++;", "script.sv(1:30):error: const な変数に対して '++' 演算子を使用しています"},
      {"int* const p = new int[2]; --p;", "script.sv(1:30):error: const な変数に対して '--' 演算子を使用しています"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.program);
    const auto ran = RunScript(row.program);
    EXPECT_EQ(ran.exitCode, 1);
    ASSERT_FALSE(ran.errors.empty());
    EXPECT_EQ(ran.errors[0], std::string(row.error) + "\n");
  }
}

}  // namespace
