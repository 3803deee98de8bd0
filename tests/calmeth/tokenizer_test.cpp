// The front end as a game's script text meets it: tokens, literals, bracket groups, comments
// and the errors a broken text reports.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "calmeth/interpreter/code/cm_code.h"
#include "calmeth/interpreter/code/cm_doc_comment.h"
#include "calmeth/interpreter/code/cm_language_tables.h"
#include "calmeth/interpreter/code/cm_script.h"
#include "calmeth/interpreter/code/cm_source_parser.h"
#include "calmeth/values/string/cm_string.h"
#include "calmeth_fixture.h"
#include "code_dump.h"
#include "system/file/file_confinement.h"
#include "system/string/s_parser_error_interface.h"
#include "system/xml/s_xml_document.h"

namespace CalmethTest {
namespace {

using Calmeth::CMCode;
using Calmeth::CMScript;

// Feeds script text to CMScript and compares the node tree, flattened to one line of text by
// DumpChildren, with an expected line. Most tests go through Tokens(), which leaves the parsed
// script in script_ and the reported messages in sink_, so a test can go on to look at nodes,
// positions or errors of the last text until the next call replaces both. The options set on ctx_
// and the lineMarkers_ flag must be in place before the call they are meant for. The last test
// calls the entry operations on scripts of its own, where nodes add up from call to call.
class MessageSink : public SSystem::SParserErrorInterface {
 public:
  void ReportError(SSystem::SStringParser *, const wchar_t *message) override {
    messages.push_back(Utf8(SSystem::SString(message)));
  }
  std::vector<std::string> messages;
};

class TokenizerTest : public CalmethTestBase {
 protected:
  // Tokenizes UTF-8 text into a fresh script and dumps its nodes.
  std::string Tokens(const char *utf8, int32_t *result = nullptr) {
    // ParseString adds to the nodes a script already holds, so each text needs a new script for
    // its dump to show that text alone.
    script_ = std::make_unique<CMScript>();
    script_->SetLineMarkers(lineMarkers_);
    sink_.messages.clear();
    SSystem::SString text;
    text.AssignUTF8(utf8);
    // The result is 0 for a text without errors and 1 once something was reported.
    int32_t r = script_->ParseString(ctx_, text, &sink_);
    if (result != nullptr) *result = r;
    return DumpChildren(script_.get());
  }

