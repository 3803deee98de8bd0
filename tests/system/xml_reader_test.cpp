// The XML reader: text lines, references, entities, errors and encodings.
#include <gtest/gtest.h>

#include <string>

#include "file_test_support.h"
#include "system/xml/s_xml_document.h"
#include "xml_test_support.h"

using SSystem::SXMLDocument;
using ruxal_test::ReadXml;
using ruxal_test::U8;

namespace {

// The inner text of the first element of the document.
std::string RootText(const std::string &xml) {
  SXMLDocument document;
  ReadXml(document, xml);
  const SXMLDocument *root = document.GetChildAt(0);
  return root != nullptr ? U8(root->GetInnerText()) : "<no root>";
}

}  // namespace

TEST(XmlReader, CharacterDataAndReferences) {
  const struct {
    const char *xml;
    const char *text;
  } kCases[] = {
      {"<a>Hello\nworld</a>", "Helloworld"},
      {"<a>  Hello  \r\n   world  </a>", "Helloworld"},
      {"<a>a&#10;\nb</a>", "a\nb"},
      {"<a>&#65;&#x42;&#X43;</a>", "ABC"},
      {"<a>&#x1F600;&#1114111;&#x10000;</a>", "\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF\xF0\x90\x80\x80"},
      {"<a>1 &lt; 2 &amp;&amp; 3&gt;2</a>", "1 < 2 && 3>2"},
      {"<a>&undefined; & alone</a>", "&undefined; & alone"},
      {"<a>& amp ;&nbsp;</a>", "&\xC2\xA0"},
      {"<a><![CDATA[a<b&amp;]]></a>", "a<b&amp;"},
      {"<!DOCTYPE d [ <!ENTITY who \"world\"> ]><d>hello &who;</d>", "hello world"},
      {"<!DOCTYPE d [ <!ENTITY a \"1\"> <!ENTITY a '2'> ]><d>&a;</d>", "2"},
      {"<!ENTITY who \"world\"><d>&who;</d>", "&who;"},
  };
  for (const auto &row : kCases) EXPECT_EQ(RootText(row.xml), row.text) << row.xml;
}

TEST(XmlReader, NodesKeptAndDropped) {
  SXMLDocument document;
  EXPECT_EQ(ReadXml(document, "<?xml version=\"1.0\"?>\n<!-- c -->\n<a>  x  </a><b>   </b><!----><![CDATA[]]>").result, 0);
  ASSERT_EQ(document.GetChildCount(), 3u);
  EXPECT_EQ(document.GetChildAt(0)->type, SXMLDocument::xmlComment);
  EXPECT_EQ(U8(document.GetChildAt(0)->contents), " c ");
  EXPECT_EQ(document.GetChildAt(1)->GetChildCount(), 1u);
  EXPECT_EQ(U8(document.GetChildAt(1)->GetInnerText()), "x");
  EXPECT_EQ(document.GetChildAt(2)->GetChildCount(), 0u);
}

// Each node knows the line it starts on, whatever ends the lines before it (LF, CR LF, a lone
// CR) and whatever spans them (a declaration, a comment, an attribute, a text); a copy keeps it.
TEST(XmlReader, NodesKnowTheirLine) {
  const struct {
    const char *name;
    const char *xml;
    const char *lines;  // tag:line of every element, depth first
  } kCases[] = {
      {"LF", "<?xml version=\"1.0\"?>\n<a>\n  <b/>\n\n  <c><d/></c>\n</a>\n", "a:2 b:3 c:5 d:5"},
      {"CR LF", "<?xml version=\"1.0\"?>\r\n<a>\r\n  <b/>\r\n\r\n  <c><d/></c>\r\n</a>\r\n", "a:2 b:3 c:5 d:5"},
      {"lone CR", "<a>\r<b/>\r\r<c/></a>", "a:1 b:2 c:4"},
      {"spanning", "<!-- one\ntwo -->\n<a x=\"1\n2\">text\nmore<b\n/><![CDATA[\n]]>\n<c/></a>", "a:3 b:5 c:8"},
  };
  for (const auto &row : kCases) {
    SXMLDocument document;
    ReadXml(document, row.xml);
    std::string lines;
    const auto walk = [&lines](const SXMLDocument &node, const auto &self) -> void {
      for (uint32_t i = 0; i < node.GetChildCount(); ++i) {
        const SXMLDocument *child = node.GetChildAt(i);
        if (child->type != SXMLDocument::xmlTag) continue;
        lines += (lines.empty() ? "" : " ") + U8(child->tag) + ":" + std::to_string(child->line);
        self(*child, self);
      }
    };
    walk(document, walk);
    EXPECT_EQ(lines, row.lines) << row.name;
    SXMLDocument copy(document);
    ASSERT_GT(copy.GetChildCount(), 0u) << row.name;
    const SXMLDocument *last = copy.GetChildAt(copy.GetChildCount() - 1);
    EXPECT_EQ(last->line, document.GetChildAt(document.GetChildCount() - 1)->line) << row.name;
  }
  SXMLDocument made;
  EXPECT_EQ(made.AddElement(L"new")->line, 0);
}

