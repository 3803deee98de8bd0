// What the compiler writes for faulty programs: one located error per statement, and a bounded
// number of lines in a time that grows with the text, whatever the text holds.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/sorvath/stdlib/script_run.h"

namespace {

using SorvathTest::RunScript;

TEST(SorvathDiagnosticPrograms, OneStatementReportsOneError) {
  std::string nested = "class Box<T> { public T v; }\n";
  for (int i = 0; i < 255; ++i) nested += "Box<";
  nested += "int";
  for (int i = 0; i < 255; ++i) nested += ">";
  nested += " x;\n";
  const auto ran = RunScript(nested);
  EXPECT_EQ(ran.exitCode, 1);
  ASSERT_EQ(ran.errors.size(), 1u) << ran.AllErrors();
  EXPECT_EQ(ran.errors[0].rfind("script.sv(2:", 0), 0u) << ran.errors[0];
}

TEST(SorvathDiagnosticPrograms, EveryLineCarriesTheFileLineAndColumn) {
  struct Row {
    const char *name;
    std::string text;
    std::string expected;
  } rows[] = {
      {"first line", "long a = b;\n", "script.sv(1:10):error: 未定義シンボルです (b)\n"},
      {"later line", "long a = 1;\n  long c = d;\n", "script.sv(2:12):error: 未定義シンボルです (d)\n"},
      {"end of the text", "long a = (1", "script.sv(1:11):error: '(' 括弧が ')' と対応していません\n"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const auto ran = RunScript(row.text);
    EXPECT_EQ(ran.exitCode, 1);
    EXPECT_EQ(ran.AllErrors(), row.expected);
  }
}

// A statement cut short by an error leaves the parser where the next statement can be read: a
// bracket the statement leaves open takes nothing after its ";" with it, and the token that
// stopped an expression is left for what follows it. Each second statement reports its own error.
TEST(SorvathDiagnosticPrograms, AFaultyStatementLeavesTheNextOneItsErrors) {
  const std::string paren = "'(' 括弧が ')' と対応していません";
  const std::string next = "error: 未定義シンボルです (c)\n";
  struct Row {
    const char *name;
    const char *text;
    std::string expected;
  } rows[] = {
      {"open parenthesis in a variable's value", "long a = (1 + 2;\nlong b = c;\n",
       "script.sv(1:15):error: " + paren + "\nscript.sv(2:10):" + next},
      {"and a statement between", "long a = (1 + 2;\nlong d = 1;\nlong b = c;\n",
       "script.sv(1:15):error: " + paren + "\nscript.sv(3:10):" + next},
      {"open bracket of an array", "long a[3] = [1, 2;\nlong b = c;\n",
       "script.sv(1:17):error: 要素リストが ',' 記号で分割されていません\nscript.sv(2:10):" + next},
      {"open parenthesis of a functional cast", "long a = long(1 ;\nlong b = c;\n",
       "script.sv(1:16):error: " + paren + "\nscript.sv(2:10):" + next},
      {"the semicolon inside a string", "String s = (\"a;b\" + 1;\nlong b = c;\n",
       "script.sv(1:21):error: " + paren + "\nscript.sv(2:10):" + next},
      {"member of a class", "class K { long a = (1; long b = c; }\n",
       "script.sv(1:21):error: " + paren + "\nscript.sv(1:33):" + next},
      // The ";" of a function literal's body is the value's own.
      {"open parenthesis around a function literal", "Function f = (function () { long z = 1; };\nlong b = c;\n",
       "script.sv(1:41):error: " + paren + "\nscript.sv(2:10):" + next},
      {"local of a function", "void f() {\n  long a = (1 + 2;\n  long b = c;\n}\n",
       "script.sv(2:17):error: " + paren + "\nscript.sv(3:12):" + next},
      {"argument list", "void g(long x) {}\ng(1;\nlong b = c;\n",
       "script.sv(2:3):error: 引数が ',' 記号で分割されていません\nscript.sv(3:10):" + next},
      {"condition of an if", "long a = 1;\nif (a > 0 { a = 2; }\nlong b = c;\n",
       "script.sv(2:11):error: '{' は有効な演算子ではありません\nscript.sv(3:10):" + next},
      {"condition of a while", "long a = 1;\nwhile (a < 0 { a = 2; }\nlong b = c;\n",
       "script.sv(2:14):error: '{' は有効な演算子ではありません\nscript.sv(3:10):" + next},
      {"call with a missing comma", "void f(long x, long y) {}\nf(1 2);\nlong b = c;\n",
       "script.sv(2:5):error: '2' は有効な演算子ではありません\nscript.sv(3:10):" + next},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const auto ran = RunScript(row.text);
    EXPECT_EQ(ran.exitCode, 1);
    EXPECT_EQ(ran.AllErrors(), row.expected);
  }
}

TEST(SorvathDiagnosticPrograms, AConstElementOfAnArrayOrMapTypeIsWarnedOfOnceWhereverItIsDeclared) {
  const std::string warning = "warning: 'const String' : オブジェクト配列の要素型に const は使用できません\n";
  struct Row {
    const char *name;
    std::string text;
    std::string place;
  } rows[] = {
      {"local", "void f() { Array<const String> a = [\"x\"]; } f();\n", "script.sv(1:29):"},
      {"global", "Map<const String> m = {k: \"v\"};\n", "script.sv(1:16):"},
      {"parameter", "int h(Array<const String> a) { return a.length(); } h([\"z\"]);\n", "script.sv(1:24):"},
      {"member", "class K { Array<const String> m; }\n", "script.sv(1:28):"},
      {"member with a modifier", "class K { public Array<const String> m; }\n", "script.sv(1:35):"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const auto ran = RunScript(row.text);
    EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
    EXPECT_EQ(ran.AllErrors(), row.place + warning);
  }
}

// A type's length below one is refused where the declaration reads its type with errors told (a
// member); where the compiler only tries whether a type follows (a local declaration, sizeof) it
// is one element.
TEST(SorvathDiagnosticPrograms, ALengthBelowOneIsRefusedOnlyWhereTheTypeIsReadWithItsErrors) {
  const auto member = RunScript("class K { public int[0] m; }\n");
  EXPECT_EQ(member.exitCode, 1);
  EXPECT_EQ(member.AllErrors(), "script.sv(1:22):error: '0' : 配列長が不正な値です\n");
  const auto tried = RunScript(
      "void f() { int[0] a; int[2][-1] b; Console.print(\"\" + sizeof(a) + \" \" + sizeof(b)); } f();\n"
      "Console.print(\" \" + sizeof(int[0]));\n");
  EXPECT_EQ(tried.exitCode, 0) << tried.AllErrors();
  EXPECT_EQ(tried.out, "4 8 4");
}

// "const void*" points at const data: a const value's address goes in without the warning that
// dropping its const earns, which a plain "void*" still gets.
TEST(SorvathDiagnosticPrograms, AConstVoidPointerTakesAConstValueWithoutAWarning) {
  const auto ran = RunScript("const int k = 3; const void* q = k; void* r = k;\n");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.AllErrors(),
            "script.sv(1:47):warning: 'const int' を 'void*' に暗黙に変換しています\n"
            "script.sv(1:47):warning: 'const int*' を 'void*' に暗黙に変換しています\n");
}

// A pointer's own const stays with its variable: copying it into a plain pointer drops nothing
// and earns no warning (a const method's this, a const pointer variable), while a pointer to
// const memory copied into a pointer to writable memory still does.
TEST(SorvathDiagnosticPrograms, CopyingAConstPointerWarnsOnlyWhenItsMemoryLosesConst) {
  const auto ran = RunScript(
      "struct A { int a; int get() const { const A* p = this; return p.a; } }\n"
      "A* m = new A[1]; m[0].a = 5; A*const q = m; A* r = q;\n"
      "const A* c = m; A* w = c;\n"
      "Console.print(\"\" + m[0].get() + r[0].a);\n");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "55");
  EXPECT_EQ(ran.AllErrors(), "script.sv(3:24):warning: 'const A*' を 'A*' に暗黙に変換しています\n");
}

// A class made from type arguments (an Array, a Task, a Thread) takes none of the words before
// its name: "const" there does not make the variable const.
TEST(SorvathDiagnosticPrograms, ConstBeforeAClassMadeFromTypeArgumentsIsDropped) {
  const auto ran = RunScript(
      "const Array<String> a = null; a = null; const Task<int> t = null; t = null;"
      " const Thread<int> h = null; h = null; Console.print(\"ok\");\n");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.AllErrors(), "");
  EXPECT_EQ(ran.out, "ok");
}

