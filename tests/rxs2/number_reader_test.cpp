/*
 * Checks the reader of number literals: which texts it accepts, whether the value comes out as an
 * integer or a real, and how far it moves the caller's pointer. A table covers the ordinary forms;
 * NaN and oversized input have tests of their own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "rxs2/core/rxs_number_reader.h"
#include "rxs_test_support.h"

using namespace RXS;
using rxs2test::U8;

namespace {

// The tag, value and cursor count only when ok is true; rows that must fail fill them with zeros.
struct Row {
  const char16_t *text;
  bool ok;
  tRXSVariant::Tag tag;
  double value;  // the integer's value for ints
  size_t cursor;
};

TEST(RxsNumberReader, Forms) {
  const auto I = tRXSVariant::kInteger;
  const auto R = tRXSVariant::kReal;
  // A p exponent scales by a power of two and makes the value real: 017p2 is 15 * 4 = 60. In 09
  // the 9 is no octal digit, so reading stops after the 0. Integers wrap at 64 bits:
  // 18446744073709551617 is 2^64 + 1 and gives 1. Below the smallest normal double the result is
  // 0, as 0x1p-1023 shows.
  const Row rows[] = {
      {u"123", true, I, 123, 3},
      {u"123.", true, R, 123, 4},
      {u"1e3", true, R, 1000, 3},
      {u"1e+3", true, R, 1000, 4},
      {u"1e - 3", true, R, 0.001, 6},
      {u"0;", true, I, 0, 1},
      {u"0", true, I, 0, 1},
      {u"09", true, I, 0, 1},
      {u"017", true, I, 15, 3},
      {u"0x1F", true, I, 31, 4},
      {u"0b101", true, I, 5, 5},
      {u"0x1.8p1", true, R, 3.0, 7},
      {u"017p2", true, R, 60.0, 5},
      {u"0x1p0", true, R, 1.0, 5},
      {u"0x10p0", true, R, 16.0, 6},
      {u"0x.8", true, R, 0.5, 4},
      {u"0b1p-1", true, R, 0.5, 6},
      {u"0x1p-1023", true, R, 0.0, 9},
      {u"0x1p-1022", true, R, 2.2250738585072014e-308, 9},
      {u"0x1p1024", true, R, INFINITY, 8},
      {u"-  12", true, I, -12, 5},
      {u"+4", true, I, 4, 2},
      {u" 12", false, I, 0, 0},
      {u"true5", true, I, 1, 4},
      {u"false", true, I, 0, 5},
      {u"-true", true, I, -1, 5},
      {u"Infinity", true, R, INFINITY, 8},
      {u"-Infinity", true, R, -INFINITY, 9},
      {u"trueX", false, I, 0, 0},
      {u"0x", false, I, 0, 0},
      {u"0xg", false, I, 0, 0},
      {u"0b2", false, I, 0, 0},
      {u"0p1", false, I, 0, 0},
      {u"-", false, I, 0, 0},
      {u"-\u3042", false, I, 0, 0},
      {u"e5", true, R, 0.0, 2},
      {u".", true, R, 0.0, 1},
      {u"0xFFFFFFFFFFFFFFFF", true, I, -1, 18},
      {u"1\uFFFF2", true, I, 12, 3},
      {u"18446744073709551617", true, I, 1, 20},
  };
  for (const Row &row : rows) {
    tRXSVariant v;
    const char16_t *p = row.text;
    bool ok = ReadNumberLiteral(v, p);
    ASSERT_EQ(ok, row.ok) << U8(row.text);
    if (!ok) continue;
    EXPECT_EQ(size_t(p - row.text), row.cursor) << U8(row.text);
    ASSERT_EQ(v.Type(), row.tag) << U8(row.text);
    if (row.tag == I)
      EXPECT_EQ(v.Integer(), int64_t(row.value)) << U8(row.text);
    else
      EXPECT_EQ(v.Real(), row.value) << U8(row.text);
  }
}

TEST(RxsNumberReader, NaNKeepsItsSign) {
  for (const char16_t *text : {u"NaN", u"-NaN"}) {
    tRXSVariant v;
    const char16_t *p = text;
    ASSERT_TRUE(ReadNumberLiteral(v, p));
    ASSERT_EQ(v.Type(), tRXSVariant::kReal);
    uint64_t bits;
    double d = v.Real();
    // NaN compares unequal even to itself, so the bits are compared. The two patterns differ only
    // in the top bit, the sign.
    std::memcpy(&bits, &d, 8);
    EXPECT_EQ(bits, text[0] == u'-' ? 0xFFF8000000000000ull : 0x7FF8000000000000ull);
  }
}

TEST(RxsNumberReader, HugeRadixRealsStayBounded) {
  // The exponent doesn't fit in 64 bits and far outweighs the 400000 bits of digits, so the value
  // must be 0. The pointer must still end at the closing zero, with the whole text consumed.
  std::u16string digits = u"0x" + std::u16string(100000, u'f') + u".8p-99999999999999999999";
  tRXSVariant v;
  const char16_t *p = digits.c_str();
  ASSERT_TRUE(ReadNumberLiteral(v, p));
  EXPECT_EQ(v.Real(), 0.0);
  EXPECT_EQ(*p, 0);
}

}  // namespace
