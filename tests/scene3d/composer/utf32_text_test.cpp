/*
 * Converts UTF-16 units to UTF-32 and compares the result row by row, with unpaired surrogates
 * expected to come through unchanged.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene3d/composer/s3d_utf32_text.h"

namespace {

TEST(Utf32Text, PairsJoinAndLoneSurrogatesStay) {
  // With two high surrogates before a low one, the first stays alone and the second joins the low
  // one, so three units become two.
  const struct {
    const char *name;
    std::u16string units;
    std::u32string expected;
  } rows[] = {
      {"plain and Japanese", u"L_腕", U"L_腕"},
      {"a pair", u"\U0001F600x", U"\U0001F600x"},
      {"a high one at the end", std::u16string{u'a', char16_t(0xD83D)}, std::u32string{U'a', char32_t(0xD83D)}},
      {"a low one alone", std::u16string{char16_t(0xDE00), u'b'}, std::u32string{char32_t(0xDE00), U'b'}},
      {"two highs", std::u16string{char16_t(0xD83D), char16_t(0xD83D), char16_t(0xDE00)},
       std::u32string{char32_t(0xD83D), U'\U0001F600'}},
      {"empty", u"", U""},
  };
  for (const auto &row : rows) {
    EXPECT_EQ(MovenaGL::S3DUtf32Of(row.units.data(), row.units.size()), row.expected) << row.name;
  }
}

}  // namespace
