/*
 * Pins down the string class at its edges: clipped bounds, splitting and replacing, number
 * conversion in both directions, and UTF-8 and UTF-16 coding. Most tests run a table of inputs and
 * compare the result as UTF-8 or as raw 32-bit text. Operations that build longer text are held to
 * a configurable limit, which one test lowers under a guard object. The last test derives from the
 * string to count change notifications.
 */
#include "sorvath/text/l_string.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <stdexcept>

#include "sorvath/objects/sorvath_limits.h"

namespace {

using Sorvath::LString;

std::string Utf8Of(const LString &s) {
  std::string out;
  s.ToUtf8(out);
  return out;
}

std::vector<std::string> SplitOf(const char32_t *text, const char32_t *delimiter) {
  std::vector<LString> pieces;
  LString(text).Split(pieces, delimiter);
  std::vector<std::string> out;
  for (const LString &piece : pieces) out.push_back(Utf8Of(piece));
  return out;
}

// Restores the limits a test lowered.
class LimitsGuard {
 public:
  LimitsGuard() : m_saved(Sorvath::GetSorvathLimits()) {}
  // Running in the destructor, this restores the limits even when a failed assertion returns early
  // or an exception leaves the test.
  ~LimitsGuard() { Sorvath::SetSorvathLimits(m_saved); }

