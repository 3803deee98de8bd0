// Whole programs that meet null objects where the language gives them a defined result, and
// where it raises instead.
#include <gtest/gtest.h>

#include <string>

#include "tests/sorvath/stdlib/script_run.h"

namespace {

using SorvathTest::RunScript;

TEST(SorvathNullObjectPrograms, NullsReadAsDefinedValuesOrRaise) {
  struct Row {
    const char *program;
    const char *out;
  } rows[] = {
      // A block on no object runs its body and leaves the stack as it found it.
      {"Object o = null; long a = 4;\n"
       "synchronized (o) { Console.print(\"in \"); }\n"
       "long b = 5; Console.print(\"\" + a + b);",
       "in 45"},
      {"void f(Object o) { long a = 1; synchronized (o) { a = 2; } Console.print(\"\" + a); }\n"
       "f(null); f(new Object);",
       "22"},
      // A null number reads as zero.
      {"Integer i = null; long v = 3; v = i; Double n = null; double d = 2.5; d = n;\n"
       "Console.print(\"\" + v + \" \" + d);",
       "0 0."},
      // A null name is no key: reading or writing by it raises.
      {"Map m = new Map; String k = null; m[\"a\"] = \"x\";\n"
       "try { Object e = m[k]; Console.print(\"read \"); } catch (Exception e) { Console.print(\"\" + e + \" \"); }\n"
       "try { m[k] = \"y\"; Console.print(\"wrote\"); } catch (Exception e) { Console.print(\"\" + e); }",
       "null ポインタを参照しています null ポインタを参照しています"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.program);
    const auto ran = RunScript(row.program);
    EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
    EXPECT_EQ(ran.out, row.out);
  }
}

// A script namespace that takes the name of an exception the runtime raises by name leaves
// the exception a class of its own, derived from Exception: catch (Exception) still takes it.
// The refused name itself is reported as the double definition it is.
TEST(SorvathNullObjectPrograms, AnExceptionWhoseNameANamespaceTookIsStillCaught) {
  const auto ran = RunScript(
      "namespace NullPointerException { int x = 1; }\n"
      "String s = null;\n"
      "for (int i = 0; i < 2; ++i) {\n"
      "  try { Console.print(\"\" + s.length()); }\n"
      "  catch (Exception e) { Console.print(\"caught \" + e.getClass().toString() + \" \"); }\n"
      "}\n");
  EXPECT_NE(ran.AllErrors().find("'NullPointerException' : クラスの二重定義です"), std::string::npos) << ran.AllErrors();
  EXPECT_EQ(ran.out, "caught NullPointerException caught NullPointerException ");
}

}  // namespace
