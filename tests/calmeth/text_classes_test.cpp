// "StringParser" and "UsageMatcher" as programs use them: the cursor methods, out-parameters,
// number lists, attached Strings, and usage templates with their parameters and errors.
#include "calmeth/corelib/text/cm_string_parser.h"
#include "calmeth/corelib/text/cm_usage_matcher.h"
#include "calmeth/values/string/cm_string.h"
#include "program_fixture.h"

namespace CalmethTest {
namespace {

// Runs small script programs against the two text classes and compares the text each returns with
// an expected string, so a table row is a script source plus its result. Most tests hand such a
// table to RunRows, or to RunRefusals when the class of an escaping exception matters too. The
// others work on the C++ objects through machine_, for states a script row would not show: a
// String whose buffer changes under a parser, a matcher's deep copy, and the class descriptions.
// Those tests own the objects they create and give the references back at the end.
class TextClasses : public ProgramTest {
 protected:
  // Joins two results into one string: what Run returns, then "@", then the class of the exception
  // that left the script. An exception the script catches itself leaves nothing after the "@", as
  // in the row expecting "3@".
  void RunRefusals(const Row *rows, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      // Without the reset, a row that throws nothing could show the class left by the row before
      // it.
      exceptionClass_.clear();
      // The left operand, with the call to Run in it, is finished before the outer + reads
      // exceptionClass_ through its reference, so the class belongs to this very run. The source
      // is streamed out to tell which row failed.
      EXPECT_EQ(Run(rows[i].source) + "@" + exceptionClass_, rows[i].expected) << rows[i].source;
    }
  }
};

// Positions outside the text do not throw: seekIndex(-1) and seekIndex(8) on "abc" both land on
// the end, 3, and offsetAt(-1) at index 0 gives 0. Methods that look for something may still move
// the cursor when they fail: hasToComeChar and hasToComeString stay behind the spaces they
// skipped, so "  x" gives 0 with the index at 2.
TEST_F(TextClasses, TheCursorMovesOnlyInsideTheText) {
  const Row rows[] = {
      {"StringParser p = new StringParser(\"\"); return \"\" + p.getLength() + p.isIndexOverflow() + p.getCharacter() "
       "+ p.currentCharacter() + p.passSpace() + p.seekToNextLine() + (p ? 1 : 0);",
       "0true00false00"},
      {"StringParser p = new StringParser(\"abc\"); return \"\" + p.seekIndex(-1) + \",\" + p.seekIndex(8) + \",\" + "
       "p.seekIndex(1);",
       "3,3,1"},
      {"StringParser p = new StringParser(\"abcd\"); int a = p.offsetAt(-1); p.seekIndex(3); return \"\" + a + \",\" + "
       "p.offsetAt(-1);",
       "0,99"},
      {"StringParser p = new StringParser(\"a\\r\\nb\"); int code = p.seekToNextLine(); return \"\" + code + \",\" + "
       "p.getIndex();",
       "851978,3"},
      {"StringParser p = new StringParser(\"a\\r\\nb\"); int[] c = new int[1]; String l = p.getLine(c); String r = "
       "p.getLine(c); return \"\" + (l == \"a\\r\\n\") + \",\" + r + \",\" + c[0];",
       "true,b,0"},
      {"StringParser p = new StringParser(\" x\"); int t = p.passToken(); return \"\" + t + \",\" + p.getIndex() + \",\" "
       "+ p.getToken();",
       "-1,1,x"},
      {"StringParser p = new StringParser(\"(a, b) += x.y\"); int[] t = new int[1]; String s = \"\"; "
       "while (!p.isIndexOverflow()) { String k = p.getToken(t); if (k != \"\") s += k + t[0] + \";\"; } "
       "return s;",
       "(2;a0;,2;b0;)2;+=1;x0;.1;y0;"},
      {"StringParser p = new StringParser(\"a(b,c) , d\"); char[] c = new char[1]; String e = p.getExpression(\",;\", "
       "0, c); return e + \"|\" + c[0] + \"|\" + p.getIndex();",
       "a(b,c) |44|8"},
      {"StringParser p = new StringParser(\"[x, (y]), \\\"])\\\"] z\"); return p.getExpressionTerm();",
       "[x, (y]), \"])\"]"},
      {"StringParser p = new StringParser(\"  -1\"); int c = p.hasToComeChar(\"+-\"); return \"\" + c + \",\" + "
       "p.getIndex();",
       "45,3"},
      {"StringParser p = new StringParser(\"  x\"); int c = p.hasToComeChar(\"+-\"); return \"\" + c + \",\" + "
       "p.getIndex();",
       "0,2"},
      {"StringParser p = new StringParser(\" ac\"); boolean b = p.hasToComeString(\"ab\"); return \"\" + b + \",\" + "
       "p.getIndex();",
       "false,1"},
      {"StringParser p = new StringParser(\"a\\nb\\r\\nc\"); int[] start = new int[1]; int line = "
       "p.getLineNumberOf(6, start); return \"\" + line + \",\" + start[0];",
       "3,5"},
      {"return \"\" + StringParser.isPunctuation(32) + StringParser.isPunctuation(0x3000) + "
       "StringParser.isSpecialMark(63) + StringParser.isCharacterSpace(-4);",
       "truefalsefalsetrue"},
      {"StringParser p = new StringParser(\"hello world\"); p.markIndex(); p.seekString(\"wor\"); return "
       "p.subStringFromMark() + \"|\" + p.subString(6, 3) + \"|\" + p.subString(20);",
       "hello |wor|"},
  };
  RunRows(rows, std::size(rows));
}

// With a separator given, a number counts once its separator follows or the asked count is
// reached. "1,2,3" asked for 3 would end on the last number, but asked for 5 it gives 2, because
// no comma follows the 3. "1 2 3" with "," gives 0, as even the 1 lacks its comma.
TEST_F(TextClasses, NumberListsCountOnlyWhatTheirSeparatorsAllow) {
  // Counts are cut to 32 bits: 4294967298 is 2^32 + 2 and reads 2 numbers, while 8589934591 is
  // 2^33 - 1, becomes -1 and reads none. In the last row the quotes keep "b,c" together as one
  // value, and the index ends at 10, the start of the next line.
  const Row rows[] = {
      {"long[] n = new long[3]; StringParser p = new StringParser(\"1, 2,3\"); int k = p.parseIntegerArray(n, 3, 0, "
       "\",\"); return \"\" + k + \":\" + n[0] + n[1] + n[2];",
       "3:123"},
      {"long[] n = new long[3]; return new StringParser(\"1 2 3\").parseIntegerArray(n, 3, 0, \",\");", "0"},
      {"long[] n = new long[3]; StringParser p = new StringParser(\"1 2 3\"); return \"\" + p.parseIntegerArray(n, 3) "
       "+ n[2];",
       "33"},
      {"long[] n = new long[5]; return new StringParser(\"1,2,3\").parseIntegerArray(n, 5, 0, \",\");", "2"},
      {"long[] n = new long[2]; StringParser p = new StringParser(\"ff 1A\"); int k = p.parseHexIntegerArray(n, 2); "
       "return \"\" + k + \":\" + n[0] + \",\" + n[1];",
       "2:255,26"},
      {"double[] n = new double[2]; StringParser p = new StringParser(\"1.5;2\"); int k = p.parseNumberArray(n, 2, 0, "
       "\";\"); return \"\" + k + \":\" + n[0] + \",\" + n[1];",
       "2:1.5,2."},
      // A count far beyond the text reads what is there and allocates no more.
      {"long[] n = new long[4]; return new StringParser(\"7 8\").parseIntegerArray(n, 2147483647);", "2"},
      // The count is an int: only its low 32 bits count.
      {"long[] n = new long[4]; return new StringParser(\"1 2 3 4\").parseIntegerArray(n, 4294967298);", "2"},
      {"long[] n = new long[4]; return new StringParser(\"1 2 3 4\").parseIntegerArray(n, 8589934591);", "0"},
      {"String[] v = new String[3]; StringParser p = new StringParser(\"a,\\\"b,c\\\",d\\ne\"); int code = "
       "p.parseCommaSeparatedValues(v); return code + \":\" + v[0] + \"|\" + v[1] + \"|\" + v[2] + \"|\" + "
       "p.getIndex();",
       "0:a|b,c|d|10"},
  };
  RunRows(rows, std::size(rows));
  // A null array is refused after the text has been read: in the first row the index is already 3,
  // the end of "1 2", when the script catches the exception. A leading "!" marks an exception that
  // the script let escape.
  const Row refusals[] = {
      {"StringParser p = new StringParser(\"1 2\"); try { p.parseIntegerArray(null, 2); } catch (Exception e) { "
       "return p.getIndex(); }",
       "3@"},
      {"new StringParser(\"x\").parseIntegerArray(null, 1);",
       "!StringParser.parseIntegerArray 関数の引数が null です@NullPointerException"},
      {"new StringParser(\"x\").attachString(null);",
       "!StringParser.attachString 関数の引数が null です@NullPointerException"},
  };
  RunRefusals(refusals, std::size(refusals));
}

TEST_F(TextClasses, AttachedStringsAreReadWhereTheyStand) {
  // In the first row the copy q keeps the text and index 1 after p releases the String, while p
  // falls back to length 0.
  const Row rows[] = {
      {"String s = \"abc\"; StringParser p = new StringParser(\"\"); p.attachString(s); p.seekIndex(1); "
       "StringParser q = new StringParser(p); p.releaseString(); return \"\" + p.getLength() + q.getLength() + "
       "q.getIndex() + q;",
       "031abc"},
      // A new String in the variable leaves the parser on the one it attached.
      {"String s = \"abc\"; StringParser p = new StringParser(\"\"); p.attachString(s); p.seekIndex(2); "
       "s += \"defghijklmnopqrstuvwxyz0123456789\"; return \"\" + p.getLength() + \",\" + p.currentCharacter();",
       "3,99"},
      {"StringParser p = new StringParser(\"ab\"); return \"\" + p.equals(\"ab\") + p.equals(\"abc\");", "truefalse"},
  };
  RunRows(rows, std::size(rows));
}

// The attached String's text changes in place (its buffer moves as it grows): the parser
// reads the new text, never the freed one.
TEST_F(TextClasses, AnAttachedStringIsReadAgainAfterItChanges) {
  Calmeth::CMContext *ctx = machine_->GetMainContext();
  auto *parser = new Calmeth::CMStringParser(machine_->FindClass(L"StringParser"));
  auto *text = static_cast<Calmeth::CMString *>(ctx->NewString(L"abc"));
  parser->AttachString(ctx, text);
  // The index is set before the text changes, so the checks below show that it survives the
  // change: index 2 of the new text is "z".
  parser->Parser().SetPosition(2);
  text->SetText(L"xyz0123456789abcdefghijklmnopqrstuvwxyz");
  EXPECT_EQ(parser->Parser().GetLength(), 39u);
  EXPECT_EQ(parser->Parser().CurrentChar(), static_cast<uint32_t>('z'));
  // Now the text is shorter than the index. Position 2 lies beyond length 1, and the parser must
  // report the end instead of reading there.
  text->SetText(L"q");
  EXPECT_EQ(parser->Parser().GetLength(), 1u);
  EXPECT_TRUE(parser->Parser().IsEnd());
  ctx->ReleaseObject(text);
  ctx->ReleaseObject(parser);
}

// A copy holds the template of a usage text; the empty usage gives a copy without one.
TEST_F(TextClasses, CopiesOfMatchersCompileTheirUsageAgain) {
  Calmeth::CMContext *ctx = machine_->GetMainContext();
  for (const wchar_t *usage : {L"", L"(%t) x"}) {
    auto *matcher = new Calmeth::CMUsageMatcher(machine_->FindClass(L"UsageMatcher"));
    matcher->Compile(SSystem::SString(usage), nullptr);
    // An empty usage that was compiled still counts as a usage. The copy differs here: it has a
    // template only if the usage text is not empty.
    EXPECT_TRUE(matcher->Matcher().HasUsage());
    Calmeth::CMObject *copy = matcher->CloneDeep(ctx);
    auto *copied = BSLCast<Calmeth::CMUsageMatcher>(copy);
    // Stops the test if the copy has another type, since the lines below dereference the cast
    // pointer.
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->Matcher().HasUsage(), *usage != 0);
    EXPECT_EQ(Utf8(copied->GetUsage()), Utf8(SSystem::SString(usage)));
    // Without a template "parse" fails with an empty message; with one, "a x" matches.
    Calmeth::CMObject *text = ctx->NewString(L"a x");
    Calmeth::CMObject *parsed = ctx->CallMethodOnValue(copy, L"parse", &text, 1, 1);
    // "parse" returns null for a match and a message String for a failure, so a non-null result
    // with empty text is still a failure.
    if (*usage == 0) {
      ASSERT_NE(parsed, nullptr);
      SSystem::SString message;
      EXPECT_TRUE(parsed->ToText(message));
      EXPECT_EQ(Utf8(message), "");
    } else {
      EXPECT_EQ(parsed, nullptr);
    }
    ctx->ReleaseObject(parsed);
    ctx->ReleaseObject(text);
    ctx->ReleaseObject(copy);
    ctx->ReleaseObject(matcher);
  }
}

