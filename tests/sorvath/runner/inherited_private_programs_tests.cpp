// A base class's private functions keep working for objects of classes derived from it in the
// same source, although the derived class is declared before the base's bodies are compiled.
#include <gtest/gtest.h>

#include <string>

#include "tests/sorvath/stdlib/script_run.h"

namespace {

using SorvathTest::RunScript;

TEST(SorvathInheritedPrivate, BaseCodeRunsItsPrivateFunctionsOnDerivedObjects) {
  struct Row {
    const char *name;
    const char *program;
    const char *out;
  } rows[] = {
      {"called by name",
       "class A { private long g() { return 5; } public long h() { return g() + 1; } }\n"
       "class B extends A { }\n"
       "B b = new B(); Console.print(\"\" + b.h());\n",
       "6"},
      {"called through this, on an object seen as the base",
       "class A { private long g(long n) { return n * 2; } public long h() { return this.g(4); } }\n"
       "class B extends A { } class C extends B { }\n"
       "A c = new C(); Console.print(\"\" + c.h());\n",
       "8"},
      {"a private finaliser",
       "class A { private void finalize() { Console.print(\"fin\"); } }\n"
       "class B extends A { }\n"
       "B b = new B(); b = null; Console.print(\"|\");\n",
       "fin|"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const auto ran = RunScript(row.program);
    EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
    EXPECT_EQ(ran.out, row.out) << ran.AllErrors();
  }
}

}  // namespace
