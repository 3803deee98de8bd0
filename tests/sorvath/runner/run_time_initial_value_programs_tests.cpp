// Variables whose initial value is known only when the code runs: at the top level, in a
// namespace, as a static member and in a function, each holds the value it was given (an object
// variable, const or not, is stored by the enclosing code in text order), or is refused with
// error 88 (a const data variable, which is read as a constant); never a constant that differs.
#include <gtest/gtest.h>

#include <string>

#include "tests/sorvath/stdlib/script_run.h"

namespace {

using SorvathTest::RunScript;

constexpr const char *kHeld = "class K { public int v; public void set() { v = 9; } }\nK a = new K();\na.v = 5;\n";

TEST(SorvathRunTimeInitialValues, HoldTheValueTheyWereGiven) {
  struct Row {
    const char *name;
    const char *code;  // after kHeld
    const char *out;
  } rows[] = {
      {"top-level const object", "const K c = a;\nConsole.print(\"\" + (c === a) + c.v + (c == null));", "150"},
      {"top-level object", "K d = a;\nConsole.print(\"\" + (d === a) + d.v);", "15"},
      {"namespace const object", "namespace N { const K c = a; }\nConsole.print(\"\" + (N::c === a) + N::c.v);", "15"},
      {"static const member, read outside and in its method",
       "class S { public static const K c = a; public static boolean same() { return c === a; } }\n"
       "Console.print(\"\" + (S::c === a) + S.same());",
       "11"},
      {"const object read by a function compiled before the run",
       "const K c = a;\nboolean same() { return c === a; }\nConsole.print(\"\" + same());", "1"},
      {"const String computed from a variable", "String s = \"x\";\nconst String t = s + \"y\";\nConsole.print(t);",
       "xy"},
      {"stored in text order", "const K c = a;\na = new K();\nConsole.print(\"\" + (c === a) + c.v + a.v);", "050"},
      {"const object in a function", "void f() { const K c = a; Console.print(\"\" + (c === a) + c.v); }\nf();",
       "15"},
      {"const String of constants", "const String t = \"x\" + \"y\";\nConsole.print(t);", "xy"},
      {"top-level data from a variable", "long n = 3;\nlong m = n + 1;\nConsole.print(\"\" + m);", "4"},
      {"const data of constants", "const long k = 3;\nconst long m = k + 1;\nConsole.print(\"\" + m);", "4"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const auto ran = RunScript(std::string(kHeld) + row.code + "\n");
    EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
    EXPECT_EQ(ran.out, row.out);
  }
}

TEST(SorvathRunTimeInitialValues, ConstOnesRefuseWhatAConstLocalRefuses) {
  struct Row {
    const char *name;
    const char *code;   // after kHeld
    const char *error;  // the message the program is refused with
  } rows[] = {
      {"top-level const data", "long n = 3;\nconst long m = n;\n", "script.sv(5:16):error: 定数式として評価できません"},
      {"namespace const data", "long n = 3;\nnamespace N { const long m = n; }\n", "error: 定数式として評価できません"},
      {"static const data", "long n = 3;\nclass S { public static const long m = n; }\n",
       "error: 定数式として評価できません"},
      {"assigned", "const K c = a;\nc = null;\n", "error: const 修飾された記憶領域へ書き込もうとしています"},
      {"member assigned", "const K c = a;\nc.v = 7;\n", "error: const 修飾された記憶領域へ書き込もうとしています"},
      {"non-const method called", "const K c = a;\nc.set();\n",
       "error: const なオブジェクトに対して const でないメソッドを呼び出すことはできません"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const auto ran = RunScript(std::string(kHeld) + row.code);
    EXPECT_EQ(ran.exitCode, 1);
    EXPECT_NE(ran.AllErrors().find(row.error), std::string::npos) << ran.AllErrors();
    EXPECT_EQ(ran.out, "");
  }
}

}  // namespace