 private:
  Sorvath::SorvathLimits m_saved;
};

TEST(SorvathString, PiecesAndSearchClipTheirBounds) {
  LString s(U"hello");
  EXPECT_EQ(Utf8Of(s.Middle(5, 1)), "");
  // Start plus count would wrap round to 0 here, so the count has to be clipped against what
  // remains after the start.
  EXPECT_EQ(Utf8Of(s.Middle(1, SIZE_MAX)), "ello");
  EXPECT_EQ(Utf8Of(s.Middle(1, 2)), "el");
  EXPECT_EQ(Utf8Of(s.Right(99)), "hello");
  EXPECT_EQ(Utf8Of(s.Right(2)), "lo");
  EXPECT_EQ(s.Find(U"l", 0), 2);
  EXPECT_EQ(s.Find(U"l", 3), 3);
  // An empty or null pattern is not found at all, rather than matching at the start position.
  EXPECT_EQ(s.Find(U"", 0), -1);
  EXPECT_EQ(s.Find(nullptr, 0), -1);
  EXPECT_EQ(s.Find(U"o", 99), -1);
}

// Only an empty piece at the tail is dropped: "a,b," gives two pieces while ",a" gives an empty
// one first. Empty text yields no pieces with a real delimiter but one empty piece with an empty
// delimiter.
TEST(SorvathString, SplitKeepsInnerEmptiesAndDropsAnEmptyTail) {
  struct Row {
    const char32_t *text;
    const char32_t *delimiter;
    std::vector<std::string> pieces;
  } rows[] = {
      {U"a,,b", U",", {"a", "", "b"}},
      {U"a,b,", U",", {"a", "b"}},
      {U",a", U",", {"", "a"}},
      {U"", U",", {}},
      {U"", U"", {""}},
      {U"x::y", U"::", {"x", "y"}},
  };
  for (const Row &row : rows) EXPECT_EQ(SplitOf(row.text, row.delimiter), row.pieces) << Utf8Of(row.text);
}

TEST(SorvathString, ReplaceFindsLeftmostMatchesWithoutOverlap) {
  // The match at 0 takes two characters and the search resumes at 2, where a single 'a' is left:
  // "b" and then "a".
  EXPECT_EQ(Utf8Of(LString(U"aaa").Replace(U"aa", U"b")), "ba");
  EXPECT_EQ(Utf8Of(LString(U"abcabc").Replace(U"bc", nullptr)), "aa");
  EXPECT_EQ(Utf8Of(LString(U"abc").Replace(U"", U"x")), "abc");
  EXPECT_EQ(Utf8Of(LString(U"abc").Replace(nullptr, U"x")), "abc");
}

TEST(SorvathString, TrimAndCaseTouchOnlyTheirCharacters) {
  EXPECT_EQ(LString(U"\t a\u00A0b \n").Trim().Text(), U"a\u00A0b");
  EXPECT_EQ(LString(U"\uFEFFa ").Trim().Text(), U"\uFEFFa");
  EXPECT_EQ(LString(U" \r\n").Trim().Text(), U"");
  // Case changes reach ASCII letters alone. '{' follows 'z' and '@' precedes 'A' in the code
  // table, so these rows catch a range that is one too wide.
  EXPECT_EQ(LString(U"aZ\u00E9{").ToUpper().Text(), U"AZ\u00E9{");
  EXPECT_EQ(LString(U"aZ\u00C9@").ToLower().Text(), U"az\u00C9@");
}

TEST(SorvathString, RepeatDoublesAndReversesForNegativeCounts) {
  // The sign reverses the text and the size repeats it: "ab" becomes "ba", twice.
  EXPECT_EQ(Utf8Of(LString(U"ab").Repeat(-2)), "baba");
  EXPECT_EQ(Utf8Of(LString(U"ab").Repeat(0)), "");
  // Five is no power of two, so plain doubling would overshoot; the result has to stop at 10
  // characters.
  EXPECT_EQ(Utf8Of(LString(U"ab").Repeat(5)), "ababababab");
  EXPECT_EQ(LString(U"xyz").Repeat(1000).GetLength(), 3000u);
}

TEST(SorvathString, BuiltTextsPastTheLimitAreLengthErrors) {
  // The guard has to be made before the limits are lowered, since it saves what is set at that
  // moment.
  LimitsGuard guard;
  Sorvath::SorvathLimits limits = Sorvath::GetSorvathLimits();
  limits.maxTextUnits = 10;
  Sorvath::SetSorvathLimits(limits);
  // The limit itself is allowed: 2 * 5 = 10 passes and 2 * 6 = 12 throws.
  EXPECT_EQ(LString(U"ab").Repeat(5).GetLength(), 10u);
  EXPECT_THROW(LString(U"ab").Repeat(6), std::length_error);
  // A count whose product overflows is refused the same way, before any allocation.
  EXPECT_THROW(LString(U"ab").Repeat(INT64_MAX), std::length_error);
  // This count has no positive counterpart in 64 bits, so its size can't be had by simply negating
  // it.
  EXPECT_THROW(LString(U"ab").Repeat(INT64_MIN), std::length_error);
  // Six matches grow to two characters each, 12 in all. The format below gets to 12 as well, from
  // two copies of a six-character argument.
  EXPECT_THROW(LString(U"aaaaaa").Replace(U"a", U"bc"), std::length_error);
  EXPECT_THROW(LString::Format(U"%(0)%(0)", {LString(U"123456")}), std::length_error);
}

// Placeholders count from 0. An index outside the arguments, such as 5 or -1, writes nothing,
// while a name that is no number counts as 0 and so gives "A".
TEST(SorvathString, FormatReplacesNumberedPlaceholders) {
  const std::vector<LString> args = {LString(U"A"), LString(U"B")};
  struct Row {
    const char32_t *format;
    const char32_t *result;
  } rows[] = {
      {U"x%y%(1)z", U"x%yBz"},
      {U"%(5)!", U"!"},
      {U"%(-1)%( 0)", U"A"},
      {U"%(x)", U"A"},
      {U"a%(1", U"a%(1"},  // unterminated: kept as it is
      {U"100%", U"100%"},
  };
  for (const Row &row : rows) {
    EXPECT_EQ(LString::Format(row.format, args).Text(), row.result) << Utf8Of(row.format);
  }
  // The empty function is called as soon as a placeholder is found, and the standard exception
  // reaches the caller.
  EXPECT_THROW(LString::Format(U"%(a)", std::function<LString(const LString &)>()),
               std::bad_function_call);
}

// Zero digits means as many as needed. A fixed width includes the sign and keeps the low digits:
// -7 in three places is "-07", 12345 becomes "345", and -5 in one place leaves just "-".
TEST(SorvathString, IntegerOfWritesFixedAndAutomaticWidths) {
  struct Row {
    int64_t value;
    int digits;
    int radix;
    const char *text;
  } rows[] = {
      {255, 0, 16, "FF"},
      {7, 3, 10, "007"},
      {-7, 3, 10, "-07"},
      {12345, 3, 10, "345"},
      {0, 0, 10, "0"},
      {1000000000000000000, 0, 10, "1000000000000000000"},
      {-1, 0, 16, "-1"},
      {-5, 1, 10, "-"},
      {INT64_MIN, 0, 10, "-9223372036854775808"},
      {-1, 0, 2, "-1"},
      {255, 0, 0, "255"},  // a radix outside 2-36 is 10
      {255, 0, 99, "255"},
      {35, 0, 36, "Z"},
  };
  for (const Row &row : rows) {
    EXPECT_EQ(Utf8Of(LString::IntegerOf(row.value, row.digits, row.radix)), row.text)
        << row.value << " " << row.digits << " " << row.radix;
  }
  // The size of INT64_MIN is 2 to the power 63, which takes 64 binary digits; the sign makes 65.
  EXPECT_EQ(LString::IntegerOf(INT64_MIN, 0, 2).GetLength(), 65u);
  // A requested width of 500 is cut to 80.
  EXPECT_EQ(LString::IntegerOf(1, 500, 10).GetLength(), 80u);
}

// The point is written even with nothing behind it, as in "2." and "5.E-2". Without an exponent
// 1.0e10 gives "nan", just as infinity does, and 0.125 to two places is rounded up to "0.13".
TEST(SorvathString, NumberOfWritesDigitsAndExponents) {
  struct Row {
    int precision;
    bool exponent;
    double value;
    const char *text;
  } rows[] = {
      {0, false, 1.5, "1.5"},
      {0, false, -0.25, "-0.25"},
      {0, false, 2.0, "2."},
      {0, false, 0.0, "0."},
      {4, true, 12345.678, "1.2345678E+4"},
      {0, true, 12.5, "1.25E+1"},
      {0, true, 0.05, "5.E-2"},
      {0, false, 1.0e10, "nan"},
      {2, false, 0.125, "0.13"},
      {0, false, -1.0 / 0.0, "nan"},
      {0, true, 0.0 / 0.0, "nan"},
      {0, true, 1.0e308, "1.E+308"},
  };
  for (const Row &row : rows) {
    EXPECT_EQ(Utf8Of(LString::NumberOf(row.precision, row.exponent, row.value)), row.text)
        << row.precision << " " << row.exponent << " " << row.value;
  }
}

// Reading stops at the first character that is no digit in the radix, and at least one digit is
// needed: "fg" in radix 16 is 15, but "9" in radix 8 is invalid. The last row is 2 to the power 64
// plus 1, which wraps to 1.
TEST(SorvathString, AsIntegerReadsALeadingNumber) {
  struct Row {
    const char32_t *text;
    int radix;
    int64_t value;
    bool valid;
  } rows[] = {
      {U"  -12abc", 10, -12, true},
      {U"- 5", 10, -5, true},
      {U"+-5", 10, 0, false},
      {U"ff", 16, 255, true},
      {U"fg", 16, 15, true},
      {U"12 34", 10, 12, true},
      {U"", 10, 0, false},
      {U"9", 8, 0, false},
      {U"5", 0, 0, false},
      // Wraps instead of overflowing.
      {U"18446744073709551617", 10, 1, true},
  };
  for (const Row &row : rows) {
    // The flag starts as the opposite of the expected answer, so a call that leaves it unset
    // fails.
    bool valid = !row.valid;
    EXPECT_EQ(LString(row.text).AsInteger(&valid, row.radix), row.value) << Utf8Of(row.text);
    EXPECT_EQ(valid, row.valid) << Utf8Of(row.text);
  }
}

// A digit has to come before the point, so ".5" is invalid, and a second point ends the number:
// "3.5.1" reads as 3.5.
TEST(SorvathString, AsNumberReadsALeadingDecimal) {
  struct Row {
    const char32_t *text;
    double value;
    bool valid;
  } rows[] = {
      {U"1.5e3", 1500, true},    {U" -2.25", -2.25, true}, {U".5", 0, false},
      {U"3.5.1", 3.5, true},     {U"12 34", 12, true},     {U"2E-2x", 0.02, true},
      {U"", 0, false},
  };
  for (const Row &row : rows) {
    bool valid = !row.valid;
    EXPECT_DOUBLE_EQ(LString(row.text).AsNumber(&valid), row.value) << Utf8Of(row.text);
    EXPECT_EQ(valid, row.valid) << Utf8Of(row.text);
  }
  // 400 nines already exceed the range of a double, before the exponent is applied. The null
  // pointer shows that the flag is optional.
  EXPECT_TRUE(std::isinf(LString(std::u32string(400, U'9') + U"e999").AsNumber(nullptr)));
}

// Broken input still yields characters. A stray continuation byte becomes 0, and a sequence cut
// short keeps the bits read so far: E3 81 gives 3 << 6 | 1 = 0xC1.
TEST(SorvathString, Utf8DecodesLenientlyAndEncodesEveryCode) {
  struct Row {
    std::string bytes;
    std::u32string text;
  } decodes[] = {
      {"\xC3\xA9", U"\u00E9"},
      {"a\x80", std::u32string(U"a") + char32_t(0)},
      {"\xF0\x9F\x98\x80", U"\U0001F600"},
      {"\xE3\x81", std::u32string(1, char32_t(0x3 << 6 | 1))},
      {"\xFF\xBF\xBF\xBF\xBF\xBF\xBF\xBF", std::u32string(1, char32_t(0xFFFFFFFFu))},
  };
  for (const Row &row : decodes) EXPECT_EQ(LString(row.bytes).Text(), row.text) << row.bytes;

  // Codes up to 31 bits fit the long six-byte form. 0x80000000 needs one bit more and is written
  // as EF BF BD, which is U+FFFD.
  struct Encode {
    char32_t code;
    std::string bytes;
  } encodes[] = {
      {0x41, "A"},
      {0xE9, "\xC3\xA9"},
      {0x1F600, "\xF0\x9F\x98\x80"},
      {0x7FFFFFFF, "\xFD\xBF\xBF\xBF\xBF\xBF"},
      {0x80000000u, "\xEF\xBF\xBD"},
  };
  for (const Encode &row : encodes) {
    EXPECT_EQ(Utf8Of(LString(std::u32string(1, row.code))), row.bytes) << uint32_t(row.code);
  }
}

TEST(SorvathString, Utf16PairsSurrogatesAndPassesLoneOnes) {
  LString s;
  s.FromUtf16(std::vector<uint16_t>{0xD83D, 0xDE00, 0xDC00, 0x41, 0xD800});
  // The pair joins as 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The low half without a partner and
  // the high half at the very end pass through unchanged.
  EXPECT_EQ(s.Text(), std::u32string({char32_t(0x1F600), char32_t(0xDC00), U'A', char32_t(0xD800)}));
  std::vector<uint16_t> units;
  LString(std::u32string({char32_t(0x1F600), char32_t(0xDC00), char32_t(0x110000)})).ToUtf16(units);
  EXPECT_EQ(units, (std::vector<uint16_t>{0xD83D, 0xDE00, 0xDC00, 0xFFFD}));
  // Values no pair can hold: cut to 16 bits their first units would be '<' and a low surrogate.
  LString(std::u32string({char32_t(0xA1F000), U'a', char32_t(0x110000 | 0x3FF)})).ToUtf16(units);
  // The vector still holds the previous result when it is passed in again, so the exact match also
  // shows that ToUtf16 replaces its contents.
  EXPECT_EQ(units, (std::vector<uint16_t>{0xFFFD, 'a', 0xFFFD}));
}

class CountingString : public LString {
 public:
  using LString::operator=;
  // The assignment operators are brought in above because the class's own implicit ones would hide
  // them; without that, assigning a literal would not reach the base's operator directly.
  void OnModified() override { ++m_nModified; }
  int m_nModified = 0;
};

TEST(SorvathString, ChangesNotifyOnceEach) {
  CountingString s;
  s = U"a";
  EXPECT_EQ(s.m_nModified, 1);
  s.FromUtf8(std::string("bc"));
  EXPECT_EQ(s.m_nModified, 2);
  s.SetNumberOf(0, false, 1.5);
  EXPECT_EQ(s.m_nModified, 3);
  EXPECT_EQ(Utf8Of(s), "1.5");
  s.FromUtf16(std::vector<uint16_t>{0x41});
  EXPECT_EQ(s.m_nModified, 4);
  // Trim returns a new string, so the source is not modified and its count stays at 4.
  LString copy = s.Trim();
  EXPECT_EQ(s.m_nModified, 4);
}

}  // namespace
