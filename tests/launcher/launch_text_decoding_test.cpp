/*
 * Checks how DecodeLaunchText turns the raw bytes of a launch document into UTF-8. A byte order
 * mark selects UTF-16, otherwise an encoding alias inside the XML declaration selects a legacy
 * code page, and in both cases a declaration that is present is rewritten to name utf-8. Bytes
 * that match neither path must come back unchanged, and malformed input on either path must raise
 * a ConfigError.
 */
#include "launcher/launch_text_decoding.h"

#include <gtest/gtest.h>

#include <string>

#include "launcher/config_error.h"

using ruxal::launcher::ConfigError;
using ruxal::launcher::DecodeLaunchText;

namespace {

const std::string kUtf8Declaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";

// Splits each 16-bit unit into two bytes in the requested order. U+30B2, for example, becomes B2
// 30 in little-endian and 30 B2 in big-endian form. Passing false for mark yields a fragment that
// can be joined to a text already begun.
std::string Utf16(const std::u16string &text, bool little_endian, bool mark = true) {
  std::string out;
  if (mark) out += little_endian ? "\xFF\xFE" : "\xFE\xFF";
  for (char16_t unit : text) {
    const char lo = static_cast<char>(unit & 0xFF);
    const char hi = static_cast<char>(unit >> 8);
    out += little_endian ? lo : hi;
    out += little_endian ? hi : lo;
  }
  return out;
}

// Yields the refusal's text, or a marker when the bytes were accepted.
std::string Message(const std::string &bytes) {
  try {
    DecodeLaunchText(bytes);
  } catch (const ConfigError &e) {
    return e.what();
  }
  return "(no error)";
}

TEST(LaunchTextDecoding, Utf16EitherByteOrderGivesTheSameUtf8) {
  const std::u16string doc = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><script src=\"\u30b2\u30fc\u30e0.vkx\"/>";
  // The whole declaration is exchanged, so "UTF-16" no longer appears in a text that is now UTF-8.
  const std::string expected = kUtf8Declaration + "<script src=\"\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0.vkx\"/>";
  EXPECT_EQ(DecodeLaunchText(Utf16(doc, true)), expected);
  EXPECT_EQ(DecodeLaunchText(Utf16(doc, false)), expected);
  // A padded buffer loses its trailing zero units; a UTF-16 text without declaration is only
  // converted; an odd last byte is ignored.
  EXPECT_EQ(DecodeLaunchText(Utf16(u"<a/>", true) + std::string(6, '\0')), "<a/>");
  // The extra byte cannot form a 16-bit unit and is dropped.
  EXPECT_EQ(DecodeLaunchText(Utf16(u"<a/>", true) + "x"), "<a/>");
  // Surrogate pairs convert; characters before the declaration stay.
  EXPECT_EQ(DecodeLaunchText(Utf16(u" \U0001F600<?xml?><a/>", false)), " \xF0\x9F\x98\x80" + kUtf8Declaration + "<a/>");
}

TEST(LaunchTextDecoding, LoneSurrogateIsRefused) {
  // The bytes 00 D8 are the high surrogate D800, and the "b" after it is no low surrogate. The
  // length 2 is required because the first byte is zero and would otherwise end the string.
  EXPECT_EQ(Message(Utf16(u"<a/>", true) + std::string("\x00\xD8", 2) + Utf16(u"b", true, false)),
            "The launch configuration has text that is not valid UTF-16");
  // DC00 is a low surrogate with no high one before it.
  EXPECT_EQ(Message(Utf16(u"<a/>", true) + std::string("\x00\xDC", 2)),
            "The launch configuration has text that is not valid UTF-16");
}

TEST(LaunchTextDecoding, DeclaredCodePagesConvertInAnyLetterCase) {
  // "ゲーム" in Shift_JIS.
  const std::string sjis = "\x83\x51\x81\x5B\x83\x80";
  const std::string utf8 = "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0";
  for (const char *name : {"Shift_JIS", "SHIFT_JIS", "shift-jis", "Windows-31J", "x-sjis"}) {
    // The UTF-8 mark and the line break before the declaration must survive, while the standalone
    // attribute disappears with the old declaration.
    const std::string doc = std::string("\xEF\xBB\xBF\n<?xml version=\"1.0\" encoding=\"") + name +
                            "\" standalone=\"yes\"?><script caption=\"" + sjis + "\"/>";
    EXPECT_EQ(DecodeLaunchText(doc), "\xEF\xBB\xBF\n" + kUtf8Declaration + "<script caption=\"" + utf8 + "\"/>") << name;
  }
  struct Row {
    const char *alias;
    std::string bytes, expected;
  } rows[] = {
      {"gb2312", "\xC4\xE3\xBA\xC3", "\xE4\xBD\xA0\xE5\xA5\xBD"},
      {"big5", "\xA4\xA4", "\xE4\xB8\xAD"},
      {"euc-kr", "\xC7\xD1", "\xED\x95\x9C"},
      {"windows-1251", "\xC0\xE1", "\xD0\x90\xD0\xB1"},
      {"cyrillic", "\xC0", "\xD0\x90"},
  };
  for (const Row &row : rows) {
    // These declarations carry no version, yet the full standard form replaces them. The bytes
    // after the declaration are converted by the code page that the alias selects.
    EXPECT_EQ(DecodeLaunchText(std::string("<?xml encoding=\"") + row.alias + "\"?>" + row.bytes),
              kUtf8Declaration + row.expected)
        << row.alias;
  }
  // An alias anywhere in the declaration counts; the earlier table entry wins.
  EXPECT_EQ(DecodeLaunchText("<?xml encoding=\"cp1251\" note=\"sjis\"?>\x83\x51"), kUtf8Declaration + "\xE3\x82\xB2");
}

TEST(LaunchTextDecoding, UnknownOrMissingDeclarationsLeaveTheBytes) {
  // The cases are an encoding that is not converted, utf-8 itself, one byte that is half a mark,
  // two bytes that are no mark, a declaration that is not closed, an alias without an opening
  // "<?xml", and empty input.
  for (const std::string &doc : {std::string("<?xml version=\"1.0\" encoding=\"EUC-JP\"?><a b=\"\xA4\xA2\"/>"),
                                 std::string("<?xml encoding=\"utf-8\"?><a/>"), std::string("\xFF"),
                                 std::string("\xFF\xFF<a/>"), std::string("<?xml encoding=\"sjis\" <a/>"),
                                 std::string("encoding=\"sjis\"?>\x83\x51"), std::string()}) {
    EXPECT_EQ(DecodeLaunchText(doc), doc);
  }
}

TEST(LaunchTextDecoding, InvalidLegacyBytesAreRefused) {
  // A lead byte cut off at the end, and a byte CP932 does not define.
  EXPECT_EQ(Message("<?xml encoding=\"sjis\"?><a/>\x83"),
            "The launch configuration has text that is not valid in its declared encoding");
  // The declaration is valid here, so the refusal comes from the two bytes after it.
  EXPECT_EQ(Message("<?xml encoding=\"sjis\"?>\xA0\xFD"),
            "The launch configuration has text that is not valid in its declared encoding");
}

}  // namespace
