// Whole programs over String objects as a script writer builds them with new.
#include <gtest/gtest.h>

#include <string>

#include "tests/sorvath/stdlib/script_run.h"

namespace {

using SorvathTest::RunScript;

// Every new String is an object of its own: constructing one never rewrites a string made
// before, in a function or at the top level.
TEST(SorvathStringPrograms, EachConstructionMakesItsOwnString) {
  const auto ran = RunScript(
      "void f() {\n"
      "  uint8* b = new uint8[2]; b[0] = 0x41; b[1] = 0x42;\n"
      "  String s1 = new String(b);\n"
      "  b[0] = 0x43;\n"
      "  String s2 = new String(b);\n"
      "  String s3 = new String(\"pq\");\n"
      "  String s4 = new String();\n"
      "  Console.print(\"[\" + s1 + \"][\" + s2 + \"][\" + s3 + \"][\" + s4 + \"]\" + (s1 == s2) + \"\\n\");\n"
      "}\n"
      "f();\n"
      "String g1 = new String(\"ab\");\n"
      "String g2 = new String(\"cd\");\n"
      "Console.print(\"[\" + g1 + \"][\" + g2 + \"][\" + new String() + \"]\");\n");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "[AB][CB][pq][]0\n[ab][cd][]");
}

// The pointer constructors read within the buffer: a count is clipped to it, a negative count
// stops at the first 0, a pointer at the buffer's end gives the empty text; UTF-16 pairs join.
TEST(SorvathStringPrograms, PointerConstructionsReadWithinTheBuffer) {
  const auto ran = RunScript(
      "uint8* b = new uint8[3]; b[0] = 0x41; b[1] = 0x42; b[2] = 0x43;\n"
      "String whole = new String(b);\n"
      "String two = new String(b, 2);\n"
      "String clipped = new String(b, 9);\n"
      "String past = new String(b + 3);\n"
      "b[1] = 0;\n"
      "String stopped = new String(b);\n"
      "uint16* w = new uint16[5]; w[0] = 0xD800; w[1] = 0xDC00; w[2] = 0xDBFF; w[3] = 0xDFFF; w[4] = 0xD800;\n"
      "String t = new String(w);\n"
      "Console.print(\"[\" + whole + \"][\" + two + \"][\" + clipped + \"][\" + past + \"][\" + stopped + \"] \" +\n"
      "              t.length() + \" \" + t.charAt(0) + \" \" + t.charAt(1) + \" \" + t.charAt(2));\n");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "[ABC][AB][ABC][][A] 3 65536 1114111 55296");
}

}  // namespace
