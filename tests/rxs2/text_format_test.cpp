#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "rxs2/core/rxs_text_format.h"
#include "rxs2/core/rxs_variant.h"
#include "rxs_test_support.h"

using namespace RXS;
using rxs2test::ErrorText;
using rxs2test::U8;

namespace {

TEST(RxsTextFormat, RealTexts) {
  struct Row {
    double x;
    const char *plain;
    const char *hex;
  } rows[] = {
      {NAN, "NaN", "NaN"},
      {INFINITY, "+Infinity", "+Infinity"},
      {-INFINITY, "-Infinity", "-Infinity"},
      {0.0, "+0.0", "+0.0"},
      {-0.0, "-0.0", "-0.0"},
      {1.0, "1", "0x1.0000000000000p0"},
      {0.1, "0.1", "0x1.999999999999Ap-4"},
      {-2.5, "-2.5", "-0x1.4000000000000p1"},
      {1e20, "1e+20", nullptr},
      {1.5e-7, "1.5e-07", nullptr},
      {1e15, "1e+15", nullptr},
      {0.0001, "0.0001", nullptr},
      {0.00001, "1e-05", nullptr},
      {0.1 + 0.2, "0.3", nullptr},
      {1.0 / 3, "0.333333333333333", nullptr},
      {2.2250738585072014e-308, nullptr, "0x1.0000000000000p-1022"},
  };
  for (const Row &row : rows) {
    if (row.plain) {
      EXPECT_EQ(U8(RealToString(row.x)), row.plain);
    }
    if (row.hex) {
      EXPECT_EQ(U8(RealToHexString(row.x)), row.hex);
    }
  }
}

TEST(RxsTextFormat, IntegerOctetAndObjectTexts) {
  char16_t buffer[21];
  EXPECT_EQ(U8(Int64ToString(0, buffer)), "0");
  EXPECT_EQ(U8(Int64ToString(-1, buffer)), "-1");
  EXPECT_EQ(U8(Int64ToString(INT64_MIN, buffer)), "-9223372036854775808");
  tRXSOctetBlock *b = tRXSOctetBlock::Create(reinterpret_cast<const uint8_t *>("\x00\xAB"), 2);
  EXPECT_EQ(U8(OctetToHexString(b)), "00 AB");
  b->Release();
  EXPECT_EQ(OctetToHexString(nullptr).Record(), nullptr);
  EXPECT_EQ(U8(tRXSVariant::Null().AsStringValue()), "(object (nil):(nil))");
}

TEST(RxsTextFormat, Escapes) {
  struct Row {
    std::u16string in;
    const char *out;
  } rows[] = {
      {std::u16string(u"\x01" u"A"), "\\x01\\x41"},
      {std::u16string(u"\x01" u"G"), "\\x01G"},
      {std::u16string(u"\x01" u"ab-c"), "\\x01\\x61\\x62-c"},
      {u"\tA", "\\tA"},
      {u"\"'\\", "\\\"\\'\\\\"},
      {u"\u3042", "\xE3\x81\x82"},
  };
  for (const Row &row : rows) EXPECT_EQ(U8(EscapeString(tRXSString(row.in.c_str()))), row.out);
  EXPECT_EQ(EscapeString(tRXSString()).Record(), nullptr);
}

TEST(RxsTextFormat, ReadableAndExpressionTexts) {
  tRXSVariant s = tRXSVariant::FromText(u"a\"b");
  EXPECT_EQ(U8(s.AsReadableText(512)), "(string)\"a\\\"b\"");
  EXPECT_EQ(U8(s.AsExpressionText()), "\"a\\\"b\"");
  EXPECT_EQ(U8(tRXSVariant().AsReadableText(512)), "()");
  EXPECT_EQ(U8(tRXSVariant().AsExpressionText()), "void");
  EXPECT_EQ(U8(tRXSVariant::FromInteger(5).AsReadableText(512)), "(int)5");
  EXPECT_EQ(U8(tRXSVariant::FromReal(2.5).AsExpressionText()), "0x1.4000000000000p1 /* 2.5 */");
  EXPECT_EQ(U8(tRXSVariant::FromReal(-0.0).AsStringValue()), "-0.0");
  EXPECT_EQ(tRXSVariant::Null().AsExpressionText().Record(), nullptr);
  EXPECT_EQ(U8(tRXSVariant::Null().AsReadableText(512)), "(object)(object (nil):(nil))");
  EXPECT_EQ(U8(tRXSVariant::FromInteger(123456).AsReadableText(7)), "(int...");
  EXPECT_EQ(U8(tRXSVariant::FromInteger(123456).AsReadableText(2)), "(i");
}

TEST(RxsTextFormat, PlaceholderReplacement) {
  tRXSString m(u"%1 and %1");
  ReplaceMessagePlaceholder(m, tRXSString(u"%1"), tRXSString(u"x"), true);
  EXPECT_EQ(U8(m), "x and x");
  tRXSString n(u"%1 and %1");
  ReplaceMessagePlaceholder(n, tRXSString(u"%1"), tRXSString(u"<%1>"), true);
  EXPECT_EQ(U8(n), "<%1> and <%1>");
  tRXSString once(u"%1 and %1");
  ReplaceMessagePlaceholder(once, tRXSString(u"%1"), tRXSString(), false);
  EXPECT_EQ(U8(once), " and %1");
}

}  // namespace
