// Whole programs joining texts with + and splitting them with /: every kind of operand, texts
// past U+FFFF, texts long enough to be copied in chunks, joins refused by the heap total, and
// splits on several threads at once.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "sorvath/objects/sorvath_limits.h"
#include "tests/sorvath/stdlib/script_run.h"

namespace {

using SorvathTest::RunScript;

struct Row {
  const char *name;
  const char *expression;  // a String
  const char *printed;
};

// Each row's text printed between brackets with its length, at the top level and in a function.
void ExpectPrinted(const Row *rows, size_t count, const std::string &declarations) {
  for (size_t i = 0; i < count; ++i) {
    const Row &row = rows[i];
    SCOPED_TRACE(row.name);
    const std::string body = std::string("String t = ") + row.expression +
                             "; Console.print(\"[\" + t + \"]\" + t.length() + \"\\n\");";
    for (const std::string &program : SorvathTest::InAFunctionAndAtTheTopLevel(declarations, body)) {
      const auto ran = RunScript(program);
      EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
      EXPECT_EQ(ran.out, std::string(row.printed) + "\n") << program;
    }
  }
}

TEST(SorvathTextJoins, EveryKindOfOperandJoinsIntoTheWholeText) {
  const Row rows[] = {
      {"String and long", "\"member\" + k", "[member42]8"},
      {"String and the smallest long", "\"n\" + lo", "[n-9223372036854775808]21"},
      {"long and String", "k + \"x\"", "[42x]3"},
      {"String and double", "\"x\" + 2.5", "[x2.5]4"},
      {"double and String", "0.25 + \"y\"", "[0.25y]5"},
      {"String and char", "s + 'c'", "[ab99]4"},
      {"String and null", "s + nul", "[ab]2"},
      {"null and String", "nul + s", "[ab]2"},
      {"empty texts", "e + e", "[]0"},
      {"empty and String", "e + s", "[ab]2"},
      {"past U+FFFF", "\"\xF0\x9F\x98\x80\" + \"\xF0\x9D\x84\x9E\" + k", "[\xF0\x9F\x98\x80\xF0\x9D\x84\x9E" "42]4"},
      {"String and buffer", "s + sb", "[abbuf]5"},
      {"buffer and String", "sb + s", "[bufab]5"},
      {"String and Object holding a String", "s + os", "[abos]4"},
      {"String and Object holding an Integer", "s + oi", "[ab5]3"},
      {"String and null Object", "s + on", "[ab]2"},
      {"three joined", "s + k + s", "[ab42ab]6"},
  };
  ExpectPrinted(rows, std::size(rows),
                "long k = 42; long lo = -9223372036854775807 - 1; String s = \"ab\"; String nul = null; "
                "String e = \"\"; StringBuf sb = new StringBuf(); sb += \"buf\"; Object os = \"os\"; "
                "Object oi = new Integer(5); Object on = null;\n");
}

// A join of more than a million units is copied in chunks: its text is the same as a short
// join's, at both ends and in its length.
TEST(SorvathTextJoins, AChunkedJoinGivesTheSameTextAsAShortOne) {
  const auto ran = RunScript(
      "String s = \"abcdefgh\";\n"
      "for (int i = 0; i < 17; i++) s = s + s;\n"
      "String longer = s + \"\xF0\x9F\x98\x80z\";\n"
      "String front = \"\xF0\x9F\x98\x80z\" + s;\n"
      "Console.print(\"\" + s.length() + \" \" + longer.length() + \" \" + longer.charAt(1048576) + \" \" +\n"
      "              longer.charAt(1048577) + \" \" + longer.charAt(1048575) + \" \" + front.charAt(0) + \" \" +\n"
      "              front.charAt(2) + \" \" + front.charAt(1048577) + \"\\n\");\n");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "1048576 1048578 128512 122 104 128512 97 104\n");
}

