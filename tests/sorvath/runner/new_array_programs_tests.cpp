// `new` with further dimensions: the first count may be computed at run time, the others make
// the element type a data array, as a program writes a table of rows.
#include <gtest/gtest.h>

#include <string>

#include "tests/sorvath/stdlib/script_run.h"

namespace {

using SorvathTest::RunScript;

TEST(SorvathNewArrays, FurtherDimensionsMakeRowsOfDataArrays) {
  const auto ran = RunScript(
      "long n = 2;\n"
      "int[3]* r = new int[n][3];\n"
      "r[1][2] = 7; r[0][0] = 1;\n"
      "int* flat = (int*)(void*) r;\n"
      "int[2][3]* cube = new int[n][2][3];\n"
      "cube[1][1][2] = 4;\n"
      "Console.print(\"\" + r[1][2] + \" \" + r[0][0] + \" \" + flat[5] + \" \" + sizeof(new int[n][3]) +\n"
      "              \" \" + cube[1][1][2] + \" \" + ((int*)(void*) cube)[11] + \" \" + sizeof(new int[n][2][3]));\n"
      "struct S { int a; int b = 5; S(int x) { a = x + 1; } }\n"
      "S[2]* s = new S[n][2](7);\n"
      "S* t = (S*)(void*) s;\n"
      // Without initial values each structure is a copy of its initial image.
      "S[2]* plain = new S[n][2];\n"
      "Console.print(\" \" + t[0].a + t[1].a + t[2].a + t[3].a + \" \" + s[1][1].a + \" \" + plain[1][1].b + plain[1][1].a);\n"
      // The buffer holds n rows of three and no more.
      "int past = flat[6];\n");
  EXPECT_EQ(ran.exitCode, 1);
  EXPECT_EQ(ran.out, "7 1 7 24 4 4 48 8888 8 50");
  EXPECT_NE(ran.AllErrors().find("script.sv:14: PointerOutOfBoundsException"), std::string::npos)
      << ran.AllErrors();
}

// One dimension with an initial value: every number takes it, and each structure is
// constructed in turn from the lowest address up.
TEST(SorvathNewArrays, InitialValuesFillEveryElementInAddressOrder) {
  const auto ran = RunScript(
      "long k = 0;\n"
      "struct S { long a; S(long x) { a = x * 10 + k; k = k + 1; } }\n"
      "byte* b = new byte[4](7);\n"
      "int* w = new int[3](-5);\n"
      "S* s = new S[3](1);\n"
      "Console.print(\"\" + b[0] + b[3] + \" \" + w[0] + w[2] + \" \" + s[0].a + \" \" + s[1].a + \" \" + s[2].a + \" \" + k);\n"
      "int past = b[4];\n");
  EXPECT_EQ(ran.exitCode, 1);
  EXPECT_EQ(ran.out, "77 -5-5 10 11 12 3");
  EXPECT_NE(ran.AllErrors().find("script.sv:7: PointerOutOfBoundsException"), std::string::npos) << ran.AllErrors();
}

TEST(SorvathNewArrays, FurtherDimensionsAreNonNegativeConstants) {
  struct Row {
    const char *program;
    const char *error;
  } rows[] = {
      {"long n = 2; long m = 3; int[3]* r = new int[n][m];", "script.sv(1:49):error: 配列要素数が不正です"},
      {"long n = 2; int[3]* r = new int[n][-1];", "script.sv(1:38):error: 配列要素数が不正です"},
      {"long n = 2; int[3]* r = new int[n][2.0];", "script.sv(1:39):error: 配列要素数が不正です"},
      {"long n = 2; int[3]* r = new int[n][3;", "script.sv(1:36):error: '[' 括弧が ']' と対応していません"},
      // Rows of numbers take no initial values; rows of structures are constructed.
      {"long n = 2; int[3]* r = new int[n][3](1);", "script.sv(1:40):error: 構文エラーです (uint8)"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.program);
    const auto ran = RunScript(row.program);
    EXPECT_EQ(ran.exitCode, 1);
    ASSERT_FALSE(ran.errors.empty());
    EXPECT_EQ(ran.errors[0], std::string(row.error) + "\n");
  }
}

// A data-array type named after `new` (through its alias) is a value type like the others:
// `new Row[n]` makes n rows, as `new int[n][3]` does; its rows of structures are constructed
// and its rows of numbers take no initial values.
TEST(SorvathNewArrays, ADataArrayTypeMakesRowsOfItself) {
  const auto ran = RunScript(
      "typedef Row = int[3];\n"
      "long n = 2;\n"
      "Row* r = new Row[n];\n"
      "r[1][2] = 7;\n"
      "int* flat = (int*)(void*) r;\n"
      "Row* one = new Row;\n"
      "one[0][2] = 3;\n"
      "Row[2]* cube = new Row[n][2];\n"
      "cube[1][1][2] = 4;\n"
      "struct S { int a; S(int x) { a = x + 1; } }\n"
      "typedef Pair = S[2];\n"
      "Pair* p = new Pair[n](7);\n"
      "S* t = (S*)(void*) p;\n"
      "Console.print(\"\" + flat[5] + \" \" + sizeof(new Row[n]) + \" \" + one[0][2] + \" \" + sizeof(new Row) +\n"
      "              \" \" + ((int*)(void*) cube)[11] + \" \" + sizeof(new Row[n][2]) + \" \" + t[0].a + t[3].a);\n"
      "int past = flat[6];\n");
  EXPECT_EQ(ran.exitCode, 1) << ran.AllErrors();
  EXPECT_EQ(ran.out, "7 24 3 12 4 48 88");
  EXPECT_NE(ran.AllErrors().find("script.sv:16: PointerOutOfBoundsException"), std::string::npos)
      << ran.AllErrors();
  const auto refused = RunScript("typedef Row = int[3]; Row* r = new Row[2](1);");
  ASSERT_FALSE(refused.errors.empty());
  EXPECT_EQ(refused.errors[0], "script.sv(1:44):error: 構文エラーです (uint8)\n");
}

}  // namespace
