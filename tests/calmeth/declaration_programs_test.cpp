// Typed declarations through whole programs: an initialiser is stored into the declared
// variable as "=" stores it, so the variable keeps its declared type and width.
#include <gtest/gtest.h>

#include "program_fixture.h"

namespace CalmethTest {
namespace {

class DeclarationPrograms : public ProgramTest {};

TEST_F(DeclarationPrograms, AnInitialValueTakesTheDeclaredType) {
  const Row rows[] = {
      {"byte b = 300; return b;", "44"},
      {"byte b; b = 300; return b;", "44"},
      {"short s = 70000; return s;", "4464"},
      {"long a = 1, b = 2.0, c = a; b += 1; return \"\" + a + b + c;", "131"},
      {"byte b = 255, c = b + 1; return \"\" + b + \",\" + c;", "-1,0"},
  };
  for (const Row &row : rows) EXPECT_EQ(Run(row.source), row.expected) << row.source;
}

// "new C(...)" hands a few values straight to the constructor: each binds as the element of an
// argument array would (a typed parameter takes its copy, an untyped one the array's), the
// overload is chosen by the values, and a null or a missing overload is the array's way.
TEST_F(DeclarationPrograms, NewHandsItsArgumentsToTheConstructor) {
  const Row rows[] = {
      {"class A { var v; A(v) { v = v + 1; this.v = v; } } long x = 1; A a = new A(x); return \"\" + x + \",\" + a.v;",
       "1,2"},
      {"class F { int v; F(int v) { this.v = v; v = 0; } } long x = 4294967297; F f = new F(x);"
       " return \"\" + f.v + \",\" + x;",
       "1,4294967297"},
      {"class B { long k; B(long a) { k = 1; } B(String s) { k = 2; } } return \"\" + new B(5).k + new B(\"s\").k;", "12"},
      {"class C { var o; C(C other) { o = other; } } C c = new C(null); return \"\" + (c.o == null);", "true"},
      {"class E { E(long a, long b) { } } return new E(1);", "!構築関数の呼び出しで引数がプロトタイプに一致しません"},
  };
  for (const Row &row : rows) EXPECT_EQ(Run(row.source), row.expected) << row.source;
}

}  // namespace
}  // namespace CalmethTest
