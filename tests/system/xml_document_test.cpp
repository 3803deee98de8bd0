// The XML document model: attributes, lookups and copies.
#include <gtest/gtest.h>

#include "system/xml/s_xml_document.h"
#include "text_test_support.h"
#include "xml_test_support.h"

using SSystem::SXMLDocument;
using ruxal_test::U8;

namespace {

// The tests build element trees in memory, or parse one from UTF-8 text, and read them back
// through the getters. An attribute holds its text together with typed values cached beside it,
// and its flags tell which of these are valid, so several tests check flags as well as values.
// AttributeNames lists the names in stored order, which makes the sorting visible.
std::vector<std::string> AttributeNames(const SXMLDocument &element) {
  std::vector<std::string> names;
  for (uint32_t i = 0; i < element.attributes.GetLength(); ++i) names.push_back(U8(element.attributes[i]->name));
  return names;
}

}  // namespace

TEST(XmlDocument, AttributesStaySortedAndReplaceInPlace) {
  SXMLDocument element;
  element.SetTag(L"e");
  element.SetAttrString(L"zeta", L"1");
  element.SetAttrString(L"alpha", L"2");
  // A name that is the beginning of another sorts before it, so "al" lands ahead of "alpha".
  element.SetAttrString(L"al", L"3");
  element.SetAttrString(L"alpha", L"4");
  EXPECT_EQ(AttributeNames(element), (std::vector<std::string>{"al", "alpha", "zeta"}));
  EXPECT_EQ(U8(element.GetAttrString(L"alpha")), "4");
  // Without a default a missing attribute gives a null string, not an empty one.
  EXPECT_TRUE(element.GetAttrString(L"missing").IsNull());
  EXPECT_EQ(U8(element.GetAttrString(L"missing", L"d")), "d");
  element.RemoveAttribute(L"al");
  element.RemoveAttribute(L"nothing");
  EXPECT_EQ(AttributeNames(element), (std::vector<std::string>{"alpha", "zeta"}));
}

TEST(XmlDocument, TypedAttributesAndTheirCaches) {
  SXMLDocument element;
  element.SetAttrString(L"bad", L"12x");
  EXPECT_EQ(element.GetAttrInteger(L"bad", 99), 99);
  // The failed conversion of "12x" caches nothing: the text stays the only valid form.
  EXPECT_EQ(element.FindAttribute(L"bad")->flags, SXMLDocument::attrText);
  element.SetAttrInteger(L"n", -7);
  EXPECT_EQ(U8(element.GetAttrString(L"n")), "-7");
  // The flags are bits: 3, 5 and 9 share bit 1 for the text and add 2 for an integer, 4 for a hex
  // integer and 8 for a real.
  EXPECT_EQ(element.FindAttribute(L"n")->flags, 3u);
  // Assigning the text directly leaves flags and cache alone, so the getter still answers -7. Code
  // that changes a value has to go through a setter.
  element.FindAttribute(L"n")->text = SSystem::SString(L"5");  // the cache answers
  EXPECT_EQ(element.GetAttrInteger(L"n", 0), -7);
  const struct {
    uint64_t value;
    const char *text;
  } kHex[] = {{0, "0"}, {255, "FF"}, {UINT64_MAX, "FFFFFFFFFFFFFFFF"}};
  for (const auto &row : kHex) {
    element.SetAttrHexInteger(L"h", row.value);
    EXPECT_EQ(U8(element.GetAttrString(L"h")), row.text);
    EXPECT_EQ(element.FindAttribute(L"h")->flags, 5u);
  }
  // The attribute still caches UINT64_MAX from the last row; setting a text must drop that, or the
  // next read would not give 0x1F.
  element.SetAttrString(L"h", L"1f");
  EXPECT_EQ(element.GetAttrHexInteger(L"h", 0), 0x1Fu);
  element.SetAttrString(L"r", L"2.5");
  EXPECT_DOUBLE_EQ(element.GetAttrReal(L"r", 0), 2.5);
  element.SetAttrReal(L"r2", 0.25);
  EXPECT_EQ(element.FindAttribute(L"r2")->flags, 9u);
  element.SetAttrString(L"lit", L"0x1F");
  EXPECT_EQ(element.GetAttrIntegerLiteral(L"lit", 0), 31);
  // A leading 0 means octal here: 1 * 8 + 7 = 15.
  element.SetAttrString(L"lit", L"017");
  EXPECT_EQ(element.GetAttrIntegerLiteral(L"lit", 0), 15);
  element.SetAttrString(L"lit", L"x");
  EXPECT_EQ(element.GetAttrIntegerLiteral(L"lit", -1), -1);
}

