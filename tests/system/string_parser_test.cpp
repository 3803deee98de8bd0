// The string parser: stepping, lines, tokens, terms, numbers and formatting.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "system/string/s_string_format_arg_list.h"
#include "system/string/s_string_parser.h"
#include "text_test_support.h"

using SSystem::SString;
using SSystem::SStringParser;
using ruxal_test::U8;

namespace {

// A supplier over a fixed list of integers.
class IntegerSupplier : public SSystem::SStringFormatSupplier {
 public:
  explicit IntegerSupplier(std::initializer_list<int64_t> values) : values_(values) {}
  // Past the end it gives 0 and stays there, so a format may ask for more values than the list
  // holds.
  int64_t NextInteger() override { return next_ < values_.size() ? values_[next_++] : 0; }
  double NextReal() override { return static_cast<double>(NextInteger()); }
  uint32_t NextCharacter() override { return static_cast<uint32_t>(NextInteger()); }
  // Uses up one value, to stay in step with the directives, and supplies no text.
  const wchar_t *NextString(SString &) override {
    ++next_;
    return nullptr;
  }

 private:
  std::vector<int64_t> values_;
  size_t next_ = 0;
};

// The parser walks the format and draws a value from the supplier for the directives that need
// one; the result comes back as UTF-8.
std::string Format(const wchar_t *format, std::initializer_list<int64_t> values) {
  SStringParser parser(format);
  IntegerSupplier supplier(values);
  SString out;
  parser.FormatString(out, supplier);
  return U8(out);
}

}  // namespace

TEST(StringParser, SpacesTokensAndWords) {
  SStringParser spaces(L"  \t x");
  // The result tells whether text is left after the spaces, so a blank string gives false.
  EXPECT_TRUE(spaces.PassSpace());
  EXPECT_EQ(spaces.GetPosition(), 4u);
  SStringParser blank(L"   ");
  EXPECT_FALSE(blank.PassSpace());

  SStringParser tokens(L"abc+=-def");
  SString token;
  EXPECT_EQ(tokens.ReadToken(token), SStringParser::tokenNormal);
  EXPECT_EQ(U8(token), "abc");
  EXPECT_EQ(tokens.ReadToken(token), SStringParser::tokenPunctuation);
  // A run of punctuation is one token, not one for each mark.
  EXPECT_EQ(U8(token), "+=-");
  EXPECT_EQ(tokens.ReadToken(token), SStringParser::tokenNormal);
  EXPECT_EQ(U8(token), "def");
  // At the end the token is also set to null, so the text of the previous read does not linger.
  EXPECT_EQ(tokens.ReadToken(token), SStringParser::tokenInvalid);
  EXPECT_TRUE(token.IsNull());

  SStringParser mark(L"(x)");
  EXPECT_EQ(mark.PassToken(), SStringParser::tokenSpecialMark);
  SStringParser word(L"a_b?c d");
  EXPECT_EQ(word.PassToken(), SStringParser::tokenNormal);
  // The underscore and the question mark both belong to the word, which ends only at the space.
  EXPECT_EQ(word.GetPosition(), 5u);
  // Units from 0x80 up belong to words; U+00A0 does not end one.
  SStringParser japanese(L"日本\u00A0語,x");
  EXPECT_EQ(japanese.PassToken(), SStringParser::tokenNormal);
  EXPECT_EQ(japanese.GetPosition(), 4u);
}

TEST(StringParser, TermsNestAndSkipQuotedText) {
  SStringParser parser(L"(a, 'b)', [c])d");
  // The bracket inside the quotes does not close the term, nor does the nested pair; the outer one
  // is returned and passed, leaving "d".
  EXPECT_EQ(parser.PassTerm(0), L')');
  EXPECT_EQ(parser.CurrentChar(), u'd');
  // A bracket nest far deeper than the limit ends without exhausting the stack.
  std::wstring deep(100000, L'(');
  SStringParser nest(deep.c_str());
  nest.PassTerm(0);
  EXPECT_EQ(nest.GetPosition(), deep.size());
}

TEST(StringParser, SeekCharHonoursEscapes) {
  SStringParser escaped(L"ab\\\"c\"");
  escaped.SeekChar(L'"', 0);
  // The quote at 3 follows a backslash and is skipped, so the one at 5 is found; with the flag
  // below, the backslash is plain text and the search stops at 3.
  EXPECT_EQ(escaped.GetPosition(), 5u);
  SStringParser plain(L"ab\\\"c\"");
  plain.SeekChar(L'"', SStringParser::ctrlNoEscInDQuote);
  EXPECT_EQ(plain.GetPosition(), 3u);
  SStringParser trailing(L"ab\\");
  trailing.SeekChar(L'"', 0);
  // A backslash as the last unit has nothing to escape, and the position must not run past the
  // length of 3.
  EXPECT_EQ(trailing.GetPosition(), 3u);
}

