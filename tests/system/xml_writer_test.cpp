// The XML writer: layout, escaping, encodings, failures and round trips.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "file_test_support.h"
#include "system/file/s_memory_reference_file.h"
#include "system/xml/s_xml_document.h"
#include "xml_test_support.h"

using SSystem::SXMLDocument;
using ruxal_test::ElementXml;
using ruxal_test::ReadXml;
using ruxal_test::U8;
using ruxal_test::WriteXml;

namespace {

// Appends the new element after the parent's existing children. The tests use the returned pointer
// only while the parent's document is alive and never delete it.
SXMLDocument *Tag(SXMLDocument &parent, const wchar_t *tag) {
  SXMLDocument *node = parent.CreateElement();
  node->SetTag(tag);
  parent.children.Add(node);
  return node;
}

// Structural equality, with the reader's view of text.
void ExpectSame(const SXMLDocument &a, const SXMLDocument &b, const std::string &where) {
  // An ASSERT leaves only this call, so the comparison of the siblings goes on in the caller. The
  // asserted lengths also keep the indexed loops below within both trees.
  ASSERT_EQ(a.type, b.type) << where;
  EXPECT_EQ(U8(a.tag), U8(b.tag)) << where;
  // A length of zero is compared as "" without converting the string, so a null string and an
  // empty one count as equal.
  EXPECT_EQ(a.contents.GetLength() == 0 ? "" : U8(a.contents), b.contents.GetLength() == 0 ? "" : U8(b.contents)) << where;
  ASSERT_EQ(a.attributes.GetLength(), b.attributes.GetLength()) << where;
  // Attributes are paired by position, not looked up by name, so both trees must hold them in the
  // same order.
  for (uint32_t i = 0; i < a.attributes.GetLength(); ++i) {
    EXPECT_EQ(U8(a.attributes[i]->name), U8(b.attributes[i]->name)) << where;
    EXPECT_EQ(U8(a.attributes[i]->value->text), U8(b.attributes[i]->value->text)) << where;
  }
  ASSERT_EQ(a.GetChildCount(), b.GetChildCount()) << where;
  for (uint32_t i = 0; i < a.GetChildCount(); ++i) {
    ExpectSame(*a.GetChildAt(i), *b.GetChildAt(i), where + "/" + std::to_string(i));
  }
}

std::wstring RandomText(std::mt19937 &rng, bool allowEmpty) {
  static const wchar_t kPieces[] = L"ab <>&\"'\t\n\r  xyz\u3042\u00A0;#=/";
  std::wstring text;
  // Gives 0 to 11 characters when empty text is allowed, otherwise 1 to 12.
  const size_t n = (allowEmpty ? 0 : 1) + rng() % 12;
  for (size_t i = 0; i < n; ++i) {
    const unsigned pick = rng() % 24;
    if (pick == 23) {
      text += L'\U0001F600';
    } else {
      // The -1 leaves out the terminating zero. That makes 22 characters, so a pick of 22 wraps
      // round to the first one, 'a'.
      text += kPieces[pick % (sizeof kPieces / sizeof kPieces[0] - 1)];
    }
  }
  return text;
}

// Adds up to three attributes and up to three children to the node. All choices come from rng, so
// a fixed seed gives the same trees again, but adding or moving a draw changes every tree after
// it.
void RandomTree(SXMLDocument &node, std::mt19937 &rng, int depth) {
  const int attributes = rng() % 4;
  for (int i = 0; i < attributes; ++i) {
    const std::wstring name = L"k" + std::to_wstring(rng() % 6);
    node.SetAttrString(name.c_str(), RandomText(rng, true).c_str());
  }
  // Elements at depth 4 get no children. With the root at depth 0, that limits a tree to five
  // levels of elements.
  const int children = depth > 3 ? 0 : static_cast<int>(rng() % 4);
  // Two texts in a row have no markup between them in the file and would come back as one node,
  // which would break the child counts in ExpectSame.
  bool lastWasText = false;
  for (int i = 0; i < children; ++i) {
    const unsigned kind = rng() % 5;
    if (kind == 0 && !lastWasText) {
      // The text must not be empty, because the reader keeps no node for an empty text and the
      // trees would then differ.
      std::wstring text = RandomText(rng, false);
      // The reader drops a U+FEFF that starts a line; the generator has none.
      node.AddTextElement(text.c_str());
      lastWasText = true;
      continue;
    }
    // A kind of 0 straight after a text also gets here. It matches neither branch below and
    // becomes an element, as kinds 3 and 4 do.
    lastWasText = false;
    if (kind == 1) {
      node.AddTextElement(RandomText(rng, false).c_str(), SXMLDocument::xmlCDATA);
    } else if (kind == 2) {
      node.AddTextElement((L"c" + RandomText(rng, false)).c_str(), SXMLDocument::xmlComment);
    } else {
      SXMLDocument *child = Tag(node, (L"t" + std::to_wstring(rng() % 3)).c_str());
      RandomTree(*child, rng, depth + 1);
    }
  }
}

// Replaces "]]>" and "-->" as the writer does, so the comparison sees the same contents.
void Normalise(SXMLDocument &node) {
  // References are not resolved inside CDATA sections and comments, so the writer's "&gt;" is read
  // back as four characters: "x]]>y" returns as "x]]&gt;y". The original tree has to take on that
  // form before it is compared.
  static const SSystem::SString::ReplaceEntry kCData[] = {{L"]]>", L"]]&gt;"}};
  static const SSystem::SString::ReplaceEntry kComment[] = {{L"-->", L"--&gt;"}};
  if (node.type == SXMLDocument::xmlCDATA && node.contents.GetLength() != 0) {
    node.contents = node.contents.ReplaceStrings(kCData, 1);
  }
  if (node.type == SXMLDocument::xmlComment && node.contents.GetLength() != 0) {
    node.contents = node.contents.ReplaceStrings(kComment, 1);
  }
  for (uint32_t i = 0; i < node.GetChildCount(); ++i) Normalise(*node.GetChildAt(i));
}

}  // namespace

