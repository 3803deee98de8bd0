/*
 * Checks that LStringParser yields 0 for reads outside its text and that a position moved too far
 * is clamped instead of wrapping. The tests set and read m_index directly and carry it from call
 * to call, so the expectations within a test depend on their order. The line lookup works on a
 * const parser and takes its index as an argument.
 */
#include <gtest/gtest.h>

#include "sorvath/text/l_string_parser.h"

namespace {

using Sorvath::LStringParser;

TEST(SorvathStringParserOperations, SkipIndexSaturatesBothWays) {
  LStringParser parser(U"abcde");
  parser.m_index = 3;
  // 3 - 5 would be -2, so the position stops at 0; it has to be set to 3 again before the next
  // case.
  EXPECT_EQ(parser.SkipIndex(-5), 0u);
  parser.m_index = 3;
  EXPECT_EQ(parser.SkipIndex(10), 13u);
  EXPECT_EQ(parser.CurrentChar(), 0u);
  EXPECT_EQ(parser.NextChar(), 0u);
  EXPECT_EQ(parser.m_index, 13u);
  // 13 + INT64_MAX still fits in 64 unsigned bits. Adding INT64_MAX once more would pass 2^64, so
  // the result stays at UINT64_MAX, and the INT64_MIN step then takes exactly 2^63 off that.
  EXPECT_EQ(parser.SkipIndex(INT64_MAX), static_cast<uint64_t>(INT64_MAX) + 13);
  EXPECT_EQ(parser.SkipIndex(INT64_MAX), UINT64_MAX);
  EXPECT_EQ(parser.SkipIndex(INT64_MIN), UINT64_MAX - (uint64_t{1} << 63));
  EXPECT_EQ(parser.CurrentAt(0), 0u);
}

TEST(SorvathStringParserOperations, CharactersAtAndAfterThePosition) {
  LStringParser parser(U"  ab");
  EXPECT_EQ(parser.CheckNextChars(U"xa"), U'a');
  EXPECT_EQ(parser.m_index, 2u);  // white space skipped, the character kept
  EXPECT_EQ(parser.CurrentAt(0), parser.CurrentChar());
  EXPECT_EQ(parser.CurrentAt(1), U'b');
  EXPECT_EQ(parser.CurrentAt(2), 0u);
  // The offset must be added in 64 bits: 2 + 4294967295 lies far past the text, while a 32-bit sum
  // would wrap to 1 and return the space there.
  EXPECT_EQ(parser.CurrentAt(static_cast<uint32_t>(-1)), 0u);
  EXPECT_EQ(parser.NextChar(), U'a');
  EXPECT_EQ(parser.CheckNextChars(U"x"), 0u);
  EXPECT_EQ(parser.CheckNextChars(nullptr), 0u);
}

TEST(SorvathStringParserOperations, LineRecordsCountLineCharacters) {
  const LStringParser parser(U"a\nbc\nd");
  struct Row {
    uint64_t index;
    int64_t line, start, end;
  } rows[] = {{0, 1, 0, 2}, {3, 2, 2, 5}, {4, 2, 2, 5}, {5, 3, 5, 6}, {6, 0, 0, 0}, {99, 0, 0, 0}};
  for (const Row &row : rows) {
    const LStringParser::LineRecord record = parser.FindLineContainingIndexAt(row.index, U'\n');
    EXPECT_EQ(record.iLine, row.line) << row.index;
    EXPECT_EQ(record.iStart, row.start) << row.index;
    EXPECT_EQ(record.iEnd, row.end) << row.index;
  }
  EXPECT_EQ(LStringParser().FindLineContainingIndexAt(0, U'\n').iLine, 0);
}

}  // namespace
