/*
 * Checks a node that keeps named attributes as text, sorted by name, and converts the text on
 * demand. The tests store a text, read it back through a typed getter and compare, so the tables
 * fix which spellings count as numbers. The last test turns to child nodes, which are found by tag
 * from a start index or else created.
 */
#include "base/e_description.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

std::wstring W(const EWideString& s) { return std::wstring(s.GetText(), s.GetLength()); }

std::vector<std::wstring> Names(const EDescription& d) {
  std::vector<std::wstring> out;
  for (const auto* e : d.GetAttributes()) out.push_back(W(e->GetTag()));
  return out;
}

}  // namespace

TEST(EDescription, AttributesStaySortedAndUnique) {
  EDescription d;
  d.SetAttrString(L"b", L"2");
  d.SetAttrString(L"a", L"1");
  d.SetAttrString(L"c", L"3");
  d.SetAttrString(L"a", L"one");
  // A null value stores an empty text and does not drop the attribute: the name stays in the list,
  // and the read below gives the empty text, not dflt. Names compare by character code, so A and a
  // are two entries, capital first.
  d.SetAttrString(L"A", nullptr);
  d.SetAttrString(L"ab", L"x");
  EXPECT_EQ(Names(d), (std::vector<std::wstring>{L"A", L"a", L"ab", L"b", L"c"}));
  EXPECT_EQ(W(d.GetAttrString(L"a", nullptr)), L"one");
  EXPECT_EQ(W(d.GetAttrString(L"A", L"dflt")), L"");
  EXPECT_EQ(W(d.GetAttrString(L"missing", nullptr)), L"");
  EXPECT_EQ(W(d.GetAttrString(L"missing", L"dflt")), L"dflt");
  d.SetAttrString(nullptr, L"empty name");
  EXPECT_EQ(W(d.GetAttrString(L"", nullptr)), L"empty name");
  EXPECT_STREQ(d.GetClassName(), "EDescription");
  EXPECT_TRUE(d.IsKindOf(BSL_RUNTIME_CLASS(BSLObject)));
}

TEST(EDescription, IntegerTexts) {
  struct Row { const wchar_t* text; std::int32_t value; };
  // Blanks between digits are skipped, so 12 34 reads as 1234. 1E3 holds a hexadecimal digit but
  // no closing H, so the default 77 comes back; 19O fails because 9 is no octal digit. 0FFFFFFFFH
  // fills 32 bits and wraps to -1.
  const Row rows[] = {{L"0FFH", 255},       {L"0FFFFFFFFH", -1}, {L"19O", 77},   {L"   ", 77},
                      {L"+-5", 77},         {L"1FH", 31},        {L"17O", 15},   {L"12 34", 1234},
                      {L"-10", -10},        {L"12x", 12},        {L"1E3", 77},   {L"x12", 77},
                      {L"", 77},            {L"00008001H", 32769}, {L"0FFFF7FFFH", -32769},
                      {L"80000000H", INT_MIN}, {L" - 3", -3},    {L"101B", 77},
                      // The first letter that is no digit ends both walks; a sign only leads.
                      {L"12xH", 12},        {L"12x3", 12},       {L"5-3", 5}};
  EDescription d;
  for (const Row& r : rows) {
    d.SetAttrString(L"v", r.text);
    EXPECT_EQ(d.GetAttrInteger(L"v", 77), r.value) << W(EWideString(r.text));
  }
  EXPECT_EQ(d.GetAttrInteger(L"missing", 5), 5);
}