// The class's description names the engine matcher it mirrors and shows the typical use.
TEST_F(TextClasses, TheTextClassesDescriptionsSayWhatTheyDo) {
  // Hides the Row used by the other tests, because a class here needs a list of fragments and not
  // one expected string.
  struct Row {
    const wchar_t *name;
    std::vector<const char *> parts;
  };
  const Row rows[] = {
      {L"UsageMatcher", {"SSystem::SUsageMatcher", "ほぼ同等", "(%t) is (%t)", "apple is red", "null", "apple", "red"}},
      {L"StringParser", {"構文", "attachString", "loadTextFile", "readTextFile", "指標", "toString"}},
  };
  for (const Row &row : rows) {
    Calmeth::CMClass *cls = machine_->FindClass(row.name);
    ASSERT_NE(cls, nullptr);
    // The class's own description comes after its members' texts.
    ASSERT_GE(cls->GetDocumentationCount(), 1u);
    // The check above also protects this index: with no documentation, count - 1 would not name an
    // entry.
    const std::string text = Utf8(*cls->GetDocumentationAt(cls->GetDocumentationCount() - 1));
    // Fragments are looked for as UTF-8 bytes anywhere in the text, so their order in the row does
    // not matter.
    for (const char *part : row.parts) EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
  }
}