TEST(XmlReader, AttributesRepeatedAndJoinedNames) {
  SXMLDocument document;
  EXPECT_EQ(ReadXml(document, "<a x=\"1\" x='2' ns:name-part=\"v\" q='&lt;'/>").result, 0);
  const SXMLDocument *a = document.GetChildAt(0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->attributes.GetLength(), 3u);
  EXPECT_EQ(U8(a->GetAttrString(L"x")), "2");
  EXPECT_EQ(U8(a->GetAttrString(L"ns:name-part")), "v");
  EXPECT_EQ(U8(a->GetAttrString(L"q")), "<");
}

TEST(XmlReader, ErrorsAndWhatRemains) {
  const struct {
    const char *xml;
    std::vector<std::string> errors;
  } kCases[] = {
      {"<a><b></a>", {"<b> に対応しない </a> です"}},
      {"<a", {"タグを閉じる > が見つかりません"}},
      {"<a b-", {"タグ属性解釈中に終端に到達しました", "タグを閉じる > が見つかりません"}},
      {"<a><!-- open", {"<!-- に対応する --> が見つかりません"}},
      {"<a><![CDATA[ open", {"<![CDATA[ に対応する ]]> が見つかりません"}},
      {"<? open", {"<? に対応する ?> が見つかりません"}},
      {"<a x='1></a>", {"タグ属性がクォーテーションで閉じられていません", "タグを閉じる > が見つかりません"}},
      {"<a></a", {"</a が > で閉じられていません"}},
      {"<=/>", {"'=/' は不正な名前です"}},
      {"<a b>text</a>", {"タグ属性に = が見つかりません"}},
      {"<a %=1/>", {"タグ属性解釈中に \"%=\" を発見しました", "タグを閉じる > が見つかりません"}},
      // A stray end tag at the top ends the read: what follows is not parsed.
      {"</x><a/>", {"<> に対応しない </x> です"}},
      // The name read is the '>' itself, so the declaration still waits for one more '>'.
      {"<!DOCTYPE d [<!ENTITY> ]><d/", {"<!ENTITY> で定義名が見つかりません"}},
  };
  for (const auto &row : kCases) {
    SXMLDocument document;
    const auto read = ReadXml(document, row.xml);
    EXPECT_EQ(read.result, 1) << row.xml;
    EXPECT_EQ(read.errors, row.errors) << row.xml;
  }
  SXMLDocument document;
  ReadXml(document, "<a><b></a>");
  ASSERT_EQ(document.GetChildCount(), 1u);
  EXPECT_EQ(document.GetChildAt(0)->GetChildCount(), 1u);
  SXMLDocument cut;
  ReadXml(cut, "<a");
  ASSERT_EQ(cut.GetChildCount(), 1u);
  EXPECT_EQ(U8(cut.GetChildAt(0)->tag), "a");
  SXMLDocument stray;
  ReadXml(stray, "</x><a/>");
  EXPECT_EQ(stray.GetChildCount(), 0u);
}

