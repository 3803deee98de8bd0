#include "base/code_conversion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::wstring SjisToWide(const std::string& bytes) {
  std::vector<wchar_t> out(bytes.size() + 1);
  const std::uint32_t n = ShiftJISToWide(bytes.data(), static_cast<std::uint32_t>(bytes.size()),
                                         out.data(), static_cast<std::uint32_t>(out.size()));
  EXPECT_EQ(n, ShiftJISToWide(bytes.data(), static_cast<std::uint32_t>(bytes.size()), nullptr, 0));
  return std::wstring(out.data(), n);
}

template <class Fn>
std::string Encode(Fn fn, const std::wstring& text) {
  std::string out(text.size() * 8 + 8, '\0');
  const std::uint32_t n = fn(text.data(), static_cast<std::uint32_t>(text.size()), out.data(),
                             static_cast<std::uint32_t>(out.size()));
  EXPECT_EQ(n, fn(text.data(), static_cast<std::uint32_t>(text.size()), nullptr, 0));
  return out.substr(0, n);
}

std::wstring Utf8ToWide(const std::string& bytes) {
  std::vector<wchar_t> out(bytes.size() + 1);
  const std::uint32_t n = UTF8ToWide(out.data(), static_cast<std::uint32_t>(out.size()), bytes.data(),
                                     static_cast<std::uint32_t>(bytes.size()));
  EXPECT_EQ(n, UTF8ToWide(nullptr, 0, bytes.data(), static_cast<std::uint32_t>(bytes.size())));
  return std::wstring(out.data(), n);
}

TEST(CodeConversionTest, WholeTextLengthCountsTheTerminator) {
  wchar_t wide[8];
  char bytes[8];
  EXPECT_EQ(ShiftJISToWide("ABC", kWholeText, nullptr, 0), 4u);
  EXPECT_EQ(ShiftJISToWide("ABC", kWholeText, wide, 8), 4u);
  EXPECT_EQ(wide[3], L'\0');
  EXPECT_EQ(UTF8ToWide(wide, 8, "ABC", kWholeText), 4u);
  EXPECT_EQ(WideToShiftJIS(L"ABC", kWholeText, bytes, 8), 4u);
  EXPECT_EQ(WideToEUCJP(L"ABC", kWholeText, nullptr, 0), 4u);
  EXPECT_EQ(WideToUTF8(L"ABC", kWholeText, bytes, 8), 4u);
  EXPECT_EQ(bytes[3], '\0');
  // Length 3: three units, no terminator written.
  bytes[3] = 'x';
  EXPECT_EQ(WideToUTF8(L"ABC", 3, bytes, 8), 3u);
  EXPECT_EQ(bytes[3], 'x');
  EXPECT_EQ(ShiftJISToWide(nullptr, kWholeText, nullptr, 0), 0u);
  EXPECT_EQ(WideToShiftJIS(L"ABC", 0, bytes, 8), 0u);
}

TEST(CodeConversionTest, ShiftJISDecoding) {
  struct Row {
    std::string bytes;
    std::wstring expected;
  } rows[] = {
      {"\x5C\x7E", L"\\~"},
      {"\x81\x5F\x81\x60\x81\x7C", L"\uFF3C\uFF5E\uFF0D"},
      {"\xA0\xB1", L"\uF8F0\uFF71"},
      {"\x87\x90", L"?"},  // row-13 duplicate of row 2
      {"\xED\x40", L"?"},
      {"\xFA\x40", L"?"},
      {"\xF0\x9F", L"?"},
      {"\xF0\x40", L"\uE000"},
      {"\x81\xAD", L"\u02D8"},  // JIS X 0212 fill-in
      {"\x85\x40", L"\u00C6"},
      {"\x82\xA0\x41", L"\u3042A"},
      {std::string("\x82", 1), L"?"},  // lead byte without its trail inside the source
  };
  for (const Row& r : rows) EXPECT_EQ(SjisToWide(r.bytes), r.expected) << r.bytes;
  // A lead byte ending the source never takes the byte after it as its trail, whether the
  // buffer has room for every character or not.
  const char pairs[] = "\x82\xA0\x82\xA0";
  wchar_t wide[2] = {};
  EXPECT_EQ(ShiftJISToWide(pairs + 2, 1, wide, 1), 1u);
  EXPECT_EQ(wide[0], L'?');
  EXPECT_EQ(ShiftJISToWide(pairs, 3, wide, 2), 2u);  // fewer places than bytes
  EXPECT_EQ(std::wstring(wide, 2), L"\u3042?");
}

