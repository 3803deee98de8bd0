// A pointer converted to another structure's pointer is checked where it lands, also when the
// offset that moves it is computed at run time: each row's program ends with what it printed
// or the exception it raised.
#include <gtest/gtest.h>

#include <string>

#include "tests/sorvath/stdlib/script_run.h"

namespace {

using SorvathTest::RunScript;

TEST(SorvathPointerChecks, AComputedOffsetIsCheckedAsAConstantOneIs) {
  const std::string declarations =
      "struct B { uint8 a; }\n"
      "struct C extends B { int x; }\n"
      "struct D { uint8 a; B[7] bs; }\n"
      "void* p = new uint8[16];\n"
      "B* q = (B*) p;\n"
      "D* r = (D*) p;\n";
  struct Row {
    const char *program;
    const char *printed;
    const char *raised;  // empty when the program runs to its end
  } rows[] = {
      {"long i = 1; C* t = (C*) q[i];", "", "AlignmentMismatchException"},
      {"C* t = (C*) q[1];", "", "AlignmentMismatchException"},
      {"long i = 20; C* t = (C*) q[i];", "", "PointerOutOfBoundsException"},
      {"long i = 4; C* t = (C*) q[i]; t.x = 9; Console.print(\"\" + ((int*) p)[2]);", "9", ""},
      // A member array of a structure, moved along.
      {"long i = 0; C* t = (C*)(r.bs + i);", "", "AlignmentMismatchException"},
      {"C* t = (C*)(r.bs + 0);", "", "AlignmentMismatchException"},
      {"long i = 3; C* t = (C*)(r.bs + i); t.x = 5; Console.print(\"\" + ((int*) p)[2]);", "5", ""},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.program);
    const auto ran = RunScript(declarations + "void f() {\n" + row.program + "\n}\nf();\n");
    EXPECT_EQ(ran.out, row.printed);
    if (*row.raised == 0) {
      EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
    } else {
      EXPECT_EQ(ran.exitCode, 1);
      EXPECT_NE(ran.AllErrors().find(std::string("script.sv:8: ") + row.raised), std::string::npos)
          << ran.AllErrors();
    }
  }
}

}  // namespace