TEST(XmlDocument, EnumsAndFlags) {
  // A null name ends each table, since no length is passed along.
  static const SXMLDocument::NameValueEntry kTable[] = {
      {L"a", 1}, {L"b", 2}, {L"ab", 3}, {nullptr, 0}};
  SXMLDocument element;
  // 3 is written as "a b": those two entries cover both bits, so "ab" adds nothing. The result is
  // false because no bit is left without a name.
  EXPECT_FALSE(element.SetAttrFlags(L"f", kTable, 3, L" "));
  EXPECT_EQ(U8(element.GetAttrString(L"f")), "a b");
  // 0x11 holds bit 1, named "a", and bit 0x10, which no entry names; the true result reports that
  // remainder.
  EXPECT_TRUE(element.SetAttrFlags(L"g", kTable, 0x11, L" "));
  EXPECT_EQ(U8(element.GetAttrString(L"g")), "a");
  element.SetAttrFlags(L"z", kTable, 0, nullptr);
  EXPECT_EQ(U8(element.GetAttrString(L"z")), "");
  static const SXMLDocument::NameValueEntry kCorner[] = {{L"corner", 1}, {L"none", 0}, {nullptr, 0}};
  element.SetAttrFlags(L"zero", kCorner, 0, L"|");
  EXPECT_EQ(U8(element.GetAttrString(L"zero")), "none");
  // The empty-set name stands only for 0; with bits set it is passed over.
  static const SXMLDocument::NameValueEntry kNoneFirst[] = {{L"none", 0}, {L"a", 1}, {nullptr, 0}};
  EXPECT_FALSE(element.SetAttrFlags(L"first", kNoneFirst, 1, L"|"));
  EXPECT_EQ(U8(element.GetAttrString(L"first")), "a");
  // Names are joined with OR, so "corner" twice is still 1 and not 2. Blanks around a separator do
  // not count, and the unknown "x" is passed over.
  for (const wchar_t *text : {L"corner", L"corner | corner", L"corner,x"}) {
    element.SetAttrString(L"c", text);
    EXPECT_EQ(element.GetAttrFlags(L"c", kCorner, -1, L",|"), 1);
  }
  element.SetAttrString(L"c", L"");
  EXPECT_EQ(element.GetAttrFlags(L"c", kCorner, -1, L",|"), 0) << "an empty text is the empty set";
  EXPECT_EQ(element.GetAttrFlags(L"missing", kCorner, -1, L",|"), -1);
  element.SetAttrString(L"e", L"ab");
  // The whole name has to match: "ab" gives 3 and not the 1 of "a", and "abc" below gives the
  // default.
  EXPECT_EQ(element.GetAttrEnum(L"e", kTable, -1), 3);
  element.SetAttrString(L"e", L"abc");
  EXPECT_EQ(element.GetAttrEnum(L"e", kTable, -1), -1);
  int64_t index = 0;
  EXPECT_EQ(SXMLDocument::LookUpNameValue(kTable, L"b", -1, &index), 2);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(SXMLDocument::LookUpNameValue(kTable, L"q", -1, &index), -1);
  // A failed lookup overwrites the index of the earlier hit with -1.
  EXPECT_EQ(index, -1);
}

TEST(XmlDocument, FindTagPathRules) {
  SXMLDocument document;
  SXMLDocument *config = document.ProvideElement(SXMLDocument::xmlTag, L"config");
  SXMLDocument *window = config->ProvideElement(SXMLDocument::xmlTag, L"window");
  SXMLDocument *width = window->ProvideElement(SXMLDocument::xmlTag, L"width");
  width->SetTextElement(L"640");
  EXPECT_EQ(U8(document.FindTagPath(L"config\\window\\width")), "640");
  // The last step of a path can name an attribute or a child element; when both exist the
  // attribute wins, so 800 hides 640.
  window->SetAttrString(L"width", L"800");
  EXPECT_EQ(U8(document.FindTagPath(L"config\\window\\width")), "800");
  window->RemoveAttribute(L"width");
  // With the attribute gone the element would answer again, but it now has two text children, and
  // a path gives a text only when there is a single one.
  width->AddTextElement(L"more");
  EXPECT_EQ(document.FindTagPath(L"config\\window\\width"), nullptr);
  EXPECT_EQ(document.FindTagPath(L"config\\door\\width"), nullptr);
  // Blanks in a step are part of the name and are not trimmed.
  EXPECT_EQ(document.FindTagPath(L"config\\ window\\width"), nullptr);
  // A CDATA section counts as the text of a path.
  SXMLDocument *height = window->ProvideElement(SXMLDocument::xmlTag, L"height");
  height->AddTextElement(L"480", SXMLDocument::xmlCDATA);
  EXPECT_EQ(U8(document.FindTagPath(L"config\\window\\height")), "480");
}

