// The StringParser script class through a declaring library of our own (as game data declares
// it): every member a bodiless native bound by name.
#include <gtest/gtest.h>

#include <string>

#include "tests/sorvath/stdlib/script_run.h"

namespace {

using SorvathTest::RunScript;
using SorvathTest::ScriptRun;

// The methods have no bodies here, so a name or parameter list must agree with the native side for
// a call to find its function. Results beyond the return value come back through pointers such as
// tokenClass, terminator, lineBreak and found; a script passes a one-element array and reads
// element 0 after the call.
constexpr const char *kDeclarations = R"(
class StringParser extends NativeObject {
  public native StringParser();
  public native StringParser(String text);
  public native StringParser operator := (StringParser s);
  public native StringParser operator := (String s);
  public native String toString() const;
  public native boolean loadTextFile(String path);
  public native boolean readTextFile(File file);
  public native long getIndex();
  public native void seekIndex(long index);
  public native long skipIndex(long count);
  public native boolean isEndOfString();
  public native long currentChar();
  public native long currentAt(int offset);
  public native long nextChar();
  public native boolean passSpace();
  public native long checkNextChars(String chars);
  public native long hasNextChars(String chars);
  public native boolean hasNextString(String text);
  public native boolean seekString(String text);
  public native boolean hasNextToken(String token);
  public native long passToken();
  public native String nextToken(int* tokenClass);
  public native String nextStringTermBySpace();
  public native String nextStringTermByChars(String chars, int* terminator);
  public native String nextLine(int* lineBreak);
  public native boolean passEnclosedString(int closing, String stopChars);
  public native String nextEnclosedString(int closing, String stopChars, boolean* found);
  public static native boolean isCharSpace(int c);
  public native long* findLineContainingIndexAt(long index, int lineChar);
  public static native String encodeStringLiteral(String text);
  public static native String decodeStringLiteral(String text);
}
)";

// Puts the declarations in front, as the code needs the class to be known. Each call is a whole
// program of its own, so no parser or cursor carries over from one row to the next.
ScriptRun RunWithClass(const std::string &code) { return RunScript(std::string(kDeclarations) + code); }

// Positions count from 0 and the end is the text's length. In "abcde", going back 5 from 3 stops
// at 0, but going forward 10 gives 13: the upper side isn't clipped, and reading there yields
// character 0. Index 4 is still on the last letter and 5 is the end. Looking ahead in "  (x) then"
// passes the two spaces even when it leaves the match: checkNextChars returns 40 with the index at
// 2, while hasNextChars returns 40 and moves on to 3.
TEST(SorvathStringParserClass, CursorMovesAsAScriptSeesThem) {
  const struct {
    const char *name;
    // Backslashes go through two literals, first the C++ one and then the script's. Four of them
    // before a t here are two in the script and one in the string, so decoding that text gives c,
    // a tab and d, a length of 3.
    const char *code;
    // Everything the script prints, compared as a whole. Booleans print as 1 or 0 and characters
    // as their codes, so "k61" is the term k followed by the code of '=', and "rest10" is a line
    // ended by a line feed. A terminator of 0 says that the text ran out first, as in "next0".
    const char *out;
  } rows[] = {
      {"skipIndex saturates at 0 and runs past the end",
       "StringParser p = new StringParser(\"abcde\"); p.seekIndex(3); Console.print(\"\" + p.skipIndex(-5));"
       "p.seekIndex(3); Console.print(\" \" + p.skipIndex(10) + \" \" + p.isEndOfString() + \" \" + p.currentChar());"
       "p.seekIndex(4); Console.print(\" \" + p.isEndOfString()); p.seekIndex(5); Console.print(\" \" + p.isEndOfString());",
       "0 13 1 0 0 1"},
      {"currentAt: offset 0 is the current character, a negative offset reads nothing",
       "StringParser p = new StringParser(\"xyz\"); p.nextChar();"
       "Console.print(\"\" + (p.currentAt(0) == p.currentChar()) + \" \" + p.currentAt(1) + \" \" + p.currentAt(-1));",
       "1 122 0"},
      {"tokens and their classes through the pointer",
       "StringParser p = new StringParser(\"  word 42 +\"); int* c = new int[1];"
       "String a = p.nextToken(c); long ca = c[0]; String b = p.nextToken(c); long cb = c[0];"
       "String d = p.nextToken(c); Console.print(a + \"/\" + ca + \" \" + b + \"/\" + cb + \" \" + d + \"/\" + c[0]);",
       "word/1 42/2 +/3"},
      {"terms, lines and their terminators",
       "StringParser p = new StringParser(\"k=v;rest\\nnext\"); int* t = new int[1];"
       "String k = p.nextStringTermByChars(\"=;\", t); long tk = t[0]; String v = p.nextStringTermByChars(\"=;\", t);"
       "long tv = t[0]; String line = p.nextLine(t); long tl = t[0]; String last = p.nextLine(t);"
       "Console.print(k + tk + \" \" + v + tv + \" \" + line + tl + \" \" + last + t[0]);",
       "k61 v59 rest10 next0"},
      {"an enclosed string keeps its escapes and reports its close",
       "StringParser p = new StringParser(\"\\\"a\\\\\\\"b\\\" tail\"); p.nextChar(); boolean* f = new boolean[1];"
       "String body = p.nextEnclosedString('\"', \"\", f); Console.print(body + \" \" + f[0]);",
       "a\\\"b 1"},
      {"looking ahead consumes only what matched",
       "StringParser p = new StringParser(\"  (x) then\"); long seen = p.checkNextChars(\"(\");"
       "long at = p.getIndex(); long got = p.hasNextChars(\"(\");"
       "Console.print(\"\" + seen + \" \" + at + \" \" + got + \" \" + p.getIndex() + \" \" + p.hasNextToken(\"x\")"
       " + \" \" + p.seekString(\"then\") + \" \" + p.hasNextString(\"zzz\"));",
       "40 2 40 3 1 1 0"},
      {"assignment copies the cursor; a String starts over",
       "StringParser p = new StringParser(\"hello\"); p.skipIndex(2); StringParser q = new StringParser(); q := p;"
       "Console.print(\"\" + q.getIndex() + q.toString()); q := \"ab\"; Console.print(\" \" + q.getIndex() + q.toString());"
       "String none = null; q := none; Console.print(\" \" + q.isEndOfString() + q.toString());",
       "2hello 0ab 1"},
      {"static helpers",
       "Console.print(\"\" + StringParser.isCharSpace(32) + StringParser.isCharSpace(0xA0) + StringParser.isCharSpace(65)"
       " + \" \" + StringParser.encodeStringLiteral(\"a\\nb\") + \" \" + StringParser.decodeStringLiteral(\"c\\\\td\").length());",
       "110 a\\nb 3"},
  };
  // The row's name goes into both messages, since all rows fail at the same two lines; the
  // script's own errors are added to the first.
  for (const auto &row : rows) {
    const ScriptRun ran = RunWithClass(row.code);
    EXPECT_EQ(ran.exitCode, 0) << row.name << ": " << ran.AllErrors();
    EXPECT_EQ(ran.out, row.out) << row.name;
  }
}

