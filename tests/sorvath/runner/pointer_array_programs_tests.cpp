// "[]" after a pointer type makes an array of pointers, for locals, members and parameters
// alike; each element is a pointer of its own.
#include <gtest/gtest.h>

#include <string>

#include "tests/sorvath/stdlib/script_run.h"

namespace {

using SorvathTest::RunScript;

TEST(SorvathPointerArrays, APointerTypeTakesAnArraySuffix) {
  struct Row {
    const char *body;
    const char *printed;
  } rows[] = {
      {"int* q = new int[1]; *q = 5; int*[] p = [null, q]; int* r = p[1]; Console.print(\"\" + *r + \" \" + sizeof(p));",
       "5 2"},
      {"K k = new K; int* q = new int[2]; q[1] = 8; k.p = [q]; Console.print(\"\" + k.p[0][1]);", "8"},
      {"S* s = new S; s.a = 3; Console.print(\"\" + first([s]));", "3"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.body);
    const auto ran = RunScript(std::string("struct S { int a; }\n"
                                           "class K { public int*[] p; }\n"
                                           "int first(S*[] ss) { return ss[0].a; }\n"
                                           "void f() { ") +
                               row.body + " }\nf();\n");
    EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
    EXPECT_EQ(ran.out, row.printed);
  }
}

}  // namespace
