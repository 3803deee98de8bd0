// Unary operators on structures and on pointers a program may not move.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// ++ and -- on a structure in memory call its own operator functions, before and after the
// operand alike; a pointer to structures is still stepped, and a structure without the
// operator is told so.
TEST(SorvathUnaryOperators, StructuresInMemoryStepThroughTheirOwnOperators) {
  const auto ran = RunScript(
      "struct S { int a; int operator ++ () { a += 10; return a; } int operator -- () { a -= 1; return a; } }\n"
      "S s; s.a = 1;\n"
      "int x = s++; int y = ++s; int z = s--;\n"
      "S* p = new S[2]; p[1].a = 7;\n"
      "p++; (*p)++;\n"
      "Console.print(\"\" + x + \" \" + y + \" \" + z + \" \" + s.a + \" \" + p.a);\n");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "11 21 20 20 17");

  struct Row {
    const char *program;
    const char *error;
  } rows[] = {
      {"struct S { int a; } S s; s++;", "script.sv(1:28):error: 'S*' : '++' は定義されていない演算子です"},
      {"struct S { int a; } S s; ++s;", "script.sv(1:28):error: 'S*' : '++' は定義されていない演算子です"},
      {"struct S { int a; } S s; s--;", "script.sv(1:28):error: 'S*' : '--' は定義されていない演算子です"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.program);
    const auto plain = RunScript(row.program);
    ASSERT_FALSE(plain.errors.empty());
    EXPECT_EQ(plain.errors[0], std::string(row.error) + "\n");
  }
}

// A structure reached through a raw fetched address has no operator functions to call, as
// for its binary operators; the program is not run.
TEST(SorvathUnaryOperators, StructuresThroughFetchAddrRefuseTheirOperators) {
  const auto ran = RunScript(
      "struct S { int a; int operator - () const { return -a; } }\n"
      "S* p = new S[2];\n"
      "fetch_addr S* q = p;\n"
      "int x = -(*q);\n");
  EXPECT_EQ(ran.exitCode, 1);
  std::vector<std::string> errors;
  for (const std::string &line : ran.errors) {
    if (line.find(":error:") != std::string::npos) errors.push_back(line);
  }
  ASSERT_EQ(errors.size(), 1u) << ran.AllErrors();
  EXPECT_EQ(errors[0], "script.sv(4:13):error: 'S*' : fetch_addr ポインタから構造体の operator - を呼び出すことはできません\n");
}

// A structure in a local's slots answers as one in memory: its own operators, the stepping
// ones included, in a function's frame and in a block of the top level.
TEST(SorvathUnaryOperators, LocalStructuresUseTheirOwnOperators) {
  const std::string declarations =
      "struct S { int a; int operator - () const { return -a; } int operator ~ () const { return a * 2; }"
      " int operator ++ () { a += 10; return a; } }\n";
  for (const std::string &program : SorvathTest::InAFunctionAndAtTheTopLevel(
           declarations, "S s; s.a = 3; int x = s++; int y = ++s;"
                         " Console.print(\"\" + -s + \" \" + ~s + \" \" + x + \" \" + y + \" \" + s.a);")) {
    SCOPED_TRACE(program);
    const auto ran = RunScript(program);
    EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
    EXPECT_EQ(ran.out, "-23 46 13 23 23");
  }
}

// An operator function that changes its structure is refused a const one, wherever the
// structure lies; one declared const still serves it.
TEST(SorvathUnaryOperators, ConstStructuresTakeOnlyTheirConstOperators) {
  const std::string declarations =
      "struct S { int a; int operator ++ () { a += 10; return a; } int operator - () const { return -a; } }\n";
  struct Row {
    const char *program;
    const char *error;
  } rows[] = {
      {"S* p = new S; const S* q = p; ++(*q);", "script.sv(2:36):error: const な変数に対して '++' 演算子を使用しています"},
      {"int f(const S s) { return ++s; } S t; f(t);", "script.sv(2:29):error: const な変数に対して '++' 演算子を使用しています"},
      // A const structure of the top level is a constant of its own.
      {"const S s = { 3 }; ++s;", "script.sv(2:22):error: const な変数に対して '++' 演算子を使用しています"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.program);
    const auto ran = RunScript(declarations + row.program);
    EXPECT_EQ(ran.exitCode, 1);
    ASSERT_FALSE(ran.errors.empty());
    EXPECT_EQ(ran.errors[0], std::string(row.error) + "\n");
  }
  const auto kept = RunScript(declarations +
                              "S* p = new S; p.a = 2; const S* q = p; const S s = { 3 };"
                              " Console.print(\"\" + -(*q) + \" \" + -s);");
  EXPECT_EQ(kept.exitCode, 0) << kept.AllErrors();
  EXPECT_EQ(kept.out, "-2 -3");
}

}  // namespace
