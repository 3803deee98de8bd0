// Prefix operators on structures and on pointers a program may not move.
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

TEST(SorvathUnaryOperators, StructuresInMemoryUseTheirOwnOperators) {
  const auto ran = RunScript(
      "struct S { int a; int operator - () const { return -a; } int operator ~ () const { return a * 2; } }\n"
      "S s; s.a = 3;\n"
      "S* p = new S; p.a = 5;\n"
      "Console.print(\"\" + -s + \" \" + ~s + \" \" + -(*p));\n");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "-3 6 -5");

  const auto plain = RunScript("struct S { int a; } S s; -s;");
  ASSERT_FALSE(plain.errors.empty());
  EXPECT_EQ(plain.errors[0], "script.sv(1:27):error: 'S*' : '-' は定義されていない演算子です\n");
}

}  // namespace
