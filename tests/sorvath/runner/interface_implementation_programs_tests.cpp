// A call through an interface runs the implementing class's function, also when the class
// inherits that function from its base instead of declaring it.
#include <gtest/gtest.h>

#include <string>

#include "tests/sorvath/stdlib/script_run.h"

namespace {

using SorvathTest::RunScript;

TEST(SorvathInterfaceImplementation, CallsThroughTheInterfaceReachTheImplementation) {
  const std::string faces =
      "class J { public abstract long g(); }\n"
      "class I extends J { public abstract long f(); }\n";
  // The leading "" makes each + append text instead of adding numbers, so every digit shows which
  // body ran: in the second row 2, 3 and 3 print as "233", not 8, the last through J, which C
  // reaches only by way of I.
  struct Row {
    const char *name;
    const char *program;
    const char *out;
  } rows[] = {
      {"declared by the class", "class C implements I { public long f() { return 7; } public long g() { return 8; } }\n"
                                "I i = new C(); Console.print(\"\" + i.f() + i.g());\n",
       "78"},
      {"inherited from the base", "class B { public long f() { return 2; } public long g() { return 3; } }\n"
                                  "class C extends B implements I { }\n"
                                  "I i = new C(); J j = new C(); Console.print(\"\" + i.f() + i.g() + j.g());\n",
       "233"},
      {"inherited, then overridden", "class B { public long f() { return 2; } public long g() { return 3; } }\n"
                                     "class C extends B implements I { public long f() { return 5; } }\n"
                                     "I i = new C(); Console.print(\"\" + i.f() + i.g());\n",
       "53"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const auto ran = RunScript(faces + row.program);
    // A failed EXPECT does not stop the loop, so the output and the remaining rows are still
    // checked.
    EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
    EXPECT_EQ(ran.out, row.out) << ran.AllErrors();
  }
}

}  // namespace
