// The "::" operator in whole programs: a class, a value or a namespace on its left, a member on
// its right, and each faulty form reported once with the compiler's own text.
#include <gtest/gtest.h>

#include <string>

#include "tests/sorvath/stdlib/script_run.h"

namespace {

using SorvathTest::RunScript;

const char kClass[] =
    "class C {\n"
    "  public static int f(int a) { return a + 1; }\n"
    "  public static int f(String s) { return 7; }\n"
    "  public int operator [ ] (int i) { return i; }\n"
    "}\n";

// A class name gives every function of the name, a value its class's, a namespace its member.
TEST(SorvathScopeOperatorPrograms, TheLeftSideNamesWhereTheMemberIsLookedUp) {
  const auto ran = RunScript(std::string(kClass) +
                             "namespace N { int k = 5; }\n"
                             "C c = new C();\n"
                             "Console.print(\"\" + C::f(3) + \" \" + C::f(\"x\") + \" \" + c::f(9) + \" \" + N::k);\n");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "4 7 10 5");
}

TEST(SorvathScopeOperatorPrograms, FaultyFormsAreReportedOnce) {
  const struct {
    const char *name;
    const char *line;
    const char *expected;
  } rows[] = {
      {"a number on the left", "auto x = 5::f;", "script.sv(6:12):error: '::' 演算子の左辺は名前空間かクラスでなければなりません\n"},
      {"no closing bracket", "auto x = C::operator [;", "script.sv(6:22):error: '[' が ']' と対応していません\n"},
      {"no operator", "auto x = C::operator foo;", "script.sv(6:24):error: 有効な演算子ではありません (foo)\n"},
      {"an operator that cannot be overloaded", "auto x = C::operator .;",
       "script.sv(6:22):error: '.' : オーバーロードできない演算子です\n"},
      {"no word after the operator", "auto x = C::123;", "script.sv(6:15):error: '123' : 有効なメンバではありません\n"},
      {"no such member", "auto x = C::nothing;", "script.sv(6:19):error: 'nothing' : 有効なメンバではありません\n"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    const auto ran = RunScript(std::string(kClass) + row.line + "\n");
    EXPECT_EQ(ran.exitCode, 1);
    EXPECT_EQ(ran.AllErrors(), row.expected);
  }
}

}  // namespace
