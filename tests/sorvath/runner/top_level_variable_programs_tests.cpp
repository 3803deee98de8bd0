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

// Top-level object variables read in loops: a StringBuf appended to, Arrays swapped while
// their elements are read, an object replaced and one set to null; each read sees the object
// the variable holds now, and each object goes once, when its last holder lets go.
TEST(SorvathTopLevelVariables, ObjectsAreReadAsTheVariableHoldsThemNow) {
  const auto ran = RunScript(
      "class D { public long v; public D(long k) { v = k; } public void finalize() { Console.print(\"-\" + v); } }\n"
      "StringBuf out = new StringBuf();\n"
      "Array xs = [new D(1), new D(2), new D(3)];\nArray ys = [new D(7)];\nD held = new D(5);\nlong sum = 0;\n"
      "for (long i = 0; i < 6; i++) {\n"
      "  out += \" \";\n"
      "  out += \"\" + ((D) xs[i % xs.length()]).v;\n"
      "  if (i == 2) { Array t = xs; xs = ys; ys = t; }\n"
      "  if (i == 3) held = new D(6);\n"
      "  sum += held.v;\n"
      "}\n"
      "Console.print(\"[\" + out + \"] \" + sum + \" \");\n"
      "StringBuf gone = new StringBuf(\"x\");\nlong n = 0;\n"
      "try {\n"
      "  for (long r = 0; r < 5; r++) { gone += \"y\"; n++; if (r == 2) gone = null; }\n"
      "} catch (Exception e) { Console.print(e.getClass().getName() + \" \"); }\n"
      "Console.print(\"\" + n + \" \");\n"
      "ys = null;\nheld = null;\nConsole.print(\"end\");\n");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "-5[ 1 2 3 7 7 7] 33 NullPointerException 3 -3-2-1-6end");
}

// Natives called on top-level object variables whose results are only compared or summed: each
// call reads the object the variable holds now, and each object goes once, with its last holder.
TEST(SorvathTopLevelVariables, NativesOnObjectVariablesReadThemAsTheyAreNow) {
  const auto ran = RunScript(
      "class D { public long v; public D(long k) { v = k; } public void finalize() { Console.print(\"-\" + v); } }\n"
      "String text = \"abc def ghi\";\nArray ds = [new D(1), new D(2)];\nlong spaces = 0;\nlong total = 0;\n"
      "for (long i = 0; i < 11; i++) {\n"
      "  if (text.charAt(i) == 32) spaces++;\n"
      "  total += text.length() * 2 + ds.length();\n"
      "  if (i == 5) { text = \"xy z\"; ds = [new D(3)]; }\n"
      "  if (i >= 3 && text.length() < 5) total += 100;\n"
      "}\n"
      "Console.print(\"\" + spaces + \" \" + total + \" \");\nds = null;\nConsole.print(\"end\");\n");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "-2-11 789 -3end");
}

// Integer and Double objects read back into numbers and summed, at the top level and in a
// function: each conversion reads the object its local holds at that moment.
TEST(SorvathTopLevelVariables, NumberObjectsConvertAsTheirLocalsHoldThem) {
  const std::string code =
      "Array ws = [\"a\", \"b\", \"a\", \"c\", \"a\", \"b\"];\nMap counts = {};\nlong most = 0;\n"
      "for (long i = 0; i < ws.length(); i++) {\n"
      "  String w = (String) ws[i];\n  Integer seen = (Integer) counts[w];\n  long c = 1;\n"
      "  if (seen != null) c = (long) seen + 1;\n  counts[w] = new Integer(c);\n  if (c > most) most = c;\n"
      "  Double d = new Double(c * 0.5);\n  if ((double) d + 0.25 > 1.0) most += 10;\n"
      "}\n"
      "Console.print(\"\" + most + \" \" + counts.size() + \" \" + (long) (Integer) counts[\"a\"] + \" \" +"
      " (long) (Integer) counts[\"b\"]);\n";
  for (const std::string &program : {code, "void f() {\n" + code + "}\nf();\n"}) {
    SCOPED_TRACE(program);
    const auto ran = RunScript(program);
    EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
    EXPECT_EQ(ran.out, "32 3 3 2");
  }
}

}  // namespace