TEST(XmlReader, SpacedEqualsSignAndUnquotedValues) {
  // White space on both sides of '=' is XML's own: the quoted value is taken whole.
  SXMLDocument document;
  const auto read = ReadXml(document, "<a b = \"c\" d =\r\n\t'e f'>");
  EXPECT_TRUE(read.warnings.empty());
  EXPECT_TRUE(read.errors.empty());
  ASSERT_EQ(document.GetChildCount(), 1u);
  EXPECT_EQ(U8(document.GetChildAt(0)->GetAttrString(L"b")), "c");
  EXPECT_EQ(U8(document.GetChildAt(0)->GetAttrString(L"d")), "e f");
  SXMLDocument unquoted;
  ReadXml(unquoted, "<a n=-12 m=word/>");
  EXPECT_EQ(U8(unquoted.GetChildAt(0)->GetAttrString(L"n")), "-12");
  EXPECT_EQ(U8(unquoted.GetChildAt(0)->GetAttrString(L"m")), "word");
  // After a sign a token is taken when it starts with a digit, a to f or a capital letter.
  SXMLDocument signedWords;
  ReadXml(signedWords, "<a p=-Beta q=+e1 r=+ s=t/>");
  const SXMLDocument *a = signedWords.GetChildAt(0);
  EXPECT_EQ(U8(a->GetAttrString(L"p")), "-Beta");
  EXPECT_EQ(U8(a->GetAttrString(L"q")), "+e1");
  EXPECT_EQ(U8(a->GetAttrString(L"r")), "+");
  EXPECT_EQ(U8(a->GetAttrString(L"s")), "t");
}

TEST(XmlReader, DeclarationDecidesTheEncoding) {
  // "あ" in Shift_JIS is 82 A0.
  const std::string sjis = "<?xml version=\"1.0\" encoding=\"SHIFT_JIS\"?>\n<a>\x82\xA0</a>";
  EXPECT_EQ(RootText(sjis), "\xE3\x81\x82");
  const std::string bom = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<a>\x82\xA0</a>";
  EXPECT_EQ(RootText(bom), "\xE3\x81\x82");
  // Without a declaration the caller's code holds; split over two lines it is not one.
  SXMLDocument document;
  ReadXml(document, "<a>\x82\xA0</a>", 0);
  EXPECT_EQ(U8(document.GetChildAt(0)->GetInnerText()), "\xE3\x81\x82");
  SXMLDocument split;
  ReadXml(split, "<?xml version=\"1.0\"\nencoding=\"shift_jis\"?><a>\xE3\x81\x82</a>", 1);
  EXPECT_EQ(U8(split.GetChildAt(0)->GetInnerText()), "\xE3\x81\x82");
  // Detection finds a UTF-16 byte-order mark.
  const std::string utf16("\xFF\xFE<\0a\0>\0x\0<\0/\0a\0>\0", 18);
  SXMLDocument wide;
  ReadXml(wide, utf16, -1);
  EXPECT_EQ(U8(wide.GetChildAt(0)->GetInnerText()), "x");
}

TEST(XmlReader, NestingAndEntityExpansionAreBounded) {
  std::string deep;
  for (int i = 0; i < 300; ++i) deep += "<e>";
  SXMLDocument document;
  const auto read = ReadXml(document, deep);
  EXPECT_EQ(read.result, 1);
  EXPECT_EQ(read.errors.back(), "要素の入れ子が 256 段を超えました");
  uint32_t depth = 0;
  for (const SXMLDocument *node = &document; node->GetChildCount() != 0; node = node->GetChildAt(0)) ++depth;
  EXPECT_EQ(depth, 256u);

  // A large entity referenced many times stops at the limit instead of filling memory.
  std::string bomb = "<!DOCTYPE d [ <!ENTITY big \"" + std::string(1 << 16, 'x') + "\"> ]><d>";
  for (int i = 0; i < 80; ++i) bomb += "&big;";
  bomb += "</d>";
  SXMLDocument expanded;
  const auto limited = ReadXml(expanded, bomb);
  EXPECT_EQ(limited.errors, std::vector<std::string>{"エンティティの展開が上限を超えました"});
  EXPECT_LE(expanded.GetInnerText().GetLength(), SXMLDocument::kMaxEntityExpansion + 200);
}

class XmlReadFile : public ruxal_test::TempFolderTest {};

TEST_F(XmlReadFile, ReadsThroughTheOpenChain) {
  ruxal_test::WriteFileBytes(Path("doc.xml"), "<root a=\"1\"/>");
  SXMLDocument document;
  EXPECT_EQ(document.ReadFile(WPath("doc.xml").c_str(), &document, 1), 0);
  EXPECT_EQ(document.GetChildAt(0)->GetAttrInteger(L"a", 0), 1);
  SXMLDocument missing;
  missing.SetTag(L"keep");
  EXPECT_EQ(missing.ReadFile(WPath("none.xml").c_str(), &missing, 1), 1);
  EXPECT_EQ(U8(missing.tag), "keep");
}