TEST(StringParser, LinesAndPositions) {
  SStringParser parser(L"ab\r\ncd");
  uint32_t code = 0;
  // The line keeps its break, and the code tells which kind it was; 0 means the text ended without
  // one.
  EXPECT_EQ(U8(parser.GetLine(&code)), "ab\r\n");
  EXPECT_EQ(code, SStringParser::kBreakCRLF);
  EXPECT_EQ(U8(parser.GetLine(&code)), "cd");
  EXPECT_EQ(code, 0u);

  SStringParser lines(L"ab\ncd");
  uint64_t start = 0;
  EXPECT_EQ(lines.GetLinePosition(4, &start), 2);
  EXPECT_EQ(start, 3u);
  SString text;
  // Goes in as a position in the whole text and comes back as a column counted from 1: 4 - 3 + 1 =
  // 2.
  uint64_t column = 4;
  EXPECT_EQ(lines.GetLineAt(text, column), 2);
  EXPECT_EQ(U8(text), "cd");
  EXPECT_EQ(column, 2u);
}

TEST(StringParser, LookAheadTests) {
  const struct {
    const wchar_t *text;
    const wchar_t *sought;
    bool found;
    uint64_t position;
  } kCases[] = {
      {L"ab", L"ax", false, 0},
      {L"ab", L"abc", false, 0},
      {L"  ab", L"ab", true, 4},
  };
  for (const auto &row : kCases) {
    SStringParser parser(row.text);
    EXPECT_EQ(parser.HasNextString(row.sought), row.found);
    if (row.found) {
      // The two leading spaces are passed along with the match, giving 2 + 2 = 4.
      EXPECT_EQ(parser.GetPosition(), row.position);
    }
  }
  SStringParser noCase(L"True");
  EXPECT_TRUE(noCase.HasNextStringNoCase(L"TRUE"));
  SStringParser set(L" ;");
  EXPECT_EQ(set.HasNextChars(L","), 0);
  // The space stays passed even though no character of the set followed.
  EXPECT_EQ(set.CurrentChar(), u';');
  SStringParser spaces(L"a   b");
  spaces.SetPosition(1);
  SString passed;
  // With a space as the sought character, the whole run of three is passed and not just the first.
  EXPECT_EQ(spaces.ReadToChar(passed, L' ', 0), 0);
  EXPECT_EQ(spaces.CurrentChar(), u'b');
  SStringParser token(L"if x");
  EXPECT_FALSE(token.HasNextToken(L"in"));
  // A token that does not match is given back, so another can be tried from the same place.
  EXPECT_EQ(token.GetPosition(), 0u);
  EXPECT_TRUE(token.HasNextToken(L"if"));
}

TEST(StringParser, QuotedDelimitedAndMarkedText) {
  SStringParser parser(L" 'a b' c, d");
  SString text;
  EXPECT_TRUE(parser.ReadQuotableString(text, 0));
  EXPECT_EQ(U8(text), "a b");
  // The comma is returned and passed but not put in the text.
  EXPECT_EQ(parser.ReadToDelimiter(text, L",", 0), L',');
  EXPECT_EQ(U8(text), "c");
  // The marked string runs from here to wherever the parser stands later, so it includes the space
  // passed next.
  parser.SaveIndex();
  parser.PassSpace();
  parser.PassToken();
  EXPECT_EQ(U8(parser.GetMarkedString()), " d");
  // A start past the end gives a null string.
  EXPECT_TRUE(parser.GetSubString(50, 2).IsNull());
  EXPECT_EQ(U8(parser.GetSubString(1, 3)), "'a ");
  SStringParser seek(L"xx-->yy");
  EXPECT_TRUE(seek.SeekString(L"-->"));
  // The position is the start of the match, not its end.
  EXPECT_EQ(seek.GetPosition(), 2u);
  EXPECT_FALSE(seek.SeekString(L"zz"));
}

