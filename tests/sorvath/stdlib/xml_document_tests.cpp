/*
 * Drives the XML parser, writer and node class directly from C++, with no script or machine
 * between. Most parses go through a subclass that records each reported message, so a test can
 * compare the messages, the error count and the resulting tree. Written output goes to a file in
 * memory and is compared as UTF-8 bytes. The node tests cover paths, shared children, refused
 * cycles and the release of very deep trees. The text limits are state shared by the whole
 * process, so the test that lowers them restores them on leaving.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sorvath/objects/sorvath_limits.h"
#include "sorvath/stdlib/file/l_buffered_file.h"
#include "sorvath/stdlib/stream/l_output_stream.h"
#include "sorvath/stdlib/xml/l_xml_doc_parser.h"
#include "sorvath/stdlib/xml/l_xml_document.h"

namespace {

using namespace Sorvath;

// Messages and source texts are UTF-32 in the library. Narrow strings can be compared with plain
// literals and are readable in a failure.
std::string Utf8(const std::u32string &text) {
  std::string out;
  LString(text).ToUtf8(out);
  return out;
}

// Keeps every message it is given.
class CollectingParser : public LXMLDocParser {
 public:
  using LXMLDocParser::LXMLDocParser;
  // The base class still handles the message, so `errorCount` can be checked against the number of
  // messages kept here.
  void OnError(const LString &message) override {
    LXMLDocParser::OnError(message);
    m_messages.push_back(Utf8(message.Text()));
  }
  std::vector<std::string> m_messages;
};

// A null indent writes everything on one line, and an empty one starts at the margin and breaks
// lines. The file is shared with the stream, so its buffer can still be read here after the
// writing.
std::string Write(const LXMLDocument &node, const char32_t *indent, uint64_t width = 80) {
  auto file = std::make_shared<LBufferedFile>(LPureFile::modeWrite, nullptr, nullptr, nullptr, nullptr);
  LOutputUTF8Stream out(file);
  LXMLDocParser::Serialize(out, node, width, indent);
  return std::string(file->GetBuffer()->begin(), file->GetBuffer()->end());
}

// Broken input still gives a document, never null, and the messages must come in the expected
// order. One mistake can bring several: in the unquoted attribute row the reader loses its place
// and reports three. Elements left open at the end of the text are not an error.
TEST(SorvathXMLParser, ErrorsAreReportedAndParsingGoesOn) {
  struct Row {
    std::u32string text;
    std::vector<std::string> messages;
  };
  const Row rows[] = {
      {U"<a><b></a>", {"<b> と </a> が対応していません"}},
      {U"<a x=abc y=\"2\"/>",
       {"属性が引用符で囲まれていません", "<a> タグ内 abc 属性の後ろに = がありません", "< に対応する > が見つかりません"}},
      {U"<a/></x><b/>", {"</x> に対応するタグがありません"}},
      {U"<!-- open", {"<!-- に対応する --> が見つかりません"}},
      {U"<![CDATA[ open", {"<![CDATA[ に対応する ]]> が見つかりません"}},
      {U"<>", {"タグ名がありません"}},
      {U"<?xml?>", {"<? に対応する ?> が見つかりません"}},
      {U"<a.b>x</a.b>", {"属性の構文エラーです (<a>タグ内)", "< に対応する > が見つかりません",
                         "</a> に対応するタグがありません"}},
      {U"<!DOCTYPE d [<!ENTITY e \"v\">", {"<![DOCTYPE 内 [ に対応する ] が見つかりません",
                                           "<![DOCTYPE に対応する > が見つかりません"}},
      {U"<!ELEMENT x ANY><?  ?><a>open", {}},
      {U"<!DOCTYPE d SYSTEM \"d.dtd\"", {"<![DOCTYPE に対応する > が見つかりません"}},
      {U"", {}},
  };
  for (const Row &row : rows) {
    CollectingParser parser{LString(row.text)};
    LXMLDocument::Ptr document = parser.ParseDocument();
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(parser.m_messages, row.messages) << Utf8(row.text);
    EXPECT_EQ(parser.errorCount, row.messages.size()) << Utf8(row.text);
  }

  // A stray end tag ends the parse; a ">" inside quotes does not end the markup it stands in.
  struct Count {
    std::u32string text;
    size_t nodes;
  };
  // In the first text b is not read, which leaves a alone. In the second the declaration makes no
  // node, and ending it at a quoted ">" would turn its rest into further nodes beside e.
  for (const Count &row : {Count{U"<a/></x><b/>", 1}, Count{U"<!ELEMENT x \"a>b\" 'c>d'><e/>", 1}}) {
    CollectingParser parser{LString(row.text)};
    EXPECT_EQ(parser.ParseDocument()->elements.size(), row.nodes) << Utf8(row.text);
  }
}

TEST(SorvathXMLParser, DeepNestingEndsTheParseWithOneError) {
  // Elements are not the only way to nest: brackets and angle brackets inside markup declarations
  // do so too, and each of the four forms must meet the limit.
  for (const char32_t *open : {U"<a>", U"<!DOCTYPE [<", U"<!x [", U"<!x <"}) {
    std::u32string text;
    for (int i = 0; i < 300; ++i) text += open;
    text += U"<b/>";
    CollectingParser parser{LString(text)};
    parser.ParseDocument();
    // A single message is expected although hundreds of openings are left unclosed: the parse
    // stops at the limit and does not report again for each level on the way out.
    EXPECT_EQ(parser.m_messages, (std::vector<std::string>{"要素の入れ子が深すぎます"})) << Utf8(open);
  }
  // Well inside the limit nothing is reported.
  std::u32string text;
  for (int i = 0; i < 200; ++i) text += U"<a>";
  CollectingParser parser{LString(text)};
  parser.ParseDocument();
  EXPECT_EQ(parser.errorCount, 0u);
}

// Entities made of earlier entities grow tenfold a level: what they add to one parse is
// bounded, and a reference past the bound gives nothing and one error per text.
TEST(SorvathXMLParser, EntityExpansionIsBoundedPerParse) {
  const SorvathLimits saved = GetSorvathLimits();
  SorvathLimits low = saved;
  low.maxTextUnits = 1000;
  SetSorvathLimits(low);
  // The destructor puts the limits back even when a failed ASSERT leaves the test early.
  struct Restore {
    SorvathLimits limits;
    ~Restore() { SetSorvathLimits(limits); }
  } restore{saved};
  // e0 holds 10 characters and each level repeats the one before ten times, so e1 stands for 100,
  // e2 for 1000 and e5 for 1000000, far past the bound of 1000.
  std::u32string text = U"<!DOCTYPE d [<!ENTITY e0 \"xxxxxxxxxx\">";
  for (int level = 1; level <= 5; ++level) {
    // The name is built from a single digit, so the levels must stay below ten.
    text += U"<!ENTITY e" + std::u32string(1, U'0' + level) + U" \"";
    for (int i = 0; i < 10; ++i) text += U"&e" + std::u32string(1, U'0' + level - 1) + U";";
    text += U"\">";
  }
  text += U"]><a>&e5;</a><b>&e5;</b>";
  CollectingParser parser{LString(text)};
  LXMLDocument::Ptr document = parser.ParseDocument();
  // The DOCTYPE adds no node, so the two elements are a and b. The parse goes on past the refused
  // reference in a.
  ASSERT_EQ(document->elements.size(), 2u);
  // A refused expansion leaves no text, and an empty text makes no node.
  EXPECT_TRUE(document->elements[0]->elements.empty());
  EXPECT_FALSE(parser.m_messages.empty());
  for (const std::string &message : parser.m_messages) EXPECT_EQ(message, "エンティティの展開が大きすぎます");
  // Within the bound entities expand as before, also when one is used many times.
  CollectingParser small{LString(U"<!DOCTYPE d [<!ENTITY e \"ab\">]><a>&e;&e;&e;</a>")};
  LXMLDocument::Ptr done = small.ParseDocument();
  EXPECT_EQ(small.errorCount, 0u);
  EXPECT_EQ(done->elements[0]->elements[0]->text.Text(), U"ababab");
}

// Of two declarations of one entity the first holds, so f gives "v!" and not "w!". A declared lt
// takes the place of the predefined one, hence the L in the text. Line breaks and the spaces
// around them vanish from plain text, while the CDATA section keeps its spaces.
TEST(SorvathXMLParser, TreeEntitiesAndText) {
  CollectingParser parser{LString(
      U"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE d [<!ENTITY e \"v\"><!ENTITY e \"w\"><!ENTITY lt \"L\">"
      U"<!ENTITY f \"&e;!\">]>\n<r b=\"2\" a='1'>\n  one\n    two &lt; &f;\n<!--c--><![CDATA[ x ]]></r>")};
  LXMLDocument::Ptr document = parser.ParseDocument();
  // The first message is read only when the assertion fails, and then there is one.
  ASSERT_EQ(parser.errorCount, 0u) << parser.m_messages[0];
  ASSERT_EQ(document->elements.size(), 2u);
  const LXMLDocument &declaration = *document->elements[0];
  EXPECT_EQ(declaration.type, LXMLDocument::typeDeclaration);
  EXPECT_EQ(declaration.attrOrder.size(), 2u);
  const LXMLDocument &root = *document->elements[1];
  EXPECT_EQ(root.GetAttrString(LString(U"a"), LString()).Text(), U"1");
  // The three children are the text, the comment and the CDATA section, whose content is kept as a
  // text of its own.
  ASSERT_EQ(root.elements.size(), 3u);
  EXPECT_EQ(root.elements[0]->text.Text(), U"onetwo L v!");
  EXPECT_EQ(root.elements[1]->type, LXMLDocument::typeComment);
  EXPECT_EQ(root.elements[2]->text.Text(), U" x ");
  // Declarations keep their attribute order, tags write theirs by name.
  EXPECT_EQ(Write(*document, nullptr).rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?><r a=\"1\" b=\"2\">", 0), 0u);
}

TEST(SorvathXMLParser, StrictTextKeepsTheWhiteSpaceBetweenNodes) {
  CollectingParser normal{LString(U" <a/>\n <b/> ")};
  EXPECT_EQ(normal.ParseDocument()->elements.size(), 2u);
  CollectingParser strict{LString(U" <a/>\n <b/> ")};
  strict.strictText = true;
  LXMLDocument::Ptr document = strict.ParseDocument();
  // The five nodes are a space, a, the line feed with its space, b and the last space. Normal
  // parsing drops the three texts.
  ASSERT_EQ(document->elements.size(), 5u);
  EXPECT_EQ(document->elements[0]->type, LXMLDocument::typeText);
  EXPECT_EQ(document->elements[2]->text.Text(), U"\n ");
  CollectingParser blank{LString(U" \n ")};
  blank.strictText = true;
  // A text of nothing but white space is still a node in strict mode.
  ASSERT_EQ(blank.ParseDocument()->elements.size(), 1u);
  EXPECT_EQ(blank.errorCount, 0u);
}

TEST(SorvathXMLParser, DecodingReferencesAndWhiteSpace) {
  struct Row {
    std::u32string text;
    bool strict;
    std::u32string decoded;
  };
  // A reference with no digits gives code 0, and a number past the last Unicode code point gives
  // U+FFFD. An unknown name gives nothing, while one without its semicolon takes the rest of the
  // text with it. White space written as a reference survives the trimming that removes the raw
  // kind.
  const Row rows[] = {
      {U"&#65;&#x41;&#X41;", false, U"AAA"},
      {U"&lt;&gt;&quot;&amp;&nbsp;", false, U"<>\"&\u00A0"},
      {U"a&#;b", false, std::u32string(U"a") + char32_t(0) + U"b"},
      {U"a&unknown;b", false, U"ab"},
      {U"a &amp b c", false, U"a "},
      {U"&#x110000;", false, U"\uFFFD"},
      {U"  one  \r\n    two\n", false, U"onetwo"},
      {U"&#32;a&#10;", false, U" a\n"},
      {U"  one  \r\n", true, U"  one  \r\n"},
      {U"\u00A0one\u00A0 \t", false, U"one\u00A0"},  // trimmed at the start as white space, at the end to code 32
  };
  for (const Row &row : rows) {
    EXPECT_EQ(LXMLDocParser::DecodeXMLString(row.text, row.strict, nullptr).Text(), row.decoded) << Utf8(row.text);
  }
}

TEST(SorvathXMLParser, EncodedTextReadsBack) {
  const std::u32string texts[] = {U" lead and  trail ", U"line\nfeed\r\ncr", U"nb\u00A0sp <&>\"'", U"tab\there"};
  for (const std::u32string &text : texts) {
    for (const char32_t *indent : {static_cast<const char32_t *>(nullptr), U"\t\t"}) {
      const std::u32string encoded = LXMLDocParser::EncodeXMLString(text, indent).Text();
      EXPECT_EQ(LXMLDocParser::DecodeXMLString(encoded, false, nullptr).Text(), text) << Utf8(encoded);
      // Strict decoding is tried only without an indent, because it would keep the line breaks and
      // tabs that indenting adds.
      if (indent == nullptr) {
        EXPECT_EQ(LXMLDocParser::DecodeXMLString(encoded, true, nullptr).Text(), text);
      }
    }
  }
  // A single space between words stays as it is. The second of a pair and the one at the end
  // become references, since reading the text back might lose them.
  EXPECT_EQ(LXMLDocParser::EncodeXMLString(U"a b  c ", nullptr).Text(), U"a b &#32;c&#32;");
  // Indented, a line feed ends its written line and the next starts at the indent.
  EXPECT_EQ(LXMLDocParser::EncodeXMLString(U"a\nb", U"\t").Text(), U"a&#10;\r\n\tb");
}

// Children that are elements go on lines of their own, one tab deeper. An element holding text
// stays on one line, as added white space there would become part of the text.
TEST(SorvathXMLParser, WriterIndentsChildrenAndWrapsAttributes) {
  CollectingParser parser{LString(U"<r><a/><b/></r><s><t>x</t></s>")};
  LXMLDocument::Ptr document = parser.ParseDocument();
  EXPECT_EQ(Write(*document, U""), "<r>\r\n\t<a/>\r\n\t<b/>\r\n</r>\r\n<s><t>x</t></s>\r\n");
  EXPECT_EQ(Write(*document, nullptr), "<r><a/><b/></r><s><t>x</t></s>");

  LXMLDocument node;
  node.type = LXMLDocument::typeTag;
  node.tag = LString(U"n");
  node.SetAttrString(LString(U"b"), LString(U"2"));
  node.SetAttrString(LString(U"a"), LString(U"1"));
  node.AddAttrOrder(LString(U"b"));
  // A name in the order that has no attribute is skipped. The attribute a, which the order does
  // not name, follows after b.
  node.AddAttrOrder(LString(U"missing"));
  // A width of 0 is passed at once, so the second attribute moves to a new line. Without an indent
  // the width has no effect.
  EXPECT_EQ(Write(node, U"", 0), "<n b=\"2\"\r\n\t a=\"1\"/>\r\n");
  EXPECT_EQ(Write(node, nullptr, 0), "<n b=\"2\" a=\"1\"/>");
}

// A script may pass a path of as many steps as its text has characters.
TEST(SorvathXMLDocument, PathsOfManyStepsAreWalkedInOnePass) {
  // The path has 399999 characters. A walk that looked through the rest of the path again at each
  // step would read some forty thousand million of them.
  constexpr size_t kSteps = 200000;
  std::u32string path;
  for (size_t i = 0; i < kSteps; ++i) path += i == 0 ? U"a" : U">a";
  auto root = std::make_shared<LXMLDocument>();
  LXMLDocument::Ptr deepest = root->CreateTagPathAs(path.c_str());
  ASSERT_NE(deepest, nullptr);
  EXPECT_TRUE(deepest->elements.empty());
  // The very node that was made must come back, not an equal one.
  EXPECT_EQ(root->GetTagPathAs(path.c_str()), deepest);
  EXPECT_EQ(root->GetTagPathAs((path + U">b").c_str()), nullptr);
  // A path ending in ">" has an empty last step, which names no tag and gives null.
  EXPECT_EQ(root->CreateTagPathAs((path + U">").c_str()), nullptr);
}

TEST(SorvathXMLDocument, PathsCopiesAndCycles) {
  auto root = std::make_shared<LXMLDocument>();
  // Looking up a path makes no nodes, so the calls after it start from an empty root.
  EXPECT_EQ(root->GetTagPathAs(U"a>b"), nullptr);
  EXPECT_EQ(root->CreateTagPathAs(U"a>b>"), nullptr);  // the earlier steps are still made
  LXMLDocument::Ptr b = root->GetTagPathAs(U"a>b");
  ASSERT_NE(b, nullptr);
  // Steps that exist are reused, so creating the same path twice gives one node.
  EXPECT_EQ(root->CreateTagPathAs(U"a>b"), b);
  EXPECT_EQ(root->GetTagPathAs(nullptr), nullptr);

  LXMLDocument copy;
  copy.AddAttrOrder(LString(U"kept"));
  copy = *root;
  // Assignment leaves the target its own attribute order: the one name added before is still
  // there, although the root has none.
  EXPECT_EQ(copy.attrOrder.size(), 1u);
  copy.elements[0]->tag = LString(U"renamed");
  EXPECT_EQ(root->elements[0]->tag.Text(), U"renamed");  // children are shared

  // A node may not hold an ancestor, itself or null. Being a child further down already is no
  // obstacle, so the root may hold b.
  EXPECT_FALSE(b->CanHoldChild(root.get()));
  EXPECT_FALSE(b->CanHoldChild(b.get()));
  EXPECT_FALSE(b->CanHoldChild(nullptr));
  EXPECT_TRUE(root->CanHoldChild(b.get()));
  // Assigning a node whose children hold the target would make the target its own descendant.
  EXPECT_FALSE(b->AssignFrom(*root));
  // A refused assignment changes nothing: b keeps its tag and its empty child list.
  EXPECT_TRUE(b->elements.empty());
  EXPECT_EQ(b->tag.Text(), U"b");
  LXMLDocument other;
  EXPECT_TRUE(other.AssignFrom(*root));
  EXPECT_EQ(other.elements, root->elements);

  b->SetAttrString(LString(U"n"), LString(U"  -ff"));
  b->SetAttrString(LString(U"x"), LString(U"x1"));
  // Leading spaces, a sign and small hex digits are accepted, so "  -ff" is -255. A value with no
  // digit at its start, or a missing attribute, gives the default.
  EXPECT_EQ(b->GetAttrInteger(LString(U"n"), 7, 16), -255);
  EXPECT_EQ(b->GetAttrInteger(LString(U"x"), 7, 10), 7);
  EXPECT_EQ(b->GetAttrNumber(LString(U"none"), 1.5), 1.5);
}

}  // namespace

namespace {

// A chain far deeper than any stack holds one frame per level for: letting go of it must not
// recurse, and a subtree that another node still shares must survive its old parent.
TEST(SorvathXMLDocument, ADeepTreeIsFreedWithoutRecursionAndSharedChildrenStay) {
  constexpr int kDepth = 200000;
  auto root = std::make_shared<LXMLDocument>();
  // The raw pointer stays valid because each child is put into its parent's list before the
  // pointer moves on to it.
  LXMLDocument *at = root.get();
  LXMLDocument::Ptr shared;
  for (int i = 0; i < kDepth; ++i) {
    auto child = std::make_shared<LXMLDocument>();
    child->type = LXMLDocument::typeTag;
    at->elements.push_back(child);
    if (i == kDepth / 2) shared = child;
    at = child.get();
  }
  at->tag = LString(U"leaf");
  root.reset();
  // Freeing the upper part must also drop the parent's reference, which leaves `shared` as the
  // sole owner.
  ASSERT_EQ(shared.use_count(), 1);
  const LXMLDocument *walk = shared.get();
  int below = 0;
  while (!walk->elements.empty()) {
    walk = walk->elements[0].get();
    ++below;
  }
  // The shared node was made at step 100000 and the last at step 199999, so 99999 nodes must still
  // hang below it.
  EXPECT_EQ(below, kDepth - kDepth / 2 - 1);
  EXPECT_EQ(walk->tag.Text(), U"leaf");
  // What remains is still 100000 nodes deep, so this release must manage without recursion as
  // well.
  shared.reset();
}

}  // namespace
