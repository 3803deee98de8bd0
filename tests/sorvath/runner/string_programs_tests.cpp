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

// Texts and string buffers as each other's operands: a buffer appended to itself, joined with
// itself or compared with itself reads its text once, before it changes; a String is read
// where it lies; a null appends nothing. The natives read a buffer as it is after each change.
TEST(SorvathStringPrograms, StringsAndBuffersMixAsOperands) {
  const auto ran = RunScript(
      "StringBuf b = new StringBuf(\"ab\");\n"
      "String s = \"cd\";\n"
      "b += s;\n"
      "b += b;\n"
      "b += \"7\";\n"
      "b += null;\n"
      "String j = b + s;\n"
      "String k = s + b;\n"
      "String m = b + b;\n"
      "String r = b * 2;\n"
      "Array parts = b / \"d\";\n"
      "Console.print(b + \"|\" + j + \"|\" + k + \"|\" + m + \"|\" + r.length() + \"|\" + ((String) parts[1]) + \"\\n\");\n"
      "Console.print(\"\" + (b == b) + (s < b) + (b > s) + (b == \"abcdabcd7\") + (b != s) + (s <= s) + \"|\" +\n"
      "              b.charAt(2) + \":\" + b.find(\"da\", 0) + \":\" + b.length() + \"|\" + b.middle(1, 3) + \"|\" +\n"
      "              b.left(2) + b.right(2) + b.chop(7) + \"\\n\");\n",
      "script.sv", 10000);
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out,
            "abcdabcd7|abcdabcd7cd|cdabcdabcd7|abcdabcd7abcdabcd7|18|abc\n"
            "100111|99:3:9|bcd|abd7ab\n");
}

// A text native's receiver is whatever the caller's slot holds: a call's result, a joined text,
// a new buffer, a literal, a local the call's own result replaces. Each is read before it goes,
// and a null receiver raises.
TEST(SorvathStringPrograms, NativesReadTemporaryAndReplacedReceivers) {
  const auto ran = RunScript(
      "String make(long n) { StringBuf b = new StringBuf(); for (long i = 0; i < n; i++) b += \"\" + i; return b; }\n"
      "String s = \"  abcdef  \";\n"
      "s = s.trim();\n"
      "long sum = 0;\n"
      "while (s.length() > 0) { sum = sum * 3 + s.charAt(0) + s.backAt(0); s = s.middle(1, -1); }\n"
      "Console.print(\"\" + sum + \"|\" + make(12).length() + \":\" + make(5).charAt(2) + \":\" + make(6).middle(1, 3) +\n"
      "              \":\" + (\"x\" + make(3)).upper() + \":\" + make(4).left(2) + make(4).right(1) + make(5).chop(1) + \"|\" +\n"
      "              new StringBuf(\"abc\").length() + \":\" + [1, 2, 3].length() + \":\" + ({\"a\": 1, \"b\": 2}).size() + \"\\n\");\n"
      "void f() { String t = make(8); for (long i = 0; i < 3; i++) { t = t.lower(); Console.print(t.middle(i, 2)); } }\n"
      "f();\n"
      "String n = null;\n"
      "try { Console.print(\"\" + n.length()); } catch (Exception e) { Console.print(\"|caught\"); }\n");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "72615|14:50:123:X012:0130123|3:3:2\n011223|caught");
}