TEST(XmlDocument, ChildrenLookupsAndInnerText) {
  SXMLDocument element;
  element.SetTag(L"a");
  EXPECT_EQ(element.FindElement(SXMLDocument::xmlTag, L"b", 0), nullptr);
  SXMLDocument *b = element.ProvideElement(SXMLDocument::xmlTag, L"b");
  // ProvideElement returns the existing child, so asking twice does not add a second one.
  EXPECT_EQ(element.ProvideElement(SXMLDocument::xmlTag, L"b"), b);
  EXPECT_EQ(element.GetChildCount(), 1u);
  EXPECT_EQ(element.FindElement(SXMLDocument::xmlTag, L"b", 1), nullptr);
  element.AddTextElement(L"a");
  EXPECT_EQ(element.FindElement(SXMLDocument::xmlText, nullptr), element.GetChildAt(1));
  // A null name finds a text node above, but for tags it finds nothing, even though "b" is there.
  EXPECT_EQ(element.FindElement(SXMLDocument::xmlTag, nullptr), nullptr);
  element.AddTextElement(L"x", SXMLDocument::xmlComment);
  b->SetTextElement(L"c");
  b->SetTextElement(L"c2");
  EXPECT_EQ(b->GetChildCount(), 1u);
  // Texts are joined in document order through nested elements: "c2" from b, then "a". The
  // comment's "x" is left out.
  EXPECT_EQ(U8(element.GetInnerText()), "c2a");
}

TEST(XmlDocument, CopyFromIsDeepAndTrimsSurplusChildren) {
  SXMLDocument source;
  source.SetTag(L"s");
  source.SetAttrInteger(L"n", 4);
  source.ProvideElement(SXMLDocument::xmlTag, L"child")->SetTextElement(L"t");
  SXMLDocument target;
  // More children than the source has, so the copy must remove two as well as overwrite one.
  for (int i = 0; i < 3; ++i) target.AddTextElement(L"old");
  target.CopyFrom(source);
  EXPECT_EQ(U8(target.tag), "s");
  EXPECT_EQ(target.GetChildCount(), 1u);
  EXPECT_EQ(target.FindAttribute(L"n")->flags, 3u);
  // Emptying the source shows that the target shares no nodes with it.
  source.Clear();
  EXPECT_EQ(U8(target.GetInnerText()), "t");
  SXMLDocument copy(target);
  EXPECT_EQ(U8(copy.FindTagPath(L"child")), "t");
}

// A wide key with a character above U+FFFF must find the name it stored (as a surrogate
// pair), whether the name came from a setter or from a file.
TEST(XmlDocument, NamesAboveTheBasicPlaneAreFoundByTheirWideKey) {
  SXMLDocument element;
  element.SetTag(L"e");
  element.SetAttrString(L"\U0001F600", L"1");
  element.SetAttrString(L"\U0001F600", L"2");
  // U+FFFF is below U+1F600 as a code point but above its first surrogate, 0xD83D. Sorting and
  // searching must use the same order, or one of the two names would be missed.
  element.SetAttrString(L"\uFFFF", L"3");
  EXPECT_EQ(element.attributes.GetLength(), 2u);
  EXPECT_EQ(U8(element.GetAttrString(L"\U0001F600")), "2");
  EXPECT_EQ(U8(element.GetAttrString(L"\uFFFF")), "3");

  SXMLDocument document;
  // The four bytes are U+1F600 in UTF-8, used as an attribute name, a tag and a value.
  ASSERT_EQ(ruxal_test::ReadXml(document, "<r \xF0\x9F\x98\x80=\"v\"><\xF0\x9F\x98\x80 k=\"\xF0\x9F\x98\x80\"/></r>").result, 0);
  SXMLDocument *root = document.FindElement(SXMLDocument::xmlTag, L"r");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(U8(root->GetAttrString(L"\U0001F600")), "v");
  SXMLDocument *child = root->FindElement(SXMLDocument::xmlTag, L"\U0001F600");
  ASSERT_NE(child, nullptr);
  const SXMLDocument::NameValueEntry table[] = {{L"\U0001F600", 7}, {nullptr, 0}};
  EXPECT_EQ(child->GetAttrEnum(L"k", table, 0), 7);
  // The child has no text, so the path is answered by the attribute of the same name on r.
  EXPECT_NE(document.FindTagPath(L"r\\\U0001F600"), nullptr);
  EXPECT_TRUE(SSystem::IsXmlTag(child, L"\U0001F600"));
  SXMLDocument near;
  // U+F600 is what remains of U+1F600 when it is cut to 16 bits; a comparison that narrowed the
  // key would take the two for equal.
  near.SetTag(L"\uF600");
  EXPECT_FALSE(SSystem::IsXmlTag(&near, L"\U0001F600"));
}
