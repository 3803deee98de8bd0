/*
 * Checks conversion between wide text and bytes in five encodings, numbered 0 to 4: Shift-JIS,
 * UTF-8, ISO-2022-JP, EUC-JP and UTF-16. Small helpers wrap the decode, store, detect and load
 * calls and pass explicit lengths, because UTF-16 data holds zero bytes. Loading without a name
 * relies on byte order marks and detection, while a given name settles the encoding.
 */
#include "base/text_encoding.h"

#include <gtest/gtest.h>

#include <string>

#include "base/e_string.h"
#include "base/e_wide_string.h"

namespace {

std::wstring Decode(const std::string& bytes, int code) {
  EWideString out;
  EXPECT_EQ(DecodeEncodedText(bytes.data(), static_cast<std::uint32_t>(bytes.size()), code, out),
            nullptr);
  return std::wstring(out.GetText(), out.GetLength());
}

std::string Store(const std::wstring& text, int code) {
  EString out;
  EXPECT_EQ(EString::StoreEncodedText(
                out, EWideString::FromChars(text.data(), static_cast<std::uint32_t>(text.size())), code),
            nullptr);
  return std::string(out.GetText(), out.GetLength());
}

int Detect(const std::string& bytes) {
  return EString::DetectEncoding(
      EString::FromBytes(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
}

// Starts from a non-empty text, so an input that yields nothing, such as a bare UTF-8 mark, passes
// only if the old content is cleared.
std::wstring LoadText(const std::string& bytes, const char* name = nullptr) {
  EWideString out(L"previous");
  DecodeTextData(bytes.data(), static_cast<std::uint32_t>(bytes.size()), name, out);
  return std::wstring(out.GetText(), out.GetLength());
}

// Unknown and null names give 0, the same code as Shift_JIS, so the result alone can't tell them
// apart.
TEST(TextEncodingTest, CodesFromNames) {
  EXPECT_EQ(EncodingCodeFromName("UTF-8"), 1);
  EXPECT_EQ(EncodingCodeFromName("Shift_JIS"), 0);
  EXPECT_EQ(EncodingCodeFromName("ISO-2022-JP"), 2);
  EXPECT_EQ(EncodingCodeFromName("euc-jp"), 3);
  EXPECT_EQ(EncodingCodeFromName("utf-16"), 4);
  EXPECT_EQ(EncodingCodeFromName("latin1"), 0);
  EXPECT_EQ(EncodingCodeFromName(nullptr), 0);
  EXPECT_STREQ(EncodingNameFromCode(2), "iso-2022-jp");
  EXPECT_EQ(EncodingNameFromCode(5), nullptr);
}

// A result of -1 means that no encoding fits. For E3 81 82, Shift-JIS takes E3 81 as a pair and
// leaves 82 waiting for its second byte; the end of the text is tolerated there, but a space is
// not, so the answer moves from 0 to 1.
TEST(TextEncodingTest, Detection) {
  struct Row {
    std::string bytes;
    int expected;
  } rows[] = {
      {"", 0},
      {"plain ascii", 0},
      {"ascii \x1B$B\x24\x22\x1B(B end", 2},
      {"\xE3\x81\x82", 0},   // Shift-JIS still fits
      {"\xE3\x81\x82 ", 1},  // the space after an expected second byte rules it out
      {"\xA4\xA2\xA4\xA4 x", 3},
      {"\x82\xA0\x82\xA2 x", 0},
      {"\xFF\x41", -1},
      {"\xFF\xFF\xFF\xFF\x41", 3},  // pairs of high bytes still fit EUC-JP
  };
  for (const Row& r : rows) EXPECT_EQ(Detect(r.bytes), r.expected) << r.bytes;
}

TEST(TextEncodingTest, Decoding) {
  EXPECT_EQ(Decode("\x1B$B\x24\x22\x1B(JA", 2), L"\u3042A");
  EXPECT_EQ(Decode("\x1B$@\x24\x22\x1B(B\xB1", 2), L"\u3042\u00B1");  // 8-bit byte as itself
  EXPECT_EQ(Decode("\x1B" "x", 2), L"\x1B" L"x");  // too short for an escape sequence
  // 8E introduces a single half-width katakana byte, so 8E B1 becomes U+FF71.
  EXPECT_EQ(Decode("\xA4\xA2\x8E\xB1" "A", 3), L"\u3042\uFF71A");
  EXPECT_EQ(Decode("\xA4\x41\xC1", 3), L"?\u00C1");  // low second byte; lone high byte last
  EXPECT_EQ(Decode(std::string("\x3D\xD8\x00\xDE", 4), 4), L"\U0001F600");
  EXPECT_EQ(Decode(std::string("\x41\x00\x42", 3), 4), L"A");  // odd last byte ignored
  EXPECT_EQ(Decode(std::string("\x00\xD8\x41\x00", 4), 4), L"\xD800" L"A");  // unpaired surrogate
  // The last E3 opens a three-byte sequence that is cut off; only its low four bits remain, E3 &
  // 0F = 3.
  EXPECT_EQ(Decode("\xE3\x81\x82\xE3", 1), L"\u3042\x03");
  EXPECT_EQ(Decode("\x82\xA0" "A", 0), L"\u3042A");
  EWideString keep(L"kept");
  EXPECT_STREQ(DecodeEncodedText("x", 1, 5, keep), kInvalidEncodingMessage);
  EXPECT_EQ(keep, L"kept");
  EXPECT_STREQ(kInvalidEncodingMessage,
               "\u4E0D\u6B63\u306A\u6587\u5B57\u30A8\u30F3\u30B3\u30FC\u30C7\u30A3\u30F3\u30B0"
               "\u304C\u6307\u5B9A\u3055\u308C\u307E\u3057\u305F\u3002");
}

TEST(TextEncodingTest, StoreEncodedText) {
  // One escape sequence covers the whole run of two-byte characters, and ESC ( B returns to ASCII
  // before the text's own B.
  EXPECT_EQ(Store(L"A\u3042\u3044B", 2), "A\x1B$B\x24\x22\x24\x24\x1B(BB");
  EXPECT_EQ(Store(L"\uFF71\u4E02", 2), "\xB1?");
  EXPECT_EQ(Store(L"\U0001F600", 4), std::string("\x3D\xD8\x00\xDE", 4));
  EXPECT_EQ(Store(L"A\u3042", 4), std::string("A\x00\x42\x30", 4));
  // The value above U+10FFFF is dropped without a replacement mark. The expected literal is split
  // because \x00B would read as one hex escape, 0B.
  EXPECT_EQ(Store(std::wstring{L'A', static_cast<wchar_t>(0x110000), L'B'}, 4), std::string("A\x00" "B\x00", 4));
  EXPECT_EQ(Store(L"\u3042\uFF71", 3), "\xA4\xA2\x8E\xB1");
  EXPECT_EQ(Store(L"\u3042", 1), "\xE3\x81\x82");
  EXPECT_EQ(Store(L"\u3042\u2212", 0), "\x82\xA0?");
  EString s("keep");
  EXPECT_STREQ(EString::StoreEncodedText(s, EWideString(L"x"), 5), kInvalidEncodingMessage);
  EXPECT_EQ(s, "keep");
  // Round trips through every code.
  // (ISO-2022-JP writes half-width katakana as 8-bit bytes, which it reads back as
  // Latin-1, so the text has none.)
  const std::wstring text = L"Mixed \u3042\u30A2\u6F22\u5B57 \u02D8 text";
  for (int code = 0; code < 5; ++code) {
    EXPECT_EQ(Decode(Store(text, code), code), text) << code;
  }
}

TEST(TextEncodingTest, LoadTextDataMarksAndDetection) {
  EXPECT_EQ(LoadText(std::string("\xFF\xFE\x41\x00", 4)), L"A");
  EXPECT_EQ(LoadText("\xEF\xBB\xBF\x41"), L"A");
  EXPECT_EQ(LoadText("\xEF\xBB\xBF"), L"");
  EXPECT_EQ(LoadText("\xE3\x81\x82 "), L"\u3042 ");
  EXPECT_EQ(LoadText("\x82\xA0"), L"\u3042");
  // Nothing fits: the bytes up to the first zero read as Shift-JIS.
  EXPECT_EQ(LoadText(std::string("\xFF\x41\x41\x00\x42", 5)), L"?A");  // FF 41 is one pair
  // A name given: no mark is removed.
  EXPECT_EQ(LoadText("\xEF\xBB\xBF\x41", "utf-8"), L"\uFEFF" L"A");
  EXPECT_EQ(LoadText(std::string("\xFF\xFE\x41\x00", 4), "utf-16"), L"\uFEFF" L"A");
}

TEST(TextEncodingTest, DecodeUTF16ToWide) {
  const char16_t units[] = {u'A', 0xD83D, 0xDE00, 0xDC00};
  EWideString out;
  ASSERT_TRUE(DecodeUTF16ToWide(units, 4, out));
  // Four units make three characters: the pair D83D DE00 joins into U+1F600, and the lone DC00 is
  // kept as it is.
  EXPECT_EQ(out, L"A\U0001F600\xDC00");
  EXPECT_FALSE(DecodeUTF16ToWide(units, 0x80000000u, out));
  // The refused call leaves the three characters of the earlier one in place.
  EXPECT_EQ(out.GetLength(), 3u);
}

}  // namespace