// Text literals as operands of the text operators in a loop: each join, repeat, split,
// comparison and buffer update reads the literal and leaves it as it was; a join with nothing
// gives a text of its own (two of them are two objects); a literal an operator keeps is a copy.
TEST(SorvathStringPrograms, LiteralOperandsAreReadAndLeftAsTheyWere) {
  const auto ran = RunScript(
      "StringBuf b = new StringBuf();\nString none = null;\nlong n = 0;\nlong same = 0;\n"
      "for (long i = 0; i < 3; i++) {\n"
      "  String k = \"key\" + i;\n  String j = k + \";\";\n  String alone = \"lit\" + none;\n"
      "  b := \"start\";\n  b += \"-\";\n  b += j;\n"
      "  if (k == \"key1\") n += 10;\n  if (\"key2\" == k) n += 100;\n  if (\"abc\" < k) n += 1000;\n"
      "  String r = \"ab\" * 2;\n  String[] parts = \"a,b,c\" / \",\";\n"
      "  Object x = \"lit\" + null;\n  Object y = \"lit\" + null;\n  if (x == y) same++;\n"
      "  Console.print(b + \"|\" + alone + \"|\" + r + \"|\" + parts.length() + \"|\" + (\"x\" + 1.5) + \" \");\n"
      "}\n"
      "b += \"!\";\n"
      "Console.print(\"\" + n + \" \" + same + \" \" + b + \" \" + \"lit\" + \" \" + (\"start\" + \"\"));\n");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out,
            "start-key0;|lit|abab|3|x1.5 start-key1;|lit|abab|3|x1.5 start-key2;|lit|abab|3|x1.5 "
            "3110 0 start-key2;! lit start");
  // An operator that keeps its operand (an Array's append) gets a literal of its own each time.
  const auto kept = RunScript(
      "Array outer = [];\nfor (long i = 0; i < 2; i++) { outer += [\"a\"]; }\n"
      "Array first = (Array) outer[0];\nfirst[0] = \"changed\";\nArray second = (Array) outer[1];\n"
      "Console.print(\"\" + outer.length() + \":\" + first[0] + \":\" + second[0]);\n");
  EXPECT_EQ(kept.exitCode, 0) << kept.AllErrors();
  EXPECT_EQ(kept.out, "2:changed:a");
}

// A character is a 32-bit value and texts compare and skip by its signed value: codes of
// 0x80000000 and above (which the UTF-32 constructor stores as they are) are blanks to "trim"
// and to the number readers, and the expression form escapes them by their low byte.
TEST(SorvathStringPrograms, CodesPastTheSignedRangeAreBlanksAndEscapes) {
  const auto ran = RunScript(
      "String text(uint32 a, uint32 b, uint32 c, uint32 d) {\n"
      "  uint32* u = new uint32[4]; u[0] = a; u[1] = b; u[2] = c; u[3] = d;\n"
      "  return new String(u, 4);\n"
      "}\n"
      "String padded = text(0x80000041, 0x20, 0x41, 0xFFFFFFFF);\n"
      "String trimmed = padded.trim();\n"
      "Console.print(\"\" + trimmed.length() + trimmed + \"|\");\n"
      "Console.print(\"\" + text(0x80000000, 0x2D, 0x34, 0x32).asInteger() + \"|\");\n"
      "Console.print(\"\" + text(0xFFFFFFFF, 0x2D, 0x80000000, 0x35).asNumber() + \"|\");\n"
      "Console.print(\"\" + [text(0x41, 0x80000042, 0xFFFFFFFF, 0x7F)]);\n");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "1A|-42|-5.|[ \"A\\x42\\xFF\x7F\" ]");
}

// A buffer's number setter writes the exponent form unless told otherwise, where String's
// numberOf does not; a String joined with null is the buffer itself, so it follows the buffer.
TEST(SorvathStringPrograms, BufferSettersUseTheirDeclaredDefaults) {
  const auto ran = RunScript(
      "StringBuf b = new StringBuf();\n"
      "Console.print(b.setNumberOf(12345.0) + \"|\" + b.setNumberOf(0.5) + \"|\" + b.setNumberOf(5.0) + \"|\" +\n"
      "              String.numberOf(12345.0) + \"|\" + b.setNumberOf(12345.0, 0, false) + \"\\n\");\n"
      "String none = null;\n"
      "String j = b + none;\n"
      "b.set(\"xy\");\n"
      "Console.print(j + \"|\" + b.setIntegerOf(-255, 0, 16) + \"|\" + b.setIntegerOf(7, 3) + \"\\n\");\n",
      "script.sv", 10000);
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "1.2345E+4|5.E-1|5.|12345.|12345.\nxy|-FF|007\n");
}

}  // namespace
