/*
 * Pins how EWideString compares, converts and manages its buffer. The capacity leaves out the
 * terminator, and a capacity of 0 goes with text borrowed through AttachText, which is copied
 * before the first change. Comparison and assignment take null as empty text.
 */
#include "base/e_wide_string.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "base/heap_block.h"

namespace {

// The result is the difference of the first unequal units, with the terminator counting as 0: "ab"
// against "abc" gives 0 - 'c'. A null against a longer text gives plain -1 or 1. Without case,
// letters are compared as capitals, while '[' and '{' stay different although they are 32 apart
// just like a letter pair.
TEST(EWideStringTest, Compare) {
  EXPECT_EQ(EWideString::Compare(nullptr, L""), 0);
  EXPECT_EQ(EWideString::Compare(L"", nullptr), 0);
  EXPECT_EQ(EWideString::Compare(nullptr, L"a"), -1);
  EXPECT_EQ(EWideString::Compare(L"a", nullptr), 1);
  EXPECT_EQ(EWideString::Compare(L"ab", L"abc"), -static_cast<int>(L'c'));
  EXPECT_EQ(EWideString::Compare(L"b", L"a"), 1);
  EXPECT_EQ(EWideString::Compare(L"abc", L"abc"), 0);
  EXPECT_EQ(EWideString::CompareNoCase(L"abc", L"ABD"), L'C' - L'D');
  EXPECT_EQ(EWideString::CompareNoCase(L"a[", L"A{"), L'[' - L'{');
  EXPECT_EQ(EWideString::CompareNoCase(L"Hello", L"hELLO"), 0);
  // A unit of 0x80000000 (saved or script text) after the shorter text's end sorts it first.
  const wchar_t top[] = {L'a', static_cast<wchar_t>(INT32_MIN), 0};
  // 0 minus INT32_MIN does not fit in an int, so the sign cannot come from a plain subtraction.
  EXPECT_LT(EWideString::Compare(L"a", top), 0);
  EXPECT_LT(EWideString::CompareNoCase(L"a", top), 0);
}

TEST(EWideStringTest, Hexadecimal) {
  EXPECT_EQ(EWideString(0x1Fu, 0), L"1F");
  EXPECT_EQ(EWideString(0x1Fu, 8), L"0000001F");
  EXPECT_EQ(EWideString(0u, 0), L"0");
  // A width shorter than the number keeps the low digits.
  EXPECT_EQ(EWideString(0xABCDEF12u, 4), L"EF12");
  EXPECT_EQ(EWideString(0xFFFFFFFFu, 0), L"FFFFFFFF");
}

TEST(EWideStringTest, FromShiftJIS) {
  // The bytes 5C and 7E become backslash and tilde, not the yen sign and overline.
  EWideString w("A\x82\xA0\xB1\x5C\x7E");
  EXPECT_EQ(w, L"A\u3042\uFF71\\~");
  // The count is in bytes here, so 2 covers one character.
  EWideString part("\x82\xA0\x82\xA2", 2);
  EXPECT_EQ(part, L"\u3042");
  EWideString none(static_cast<const char*>(nullptr));
  EXPECT_EQ(none.GetRawText(), nullptr);
  EWideString zero("abc", 0);
  EXPECT_EQ(zero.GetLength(), 0u);
  EXPECT_NE(zero.GetRawText(), nullptr);
}

TEST(EWideStringTest, AssignmentAndGrowth) {
  EWideString w(L"abcd");
  EXPECT_EQ(w.GetCapacity(), 4u + 2u + 1u);
  EXPECT_EQ(BSLHeap::AreaSize(w.GetRawText()), (w.GetCapacity() + 1) * sizeof(wchar_t));
  const wchar_t* own = w.GetText();
  w.AssignText(own);
  EXPECT_EQ(w, L"abcd");
  // The same pointer shows that assigning its own text did not reallocate.
  EXPECT_EQ(w.GetText(), own);
  const auto &same = w;  // self-assignment through an alias
  w = same;
  EXPECT_EQ(w, L"abcd");
  EWideString copy(w);
  EXPECT_EQ(copy.GetCapacity(), 4u);
  copy += L"efgh";  // new length 8 >= capacity 4: reserves 8 + 4 + 1
  EXPECT_EQ(copy, L"abcdefgh");
  EXPECT_EQ(copy.GetCapacity(), 13u);
  EXPECT_EQ(L"<" + w + L">", L"<abcd>");
  w.AssignText(nullptr);
  EXPECT_EQ(w.GetLength(), 0u);
  EXPECT_FALSE(w != L"");
  EXPECT_FALSE(w != nullptr);
}

TEST(EWideStringTest, NotEqual) {
  EWideString w(L"abc");
  EXPECT_FALSE(w != L"abc");
  EXPECT_TRUE(w != L"abd");
  // A prefix must differ in both directions, so the comparison may not stop at the end of the
  // shorter text.
  EXPECT_TRUE(w != L"ab");
  EXPECT_TRUE(w != L"abcd");
  EXPECT_TRUE(w != nullptr);
  EXPECT_STREQ(w.GetClassName(), "EWideString");
}

TEST(EWideStringTest, BorrowedTextIsCopiedOnReserve) {
  static const wchar_t kText[] = L"borrowed";
  EWideString w;
  // The string refers to the array without copying it, so the array has to outlive that use.
  w.AttachText(kText, 8);
  EXPECT_EQ(w.GetCapacity(), 0u);
  EXPECT_EQ(w.GetText(), kText);
  w += L"!";
  EXPECT_EQ(w, L"borrowed!");
  EXPECT_NE(w.GetText(), kText);
  EXPECT_EQ(EWideString::Compare(kText, L"borrowed"), 0);  // untouched
}

}  // namespace

// The counterpart of the != checks: null equals empty text, but not "a".
TEST(EWideStringTest, EqualsATextWithNullAsEmpty) {
  const struct {
    const wchar_t* string;
    const wchar_t* text;
    bool equal;
  } rows[] = {
      {L"", nullptr, true}, {L"", L"", true},       {L"a", nullptr, false},
      {L"ab", L"abc", false}, {L"abc", L"ab", false}, {L"abc", L"abc", true},
  };
  for (const auto& row : rows) {
    const EWideString string(row.string);
    EXPECT_EQ(string == row.text, row.equal) << string.GetLength() << " " << (row.text != nullptr);
  }
}
