// A structure declared const, as an argument or as a member, is held through a pointer to a
// const structure: its members can be read but not written. A const Array or Map variable,
// local or global, lets its elements be read but not replaced.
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

TEST(SorvathConstStructures, ConstContainersRefuseElementStoresWhereverTheyLive) {
  const char *refused = "error: const 修飾されたオブジェクトを変更しようとしています\n";
  struct Row {
    const char *program;
    const char *place;  // where the refused store stands
  } rows[] = {
      {"void f() {\n  const Array a = [\"c\", \"d\"];\n  a[0] = \"x\";\n}\n", "script.sv(3:12):"},
      {"const Array a = [\"c\", \"d\"];\nvoid f() {\n  a[0] = \"x\";\n}\n", "script.sv(3:12):"},
      {"void f() {\n  const Map m = {k: \"c\"};\n  m[\"k\"] = \"x\";\n}\n", "script.sv(3:14):"},
      {"const Map m = {k: \"c\"};\nvoid f() {\n  m[\"k\"] = \"x\";\n}\n", "script.sv(3:14):"},
      {"void f() {\n  const Array a = [\"c\"];\n  { a[0] = \"x\"; }\n}\n", "script.sv(3:14):"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.program);
    const auto ran = RunScript(row.program);
    EXPECT_EQ(ran.exitCode, 1);
    ASSERT_FALSE(ran.errors.empty());
    EXPECT_EQ(ran.errors[0], std::string(row.place) + refused);
  }

  const auto read = RunScript(
      "const Array g = [\"a\", \"b\"];\n"
      "void f() { const Array a = [\"c\", \"d\"]; const Map m = {k: \"e\"};\n"
      "  String s = (String) a[1]; String t = (String) g[0]; String u = (String) m[\"k\"];\n"
      "  Console.print(s + t + u + a.length()); }\nf();\n");
  EXPECT_EQ(read.exitCode, 0) << read.AllErrors();
  EXPECT_EQ(read.out, "dae2");
}

// A structure reached through a pointer to const is const however it is reached: by a
// subscript of the pointer or through "*". A const pointer to structures that are not const
// (the pointer itself cannot be set) and a pointer member read through a const object (a
// const pointer to data that is not) still write through.
TEST(SorvathConstStructures, StructuresBehindAPointerToConstAreNotWritten) {
  const std::string head = "struct S { int[4] v; int a; }\n";
  struct Row {
    const char *program;
    const char *error;
  } rows[] = {
      {"void f(const S* p) { p[1].a = 7; }", "script.sv(2:31):error: const 修飾された記憶領域へ書き込もうとしています\n"},
      {"void f(const S* p) { p[0].v[1] = 7; }",
       "script.sv(2:34):error: const 修飾された記憶領域へ書き込もうとしています\n"},
      {"void f(const S* p) { (*p).a = 7; }", "script.sv(2:31):error: const 修飾された記憶領域へ書き込もうとしています\n"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.program);
    const auto ran = RunScript(head + row.program);
    EXPECT_EQ(ran.exitCode, 1);
    ASSERT_FALSE(ran.errors.empty());
    EXPECT_EQ(ran.errors[0], row.error);
  }

  const auto written = RunScript(head +
                                 "class C { public int* q; }\n"
                                 "void f(S* const p, const C c) { p[1].a = 7; (*p).v[2] = 3; c.q[1] = 5; }\n"
                                 "S* s = new S[2]; C k = new C; k.q = new int[2]; f(s, k);\n"
                                 "void g(const S* p) { Console.print(\" \" + p[1].a + (*p).v[2]); }\n"
                                 "Console.print(\"\" + s[1].a + s[0].v[2] + k.q[1]); g(s);\n");
  EXPECT_EQ(written.exitCode, 0) << written.AllErrors();
  EXPECT_EQ(written.out, "735 73");
}

// A data array declared const as an argument is held through a pointer to its const first
// element: the caller's array of the same shape is passed, read, and not written. With two
// dimensions the element is itself a data array, const only on the callee's side.
TEST(SorvathConstStructures, ConstDataArrayArgumentsTakeTheCallersArray) {
  const auto read = RunScript(
      "int f(const int[4][3] a) { return a[1][2] + a[3][0]; }\n"
      "int g(const int[4] a) { return a[1]; }\n"
      "void h(const int[3]* p) { Console.print(\" \" + p[1][2]); }\n"
      "int[4][3] b; b[1][2] = 5; b[3][0] = 2; int[4] c; c[1] = 7;\n"
      "Console.print(\"\" + f(b) + g(c)); int[3]* q = b; h(q);\n");
  EXPECT_EQ(read.exitCode, 0) << read.AllErrors();
  EXPECT_EQ(read.out, "77 5");

  struct Row {
    const char *program;
    int exitCode;
    const char *message;
  } rows[] = {
      {"void f(const int[4][3] a) { a[1][2] = 9; }", 1,
       "script.sv(1:39):error: const 修飾された記憶領域へ書き込もうとしています\n"},
      // Dropping const is told, as for a pointer to a const int.
      {"void f(const int[4][3] a) { int[3]* p = a; }", 0,
       "script.sv(1:41):warning: 'const int[3]*' を 'int[3]*' に暗黙に変換しています\n"},
      {"void f(const int* a) { int* p = a; }", 0, "script.sv(1:33):warning: 'const int*' を 'int*' に暗黙に変換しています\n"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.program);
    const auto ran = RunScript(row.program);
    EXPECT_EQ(ran.exitCode, row.exitCode);
    ASSERT_FALSE(ran.errors.empty());
    EXPECT_EQ(ran.errors[0], row.message);
  }
}

}  // namespace
