/*
 * Checks which bytes the text output streams hand to the file beneath them. The streams write into
 * an in-memory file that records each write call as its own entry, so a test can compare both the
 * bytes and how many calls carried them. Streams are made by encoding name or directly as UTF-8,
 * and encoded bytes are compared as hex text.
 */
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sorvath/stdlib/stream/l_output_stream.h"

namespace {

using namespace Sorvath;

// Keeps each write as one entry.
class WriteLog : public LPureFile {
 public:
  uint64_t Write(const void *buf, uint64_t bytes) override {
    m_writes.emplace_back(static_cast<const char *>(buf), bytes);
    return bytes;
  }
  std::string All() const {
    std::string all;
    for (const std::string &w : m_writes) all += w;
    return all;
  }
  std::vector<std::string> m_writes;
};

std::string Hex(const std::string &bytes) {
  std::string out;
  char two[4];
  for (unsigned char b : bytes) {
    // The space comes before each byte but the first, so the longest piece is three characters and
    // a terminating zero, which fills two[4] exactly.
    std::snprintf(two, sizeof two, out.empty() ? "%02X" : " %02X", b);
    out += two;
  }
  return out;
}

TEST(SorvathOutputStream, EncodingsWriteTheirBytes) {
  struct Row {
    std::u32string text;
    const char *utf8, *utf16, *utf32;
  };
  // Code units go out low byte first and without a byte order mark. U+1F600 becomes the surrogate
  // pair D83D DE00 in UTF-16, and a lone surrogate is encoded as it stands, not replaced.
  const Row rows[] = {
      {U"\u00E9", "C3 A9", "E9 00", "E9 00 00 00"},
      {U"\U0001F600", "F0 9F 98 80", "3D D8 00 DE", "00 F6 01 00"},
      {std::u32string(1, char32_t(0xD800)), "ED A0 80", "00 D8", "00 D8 00 00"},
      {U"\n", "0A", "0A 00", "0A 00 00 00"},
  };
  for (const Row &row : rows) {
    const char *expected[3] = {row.utf8, row.utf16, row.utf32};
    const char32_t *names[3] = {U"utf-8", U"utf-16", U"utf-32"};
    for (int i = 0; i < 3; ++i) {
      auto log = std::make_shared<WriteLog>();
      LOutputStream::Make(log, names[i])->WriteString(LString(row.text));
      ASSERT_EQ(log->m_writes.size(), 1u);  // one write per string
      EXPECT_EQ(Hex(log->All()), expected[i]) << i << " " << expected[0];
    }
  }
}

TEST(SorvathOutputStream, UnknownEncodingNamesWriteUtf8) {
  // Names match by exact case: "utf-16" selects UTF-16, "UTF-16" falls back to UTF-8 as empty and
  // null names do.
  for (const char32_t *name : {U"UTF-16", U"", static_cast<const char32_t *>(nullptr), U"latin1"}) {
    auto log = std::make_shared<WriteLog>();
    auto stream = LOutputStream::Make(log, name);
    EXPECT_NE(dynamic_cast<LOutputStringStream *>(stream.get()), nullptr);
    stream->WriteString(LString(U"\u00E9"));
    EXPECT_EQ(Hex(log->All()), "C3 A9");
  }
}

TEST(SorvathOutputStream, NumbersAndEmptyTexts) {
  auto log = std::make_shared<WriteLog>();
  LOutputUTF8Stream stream(log);
  stream.WriteInteger(12);
  stream.WriteInteger(-5);
  EXPECT_EQ(log->All(), "12-5");
  log->m_writes.clear();
  stream.WriteNumber(3.5);
  stream.WriteNumber(2.0);
  // A whole number keeps its decimal point but no zero after it.
  EXPECT_EQ(log->m_writes, (std::vector<std::string>{"3.5", "2."}));
  log->m_writes.clear();
  stream << nullptr << U"";
  EXPECT_EQ(log->m_writes, (std::vector<std::string>{"", ""}));  // still one write each
}

}  // namespace
