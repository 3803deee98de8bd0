// C-style escapes, separated values and hexadecimal text.
#include <gtest/gtest.h>

#include "system/string/hex_text.h"
#include "system/string/s_string_array.h"
#include "system/string/s_string_parser.h"
#include "text_test_support.h"

using SSystem::SString;
using SSystem::SStringArray;
using SSystem::SStringParser;
using ruxal_test::U8;

namespace {

std::vector<std::string> Fields(const SStringArray &array) {
  std::vector<std::string> out;
  for (uint32_t i = 0; i < array.GetLength(); ++i) out.push_back(array[i] ? U8(*array[i]) : "<none>");
  return out;
}

}  // namespace

TEST(EscapeSequence, DecodeTable) {
  const struct {
    const wchar_t *text;
    std::u16string units;
    int32_t result;
  } kCases[] = {
      {L"\\x4142", u"\x4142", 0},
      {L"\\101", u"A", 0},
      {L"\\q", u"\\q", 3},
      {L"a\\", u"a\\", 3},
      {L"\\t\\n\\\\\\\"\\'\\?", u"\t\n\\\"'?", 0},
      {L"\\x41g", u"Ag", 0},
      // Upper-case X and digits of either case; only the low 16 bits of a long run remain.
      {L"\\X6aB", u"\x6ab", 0},
      {L"\\x123456", u"\x3456", 0},
  };
  for (const auto &row : kCases) {
    SString out;
    EXPECT_EQ(out.DecodeEscapeSequence(row.text), row.result) << U8(SString(row.text));
    EXPECT_EQ(std::u16string(out.GetText(), out.GetLength()), row.units) << U8(SString(row.text));
  }
}

TEST(EscapeSequence, EncodeAndBack) {
  SString encoded;
  EXPECT_EQ(encoded.EncodeEscapeSequence(L"\t\"\x01" L"z\\"), 0);
  EXPECT_EQ(U8(encoded), "\\t\\\"\\x01z\\\\");
  SString decoded;
  EXPECT_EQ(decoded.DecodeEscapeSequence(encoded.GetWideCharArray()), 0);
  EXPECT_EQ(U8(decoded), "\t\"\x01" "z\\");
}

TEST(SeparatedValues, SplitAndCommaSeparated) {
  SStringArray fields;
  SStringParser empty(L"a,,b");
  EXPECT_EQ(empty.SplitSeparatedValues(fields, 0, L',', L"\""), 0);
  EXPECT_EQ(Fields(fields), (std::vector<std::string>{"a", "<null>", "b"}));

  SStringParser lines(L"a\r\nb");
  lines.SplitSeparatedValues(fields, 0, L',', L"\"");
  EXPECT_EQ(Fields(fields), std::vector<std::string>{"a"});
  EXPECT_EQ(lines.CurrentChar(), u'b');

  SStringParser csv(L"1,\"x,y\",2");
  EXPECT_EQ(csv.ParseCommaSeparatedValues(fields), 0);
  EXPECT_EQ(Fields(fields), (std::vector<std::string>{"1", "x,y", "2"}));

  SStringParser last(L"1,\"x\"");
  EXPECT_EQ(last.ParseCommaSeparatedValues(fields), 1);
  EXPECT_EQ(Fields(fields), (std::vector<std::string>{"1", "x"}));

  // A doubled quote inside a quoted field stands for one quote.
  SStringParser doubled(L"\"say \"\"hi\"\"\",2");
  EXPECT_EQ(doubled.ParseCommaSeparatedValues(fields), 0);
  EXPECT_EQ(Fields(fields), (std::vector<std::string>{"say \"hi\"", "2"}));

  // Text between a closing quote and the separator is dropped, and the line counts as faulty.
  SStringParser trailing(L"\"x\"y,2");
  EXPECT_EQ(trailing.ParseCommaSeparatedValues(fields), 1);
  EXPECT_EQ(Fields(fields), (std::vector<std::string>{"x", "2"}));

  SStringParser unclosed(L"\"open");
  EXPECT_EQ(unclosed.ParseCommaSeparatedValues(fields), 1);
  EXPECT_EQ(Fields(fields), std::vector<std::string>{"open"});
}

TEST(SeparatedValues, HexIntegerLists) {
  int64_t values[4] = {};
  SStringParser list(L"1F, a0,ff");
  EXPECT_EQ(list.ParseHexIntegerArray(values, 4, L","), 3u);
  EXPECT_EQ(values[0], 0x1F);
  EXPECT_EQ(values[1], 0xA0);
  EXPECT_EQ(values[2], 0xFF);
  SStringParser capped(L"1 2 3");
  EXPECT_EQ(capped.ParseHexIntegerArray(values, 2, nullptr), 2u);
  EXPECT_EQ(list.ParseHexIntegerArray(values, 0, nullptr), 0u);
}

TEST(HexText, DecodesPairsAndIgnoresTheOddOne) {
  SSystem::SByteArray bytes;
  EXPECT_EQ(SSystem::DecodeHexText(bytes, L"0aFf1", -1), 0);
  ASSERT_EQ(bytes.GetLength(), 2u);
  EXPECT_EQ(bytes[0], 0x0A);
  EXPECT_EQ(bytes[1], 0xFF);
  SSystem::DecodeHexText(bytes, L"zz", -1);
  ASSERT_EQ(bytes.GetLength(), 1u);
  EXPECT_EQ(bytes[0], 0);
  SSystem::DecodeHexText(bytes, nullptr, -1);
  EXPECT_EQ(bytes.GetLength(), 0u);
}