  std::unique_ptr<CMScript> script_;
  MessageSink sink_;
  bool lineMarkers_ = false;
};

// In the dumps op() marks an operator, kw() a keyword, i: an integer and n: a floating number,
// while words stand bare. A run of operator characters is looked up as one piece: "=-" is no
// operator and stays a bare word, whereas "= -" gives two operators. A '?' directly behind a
// letter belongs to the word, so "a?b:c" splits only at the colon.
TEST_F(TokenizerTest, TokensSplitByTheLanguagesClasses) {
  struct Row {
    const char *source;
    const char *tokens;
  } rows[] = {
      {"a=-1", "a =- i:1"},
      {"a = -1", "a op(=) op(-) i:1"},
      {"x>>>y", "x op(>>>) y"},
      {"x>>>=y", "x op(>>>=) y"},
      {"x>>=y", "x op(>>=) y"},
      {"x->y", "x op(->) y"},
      {"p.*q", "p op(.*) q"},
      {"a<<=b<=c", "a op(<<=) b op(<=) c"},
      {"a?b:c", "a?b op(:) c"},
      {"a ? b : c", "a op(?) b op(:) c"},
      {"f(x, y);", "f (x op(,) y) op(;)"},
      {"x instanceof T", "x op(instanceof) T"},
      {"for if else extern", "kw(for) kw(if) kw(else) kw(extern)"},
      {"For iff _x @y \xE5\x90\x8D\xE5\x89\x8D", "For iff _x @y \xE5\x90\x8D\xE5\x89\x8D"},
      {"a&&!b", "a &&! b"},
      // A no-break space or byte-order mark is blank before a token but part of a word after it.
      {"\xC2\xA0x \xEF\xBB\xBFy", "x y"},
      {"a\xC2\xA0" "b", "a\xC2\xA0" "b"},
  };
  for (const Row &row : rows) {
    EXPECT_EQ(Tokens(row.source), row.tokens) << row.source;
    // Runs that match no operator, such as "=-" or "&&!", pass without a message here.
    EXPECT_TRUE(sink_.messages.empty()) << row.source;
  }
}

// A leading 0 means octal only while the digits allow it: 017 is 1*8+7 = 15, but 018 is read as
// decimal 18. Character literals pack 16 bits per character, the first one highest: 'AB' is
// 65*65536+66 = 4259906. With five characters the first is shifted out of the 64 bits.
TEST_F(TokenizerTest, NumberAndCharacterLiterals) {
  struct Row {
    const char *source;
    const char *tokens;
  } rows[] = {
      {"0x1F", "i:31"},
      {"0XfF", "i:255"},
      {"017", "i:15"},
      {"018", "i:18"},
      {"0", "i:0"},
      {"1.5", "n:1.5"},
      {"1e3", "n:1000"},
      {"2.5E-1", "n:0.25"},
      {"1.5f", "n:1.5 f"},
      {".5", "op(.) i:5"},
      {"12ab", "i:12 ab"},
      {"1.2.3", "n:1.2 op(.) i:3"},
      {"18446744073709551617", "i:1"},  // wraps in 64 bits
      {"'A'", "i:65"},
      {"'AB'", "i:4259906"},
      {"'ABCDE'", "i:18577636230168645"},  // only B, C, D, E survive
      {"''", "i:0"},
  };
  // A number ends at the first character that cannot continue it, and the rest starts a new token:
  // "1.2.3" gives 1.2, a dot operator and 3. A number cannot start with the dot, so ".5" is an
  // operator and an integer.
  for (const Row &row : rows) EXPECT_EQ(Tokens(row.source), row.tokens) << row.source;
}

// An unknown escape keeps its backslash, as "\q" shows. Hexadecimal 41 and octal 101 are both 65,
// the letter A.
TEST_F(TokenizerTest, StringLiteralEscapes) {
  struct Row {
    const char *source;
    std::u16string text;
  } rows[] = {
      {R"("a\tb")", u"a\tb"},
      {R"("\q")", u"\\q"},
      {R"("say \"hi\"")", u"say \"hi\""},
      {R"("\x41\101\?")", u"AA?"},
      {R"("\x1234567")", u"\x4567"},  // kept to 16 bits
      {"\"two\nlines\"", u"two\nlines"},
      {R"("")", u""},
  };
  for (const Row &row : rows) {
    Tokens(row.source);
    // The child is fetched and cast next, so a wrong count has to end the test here.
    ASSERT_EQ(script_->GetChildCount(), 1u) << row.source;
    auto *literal = static_cast<Calmeth::CMCodeLiteral *>(script_->GetChildAt(0));
    ASSERT_EQ(literal->GetKind(), CMCode::kindLiteral);
    auto *str = BSLCast<Calmeth::CMString>(literal->GetValue());
    ASSERT_NE(str, nullptr);
    // The text pointer may be null, so an empty string takes its place before the std::u16string
    // is built.
    std::u16string got(str->GetText().GetText() != nullptr ? str->GetText().GetText() : u"",
                       str->GetText().GetLength());
    EXPECT_EQ(got, row.text) << row.source;
    // The rows are plain ASCII, so the byte count of the source equals its character count.
    EXPECT_EQ(literal->GetPosition(), std::string(row.source).size()) << "behind the quote";
  }
}

// A closing bracket looks for its partner among the open groups. In "{ ( } z" the '}' finds the
// outer '{' and closes the '(' along with it, at the cost of one message. In "f(x] y" no '[' is
// open, so the ']' is dropped, y still lands inside the group, and the group is reported again at
// the end of the text.
TEST_F(TokenizerTest, BrokenTextsReportAndCarryOn) {
  struct Row {
    const char *source;
    const char *tokens;
    std::vector<std::string> messages;
  } rows[] = {
      {"f(x] y", "f (x y)", {"']' が '[' に対応していません", "括弧が閉じられていません"}},
      {"{ ( } z", "{()} z", {"'}' が '{' に対応していません"}},
      {") a", "a", {"')' が '(' に対応していません"}},
      {"\"open", "s:open", {"二重引用符が閉じられていません"}},
      {"'x", "i:120", {"引用符が閉じられていません"}},
      {"a /* never closed", "a", {"/* が */ で閉じられていません"}},
      {"(a /* open", "(a)", {"/* が */ で閉じられていません", "括弧が閉じられていません"}},
  };
  for (const Row &row : rows) {
    int32_t result = 0;
    EXPECT_EQ(Tokens(row.source, &result), row.tokens) << row.source;
    EXPECT_EQ(sink_.messages, row.messages) << row.source;
    EXPECT_EQ(result, 1) << row.source;
  }
  // Starts at the value that would fail, so that the check passes only on a result the call wrote.
  int32_t result = 1;
  Tokens("ok(1)", &result);
  EXPECT_EQ(result, 0);
}

TEST_F(TokenizerTest, DeepNestingStopsWithAnError) {
  std::string deep(100000, '(');
  int32_t result = 0;
  Tokens(deep.c_str(), &result);
  EXPECT_EQ(result, 1);
  ASSERT_FALSE(sink_.messages.empty());
  // Only the first message is fixed; others may follow it.
  EXPECT_EQ(sink_.messages.front(), "括弧の入れ子が深すぎます");
  // Exactly the allowed depth is fine.
  std::string ok = std::string(CMScript::kMaxGroupDepth, '(') + std::string(CMScript::kMaxGroupDepth, ')');
  Tokens(ok.c_str(), &result);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(sink_.messages.empty());
  // Groups closed by a mismatched bracket no longer count.
  std::string recovered;
  // Each repeat opens two groups and closes both with one '}'. A depth counter lowered by only one
  // each time would stand 300 too high at the final "(x)".
  for (int i = 0; i < 300; ++i) recovered += "{(}";
  Tokens((recovered + "(x)").c_str(), &result);
  ASSERT_FALSE(sink_.messages.empty());
  // The last message still comes from the last repeat, so "(x)" itself added none.
  EXPECT_EQ(sink_.messages.back(), "'}' が '{' に対応していません");
}

TEST_F(TokenizerTest, AutomaticSemicolonsAtLineBreaks) {
  // Option 2 turns the insertion on. A semicolon goes in where one line ends in an operand or a
  // closed group and the next starts with an operand; an operator on either side of the break
  // prevents it.
  ctx_->SetOptions(2);
  EXPECT_EQ(Tokens("a = 1\nb = 2"), "a op(=) i:1 op(;) b op(=) i:2");
  EXPECT_EQ(Tokens("a = 1\n+ 2"), "a op(=) i:1 op(+) i:2");
  EXPECT_EQ(Tokens("a = 1 +\n2"), "a op(=) i:1 op(+) i:2");
  EXPECT_EQ(Tokens("f()\ng"), "f () op(;) g");
  // A no-break space is passed with the line break behind it, which then starts no line.
  EXPECT_EQ(Tokens("a = 1\xC2\xA0\nb = 2"), "a op(=) i:1 b op(=) i:2");
  ctx_->SetOptions(0);
  EXPECT_EQ(Tokens("a = 1\nb = 2"), "a op(=) i:1 b op(=) i:2");
}

TEST_F(TokenizerTest, LineMarkersBeforeStatements) {
  lineMarkers_ = true;
  EXPECT_EQ(Tokens("x = 1; y = 2;"), "@ x op(=) i:1 op(;) @ y op(=) i:2 op(;)");
  // The marker stands inside the braces, before the statement's first token, and the body of the
  // if gets none of its own.
  EXPECT_EQ(Tokens("{ if (a) b; }"), "{@ kw(if) (a) b op(;)}");
  // The leading literal takes no marker; it goes before the operator that follows.
  EXPECT_EQ(Tokens("1 + x;"), "i:1 @ op(+) x op(;)");
  lineMarkers_ = false;
  EXPECT_EQ(Tokens("x = 1; y = 2;"), "x op(=) i:1 op(;) y op(=) i:2 op(;)");
}

// The two /// lines join into one comment for the node after them, a comment behind code on the
// same line goes to the node before it, and the outer stars are stripped.
TEST_F(TokenizerTest, CommentsDocumentTheirNodes) {
  Tokens("/// first\n/// second\nvar x = 1; // trailing\n/**** stars ***/ y /***/ /**/");
  EXPECT_EQ(DumpChildren(script_.get()), "kw(var) x op(=) i:1 op(;) y");
  Calmeth::CMDocComment *doc = script_->GetChildAt(0)->GetDocumentation();
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(Utf8(doc->GetText()), "first\nsecond\n");
  Calmeth::CMDocComment *trailing = script_->GetChildAt(4)->GetDocumentation();
  ASSERT_NE(trailing, nullptr);
  EXPECT_EQ(Utf8(trailing->GetText()), "trailing\n");
  ASSERT_NE(script_->GetChildAt(5)->GetDocumentation(), nullptr);
  EXPECT_EQ(Utf8(script_->GetChildAt(5)->GetDocumentation()->GetText()), " stars ");
  EXPECT_EQ(script_->GetChildAt(1)->GetDocumentation(), nullptr);
  EXPECT_EQ(script_->GetCommentCount(), 3u);
}

TEST_F(TokenizerTest, CommentTextReadsAsXmlOnce) {
  Tokens("/// <desc>x</desc>\nvar v;");
  Calmeth::CMDocComment *doc = script_->GetChildAt(0)->GetDocumentation();
  ASSERT_NE(doc, nullptr);
  SSystem::SXMLDocument *xml = doc->GetXMLDocument();
  ASSERT_NE(xml, nullptr);
  ASSERT_EQ(xml->GetChildCount(), 1u);
  EXPECT_EQ(Utf8(xml->GetChildAt(0)->tag), "desc");
  // The same pointer comes back, so the document is kept after the first request.
  EXPECT_EQ(doc->GetXMLDocument(), xml);
}

TEST_F(TokenizerTest, EntryOperationsKeepTheirTexts) {
  MessageSink sink;
  CMScript parsed;
  EXPECT_EQ(parsed.ParseText(ctx_, L"a b", &sink), 0);
  EXPECT_EQ(Utf8(parsed.GetSourceText()), "a b");
  EXPECT_EQ(DumpChildren(&parsed), "a b");
  SSystem::SString text(L"c");
  EXPECT_EQ(parsed.ParseString(ctx_, text, &sink), 0);
  // ParseString leaves no source text behind, not even that of the ParseText before it, though the
  // earlier nodes stay.
  EXPECT_TRUE(parsed.GetSourceText().IsEmpty());
  EXPECT_EQ(DumpChildren(&parsed), "a b c");

  // A loaded file replaces the text and takes the path as its name, pairs for code points past U+FFFF.
  const std::string dir = ::testing::TempDir();
  const std::string file = dir + "calmeth_load_\U0001D4B3.cm";
  const std::wstring path = std::wstring(dir.begin(), dir.end()) + L"calmeth_load_\U0001D4B3.cm";
  std::FILE *out = std::fopen(file.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  std::fputs("d e", out);
  std::fclose(out);
  // Loading is tried with the temporary folder as the allowed root. The roots are not tied to the
  // fixture, so they are cleared again below.
  SSystem::SetConfinementRoots({SSystem::ResolveNativePath(dir)}, {});
  EXPECT_EQ(parsed.LoadSourceFile(ctx_, path.c_str(), &sink), 0);
  EXPECT_EQ(Utf8(parsed.GetSourceText()), "d e");
  EXPECT_EQ(DumpChildren(&parsed), "a b c d e");
  const SSystem::SString &name = parsed.GetSourceName();
  const std::u16string expected = std::u16string(dir.begin(), dir.end()) + u"calmeth_load_\U0001D4B3.cm";
  EXPECT_EQ(std::u16string(name.GetText(), name.GetLength()), expected) << "a surrogate pair past U+FFFF";
  std::remove(file.c_str());
  SSystem::ClearConfinementRoots();

  CMScript missing;
  EXPECT_EQ(missing.LoadSourceFile(ctx_, L"/nonexistent/dir/none.cm", &sink), 1);
  // The sink also served the earlier calls, so a single message shows that those reported nothing.
  EXPECT_EQ(sink.messages, std::vector<std::string>{"ソースファイルを読み込めませんでした"});
  EXPECT_EQ(missing.GetChildCount(), 0u);
  EXPECT_TRUE(missing.GetSourceName().IsEmpty());

  CMScript empty;
  MessageSink quiet;
  EXPECT_EQ(empty.ParseText(ctx_, L"", &quiet), 0);
  EXPECT_EQ(empty.GetChildCount(), 0u);
  EXPECT_TRUE(quiet.messages.empty());
}

}  // namespace
}  // namespace CalmethTest