TEST(StringParser, NumberPrefixesAndValues) {
  // A radix given by a prefix adds 0x100 to the type (0x110 for 16, 0x108 for 8), one given by a
  // trailing letter is the bare radix, and 0 means neither. In "019" the 9 is no octal digit, so
  // it reads as decimal 19. The last row wraps modulo 2^64: 10^20 - 1 less five times 2^64 is
  // 7766279631452241919.
  const struct {
    const wchar_t *text;
    uint32_t flags;
    int32_t type;
    int64_t value;
    uint32_t next;  // the unit after the number, 0 at the end
  } kCases[] = {
      {L"0x1F", SStringParser::ctrlCStyleNumber, 0x110, 31, 0},
      {L"0x1F", 0, 0, 0, u'x'},
      {L"017", SStringParser::ctrlCStyleNumber, 0x108, 15, 0},
      {L"019", SStringParser::ctrlCStyleNumber, 0, 19, 0},
      {L"1Fh", 0, 16, 31, 0},
      {L"1Fh", SStringParser::ctrlNoRadixPostfix, 0, 1, u'F'},
      {L"101b", 0, 2, 5, 0},
      {L"12T", 0, 10, 12, 0},
      {L"- 12", 0, 0, -12, 0},
      {L"  42,", 0, 0, 42, u','},
      {L"99999999999999999999", 0, 0, static_cast<int64_t>(7766279631452241919ull), 0},
  };
  for (const auto &row : kCases) {
    SStringParser parser(row.text);
    // No row expects 99, so a type left unwritten shows up as a failure.
    int32_t type = 99;
    const int64_t value = parser.ParseInteger(&type, row.flags);
    EXPECT_EQ(type, row.type) << U8(SString(row.text));
    EXPECT_EQ(value, row.value) << U8(SString(row.text));
    EXPECT_EQ(parser.CurrentChar(), row.next) << U8(SString(row.text));
  }
  SStringParser exponent(L"1e3");
  // The exponent alone marks a real, 0x200, and looking at the prefix does not move the position.
  EXPECT_EQ(exponent.ParseNumberPrefix(SStringParser::ctrlCStyleNumber), 0x200);
  EXPECT_EQ(exponent.GetPosition(), 0u);
  SStringParser real(L"1.5e2");
  int32_t type = 0;
  EXPECT_DOUBLE_EQ(real.ParseReal(&type, 0), 150.0);
  EXPECT_EQ(type, 0x200);
  SStringParser none(L"x1");
  EXPECT_EQ(none.ParseInteger(&type, 0), 0);
  // A type of -1 tells "no number" from a number that is 0, and nothing is consumed.
  EXPECT_EQ(type, -1);
  EXPECT_EQ(none.GetPosition(), 0u);
  SStringParser hexReal(L"1.8h");
  // The fraction is read in the same radix: 1 + 8/16 = 1.5.
  EXPECT_DOUBLE_EQ(hexReal.ParseReal(&type, 0), 1.5);
  EXPECT_EQ(type, 16 + 0x200);
  SStringParser huge(L"1e999999999999");
  EXPECT_TRUE(std::isinf(huge.ParseReal(&type, 0)));
}

TEST(StringParser, FormatDirectives) {
  // Zero padding goes between the sign and the digits, and the sign counts towards the width.
  EXPECT_EQ(Format(L"%5d|%05d", {42, -42}), "   42|-0042");
  EXPECT_EQ(Format(L"%x", {255}), "FF");
  // Hexadecimal shows all 64 bits unsigned, and a width of 8 does not cut the sixteen digits;
  // octal below keeps the sign instead.
  EXPECT_EQ(Format(L"%08X", {-1}), "FFFFFFFFFFFFFFFF");
  EXPECT_EQ(Format(L"%i", {10}), "10");
  EXPECT_EQ(Format(L"%o", {-8}), "-10");
  EXPECT_EQ(Format(L"100%%", {}), "100%");
  EXPECT_EQ(Format(L"%02d", {123}), "123");
  // An unknown directive is dropped with its letter, but after a width the letter is kept as text.
  // A lone percent sign at the end vanishes.
  EXPECT_EQ(Format(L"a%qb", {}), "ab");
  EXPECT_EQ(Format(L"a%5qb", {}), "aqb");
  EXPECT_EQ(Format(L"ab%", {}), "ab");
  EXPECT_EQ(Format(L"%c%c", {0x41, 0x3042}), "A\xE3\x81\x82");
  // Widths from outside text cannot demand unbounded padding.
  EXPECT_EQ(Format(L"%99999999999d", {1}).size(), 4096u);
  // Nor can many wide fields: 2,000 of them (8 MB of padding) are cut at 4,194,304 units.
  std::wstring wide;
  for (int i = 0; i < 2000; ++i) wide += L"%4096d";
  // At 4,096 units each, the limit of 2^22 is reached after 1,024 fields.
  EXPECT_EQ(Format(wide.c_str(), {}).size(), size_t{1} << 22);
}