// Bounded by time: a location once counted lines from the start of the text for every message,
// and every stray character wrote its own line.
TEST(SorvathDiagnosticPrograms, ManyErrorsAreCappedAndFoundInLinearTime) {
  const std::string comment = "// " + std::string(1000, 'c') + "\n";
  std::string text;
  for (int i = 0; i < 2000; ++i) text += comment;
  for (int i = 0; i < 100000; ++i) text += "}\n";
  const auto begin = std::chrono::steady_clock::now();
  const auto ran = RunScript(text);
  const auto took = std::chrono::steady_clock::now() - begin;
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 3000);
  EXPECT_EQ(ran.exitCode, 1);
  ASSERT_EQ(ran.errors.size(), 101u);
  EXPECT_EQ(ran.errors[0], "script.sv(2001:1):error: 未定義シンボルです (})\n");
  EXPECT_EQ(ran.errors[99], "script.sv(2100:1):error: 未定義シンボルです (})\n");
  EXPECT_EQ(ran.errors[100], "script.sv:error: 99900 more errors not shown\n");
}

}  // namespace

namespace {

// An operand that begins with a reserved word no operand takes is told as such, and an
// operator name that is no operator names the token first.
TEST(SorvathDiagnosticPrograms, OperandWordsThatBeginNoOperandAreNamed) {
  struct Row {
    const char *program;
    const char *error;
  } rows[] = {
      {"long a = 1 + void;", "script.sv(1:17):error: 'void' : 予約語の構文エラーです\n"},
      {"long a = 1 + auto;", "script.sv(1:17):error: 'auto' : 予約語の構文エラーです\n"},
      {"auto f = operator foo;", "script.sv(1:21):error: 'foo' : 有効な演算子ではありません\n"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.program);
    const auto ran = RunScript(row.program);
    EXPECT_EQ(ran.exitCode, 1);
    ASSERT_FALSE(ran.errors.empty());
    EXPECT_EQ(ran.errors[0], row.error);
  }
}

}  // namespace
