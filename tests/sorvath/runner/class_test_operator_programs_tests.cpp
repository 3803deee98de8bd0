// "instanceof" and ".*" in whole programs: each program checks its own results and throws on
// a wrong one; the refused forms report their own error.
#include <gtest/gtest.h>

#include <string>

#include "tests/sorvath/stdlib/script_run.h"

namespace {

using SorvathTest::RunScript;

constexpr char kClasses[] =
    "class A { public int v; public int get() { return v + 1; } }\n"
    "class B extends A { }\n"
    "class C { }\n"
    "A a = new A();\nB b = new B();\nObject o = b;\nObject n = null;\n";

// Rows expecting a match throw when the test is false, the others when it is true. A null or a
// number on the left must give false, not an error. In the precedence row, b instanceof A == true
// has to group as (b instanceof A) == true.
TEST(SorvathClassTestOperators, InstanceofTestsTheClassOfTheObject) {
  struct Row {
    const char *name;
    const char *statement;
  } rows[] = {
      {"derived", "if (!(b instanceof A)) throw \"x\";"},
      {"through Object", "if (!(o instanceof B)) throw \"x\";"},
      {"same class", "if (!(a instanceof A)) throw \"x\";"},
      {"base is no derived", "if (a instanceof B) throw \"x\";"},
      {"unrelated class", "if (o instanceof C) throw \"x\";"},
      {"null left operand", "if (n instanceof A) throw \"x\";"},
      {"a number", "int k = 3; if (k instanceof A) throw \"x\";"},
      {"binds like a comparison", "boolean t = b instanceof A == true; if (!t) throw \"x\";"},
      {"folded constant", "const boolean t = \"text\" instanceof String; if (!t) throw \"x\";"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const auto ran = RunScript(std::string(kClasses) + row.statement + "\n");
    EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  }
}

// get() returns v + 1, so v = 4 must give 5 and v = 9 must give 10; the differing values show
// which object was bound. b also reaches get through its base class. The inner parentheses bind
// the function before the call.
TEST(SorvathClassTestOperators, MemberPointerBindsTheFunctionToTheObject) {
  const auto ran = RunScript(std::string(kClasses) +
                             "a.v = 4;\nb.v = 9;\n"
                             "if ((a.*A::get)() != 5) throw \"a\";\n"
                             "if ((b.*A::get)() != 10) throw \"b\";\n");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
}

TEST(SorvathClassTestOperators, RightOperandsOfTheWrongKindAreRefused) {
  struct Row {
    const char *name;
    const char *statement;
    // Whole expected output, newline included. The column is that of the right operand: in
    // "boolean t = a instanceof 5;" the 5 is character 26.
    std::string error;
  } rows[] = {
      {"instanceof a number", "boolean t = a instanceof 5;",
       "script.sv(8:26):error: 'instanceof' 演算子の右辺がクラスではありません\n"},
      {"instanceof a variable", "boolean t = a instanceof o;",
       "script.sv(8:26):error: 'instanceof' 演算子の右辺がクラスではありません\n"},
      {"member pointer to a number", "int q = 5; int z = a.*q;",
       "script.sv(8:23):error: '.*' 演算子の右辺が関数ではありません\n"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const auto ran = RunScript(std::string(kClasses) + row.statement + "\n");
    EXPECT_EQ(ran.exitCode, 1);
    // Exact equality also fails the row if a second message follows the expected one.
    EXPECT_EQ(ran.AllErrors(), row.error);
  }
}

}  // namespace
