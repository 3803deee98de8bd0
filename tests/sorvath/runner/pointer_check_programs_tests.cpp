// A pointer converted to another structure's pointer is checked where it lands, also when the
// offset that moves it is computed at run time: each row's program ends with what it printed
// or the exception it raised. A comparison checks nothing: it reads no memory.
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
      // A pointer moved by arithmetic, then converted: the same checks where it lands.
      {"long i = 1; C* t = (C*)(((B*) p) + i);", "", "AlignmentMismatchException"},
      {"C* t = (C*)(((B*) p) + 1);", "", "AlignmentMismatchException"},
      {"C* t = (C*)(q + 20);", "", "PointerOutOfBoundsException"},
      {"long i = 4; C* t = (C*)(q + i); t.x = 7; Console.print(\"\" + ((int*) p)[2]);", "7", ""},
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

// A pointer at its buffer's end compared with null: the comparison is of the pointer, in
// both orders and with every comparison operator, never a read through it into the
// structure's own operators (which would raise there).
TEST(SorvathPointerChecks, ComparisonsWithNullDoNotReadThroughThePointer) {
  const auto ran = RunScript(
      "struct S { int a; boolean operator == (S* o) const { return a == 0; }"
      " boolean operator != (S* o) const { return a != 0; } }\n"
      "S* q = new S[1]; q++;\n"
      "int* v = new int[2]; v += 2;\n"
      "Console.print(\"\" + (q == null) + (q != null) + (q === null) + (q !== null) + (null == q) + (null != q));\n"
      "Console.print(\" \" + (v == null) + (v != null) + (v === null) + (v !== null));\n");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "010101 0101");
}

// Pointers moved to their buffer's end and past it compare by the addresses they reach: one
// past the end is still an address, further on none (equal to null). A comparison reads
// nothing through them; only the read that follows raises.
TEST(SorvathPointerChecks, PointersPastTheEndCompareWithoutAReadThroughThem) {
  const char *setup =
      "int[3] a = [1, 2, 3]; int* p = a; int* end = p + 3; int* q = p; q += 3;"
      " int* far = p + 5; int* farther = end + 4;\n";
  struct Row {
    const char *comparison;
    const char *printed;
  } rows[] = {
      {"q == end", "1"},      {"q != end", "0"},      {"q === end", "1"},
      {"q !== end", "0"},    {"q == p", "0"},        {"p != end", "1"},
      {"q == null", "0"},    {"q != null", "1"},      {"null == q", "0"},
      {"far == null", "1"},   {"far != null", "0"},   {"far !== null", "0"},
      {"far == q", "0"},     {"far == farther", "1"}, {"farther != end", "1"},
  };
  const char *places[] = {"void f() {\n%s}\nf();\n", "{\n%s}\n"};
  for (const char *place : places) {
    for (const Row &row : rows) {
      std::string body = std::string(setup) + "Console.print(\"\" + (" + row.comparison + "));\n";
      std::string program = place;
      program.replace(program.find("%s"), 2, body);
      SCOPED_TRACE(program);
      const auto ran = RunScript(program);
      EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
      EXPECT_EQ(ran.out, row.printed);
    }
    for (const char *read : {"*q", "q[0]", "*far"}) {
      std::string body = std::string(setup) + "Console.print(\"\" + (q == end));\nConsole.print(\"\" + " + read + ");\n";
      std::string program = place;
      program.replace(program.find("%s"), 2, body);
      SCOPED_TRACE(program);
      const auto ran = RunScript(program);
      EXPECT_EQ(ran.out, "1");
      EXPECT_EQ(ran.exitCode, 1);
      EXPECT_NE(ran.AllErrors().find("PointerOutOfBoundsException"), std::string::npos) << ran.AllErrors();
    }
  }
}

}  // namespace
