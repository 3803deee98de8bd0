// A structure that declares "[" answers a subscript with its operator wherever it is held: a
// local, a global, a member of an object or of another structure, a structure reached through
// a pointer, an element of an array. Arrays and pointer variables keep indexing memory.
#include <gtest/gtest.h>

#include <string>

#include "tests/sorvath/stdlib/script_run.h"

namespace {

using SorvathTest::RunScript;

const std::string kDeclarations =
    "struct S { int[4] v; int operator [] (int i) const { return v[i] * 10 + i; } }\n"
    "class C { public S s; }\n"
    "struct T { S s; }\n"
    "S gs; T gt; S[3] ga; C gc = new C;\n";

TEST(SorvathStructureSubscripts, CallTheOperatorWhereverTheStructureIsHeld) {
  const struct {
    const char *name;
    const char *body;
    const char *expected;
  } rows[] = {
      {"local", "S s; s.v[2] = 4; Console.print(\"\" + s[2]);", "42"},
      {"global", "gs.v[2] = 4; Console.print(\"\" + gs[2]);", "42"},
      {"global in parentheses", "gs.v[1] = 4; Console.print(\"\" + (gs)[1]);", "41"},
      {"member of an object", "C c = new C; c.s.v[3] = 5; Console.print(\"\" + c.s[3]);", "53"},
      {"member of a global object", "gc.s.v[3] = 5; Console.print(\"\" + gc.s[3]);", "53"},
      {"member of a local structure", "T t; t.s.v[2] = 6; Console.print(\"\" + t.s[2]);", "62"},
      {"member of a global structure", "gt.s.v[2] = 6; Console.print(\"\" + gt.s[2]);", "62"},
      {"member through a pointer", "T* q = new T; q.s.v[1] = 7; Console.print(\"\" + q.s[1]);", "71"},
      {"element of a local array", "S[3] a; a[1].v[2] = 8; Console.print(\"\" + a[1][2]);", "82"},
      {"element of a global array", "ga[2].v[0] = 8; Console.print(\"\" + ga[2][0]);", "80"},
      {"element through a pointer", "S* p = new S[2]; p[1].v[3] = 9; Console.print(\"\" + p[1][3]);", "93"},
      {"dereferenced pointer", "S* p = new S; p.v[2] = 9; Console.print(\"\" + (*p)[2]);", "92"},
      {"dereferenced structure", "gs.v[0] = 2; Console.print(\"\" + (*gs)[0]);", "20"},
      {"structure cast to a pointer", "gs.v[1] = 6; Console.print(\"\" + ((S*) gs)[0][1]);", "61"},
      {"moved pointer", "S* p = new S[2]; p[1].v[0] = 3; Console.print(\"\" + (p + 1)[0][0]);", "30"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    for (const std::string &program : SorvathTest::InAFunctionAndAtTheTopLevel(kDeclarations, row.body)) {
      const auto ran = RunScript(program);
      EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
      EXPECT_EQ(ran.out, row.expected);
    }
  }
}

// An argument declared as a structure is held as a pointer to the caller's structure, and
// the body uses it as that structure: its subscripts and its unary operators are the
// structure's own. An argument declared as a pointer indexes memory.
TEST(SorvathStructureSubscripts, ArgumentsDeclaredAsStructuresUseTheirOperators) {
  const auto ran = RunScript(
      "struct S { int[4] v; int operator [] (int i) const { return v[i] * 10 + i; }"
      " int operator - () const { return -v[1]; } int operator ++ () { v[1] += 5; return v[1]; } }\n"
      "int f(S s) { int x = s++; return s[1] + -s + x; }\n"
      "int g(const S s, S* p) { return s[2] + p[1][2]; }\n"
      "S a; a.v[1] = 2; a.v[2] = 3; S* q = new S[2]; q[1].v[2] = 4;\n"
      "Console.print(\"\" + f(a) + \" \" + a.v[1] + \" \" + g(a, q));\n");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "71 7 74");
}

// Without a fitting operator the subscript is refused as it is on a local, and a const
// structure refuses an operator that may change it.
TEST(SorvathStructureSubscripts, RefuseWhatTheStructureDoesNotOffer) {
  const std::string head =
      "struct P { int a; }\n"
      "struct S { int[4] v; int operator [] (int i) { return v[i]; } }\n"
      "class C { public P p; public const S cs; public S s; }\n"
      "P gp; C c = new C;\n";
  const struct {
    const char *line;
    const char *error;
  } rows[] = {
      {"int x = gp[0];", "script.sv(5:13):error: 有効な演算子ではありません ([])\n"},
      {"int x = c.p[0];", "script.sv(5:14):error: 有効な演算子ではありません ([])\n"},
      {"int x = c.s[\"a\"];", "script.sv(5:16):error: 有効な演算子ではありません ([])\n"},
      {"int x = c.cs[1];", "script.sv(5:15):error: const な変数に対して '[' 演算子を使用しています\n"},
      {"int f(S* p) { return p[1]; }", "script.sv(5:25):error: 'S*' を 'int' に変換できません\n"},
      {"int f(const S s) { return s[1]; }", "script.sv(5:30):error: const な変数に対して '[' 演算子を使用しています\n"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.line);
    const auto ran = RunScript(head + row.line + "\n");
    EXPECT_EQ(ran.exitCode, 1);
    ASSERT_FALSE(ran.errors.empty());
    EXPECT_EQ(ran.errors[0], row.error);
  }
}

}  // namespace