TEST(StringParser, FormatThroughTheArgumentList) {
  SString out;
  out.Format(L"%s=%d, %ls, %lld, %.2f, %c", L"x", -7, nullptr, static_cast<long long>(1) << 40, 2.5, 0x41);
  // The null text prints as nothing, and 2^40 passes through without being cut to 32 bits.
  EXPECT_EQ(U8(out), "x=-7, , 1099511627776, 2.50, A");
  out.Format(L"%hd|%d", -5, 7);  // h takes an int like no length letter
  EXPECT_EQ(U8(out), "-5|7");
  SString untouched(L"keep");
  // A null format returns null and leaves the old text as it was.
  EXPECT_EQ(untouched.Format(nullptr), nullptr);
  EXPECT_EQ(U8(untouched), "keep");
  // A character above U+FFFF in a %s argument is kept as its surrogate pair.
  out.Format(L"[%s]", L"\U0001F600");
  EXPECT_EQ(U8(out), "[\xF0\x9F\x98\x80]");
}

// Reals the engine cannot scale into 64 bits come out as its own "0.0", never the C library's
// "nan" / "inf"; negative zero has no sign. Every real conversion shares the one form.
TEST(StringParser, FormatUnscalableReals) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Row {
    const wchar_t *format;
    double value;
    const char *text;
  };
  // Without a precision a zero prints as "0.", with no digits after the point, and 1.0e10 as
  // "1.E+10". Minus infinity keeps its sign while a NaN has none, and a width still pads the
  // replacement text.
  for (const Row &row : {Row{L"%f", std::nan(""), "0.0"}, Row{L"%.3f", std::nan(""), "0.0"},
                         Row{L"%e", std::nan(""), "0.0"}, Row{L"%g", -std::nan(""), "0.0"},
                         Row{L"%f", inf, "0.0"}, Row{L"%.3f", inf, "0.0"}, Row{L"%e", inf, "0.0"},
                         Row{L"%g", inf, "0.0"}, Row{L"%f", -inf, "-0.0"}, Row{L"%.3f", -inf, "-0.0"},
                         Row{L"%e", -inf, "-0.0"}, Row{L"%g", -inf, "-0.0"}, Row{L"%f", -0.0, "0."},
                         Row{L"%.3f", -0.0, "0.000"}, Row{L"%e", -0.0, "0."}, Row{L"%g", -0.0, "0."},
                         Row{L"%6.3f", std::nan(""), "   0.0"}, Row{L"%e", 1.0e10, "1.E+10"}}) {
    SString out;
    out.Format(row.format, row.value);
    EXPECT_EQ(U8(out), row.text) << U8(SString(row.format)) << " of " << row.value;
  }
}

TEST(StringParser, ArgumentListConversions) {
  auto capture = [](SSystem::SStringFormatArgList &list, const wchar_t *format, ...) {
    // The format must be captured together with the arguments, as it alone tells how to take each
    // one from the variable list.
    va_list args;
    va_start(args, format);
    list.Capture(format, args);
    va_end(args);
  };
  SSystem::SStringFormatArgList texts;
  // Read as integers, spaces are skipped even between digits, so "1 2" gives 12; a letter ends the
  // number, and a text that starts with one gives INT64_MIN.
  capture(texts, L"%s %s %s %s %s", L" -12", L"1 2", L"12abc", L"abc", L"3-4");
  EXPECT_EQ(texts.NextInteger(), -12);
  EXPECT_EQ(texts.NextInteger(), 12);
  EXPECT_EQ(texts.NextInteger(), 12);
  EXPECT_EQ(texts.NextInteger(), INT64_MIN);
  EXPECT_EQ(texts.NextInteger(), 3);  // a sign after a digit ends the number
  EXPECT_EQ(texts.NextInteger(), 0);  // past the end
  SSystem::SStringFormatArgList reals;
  capture(reals, L"%f %f %f", 65.9, 2.5, -2.5);
  // A character drops the fraction, 65.9 to 65, while an integer is rounded with halves going away
  // from zero: 2.5 to 3 and -2.5 to -3.
  EXPECT_EQ(reals.NextCharacter(), 65u);
  EXPECT_EQ(reals.NextInteger(), 3);
  EXPECT_EQ(reals.NextInteger(), -3);
}

TEST(StringParser, LoadsTextAndRemembersThePath) {
  SStringParser parser;
  // A failed load returns 1 and must not leave the path behind as if the text had come from it.
  EXPECT_EQ(parser.LoadTextFile(L"/nonexistent/file.txt", -1), 1);
  EXPECT_EQ(parser.GetSourcePath(), nullptr);
}
