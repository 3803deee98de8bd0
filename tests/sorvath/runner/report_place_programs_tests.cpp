// Where a program's failures are reported: a cast the language allows compiles instead of
// raising the compiler's own error, a run-time exception is told once at the line it was
// thrown from, a directive's error stands on the directive's line, and a goto to a label
// no one defines, or one it cannot reach, is told at the goto.
#include <gtest/gtest.h>

#include <string>

#include "tests/sorvath/stdlib/script_run.h"

namespace {

using SorvathTest::RunScript;

TEST(SorvathReportPlaces, AMemberArrayCastToAPointerCompilesAsItsImplicitConversion) {
  const auto ran = RunScript(
      "class R { public ubyte h[16]; }\n"
      "R r = new R;\n"
      "void* p = (void*) r.h;\n"
      "void* q = r.h;\n"
      "ubyte* b = (ubyte*) r.h;\n"
      "b[3] = 7;\n"
      "Console.print(\"\" + r.h[3] + \" \" + (p == q));\n");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.AllErrors(), "");
  EXPECT_EQ(ran.out, "7 1");
}

TEST(SorvathReportPlaces, EachFailureStandsOnItsOwnLine) {
  struct Row {
    const char *name;
    const char *program;
    const char *errors;
  } rows[] = {
      {"a plain throw", "long a = 1;\nthrow \"plain\";\nlong b = 2;\n", "script.sv:2: String: plain\n"},
      {"a throw inside a function", "long f(long x) {\n  if (x > 0)\n    throw \"deep\";\n  return x;\n}\nf(1);\n",
       "script.sv:3: String: deep\n"},
      {"a division at run time", "long zero = 0;\nlong a = 5 / zero;\n",
       "script.sv:2: ArithmeticException: ゼロで除算しています\n"},
      {"an unknown module", "@import \"nosuch\"\nlong a = 1;\n",
       "script.sv(1:7):error: 'nosuch' : モジュールが見つかりません\n"},
      {"an unknown file", "long a = 1;\n@include \"nofile.sv\"\n",
       "script.sv(2:8):error: 'nofile.sv' : ソースファイルが見つかりません\n"},
      {"an author's error", "\n@error not yet\n", "script.sv(2:6):error: not yet\n"},
      {"gotos to a label no one defines", "void f() {\n  long a = 1;\n  goto nowhere;\n  goto nowhere;\n  a = 2;\n}\n",
       "script.sv(3:2):error: 'nowhere' : ラベルが見つかりません\n"},
      {"a goto from a finally back into its try", "long n = 0;\ntry back:\nfinally {\n  if (++n < 3) goto back;\n}\n",
       "script.sv(4:25):error: 'back' : ジャンプできないブロックです\n"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const auto ran = RunScript(row.program);
    EXPECT_EQ(ran.exitCode, 1);
    EXPECT_EQ(ran.AllErrors(), row.errors);
  }
}

}  // namespace