// A match is reported as null and a failure as a message, so the rows test r == null for success.
// A text that ends early can still match: "apple is" fills a[0] and empties a[1], wiping the "old"
// put there before.
TEST_F(TextClasses, UsagesMatchAndReportThroughTheirResult) {
  // Parameters are numbered across the whole template, including branches not taken: in "[(%n)]
  // {(a)|(b)|(c)}" the input "b" fills slot 2 and leaves 0, 1 and 3 empty. parseNext moves the
  // parser past a match, to 3 after "a b", and leaves it at 0 on a failure. find returns the place
  // of the match, 4 for "end" in "a b end", without moving the index. A setUsage that throws keeps
  // the former usage "b".
  const Row rows[] = {
      {"UsageMatcher u = new UsageMatcher(\"(%t) is (%t)\"); String[] a = new String[2]; String r = u.parse(\"apple is "
       "red\", a); return \"\" + (r == null) + a[0] + \",\" + a[1];",
       "trueapple,red"},
      {"UsageMatcher u = new UsageMatcher(\"(%t) is (%t)\"); String[] a = new String[2]; a[1] = \"old\"; String r = "
       "u.parse(\"apple is\", a); return \"\" + (r == null) + a[0] + \",\" + a[1] + \".\";",
       "trueapple,."},
      {"UsageMatcher u = new UsageMatcher(\"go\\\\\"); return u.parse(\"go now\");", "末尾に不正な文字を発見しました"},
      {"UsageMatcher u = new UsageMatcher(\"go %s\"); return u.parse(\"go now\");", "適合する書式が見つかりません"},
      {"UsageMatcher u = new UsageMatcher(\"[(%n)] {(a)|(b)|(c)}\"); String[] p = new String[4]; u.parse(\"b\", p); "
       "return p[0] + \",\" + p[1] + \",\" + p[2] + \",\" + p[3] + \".\";",
       ",,b,."},
      {"UsageMatcher u = new UsageMatcher(\"\"); return \"\" + (u.parse(\"anything\") == null) + u.find(new "
       "StringParser(\"x\"));",
       "true-1"},
      {"UsageMatcher u = new UsageMatcher(\"a\"); u.setUsage(\"b\"); try { u.setUsage(\")\"); } catch (Exception e) { } "
       "return \"\" + u;",
       "b"},
      {"UsageMatcher u = new UsageMatcher(\" (%t) (%t)\"); StringParser p = new StringParser(\"a b c d\"); String[] x "
       "= new String[2]; u.parseNext(p, x); int i = p.getIndex(); u.parseNext(p, x); return \"\" + i + \",\" + x[0] + "
       "x[1];",
       "3,cd"},
      {"UsageMatcher u = new UsageMatcher(\"x y\"); StringParser p = new StringParser(\"a x z\"); String r = "
       "u.parseNext(p); return \"\" + (r != null) + p.getIndex();",
       "true0"},
      {"return new StringParser(\"\").loadTextFile(\"no/such/file.txt\");", "false"},
      {"UsageMatcher u = new UsageMatcher(\"end\"); StringParser p = new StringParser(\"a b end\"); return \"\" + "
       "u.find(p) + p.getIndex();",
       "40"},
      // Stepping token by token passes over a match inside a word; character by character finds it,
      // and so does a call without the kind.
      {"UsageMatcher u = new UsageMatcher(\"&b&\"); StringParser p = new StringParser(\"abc\"); return \"\" + "
       "u.find(p) + \",\" + u.find(p, UsageMatcher.utWildCardToken) + \",\" + u.find(p, UsageMatcher.utWildCardUsage);",
       "1,-1,1"},
  };
  RunRows(rows, std::size(rows));
  // In the second row "a" matches and the omitted array is then refused. The "x y" row above omits
  // it too, but there the match fails and a message comes back instead of an exception.
  const Row refusals[] = {
      {"new UsageMatcher(\"a\").setUsage(\"(%q)\");", "!%q は定義されていないトークンタイプの指定です@Exception"},
      {"UsageMatcher u = new UsageMatcher(\"a\"); StringParser p = new StringParser(\"a\"); u.parseNext(p); ",
       "!UsageMatcher.parseNext 関数の引数が null です@NullPointerException"},
      {"new UsageMatcher(\"a\").find(null);", "!UsageMatcher.find 関数の引数が null です@NullPointerException"},
  };
  RunRefusals(refusals, std::size(refusals));
}

}  // namespace
}  // namespace CalmethTest
