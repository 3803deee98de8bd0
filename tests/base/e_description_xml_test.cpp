/*
 * Feeds XML bytes to the reader, inspects the tree it builds, and checks the bytes the writer
 * makes from trees. Load queues the bytes in a stream buffer and has them parsed into a given
 * node, while Write collects output in a memory file. Recorder nodes gather the reader's errors
 * and warnings at the top of the tree, so a test can compare them after the load. The closing
 * tests join the two directions: what is written must load back to the same values and the same
 * bytes, and must pass an outside XML parser.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "base/e_description.h"
#include "base/e_description_xml_reader.h"
#include "base/e_memory_file.h"
#include "base/e_stream_buffer.h"

namespace {

std::wstring W(const EWideString& s) { return std::wstring(s.GetText(), s.GetLength()); }

// A tree that keeps the reader's reports.
class Recorder : public EDescription {
 public:
  // The reader asks this factory for its nodes, so the loaded tree consists of Recorders and a
  // report made on a nested node is still caught.
  EDescription* CreateDescription() override { return new Recorder; }
  int ReportError(const char* m) override {
    Root()->errors.push_back(m);
    return 0;
  }
  int ReportWarning(const char* m) override {
    Root()->warnings.push_back(m);
    return 0;
  }
  // Climbs to the node without a parent, so reports from different depths end up in one list. The
  // cast relies on that topmost node being a Recorder, so a plain EDescription must not be the
  // root of a tree that holds Recorders.
  Recorder* Root() {
    EDescription* n = this;
    while (n->GetParent() != nullptr) n = n->GetParent();
    return static_cast<Recorder*>(n);
  }
  std::vector<std::string> errors, warnings;
};

std::uintptr_t Load(EDescription& node, const std::string& bytes, int mode = 0, int enc = 0) {
  EStreamBuffer buf;
  if (!bytes.empty()) buf.Write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  const std::uintptr_t r = EDescription::EStreamXMLString::LoadXML(&node, &buf, mode, enc);
  // The queue must be drained whatever the outcome, including loads that report errors or are
  // refused for a bad encoding number.
  EXPECT_EQ(buf.GetTotal(), 0u);
  return r;
}

std::string Write(EDescription& node, int mode, std::uint32_t code, int depth = 0) {
  EMemoryFile f;
  // A new memory file refuses writes until it is given a block; without this call the result would
  // be empty.
  f.SetBufferLength(256);
  node.WriteXML(&f, depth, mode, code);
  // The length is passed explicitly because two-byte output contains zero bytes.
  return std::string(reinterpret_cast<const char*>(f.GetData()), f.GetLength());
}

EDescription* Child(EDescription& d, std::uint32_t i) { return d.GetChildren().GetAt(i); }

// The marker default tells a missing attribute from one that is present but empty.
std::wstring Attr(EDescription& d, const wchar_t* name) {
  return W(d.GetAttrString(name, L"<missing>"));
}

}  // namespace

TEST(DescriptionXML, ElementsTextAndOrder) {
  Recorder root;
  // Text runs become child nodes of their own, in document order beside the elements, which is why
  // a has three children and not one text.
  EXPECT_EQ(Load(root, "<a>x<b/>y</a>"), 0u);
  ASSERT_EQ(root.GetChildren().GetLength(), 1u);
  EDescription* a = Child(root, 0);
  EXPECT_EQ(W(a->GetTag()), L"a");
  EXPECT_EQ(a->GetParent(), &root);
  ASSERT_EQ(a->GetChildren().GetLength(), 3u);
  EXPECT_EQ(W(Child(*a, 0)->GetContents()), L"x");
  EXPECT_EQ(W(Child(*a, 1)->GetTag()), L"b");
  EXPECT_EQ(W(Child(*a, 2)->GetContents()), L"y");
  // typeid on a reference to a polymorphic object gives its dynamic type, which is what the check
  // needs.
  const auto &second = *Child(*a, 1);
  EXPECT_EQ(typeid(second), typeid(Recorder));  // nodes come from the factory
  EXPECT_TRUE(root.errors.empty());
}

TEST(DescriptionXML, EndTags) {
  Recorder ok;
  // End tags match without regard to case. The text after the end tag becomes a second child of
  // the root.
  EXPECT_EQ(Load(ok, "<Item>t</ITEM>after"), 0u);
  EXPECT_EQ(ok.GetChildren().GetLength(), 2u);

  Recorder bad;
  // An end tag that matches no open element counts as an error and sets the result to 1, yet
  // reading goes on and the tree is still built.
  EXPECT_EQ(Load(bad, "<a><b></c>x</b></a>"), 1u);
  ASSERT_EQ(bad.errors.size(), 1u);
  EXPECT_EQ(bad.errors[0], "</c> に対応するタグがありません。");
  // The '>' of the bad end tag is read as text of b, which stays open until </b>.
  EDescription* b = Child(*Child(bad, 0), 0);
  EXPECT_EQ(W(Child(*b, 0)->GetContents()), L">x");

  Recorder open;
  EXPECT_EQ(Load(open, "<a x"), 0u);  // open at the end: accepted

  Recorder unclosed;
  // An element left open at the end of input passes, but an end tag that has begun must reach its
  // closing bracket.
  EXPECT_EQ(Load(unclosed, "<a>t</a x"), 1u);
  EXPECT_EQ(unclosed.errors, (std::vector<std::string>{"</a> の閉じ括弧がありません。"}));
}

TEST(DescriptionXML, StartTagErrors) {
  Recorder slash;
  // Within a start tag a slash has to be followed at once by the closing bracket.
  EXPECT_EQ(Load(slash, "<a / x>"), 1u);
  EXPECT_EQ(slash.errors, (std::vector<std::string>{"書式中に不正な / 記号を見つけました。"}));
  Recorder attr;
  EXPECT_EQ(Load(attr, "<a =x>t</a>"), 1u);
  EXPECT_EQ(attr.errors,
            (std::vector<std::string>{"<a> タグに不正なタグ属性 '=' が指定されています。"}));
  EXPECT_EQ(W(Child(*Child(attr, 0), 0)->GetContents()), L">t");
  Recorder empty;
  // An empty tag name creates no node and no error, so x lands directly under the root.
  EXPECT_EQ(Load(empty, "<>x"), 0u);
  ASSERT_EQ(empty.GetChildren().GetLength(), 1u);
  EXPECT_EQ(W(Child(empty, 0)->GetContents()), L"x");
}

TEST(DescriptionXML, Attributes) {
  Recorder d;
  // An unquoted value ends at white space, and a name without = gets an empty value. Single quotes
  // do not delimit: they stay in the value. In an attribute &#x41; becomes character 0, since x is
  // no digit there, and the unknown &bogus; stays as typed.
  EXPECT_EQ(Load(d, "<a b=1 c d=\"x y\" e='q' f=\"&lt;&nbsp;&#x41;&#66;&bogus;\"/>"), 0u);
  EDescription* a = Child(d, 0);
  EXPECT_EQ(Attr(*a, L"b"), L"1");
  EXPECT_EQ(Attr(*a, L"c"), L"");
  EXPECT_EQ(Attr(*a, L"d"), L"x y");
  EXPECT_EQ(Attr(*a, L"e"), L"'q'");
  // The count 11 is needed because the expected text has a zero character at index 2, where a
  // plain literal would end.
  EXPECT_EQ(Attr(*a, L"f"), std::wstring(L"< \0B&bogus;", 11));
  EXPECT_EQ(a->GetChildren().GetLength(), 0u);

  Recorder run;
  // Neither bracket ends an unquoted value, so it runs on to the end of input and swallows the
  // text and the end tag. The element is then merely open at the end, which gives result 0.
  EXPECT_EQ(Load(run, "<a b=1>x</a>"), 0u);
  EDescription* r = Child(run, 0);
  EXPECT_EQ(Attr(*r, L"b"), L"1>x</a>");
  EXPECT_EQ(r->GetChildren().GetLength(), 0u);

  Recorder esc;
  // Mode 1 turns on backslash escapes in values: \x41 is hexadecimal 65 and \101 is octal 65, both
  // A, while an unknown escape such as \q gives the letter itself.
  EXPECT_EQ(Load(esc, "<a v=\"\\x41\\101\\q\\\"x\"/>", 1), 0u);
  EXPECT_EQ(Attr(*Child(esc, 0), L"v"), L"AAq\"x");
}

TEST(DescriptionXML, EntitiesInText) {
  Recorder d;
  // In text a reference may have blanks before its semicolon, and a closing H marks a hexadecimal
  // code: 41H is 65, the letter A. The XML form &#x41; is not understood, so it stays as typed and
  // adds a warning, as does the bare & in AT&T.
  EXPECT_EQ(Load(d, "<t>AT&T &lt ; &#65; &#41H; &#x41;</t>"), 0u);
  EXPECT_EQ(W(Child(*Child(d, 0), 0)->GetContents()), L"AT&T < A A &#x41;");
  EXPECT_EQ(d.warnings, (std::vector<std::string>{"& 記号は &amp; と記述しなければなりません。\n",
                                                  "&#xxx; 構文で文字コードの指定が不正です。\n"}));
  Recorder semi;
  Load(semi, "&amp x&#65 y");
  EXPECT_EQ(W(Child(semi, 0)->GetContents()), L"&xAy");  // the spaces before a missing ";" go
  EXPECT_EQ(semi.warnings.size(), 2u);
}

TEST(DescriptionXML, TextWhiteSpaceAndComments) {
  Recorder d;
  // Leading white space goes, and so does a line break with the indentation after it; blanks
  // inside a line stay. The writer depends on this when it indents text.
  Load(d, "<t>  a  b\n  c</t>");
  EXPECT_EQ(W(Child(*Child(d, 0), 0)->GetContents()), L"a  bc");
  Recorder c;
  // A comment ends at --> alone, so the inner -- and -> are content. Its node has the tag !-- and
  // keeps the source apart from the opening bracket. The processing instruction and the DOCTYPE
  // leave no node.
  Load(c, "<!-- a -- b -> c -->x<?pi ?><!DOCTYPE z>");
  ASSERT_EQ(c.GetChildren().GetLength(), 2u);
  EXPECT_EQ(W(Child(c, 0)->GetTag()), L"!--");
  EXPECT_EQ(W(Child(c, 0)->GetContents()), L"!-- a -- b -> c -->");
  EXPECT_EQ(Child(c, 0)->GetParent(), &c);
  EXPECT_EQ(W(Child(c, 1)->GetContents()), L"x");
}

TEST(DescriptionXML, DeclarationAndEncodings) {
  const std::string utf8Text = "<a>\xE3\x81\x82</a>";
  Recorder byDecl;
  // Load passes encoding 0 here, so the character is decoded correctly because the declaration
  // overrides that number.
  Load(byDecl, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + utf8Text);
  EXPECT_EQ(W(Child(*Child(byDecl, 0), 0)->GetContents()), L"あ");
  // A byte-order mark hides the declaration: the default (Shift-JIS) applies, so the
  // declared UTF-16 is not used and the rest reads as plain text.
  Recorder byDefault;
  Load(byDefault, "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-16\"?><a>x</a>", 0, 0);
  ASSERT_EQ(byDefault.GetChildren().GetLength(), 2u);
  // Read as Shift-JIS, the mark's first two bytes form a pair with no character, shown as ?, and
  // the third, BF, is the half-width katakana U+FF7F.
  EXPECT_EQ(W(Child(byDefault, 0)->GetContents()), L"?\xFF7F");
  EXPECT_EQ(W(Child(*Child(byDefault, 1), 0)->GetContents()), L"x");
  Recorder sjis;
  Load(sjis, "<a>\x82\xA0</a>", 0, 0);
  EXPECT_EQ(W(Child(*Child(sjis, 0), 0)->GetContents()), L"あ");

  Recorder keep;
  keep.SetAttrString(L"k", L"v");
  keep.GetOrCreateDescription(0, L"child");
  // An unknown encoding number is refused before the node is touched: its child and attribute are
  // still there afterwards, and the result value has a message.
  const std::uintptr_t r = Load(keep, "<a/>", 0, 5);
  ASSERT_NE(EDescription::EStreamXMLString::ResultMessage(r), nullptr);
  EXPECT_STREQ(EDescription::EStreamXMLString::ResultMessage(r),
               "不正な文字エンコーディングが指定されました。");
  EXPECT_EQ(keep.GetChildren().GetLength(), 1u);
  EXPECT_EQ(Attr(keep, L"k"), L"v");
}

TEST(DescriptionXML, DeepNestingRefused) {
  std::string deep;
  // Nesting this deep must end in one reported error. The limit lies somewhere between the 200
  // levels accepted below and these 100000.
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  Recorder d;
  EXPECT_EQ(Load(d, deep), 1u);
  EXPECT_EQ(d.errors.size(), 1u);
  std::string ok;
  for (int i = 0; i < 200; ++i) ok += "<a>";
  Recorder fine;
  EXPECT_EQ(Load(fine, ok), 0u);
}

TEST(DescriptionXML, WriterExampleLine) {
  EDescription root;
  EDescription* filter = root.GetOrCreateDescription(0, L"filter");
  filter->SetAttrString(L"name", L"x<y");
  // Attributes come out in name order, so key precedes name although it was set later. A blank in
  // a value is written as &#32;.
  filter->SetAttrString(L"key", L"A B");
  filter->GetOrCreateDescription(0, nullptr)->GetContents() = EWideString(L"on");
  EXPECT_EQ(Write(root, 0, 0), "<filter key=\"A&#32;B\" name=\"x&lt;y\">on</filter>\r\n");

  EDescription n;
  n.GetTag() = EWideString(L"n");
  n.SetAttrInteger(L"v", 32769);
  EXPECT_EQ(Write(n, 0, 0), "<n v=\"00008001H\"/>\r\n");
  // Even an empty text child counts as content: the element changes from the self-closing form to
  // a start and an end tag.
  n.GetOrCreateDescription(0, nullptr);
  EXPECT_EQ(Write(n, 0, 0), "<n v=\"00008001H\"></n>\r\n");
}

TEST(DescriptionXML, WriterForms) {
  EDescription e;
  e.GetTag() = EWideString(L"p");
  e.GetOrCreateDescription(0, nullptr)->GetContents() = EWideString(L"a\nb");
  // A line feed in the text selects the block form. It is written as &#10; plus a real line break
  // and indentation, which the reader drops again, so the text survives unchanged.
  EXPECT_EQ(Write(e, 0, 0, 1), "\t<p>\r\n\t\ta&#10;\r\n\t\tb\r\n\t</p>\r\n");
  // A carriage return alone also takes the text onto its own line (no break after it).
  e.GetChildren().GetAt(0)->GetContents() = EWideString(L"a\rb");
  EXPECT_EQ(Write(e, 0, 0), "<p>\r\n\ta&#13;b\r\n</p>\r\n");

  EDescription c;
  c.GetTag() = EWideString(L"!--");
  // Comment contents are written raw behind one opening bracket, so the < inside is not escaped.
  c.GetContents() = EWideString(L"!-- a<b -->");
  EXPECT_EQ(Write(c, 0, 0, 2), "\t\t<!-- a<b -->\r\n");

  EDescription m;
  m.GetTag() = EWideString(L"m");
  m.SetAttrString(L"v", L"a\"b\\c");
  // The literal is split so that the compiler does not take F as part of the hexadecimal escape.
  // The writer faces the same clash: before the digit F it writes \x001, before g the shorter
  // \x01.
  m.SetAttrString(L"w", L"\x01" L"F\x01" L"g\t");
  EXPECT_EQ(Write(m, 1, 0), "<m v=\"a\\\"b\\\\c\" w=\"\\x001F\\x01g\\t\"/>\r\n");
  EXPECT_EQ(Write(m, 7, 0), Write(m, 1, 0));  // any other mode acts as 1

  EDescription decl;
  decl.GetTag() = EWideString(L"d");
  // With code 4 the declaration stays in single bytes and names no encoding, while the markup
  // after it takes two bytes a character, low byte first. The count 12 keeps the zero bytes in the
  // expected string.
  EXPECT_EQ(Write(decl, 2, 4), std::string("<?xml version=\"1.0\" encoding=\"\"?>\r\n") +
                                   std::string("<\0d\0/\0>\0\r\0\n\0", 12));
  EXPECT_EQ(Write(decl, 2, 1), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<d/>\r\n");
  EXPECT_EQ(Write(decl, 2, 3), "<?xml version=\"1.0\" encoding=\"euc-jp\"?>\r\n<d/>\r\n");
  EXPECT_EQ(Write(decl, 0, 9), "");  // an unknown encoding writes nothing
}

TEST(DescriptionXML, WriterWrapsLongAttributeLists) {
  EDescription w;
  w.GetTag() = EWideString(L"w");
  const std::wstring v(30, L'x');
  w.SetAttrString(L"a", v.c_str());
  w.SetAttrString(L"b", v.c_str());
  w.SetAttrString(L"c", v.c_str());
  const std::string x(30, 'x');
  // Before each attribute: line + value + name + 4 against 80. Before b: 37 + 35 = 72 goes;
  // before c: 72 + 35 = 107 does not, so c starts the second line.
  EXPECT_EQ(Write(w, 0, 0),
            "<w a=\"" + x + "\" b=\"" + x + "\"\r\n  c=\"" + x + "\"/>\r\n");
  EDescription t;
  // The tag alone exceeds the limit, so even the first attribute goes to a new line; the tag
  // itself is not broken.
  t.GetTag() = EWideString(std::wstring(80, L't').c_str());
  t.SetAttrString(L"a", L"1");
  EXPECT_EQ(Write(t, 0, 0), "<" + std::string(80, 't') + "\r\n  a=\"1\"/>\r\n");
  // Reaching the limit exactly wraps: "<" + 73 + "a" + "1" + 4 is 80; one less stays.
  EDescription edge;
  edge.GetTag() = EWideString(std::wstring(73, L't').c_str());
  edge.SetAttrString(L"a", L"1");
  EXPECT_EQ(Write(edge, 0, 0), "<" + std::string(73, 't') + "\r\n  a=\"1\"/>\r\n");
  edge.GetTag() = EWideString(std::wstring(72, L't').c_str());
  EXPECT_EQ(Write(edge, 0, 0), "<" + std::string(72, 't') + " a=\"1\"/>\r\n");
}

TEST(DescriptionXML, RoundTripsInShiftJISAndUTF8) {
  for (std::uint32_t code : {0u, 1u}) {
    EDescription root;
    EDescription* doc = root.GetOrCreateDescription(0, L"doc");
    // Blanks at the ends, a tab, a line feed and markup characters are what a careless writer
    // would lose, as the reader trims or interprets them when they are unescaped.
    doc->SetAttrString(L"text", L" 先頭と末尾 \t<&>\"\n");
    doc->SetAttrString(L"path", L"a\\b");
    // Below -32768 the number is stored in hexadecimal, here as 0FFFF63C0H, so this covers the
    // sign through that form.
    doc->SetAttrInteger(L"big", -40000);
    EDescription* item = doc->GetOrCreateDescription(0, L"item");
    item->GetOrCreateDescription(0, nullptr)->GetContents() = EWideString(L"  二行\nの文 & <x> ");
    EDescription* single = doc->GetOrCreateDescription(0, L"single");
    single->GetOrCreateDescription(0, nullptr)->GetContents() = EWideString(L"\"quoted\" ");
    doc->GetOrCreateDescription(0, L"empty");
    for (int mode : {0, 1, 2}) {
      const std::string bytes = Write(root, mode, code);
      Recorder back;
      // Output of mode 1 has backslash escapes and must be read with them on. Modes 0 and 2 use
      // entities, where a\b has to keep its backslash.
      const int loadMode = mode == 1 ? 1 : 0;
      ASSERT_EQ(Load(back, bytes, loadMode, static_cast<int>(code)), 0u) << bytes;
      EXPECT_TRUE(back.errors.empty());
      EXPECT_TRUE(back.warnings.empty());
      // Writing the loaded tree again must give identical bytes, which also catches differences in
      // structure that the value checks below do not look at.
      EXPECT_EQ(Write(back, mode, code), bytes);
      EDescription* d = Child(back, 0);
      EXPECT_EQ(Attr(*d, L"text"), L" 先頭と末尾 \t<&>\"\n") << mode;
      EXPECT_EQ(Attr(*d, L"path"), L"a\\b");
      EXPECT_EQ(d->GetAttrInteger(L"big", 0), -40000);
      EXPECT_EQ(W(Child(*Child(*d, 0), 0)->GetContents()), L"  二行\nの文 & <x> ");
      EXPECT_EQ(W(Child(*Child(*d, 1), 0)->GetContents()), L"\"quoted\" ");
    }
  }
}

TEST(DescriptionXML, EntityModeOutputIsWellFormedXML) {
  EDescription root;
  EDescription* doc = root.GetOrCreateDescription(0, L"doc");
  doc->SetAttrString(L"quote", L"say \"hi\" & <bye>");
  doc->SetAttrInteger(L"n", 70000);
  for (int i = 0; i < 6; ++i) {
    // The start index i lies past the rows made so far, so each pass creates a new one; with 0 the
    // first row would be found again.
    EDescription* row = doc->GetOrCreateDescription(i, L"row");
    row->SetAttrString(L"long_attribute_name", L"with a fairly long value to force wrapping");
    row->GetOrCreateDescription(0, nullptr)->GetContents() = EWideString(L"日本語 a\nb ");
  }
  doc->GetOrCreateDescription(0, L"!--")->GetContents() = EWideString(L"!-- note -->");
  for (std::uint32_t code : {0u, 1u}) {
    const std::string path = ::testing::TempDir() + "ruxal_desc_" + std::to_string(code) + ".xml";
    {
      // Binary mode keeps the bytes unchanged, and the inner scope closes the file so that its
      // content is flushed before the parser opens it.
      std::ofstream out(path, std::ios::binary);
      out << Write(root, 2, code);
    }
    const std::string cmd = "xmllint --noout '" + path + "' 2>&1";
    // A status of 0 requires that xmllint is installed and accepts the file; a missing tool fails
    // the test as well.
    EXPECT_EQ(std::system(cmd.c_str()), 0) << Write(root, 2, code);
    std::remove(path.c_str());
  }
}
