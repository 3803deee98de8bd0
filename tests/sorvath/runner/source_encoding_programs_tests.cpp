// A program's file is UTF-8, with or without its byte-order mark, or UTF-16 little-endian
// after FF FE; an odd last byte of UTF-16 is no character.
#include <gtest/gtest.h>

#include <string>

#include "tests/sorvath/stdlib/script_run.h"

namespace {

using SorvathTest::RunScript;

TEST(SorvathSourceEncodings, TheFileIsReadByItsByteOrderMark) {
  const std::string program = "Console.print(\"\xE3\x81\x82\" + 1);";
  std::string utf16 = "\xFF\xFE";
  for (const char16_t unit : std::u16string(u"Console.print(\"\u3042\" + 1);")) {
    utf16 += static_cast<char>(unit & 0xFF);
    utf16 += static_cast<char>(unit >> 8);
  }
  struct Row {
    const char *name;
    std::string bytes;
  } rows[] = {
      {"UTF-8", program},
      {"UTF-8 after its mark", "\xEF\xBB\xBF" + program},
      {"UTF-16", utf16},
      {"UTF-16 with an odd last byte", utf16 + "A"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const auto ran = RunScript(row.bytes);
    EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
    EXPECT_EQ(ran.out, "\xE3\x81\x82" "1");
  }
  // A mark alone is an empty program.
  EXPECT_EQ(RunScript(std::string("\xFF\xFE")).exitCode, 0);
}

}  // namespace
