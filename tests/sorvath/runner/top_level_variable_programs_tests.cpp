// Top-level variables read and written in loops give what the same code gives with the
// variables local to a function: constants stored beside reads of others, compound updates,
// reals and flags, in the shapes a top-level program takes.
#include <gtest/gtest.h>

#include <string>

#include "tests/sorvath/stdlib/script_run.h"

namespace {

using SorvathTest::RunScript;

TEST(SorvathTopLevelVariables, GiveWhatFunctionLocalsGive) {
  struct Row {
    const char *name;
    const char *code;  // declares its variables and prints what it found
  } rows[] = {
      {"a flag stored after a test of two others",
       "long n = 40; long passes = 0; boolean swapped = true; long turns = 0;\n"
       "while (swapped) { swapped = false; for (long i = 1; i < n - passes; i++) { if (i % 7 == passes % 7)"
       " { swapped = true; turns++; } } passes++; if (passes > 30) swapped = false; }\n"
       "Console.print(\"\" + passes + \" \" + turns);"},
      {"constants stored beside reads",
       "long a = 3; long b = 4; long c = 0; long d = 9;\n"
       "for (long i = 0; i < 50; i++) { c = 7; d = a * b - c; a = 1; b = d + a; c = -2; a = b - c; }\n"
       "Console.print(\"\" + a + \" \" + b + \" \" + c + \" \" + d);"},
      {"reals and a counter",
       "double x = 0.5; double step = 0.25; long k = 0; double total = 0.0;\n"
       "while (x < 20.0) { total += x * step; x = x + step; k++; step = 0.25; }\n"
       "Console.print(\"\" + (long) (total * 1000) + \" \" + k);"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const auto top = RunScript(std::string(row.code) + "\n");
    const auto local = RunScript(std::string("void f() {\n") + row.code + "\n}\nf();\n");
    EXPECT_EQ(top.exitCode, 0) << top.AllErrors();
    EXPECT_EQ(local.exitCode, 0) << local.AllErrors();
    EXPECT_FALSE(top.out.empty());
    EXPECT_EQ(top.out, local.out);
  }
}

}  // namespace