class SorvathTextJoinsInASmallTotal : public ::testing::Test {
 protected:
  static SorvathTest::ScriptRun Run(const std::string &text) {
    Sorvath::SorvathLimits limits;
    limits.maxHeapBytes = uint64_t{1} << 20;
    Sorvath::SetSorvathLimits(limits);
    return RunScript(text);
  }
  void TearDown() override { Sorvath::SetSorvathLimits({}); }
};

// A join past the total raises where it stands and makes no text: the handler runs, what was
// kept goes back, and joins fit again after it.
TEST_F(SorvathTextJoinsInASmallTotal, AJoinPastTheTotalRaisesWhereItStands) {
  // Each join copies 4,096 units: the refusal comes from a join, not from the Array's slots.
  const std::string wide = "String wide = \"abcdefgh\";\nfor (int i = 0; i < 9; i++) wide = wide + wide;\nArray keep = [];\n";
  const auto caught = Run(wide +
                          "long joins = 0;\n"
                          "try {\n"
                          "  for (;;) { keep.add(wide + joins); joins++; }\n"
                          "} catch (Exception e) { Console.print(e.toString() + \"\\n\"); }\n"
                          "keep = [];\n"
                          "String again = \"\";\n"
                          "for (long i = 0; i < 20000; i++) again = \"y\" + i;\n"
                          "Console.print(again + \" \" + (joins > 30) + \"\\n\");\n");
  EXPECT_EQ(caught.exitCode, 0) << caught.AllErrors();
  EXPECT_EQ(caught.out, "メモリが不足しています\ny19999 1\n");

  const auto uncaught = Run(wide + "for (;;) {\n  keep.add(wide + keep.length());\n}\n");
  EXPECT_EQ(uncaught.exitCode, 1);
  EXPECT_NE(uncaught.AllErrors().find("script.sv:5: OutOfMemoryException: メモリが不足しています\n"), std::string::npos)
      << uncaught.AllErrors();
}

// A split by one unit charges its pieces together; a split by two units charges them one by
// one. The same pieces charge the same either way: as many splits are kept before the total
// refuses one, and the refusal is raised where the script stands.
TEST_F(SorvathTextJoinsInASmallTotal, ASplitsPiecesChargeTheSameTogetherAsOneByOne) {
  struct Pair {
    const char *name;
    const char *byOne;  // a text and its one-unit delimiter
    const char *byTwo;  // the same pieces between a two-unit delimiter
  } pairs[] = {
      {"words", "\"alpha beta gamma delta\", \" \"", "\"alpha--beta--gamma--delta\", \"--\""},
      {"empty pieces between", "\",,x,,yy,\", \",\"", "\"----x----yy--\", \"--\""},
      {"pieces past U+FFFF", "\"\xF0\x9F\x98\x80\xF0\x9F\x98\x80 \xF0\x9D\x84\x9E\", \" \"",
       "\"\xF0\x9F\x98\x80\xF0\x9F\x98\x80--\xF0\x9D\x84\x9E\", \"--\""},
      {"one long piece", "long8, \" \"", "long8, \"--\""},
  };
  // The texts are read from a function's arguments, so that each split is made where it runs.
  const std::string head =
      "Array cut(String t, String d) { return t / d; }\n"
      "String long8 = \"abcdefgh\";\nfor (int i = 0; i < 5; i++) long8 = long8 + long8;\n"
      "Array keep = [];\nlong kept = 0;\nboolean refused = false;\n";
  // The handler makes nothing: the total is still full there.
  const auto keptBy = [&](const char *split) {
    const std::string call = std::string("cut(") + split + ")";
    const auto ran = Run(head + "try {\n  for (;;) { keep.add(" + call + "); kept++; }\n"
                         "} catch (Exception e) { refused = true; }\n"
                         "keep = [];\n"
                         "for (long i = 0; i < 20000; i++) { Array again = " + call + "; }\n"
                         "Console.print(\"\" + refused + \" \" + kept + \"\\n\");\n");
    EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
    return ran.out;
  };
  for (const Pair &pair : pairs) {
    SCOPED_TRACE(pair.name);
    const std::string together = keptBy(pair.byOne);
    EXPECT_EQ(together.rfind("1 ", 0), 0u) << together;
    EXPECT_GT(std::stol(together.substr(together.find(' ') + 1)), 200) << together;
    EXPECT_EQ(together, keptBy(pair.byTwo));
  }
}