TEST(CodeConversionTest, ShiftJISFullAndShortBuffersAgree) {
  // A destination with room for every byte takes the direct path; a short one the
  // checked path. Both must read every pair alike.
  for (std::uint32_t lead = 0x80; lead <= 0xFF; ++lead) {
    for (std::uint32_t trail = 0; trail <= 0xFF; ++trail) {
      const char bytes[3] = {static_cast<char>(lead), static_cast<char>(trail), 'x'};
      wchar_t full[3] = {}, shortBuf[1] = {};
      ShiftJISToWide(bytes, 3, full, 3);
      ASSERT_EQ(ShiftJISToWide(bytes, 3, shortBuf, 1), 1u);
      ASSERT_EQ(full[0], shortBuf[0]) << std::hex << lead << " " << trail;
    }
  }
  // 0x817F reads like 0x8180: the trail arithmetic is applied to every byte.
  EXPECT_EQ(SjisToWide("\x81\x7F"), SjisToWide("\x81\x80"));
}

TEST(CodeConversionTest, UTF8FullAndShortBuffersAgree) {
  const std::string text = "ascii run \xE3\x81\x82\xC3\xA9\xF0\x9F\x98\x80\x80\xFF\xE3";
  std::vector<wchar_t> full(text.size()), part(text.size());
  const auto n = static_cast<std::uint32_t>(text.size());
  const std::uint32_t all = UTF8ToWide(full.data(), n, text.data(), n);
  const std::uint32_t some = UTF8ToWide(part.data(), all - 1, text.data(), n);
  ASSERT_EQ(some, all - 1);
  for (std::uint32_t i = 0; i < some; ++i) EXPECT_EQ(full[i], part[i]) << i;
}

TEST(CodeConversionTest, ShiftJISEncoding) {
  struct Row {
    std::wstring text;
    std::string expected;
  } rows[] = {
      {L"\u00A5\u203E", "\x5C\x7E"},
      {L"\u301C\u2016", "\x81\x60\x81\x61"},
      {L"\u2212\u2170\uFFE4", "???"},
      {L"\u2116", "\x87\x82"},
      {L"\u4E02", "?"},     // JIS X 0212 kanji outside the table
      {L"\U00020B9F", "?"},  // above the BMP: one question mark
      {L"\uFF71\u3042", "\xB1\x82\xA0"},
      {L"\uF8F1\uF8F2\uF8F3\u0080", "\xFD\xFE\xFF\x80"},
  };
  for (const Row& r : rows) EXPECT_EQ(Encode(WideToShiftJIS, r.text), r.expected);
  // A full buffer cuts after the lead byte.
  char one[1];
  EXPECT_EQ(WideToShiftJIS(L"\u3042", 1, one, 1), 1u);
  EXPECT_EQ(static_cast<unsigned char>(one[0]), 0x82);
  EXPECT_EQ(WideToShiftJIS(L"\u3042", 1, nullptr, 0), 2u);
}

TEST(CodeConversionTest, EUCJPEncoding) {
  EXPECT_EQ(Encode(WideToEUCJP, L"\uFF71"), "\x8E\xB1");
  EXPECT_EQ(Encode(WideToEUCJP, L"\u3042A"), "\xA4\xA2" "A");
  EXPECT_EQ(Encode(WideToEUCJP, L"\u4E02\U00020B9F"), "??");
  EXPECT_EQ(Encode(WideToEUCJP, L"\u02D8"), "\xA2\xAF");  // fill-in takes a two-byte code
}

TEST(CodeConversionTest, UTF8Decoding) {
  EXPECT_EQ(Utf8ToWide("\xE3\x81\x82"), L"\u3042");
  EXPECT_EQ(Utf8ToWide("\xE3"), std::wstring(1, L'\x03'));
  EXPECT_EQ(Utf8ToWide("\xC3\x41"), std::wstring(1, L'\xC1'));
  EXPECT_EQ(Utf8ToWide("a\xF0\x9F\x98\x80z"), L"a\U0001F600z");
  EXPECT_EQ(Utf8ToWide("long ascii run before \xC3\xA9 and after it"),
            L"long ascii run before \u00E9 and after it");
  // 0xFF announces seven continuation bytes and keeps the whole first byte.
  EXPECT_EQ(Utf8ToWide("\xFF\x80"), std::wstring(1, static_cast<wchar_t>(0xFF << 6)));
}

TEST(CodeConversionTest, UTF8Encoding) {
  EXPECT_EQ(Encode(WideToUTF8, L"\U0010FFFF"), "\xF4\x8F\xBF\xBF");
  const std::wstring big(1, static_cast<wchar_t>(0x7FFFFFFF));
  const std::string six = Encode(WideToUTF8, big);
  ASSERT_EQ(six.size(), 6u);
  EXPECT_EQ(static_cast<unsigned char>(six[0]), 0xFD);
  EXPECT_EQ(Encode(WideToUTF8, L"\u3042"), "\xE3\x81\x82");
  // Values from 0x80000000 end the conversion normally.
  const std::wstring huge(1, static_cast<wchar_t>(0x80000001u));
  EXPECT_EQ(Encode(WideToUTF8, huge).size(), 6u);
  char two[2];
  EXPECT_EQ(WideToUTF8(L"\u3042", 1, two, 2), 2u);  // cut at the end of the buffer
}

}  // namespace