TEST(EDescription, HexAndRealTexts) {
  EDescription d;
  struct Hex { const wchar_t* text; std::int32_t value; };
  // A text that starts with no hexadecimal digit gives INT_MIN, not the default 9, which is for a
  // missing attribute. 0x10 stops at the x and gives 0.
  for (const Hex& r : {Hex{L"ff", 255}, Hex{L"0x10", 0}, Hex{L"#FF", INT_MIN}, Hex{L"", INT_MIN},
                       Hex{L"1 0", 16}}) {
    d.SetAttrString(L"h", r.text);
    EXPECT_EQ(d.GetAttrHexInteger(L"h", 9), r.value) << W(EWideString(r.text));
  }
  EXPECT_EQ(d.GetAttrHexInteger(L"missing", 9), 9);
  struct Real { const wchar_t* text; double value; };
  // The H makes the fraction hexadecimal too: 10.8H is 16 + 8/16 = 16.5. In 1.2.5H the second
  // point ends the scan before the H is reached, so 1.2 is read as decimal.
  for (const Real& r : {Real{L"-.5", -0.5}, Real{L"10.8H", 16.5}, Real{L"1.2.3", 1.2},
                        Real{L"1.5E3", 7.0}, Real{L".", 7.0}, Real{L"2.", 2.0},
                        Real{L"1.2.5H", 1.2}, Real{L"1 .5", 1.5}}) {
    d.SetAttrString(L"r", r.text);
    EXPECT_DOUBLE_EQ(d.GetAttrReal(L"r", 7.0), r.value) << W(EWideString(r.text));
  }
  EXPECT_DOUBLE_EQ(d.GetAttrReal(L"missing", 7.0), 7.0);
}

TEST(EDescription, SettersFormatAndReadBack) {
  EDescription d;
  struct Row { std::int32_t value; const wchar_t* text; };
  // The form changes just outside -32768 to 32768, from decimal to eight hexadecimal digits and H.
  // A 0 goes in front when the first digit is a letter, as in 0FFFF7FFFH.
  const Row rows[] = {{32768, L"32768"},      {32769, L"00008001H"}, {INT_MIN, L"80000000H"},
                      {-1, L"-1"},            {-32768, L"-32768"},   {-32769, L"0FFFF7FFFH"},
                      {INT_MAX, L"7FFFFFFFH"}, {0, L"0"}};
  for (const Row& r : rows) {
    d.SetAttrInteger(L"i", r.value);
    EXPECT_EQ(W(d.GetAttrString(L"i", nullptr)), r.text);
    EXPECT_EQ(d.GetAttrInteger(L"i", 12345), r.value);
  }
  d.SetAttrHexInteger(L"h", 255);
  EXPECT_EQ(W(d.GetAttrString(L"h", nullptr)), L"000000FF");
  EXPECT_EQ(d.GetAttrHexInteger(L"h", 0), 255);
  d.SetAttrHexInteger(L"h", -2);
  EXPECT_EQ(d.GetAttrHexInteger(L"h", 0), -2);
  d.SetAttrReal(L"r", 1.5);
  EXPECT_EQ(W(d.GetAttrString(L"r", nullptr)), L"1.5");
  d.SetAttrReal(L"r", 2.0);
  EXPECT_EQ(W(d.GetAttrString(L"r", nullptr)), L"2.");
  EXPECT_DOUBLE_EQ(d.GetAttrReal(L"r", 0), 2.0);
  EXPECT_EQ(Names(d), (std::vector<std::wstring>{L"h", L"i", L"r"}));
}

TEST(EDescription, GetOrCreateChild) {
  EDescription d;
  EDescription* a = d.GetOrCreateDescription(0, L"item");
  EDescription* b = d.GetOrCreateDescription(0, L"other");
  ASSERT_NE(a, nullptr);
  // A negative start index searches from the first child, and tags match without regard to case.
  EXPECT_EQ(d.GetOrCreateDescription(-5, L"ITEM"), a);
  EXPECT_EQ(d.GetOrCreateDescription(1, L"other"), b);
  // The search starts at index 2, past the item at 0, so a new child is appended.
  EDescription* c = d.GetOrCreateDescription(2, L"item");
  EXPECT_NE(c, a);
  EXPECT_EQ(c->GetParent(), &d);
  EXPECT_EQ(d.GetChildren().GetLength(), 3u);
  EXPECT_NE(d.GetOrCreateDescription(0, L"itex"), a) << "tags of one length still differ";
  EDescription* text = d.GetOrCreateDescription(0, nullptr);
  EXPECT_EQ(text->GetTag().GetLength(), 0u);
  EXPECT_EQ(d.GetOrCreateDescription(0, nullptr), text);
}