TEST(SorvathTextSplits, EveryDelimiterGivesThePiecesBetweenIt) {
  const Row rows[] = {
      {"one unit, empty pieces between", "show(\"a b  c \" / \" \")", "[4:<a><b><><c>]13"},
      {"one unit at the start", "show(\" a\" / \" \")", "[2:<><a>]7"},
      {"one unit only", "show(\" \" / \" \")", "[1:<>]4"},
      {"empty text", "show(\"\" / \" \")", "[0:]2"},
      {"empty delimiter", "show(\"abc\" / \"\")", "[1:<abc>]7"},
      {"empty text and delimiter", "show(\"\" / \"\")", "[1:<>]4"},
      {"two units", "show(\"a--b--\" / \"--\")", "[2:<a><b>]8"},
      {"two units never met", "show(\"a-b\" / \"--\")", "[1:<a-b>]7"},
      {"a delimiter past U+FFFF", "show(\"x\xF0\x9F\x98\x80y\xF0\x9F\x98\x80\" / \"\xF0\x9F\x98\x80\")", "[2:<x><y>]8"},
      {"pieces past U+FFFF", "show(\"\xF0\x9F\x98\x80 \xF0\x9D\x84\x9E\" / \" \")",
       "[2:<\xF0\x9F\x98\x80><\xF0\x9D\x84\x9E>]8"},
      {"a buffer split", "show(sb / \" \")", "[2:<a><b>]8"},
      {"a buffer delimiter", "show(\"p-q\" / dl)", "[2:<p><q>]8"},
      {"a null delimiter", "show(\"p q\" / nd)", "[1:<p q>]7"},
      {"a joined text split", "show((\"r\" + k + \" s\") / \" \")", "[2:<r7><s>]9"},
  };
  ExpectPrinted(rows, std::size(rows),
                "String show(Array p) { String o = \"\" + p.length() + \":\"; "
                "for (long i = 0; i < p.length(); i++) o = o + \"<\" + (String) p[i] + \">\"; return o; }\n"
                "StringBuf sb = new StringBuf(); sb += \"a b\"; StringBuf dl = new StringBuf(); dl += \"-\";\n"
                "String nd = null; long k = 7;\n");
}

// The pieces are Strings of a String[] of their own: storing into it leaves the pieces read
// before as they were, and the title split again gives the same words.
TEST(SorvathTextSplits, PiecesAreStringsOfTheirOwn) {
  const auto ran = RunScript(
      "String title = \"red blue 1\";\n"
      "Array parts = title / \" \";\n"
      "String first = (String) parts[0];\n"
      "parts[0] = \"green\";\n"
      "Array again = title / \" \";\n"
      "Console.print(first + \" \" + (String) parts[0] + \" \" + (String) again[0] + \" \" + again.length() + \"\\n\");\n");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "red green red 3\n");
}

// Threads splitting from the start find the same String[] class, made once (the sanitizer
// builds see the class published whole).
TEST(SorvathTextSplits, ThreadsSplittingAtOnceShareTheDerivedClass) {
  const auto ran = RunScript(
      "Thread t = new Thread();\n"
      "long seen = 0;\n"
      "t.begin(function() : void {\n"
      "  for (long r = 0; r < 2000; r++) { Array p = (\"a b \" + r) / \" \"; seen += p.length(); }\n"
      "});\n"
      "long mine = 0;\n"
      "for (long r = 0; r < 2000; r++) { Array p = (\"c \" + r) / \" \"; mine += p.length(); }\n"
      "t.waitFor();\n"
      "Console.print(\"\" + seen + \" \" + mine + \"\\n\");\n",
      "script.sv", 20000);
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "6000 4000\n");
}

}  // namespace
