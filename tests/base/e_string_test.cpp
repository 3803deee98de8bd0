/*
 * Pins the exact text and buffer sizes EString gives for numbers, conversions, assignment, joining
 * and file names. The tests are independent: they build a string, compare its text, and use
 * GetRawText and GetCapacity to see whether a buffer exists and how large it is. Construction from
 * null and from a zero count both read as empty text, but only the second has a buffer.
 */
#include "base/e_string.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "base/e_wide_string.h"
#include "base/heap_block.h"

namespace {

// Takes the counted length, so a wrong length or an embedded zero shows up in the comparison.
std::string Str(const EString& s) { return std::string(s.GetText(), s.GetLength()); }

// A non-zero width is exact and includes the sign: -42 in 5 becomes "-0042", with zeros after the
// sign. Text that is too long keeps its low digits, so 123456 in 3 gives "456", and -7 in 1 has
// room for the sign alone. Width 0 means the natural length.
TEST(EStringTest, IntegerWithWidth) {
  struct Row {
    int value, width;
    const char* expected;
  } rows[] = {
      {-5, 0, "-5"},       {42, 5, "00042"},  {-42, 5, "-0042"}, {123456, 3, "456"},
      {-7, 1, "-"},        {0, 0, "0"},       {std::numeric_limits<int>::min(), 0, "-2147483648"},
      {2147483647, 0, "2147483647"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(Str(EString(r.value, r.width)), r.expected) << r.value << "," << r.width;
  }
}

// With digits 0 the fraction has up to nine digits and loses its trailing zeros but not the point,
// so 2.0 gives "2."; a positive count is fixed, so 2.0 with 2 gives "2.00". Infinity and NaN both
// give "0.0".
TEST(EStringTest, FormatReal) {
  struct Row {
    double value;
    int digits;
    const char* expected;
  } rows[] = {
      {1.5, 0, "1.5"},
      {2.0, 0, "2."},
      {0.25, 0, "0.25"},
      {-0.5, 0, "-0.5"},
      {1.0 / 3.0, 0, "0.333333333"},
      {3.14159, 2, "3.14"},
      {2.0, 2, "2.00"},
      {123.456, 0, "123.456"},
      {-1.05, 0, "-1.05"},
      {0.0, 0, "0."},
      // Large values keep their integer part (they do not fit nine scaled fraction digits).
      {1e10, 0, "10000000000."},
      {-1e10, 0, "-10000000000."},
      {12345678901.5, 0, "12345678901.5"},
      {1e17, 2, "100000000000000000.00"},
      {1e20, 0, "100000000000000000000."},
      {std::numeric_limits<double>::infinity(), 0, "0.0"},
      {std::nan(""), 0, "0.0"},
  };
  for (const Row& r : rows) {
    // Starts with other text to show that FormatReal replaces the content and does not append.
    EString s("old text");
    s.FormatReal(r.value, r.digits);
    EXPECT_EQ(Str(s), r.expected) << r.value << " digits " << r.digits;
  }
  // Wide form: the same text.
  EXPECT_EQ(EWideString(0.5, 0), L"0.5");
}

TEST(EStringTest, ConstructionAndAssignment) {
  EString empty(static_cast<const char*>(nullptr));
  EXPECT_EQ(empty.GetRawText(), nullptr);
  EXPECT_STREQ(empty.GetText(), "");

  EString a("abcdef");
  EXPECT_EQ(a.GetLength(), 6u);
  EXPECT_EQ(a.GetCapacity(), 6u + 3u + 1u);  // L + L/2 + 1
  // The area has one unit more than the capacity, for the terminator: 11 for a capacity of 10.
  EXPECT_EQ(BSLHeap::AreaSize(a.GetRawText()), a.GetCapacity() + 1u);
  EString copy(a);
  EXPECT_EQ(copy.GetCapacity(), 6u);  // copies reserve exactly
  EXPECT_EQ(copy, "abcdef");

  const char* own = a.GetText();
  a.Assign(own);  // own text: nothing happens
  EXPECT_EQ(a, "abcdef");
  const auto &same = a;  // self-assignment through an alias
  a = same;
  EXPECT_EQ(a, "abcdef");
  // Unlike construction from null, assigning null empties the text and still leaves a buffer.
  a.Assign(nullptr);
  EXPECT_EQ(a.GetLength(), 0u);
  EXPECT_NE(a.GetRawText(), nullptr);

  EString b("x");
  b = EString();
  EXPECT_EQ(b.GetLength(), 0u);
  EXPECT_STREQ(b.GetText(), "");
  EXPECT_STREQ(b.GetClassName(), "EString");
  EXPECT_TRUE(b.IsKindOf(&BSLObject::kClassRecord));
}

TEST(EStringTest, WideConversionIsShiftJIS) {
  EString s(L"A\u3042\uFF71?");  // あ is 82 A0, half-width ｱ is B1
  EXPECT_EQ(Str(s), "A\x82\xA0\xB1?");
  // The count is in wide characters, not bytes: 1 yields the two bytes of one Shift-JIS character.
  EString counted(L"\u3042\u3044", 1);
  EXPECT_EQ(Str(counted), "\x82\xA0");
  EString zero(L"abc", 0);
  EXPECT_EQ(zero.GetLength(), 0u);
  EXPECT_NE(zero.GetRawText(), nullptr);
  EString nul(static_cast<const wchar_t*>(nullptr));
  EXPECT_EQ(nul.GetRawText(), nullptr);
  s = L"\u2212";  // no Shift-JIS form
  EXPECT_EQ(Str(s), "?");
  s = static_cast<const wchar_t*>(nullptr);
  EXPECT_EQ(s.GetLength(), 0u);
}

TEST(EStringTest, Concatenation) {
  EString s("mid");
  EXPECT_EQ(Str(EString::ConcatPrefix("pre-", s)), "pre-mid");
  EXPECT_EQ(Str(EString::ConcatPrefix(nullptr, s)), "mid");
  EXPECT_EQ(Str(EString::ConcatSuffix(s, "-post")), "mid-post");
  EXPECT_EQ(Str(EString::ConcatSuffix(s, nullptr)), "mid");
  EXPECT_EQ(Str(EString::Concatenate(s, EString("dle"))), "middle");
  // Appending its own text.
  s.AppendChars(s.GetText(), s.GetLength());
  // "mid" had a capacity of 3 + 1 + 1 = 5, so six characters made the buffer grow while the source
  // text lay inside it.
  EXPECT_EQ(Str(s), "midmid");
}

TEST(EStringTest, FileNamePart) {
  EString path("dir\\sub/file.txt");
  EXPECT_STREQ(path.GetFileNamePart(), "file.txt");
  // 0x95 0x5C is one Shift-JIS character whose trail byte looks like a backslash.
  EString sjis("dir\\\x95\x5C" "a.txt");
  EXPECT_STREQ(sjis.GetFileNamePart(), "\x95\x5C" "a.txt");
  EString bare("name");
  EXPECT_STREQ(bare.GetFileNamePart(), "name");
  EString none;
  EXPECT_STREQ(none.GetFileNamePart(), "");
  EXPECT_EQ(none.GetCapacity(), 16u);
}

}  // namespace