TEST(SorvathStringParserClass, LineRecordsOfAnIndex) {
  // a LF b c LF d: index 3 and 4 lie on line 2 (2 to 5), 5 on line 3, the length gives zeros.
  const ScriptRun ran = RunWithClass(
      "StringParser p = new StringParser(\"a\\nbc\\nd\");\n"
      "for (long i = 3; i <= 6; i++) { long* r = p.findLineContainingIndexAt(i, 10);"
      " Console.print(\"\" + r[0] + \",\" + r[1] + \",\" + r[2] + \" \"); }\n");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "2,2,5 2,2,5 3,5,6 0,0,0 ");
}

// Three places where a null can turn up: behind the object a method is called on, as the source of
// an assignment, and as an argument. All have to reach the script as an exception it can catch,
// with the same class and text. In the first row the cast from Bare stands outside the try, so it
// has to succeed, and the exception comes from the call that needs the parser.
TEST(SorvathStringParserClass, AnObjectWithoutItsParserRaisesNullPointer) {
  const struct {
    const char *name;
    const char *code;
  } rows[] = {
      {"a method on an object that holds no parser",
       "class Bare extends NativeObject { } Bare b = new Bare(); StringParser p = (StringParser) b;"
       "try { p.getIndex(); } catch (Exception e) { Console.print(e.getClass().toString() + \": \" + e.toString()); }"},
      {"assigning from a null parser",
       "StringParser p = new StringParser(\"x\"); StringParser none = null;"
       "try { p := none; } catch (Exception e) { Console.print(e.getClass().toString() + \": \" + e.toString()); }"},
      {"reading a file that is none",
       "StringParser p = new StringParser(); File f = null;"
       "try { p.readTextFile(f); } catch (Exception e) { Console.print(e.getClass().toString() + \": \" + e.toString()); }"},
  };
  for (const auto &row : rows) {
    const ScriptRun ran = RunWithClass(row.code);
    // Without an exception the script would print nothing, so this one comparison shows both that
    // it was thrown and which one it was.
    EXPECT_EQ(ran.out, "NullPointerException: null ポインタを参照しています") << row.name << ": " << ran.AllErrors();
  }
}

}  // namespace