// Fixes the layout byte for byte. A text of one line stays on its element's line, while one with a
// line break gets indented lines of its own. The break itself is written as &#10;, because the
// reader trims and joins the lines of the layout. The CDATA section starts without a tab.
TEST(XmlWriter, LayoutOfTheBasicShapes) {
  SXMLDocument document;
  document.AddTextElement(L" note ", SXMLDocument::xmlComment);
  SXMLDocument *root = Tag(document, L"root");
  Tag(*root, L"a");
  Tag(*root, L"b")->SetTextElement(L"x y");
  Tag(*root, L"c")->SetTextElement(L"x\ny");
  Tag(*root, L"d")->SetTextElement(L"a  b");
  Tag(*root, L"e")->SetTextElement(L" a");
  root->AddTextElement(L"x]]>y", SXMLDocument::xmlCDATA);
  EXPECT_EQ(WriteXml(document),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
            "<!-- note -->\r\n"
            "<root>\r\n"
            "\t<a/>\r\n"
            "\t<b>x y</b>\r\n"
            "\t<c>\r\n"
            "\t\tx&#10;\r\n"
            "\t\ty\r\n"
            "\t</c>\r\n"
            "\t<d>a&#32; b</d>\r\n"
            "\t<e>&#32;a</e>\r\n"
            "<![CDATA[x]]&gt;y]]>\r\n"
            "</root>\r\n");
  // The length that OtherCodesDeclareTheUtf8TheyWrite uses to cut the declaration from its output.
  EXPECT_EQ(std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>").size(), 38u);
}

// The reader takes U+FEFF for white space at a line's start: a space after one must not be
// written bare, or it is trimmed with it.
TEST(XmlWriter, ASpaceAfterAByteOrderMarkCharacterComesBack) {
  struct Row {
    const wchar_t *text;
    const char *read;  // UTF-8 of what the reader gives back
  } rows[] = {
      {L"\uFEFF x", " x"},                        // the mark that starts a text is dropped
      {L"a\n\uFEFF b", "a\n b"},                  // so is one after a line break
      {L"x\uFEFF y", "x\xEF\xBB\xBF y"},           // inside a line it stays
      {L"a \uFEFF", "a \xEF\xBB\xBF"},
  };
  for (const Row &row : rows) {
    SXMLDocument document;
    Tag(document, L"a")->SetTextElement(row.text);
    const std::string bytes = WriteXml(document);
    SXMLDocument back;
    ASSERT_EQ(ReadXml(back, bytes).result, 0) << bytes;
    const SXMLDocument *a = back.FindElement(SXMLDocument::xmlTag, L"a");
    ASSERT_NE(a, nullptr) << bytes;
    EXPECT_EQ(U8(a->GetInnerText()), row.read) << bytes;
  }
}

TEST(XmlWriter, AttributesAreEscapedSortedAndWrapped) {
  SXMLDocument element;
  element.SetTag(L"a");
  element.SetAttrString(L"z", L"\"&\n");
  element.SetAttrString(L"a", L"1");
  // "z" was set first, yet "a" is written first. The line break must be a reference, since XML
  // turns a bare one in an attribute value into a space.
  EXPECT_EQ(ElementXml(element), "<a a=\"1\" z=\"&quot;&amp;&#10;\"/>\r\n");
  SXMLDocument wide;
  wide.SetTag(L"tag");
  const std::wstring value(30, L'v');
  for (const wchar_t *name : {L"first", L"second", L"third"}) wide.SetAttrString(name, value.c_str());
  const std::string v(30, 'v');
  // Each further attribute would bring its line to 75 units or more.
  EXPECT_EQ(ElementXml(wide, 1), "\t<tag first=\"" + v + "\"\r\n\t   second=\"" + v + "\"\r\n\t   third=\"" + v + "\"/>\r\n");
  SXMLDocument narrow;
  narrow.SetTag(L"t");
  for (const wchar_t *name : {L"a", L"b", L"c"}) narrow.SetAttrString(name, L"1234567890");
  EXPECT_EQ(ElementXml(narrow), "<t a=\"1234567890\" b=\"1234567890\" c=\"1234567890\"/>\r\n");
  // A depth of -1 turns off both indentation and wrapping, but the line end after the element
  // stays.
  EXPECT_EQ(ElementXml(wide, -1), "<tag first=\"" + v + "\" second=\"" + v + "\" third=\"" + v + "\"/>\r\n");

  // The line so far (7 + 33 units), the next value and its name: 74 stays, 75 wraps.
  const struct {
    size_t nextValue;
    bool wraps;
  } kEdges[] = {{33, false}, {34, true}};
  // With 33 the sum is 40 + 33 + 1 = 74, with 34 it is 75. The space, '=' and quotes of the second
  // attribute are not in the sum, so the unwrapped line really reaches 78 units before "/>".
  for (const auto &edge : kEdges) {
    SXMLDocument edgeElement;
    edgeElement.SetTag(L"t");
    edgeElement.SetAttrString(L"a", std::wstring(33, L'x').c_str());
    edgeElement.SetAttrString(L"b", std::wstring(edge.nextValue, L'y').c_str());
    const std::string first = "<t a=\"" + std::string(33, 'x') + "\"";
    const std::string second = " b=\"" + std::string(edge.nextValue, 'y') + "\"/>\r\n";
    // The two spaces and the one that starts the second attribute make three. The wide element
    // above, with its longer tag, also has three after its tab, so the indent does not follow the
    // tag's length.
    EXPECT_EQ(ElementXml(edgeElement), first + (edge.wraps ? "\r\n  " : "") + second) << edge.nextValue;
  }
}

TEST(XmlWriter, Utf16HasOneByteOrderMarkAndReadsBack) {
  SXMLDocument document;
  Tag(document, L"a")->SetTextElement(L"\u3042");
  const std::string bytes = WriteXml(document, 4);
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  // A second mark anywhere after the first would be read as a character of the document.
  EXPECT_EQ(bytes.find("\xFF\xFE", 2), std::string::npos);
  SXMLDocument back;
  EXPECT_EQ(ReadXml(back, bytes, -1).result, 0);
  EXPECT_EQ(U8(back.GetChildAt(0)->GetInnerText()), "\xE3\x81\x82");
  // Code 5 names no encoding and writes UTF-8.
  EXPECT_EQ(WriteXml(document, 5).substr(0, 32), "<?xml version=\"1.0\" encoding=\"\"?");
}

// Codes outside the table write UTF-8 and name it, so the reader takes the document back.
TEST(XmlWriter, OtherCodesDeclareTheUtf8TheyWrite) {
  // To the reader -1 means detection; to the writer it is one more code that names no encoding.
  for (int32_t code : {-1, 6, 99}) {
    SXMLDocument document;
    Tag(document, L"a")->SetTextElement(L"\u3042");
    const std::string bytes = WriteXml(document, code);
    EXPECT_EQ(bytes.substr(0, 38), "<?xml version=\"1.0\" encoding=\"utf-8\"?>") << code;
    SXMLDocument back;
    ASSERT_EQ(ReadXml(back, bytes, -1).result, 0) << code;
    EXPECT_EQ(U8(back.FindElement(SXMLDocument::xmlTag, L"a")->GetInnerText()), "\xE3\x81\x82") << code;
  }
}

TEST(XmlWriter, WriteFailuresAreReported) {
  SXMLDocument document;
  Tag(document, L"root")->SetTextElement(L"some text");
  // The declaration alone takes 38 bytes, so 20 run out before the root is reached. The whole
  // document takes 64 and fits easily into the 200 below.
  char room[20];
  SSystem::SMemoryReferenceFile small(room, sizeof room);
  EXPECT_EQ(document.WriteDocument(&small, 0, 1), 1);
  char enough[200];
  SSystem::SMemoryReferenceFile big(enough, sizeof enough);
  EXPECT_EQ(document.WriteDocument(&big, 0, 1), 0);
}

TEST(XmlWriter, XmlTextOfAnElement) {
  SXMLDocument element;
  element.SetTag(L"a");
  element.SetTextElement(L"1<2");
  SSystem::SString text;
  EXPECT_EQ(element.GetXMLText(text, 0), 0);
  EXPECT_EQ(U8(text), "<a>1&lt;2</a>\r\n");
  SXMLDocument empty;
  // text still holds the element's XML from the call above, so this also shows that an element
  // without a tag clears the result instead of leaving the old one.
  empty.GetXMLText(text, 0);
  EXPECT_TRUE(text.IsNull());
}

TEST(XmlWriter, RandomTreesRoundTrip) {
  std::mt19937 rng(2024);
  for (int round = 0; round < 200; ++round) {
    SXMLDocument document;
    RandomTree(*Tag(document, L"root"), rng, 0);
    const std::string bytes = WriteXml(document);
    SXMLDocument back;
    const auto read = ReadXml(back, bytes);
    ASSERT_EQ(read.result, 0) << bytes;
    // Has to follow WriteXml: normalising first would hand the writer contents already replaced,
    // and its own replacement would go untested.
    Normalise(document);
    ExpectSame(document, back, "round " + std::to_string(round));
    // A failed ASSERT in ExpectSame does not end this test, so the first bad round is caught here
    // and its bytes are printed once.
    if (HasFailure()) {
      ADD_FAILURE() << bytes;
      return;
    }
  }
}

class XmlWriterFile : public ruxal_test::TempFolderTest {};

TEST_F(XmlWriterFile, OutputIsWellFormedForXmllint) {
  if (std::system("xmllint --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "xmllint is not installed";
  std::mt19937 rng(99);
  for (int round = 0; round < 20; ++round) {
    SXMLDocument document;
    document.AddTextElement(L" generated ", SXMLDocument::xmlComment);
    RandomTree(*Tag(document, L"root"), rng, 0);
    const std::string path = Path("out" + std::to_string(round) + ".xml");
    ASSERT_EQ(document.WriteFile(ruxal_test::W(path).c_str(), 0, 1), 0);
    // xmllint reports on standard error; the redirection brings its messages into the pipe, and so
    // into the failure text.
    const std::string command = "xmllint --noout " + path + " 2>&1";
    FILE *pipe = popen(command.c_str(), "r");
    std::string output;
    char line[256];
    while (pipe != nullptr && fgets(line, sizeof line, pipe) != nullptr) output += line;
    // The output is read to its end before pclose waits for the process. A pipe that could not be
    // opened gives -1 and fails the check below.
    const int status = pipe != nullptr ? pclose(pipe) : -1;
    EXPECT_EQ(status, 0) << output << ruxal_test::ReadFileBytes(path);
  }
}

TEST_F(XmlWriterFile, WriteFileRefusesWhatCannotBeOpened) {
  SXMLDocument document;
  Tag(document, L"a");
  // Nobody can create files under /proc, not even root, so the open fails whichever user runs the
  // tests.
  EXPECT_EQ(document.WriteFile(L"/proc/forbidden/x.xml", 0, 1), 1);
}
