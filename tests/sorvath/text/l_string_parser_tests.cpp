/*
 * Drives the scanner that cuts text into tokens, lines, quoted strings and whole statements. Its
 * state is a position, m_index, and a bound, m_end; calls move the position forward, and several
 * comparisons put it back when they don't match. The tests set both fields directly to reach edge
 * cases, then check the answer together with the position or the text that is left. Lowered limits
 * are process state here, so they are restored inside the test that changes them.
 */
#include "sorvath/text/l_string_parser.h"

#include <gtest/gtest.h>

#include <map>

#include "sorvath/objects/sorvath_limits.h"

namespace {

using Sorvath::LString;
using Sorvath::LStringParser;

std::string Utf8Of(const LString &s) {
  std::string out;
  s.ToUtf8(out);
  return out;
}

// Every token of a text as "text/class".
std::vector<std::string> TokensOf(const std::u32string &text) {
  LStringParser parser(text.c_str());
  std::vector<std::string> out;
  LString token;
  // The loop ends on the token class, not on empty text. The class goes into the result as a bare
  // number, so the rows below depend on the numeric values: 1 for words, 2 for numbers and 3 for
  // punctuation.
  for (int cls; (cls = parser.NextToken(token)) != LStringParser::tokenEnd;) {
    out.push_back(Utf8Of(token) + "/" + std::to_string(cls));
  }
  return out;
}

// A number stops at the point, so "1.5e3" comes out as 1, . and 5e3. Operator characters join into
// runs such as "=-" or ">>=", yet ">>>" splits after two, and brackets, commas and quotes stand
// alone.
TEST(SorvathStringParser, TokensSplitIntoWordsNumbersAndRuns) {
  struct Row {
    std::u32string text;
    std::vector<std::string> tokens;
  } rows[] = {
      {U"a=-1", {"a/1", "=-/3", "1/2"}},
      {U"x::y", {"x/1", "::/3", "y/1"}},
      {U"a>>=b", {"a/1", ">>=/3", "b/1"}},
      {U">>>", {">>/3", ">/3"}},
      {U"<=>", {"<=/3", ">/3"}},
      {U"1.5e3", {"1/2", "./3", "5e3/2"}},
      {U"_x a?b @w \u00E9t\u00E9", {"_x/1", "a?b/1", "@w/1", "\xC3\xA9t\xC3\xA9/1"}},
      {U"a\uFEFFb\u00A0c", {"a/1", "b/1", "c/1"}},
      {U"f((a),\"s\")", {"f/1", "(/3", "(/3", "a/1", ")/3", ",/3", "\"/3", "s/1", "\"/3", ")/3"}},
      {U"\uFEFF\u00A0 ", {}},
  };
  for (const Row &row : rows) EXPECT_EQ(TokensOf(row.text), row.tokens) << Utf8Of(row.text);
}

TEST(SorvathStringParser, TheEndIsSafeToReadPast) {
  LStringParser parser(U"ab");
  parser.m_index = 2;
  EXPECT_EQ(parser.PassToken(), LStringParser::tokenPunct);
  // PassToken steps one past the bound even at the end. The calls that follow therefore start with
  // m_index above m_end, and a check for equality alone would let them read on.
  EXPECT_EQ(parser.m_index, parser.m_end + 1);
  // The output starts filled so that the check below proves it was cleared, not just left empty.
  LString token(U"x");
  EXPECT_EQ(parser.NextToken(token), LStringParser::tokenEnd);
  EXPECT_TRUE(token.IsEmpty());
  LString line;
  EXPECT_EQ(parser.NextLine(line), 0u);
  EXPECT_TRUE(line.IsEmpty());
  EXPECT_FALSE(parser.HasNextString(U"a"));
  EXPECT_FALSE(parser.SeekString(U"a"));
  EXPECT_EQ(parser.PassStatement(), 0u);
  LString body(U"x");
  EXPECT_FALSE(parser.NextEnclosedString(body, U'"', nullptr));
  EXPECT_TRUE(body.IsEmpty());
  // A range narrower than the text hides the rest.
  LStringParser narrow(U"abc def");
  // The bound falls inside the word "abc", so the token is cut to "ab" and the skip after it
  // reports the end although the text goes on.
  narrow.m_end = 2;
  EXPECT_EQ(narrow.NextToken(token), LStringParser::tokenWord);
  EXPECT_EQ(Utf8Of(token), "ab");
  EXPECT_FALSE(narrow.PassSpace());
}

TEST(SorvathStringParser, ComparisonsKeepThePositionOnAMismatch) {
  LStringParser parser(U"  elsewhere else");
  // The whole token is compared, so "elsewhere" is no match for "else". The position returns to 0,
  // in front of the spaces that were skipped to reach the word.
  EXPECT_FALSE(parser.HasNextToken(U"else"));
  EXPECT_EQ(parser.m_index, 0u);
  EXPECT_FALSE(parser.HasNextToken(U""));
  // Index 11 is the space behind "elsewhere"; a match skips it and ends after the word, at 12 + 4
  // = 16.
  parser.m_index = 11;
  EXPECT_TRUE(parser.HasNextToken(U"else"));
  EXPECT_EQ(parser.m_index, 16u);

  LStringParser chars(U"  ;x");
  EXPECT_EQ(chars.HasNextChars(U",)"), 0u);
  EXPECT_EQ(chars.m_index, 2u);  // the space stays skipped
  // A match returns the character found and moves past it, which is why 'x' can be matched next.
  EXPECT_EQ(chars.HasNextChars(U",;"), U';');
  EXPECT_TRUE(chars.HasNextString(U"x"));
  LStringParser text(U"abd");
  EXPECT_FALSE(text.HasNextString(U"abc"));
  EXPECT_EQ(text.m_index, 0u);
  EXPECT_TRUE(text.SeekString(U"bd"));
  EXPECT_EQ(text.m_index, 3u);
}

TEST(SorvathStringParser, LinesAndTermsEndAtTheirBreak) {
  LStringParser parser(U"a\r\nb\rc");
  LString line;
  // The result is the line feed that closes "\r\n" (10) or the lone carriage return (13). The last
  // line returns 0 but still delivers its text, so 0 means that no break was found, not that there
  // was no line.
  EXPECT_EQ(parser.NextLine(line), 10u);
  EXPECT_EQ(Utf8Of(line), "a");
  EXPECT_EQ(parser.NextLine(line), 13u);
  EXPECT_EQ(Utf8Of(line), "b");
  EXPECT_EQ(parser.NextLine(line), 0u);
  EXPECT_EQ(Utf8Of(line), "c");

  LStringParser terms(U"key=value rest");
  LString term;
  // The break character is consumed and returned but left out of the term. With null for the
  // characters, the term runs to the end of the text.
  EXPECT_EQ(terms.NextStringTermByChars(term, U"="), U'=');
  EXPECT_EQ(Utf8Of(term), "key");
  EXPECT_EQ(terms.NextStringTermBySpace(term), U' ');
  EXPECT_EQ(Utf8Of(term), "value");
  EXPECT_EQ(terms.NextStringTermByChars(term, nullptr), 0u);
  EXPECT_EQ(Utf8Of(term), "rest");
}

TEST(SorvathStringParser, EnclosedStringsStepOverEscapedQuotes) {
  LStringParser parser(U"a\\\"b\" tail");
  LString body;
  EXPECT_TRUE(parser.NextEnclosedString(body, U'"', U"\r\n"));
  // The body comes back as written, with the backslash still in it; unescaping is a separate step.
  // The closing quote has been passed.
  EXPECT_EQ(Utf8Of(body), "a\\\"b");
  EXPECT_EQ(parser.CurrentChar(), U' ');
  LStringParser unclosed(U"ab\ncd\"");
  EXPECT_FALSE(unclosed.PassEnclosedString(U'"', U"\r\n"));
  // A cancel character ends the search unread, so the caller can go on from the line break.
  EXPECT_EQ(unclosed.CurrentChar(), U'\n');
  // The backslash is the last character, so stepping over an escaped pair must not run past the
  // end.
  LStringParser backslashAtEnd(U"ab\\");
  EXPECT_FALSE(backslashAtEnd.PassEnclosedString(U'\'', nullptr));
}

// A statement ends at a ';' outside brackets and strings, or after the '}' of a block. In "f(a;
// b); g();" the first ';' lies inside the parentheses, so the skip ends at the second and leaves "
// g();".
TEST(SorvathStringParser, RecoverySkipsStatementsAndBrackets) {
  struct Row {
    std::u32string text;
    char32_t result;
    std::string rest;
  } rows[] = {
      {U"f(a; b); g();", U';', " g();"},
      {U"if (x) { a; b; } c;", U'}', " c;"},
      {U"s = \"a;\nb; c", U';', " c"},
      {U"x = [1; 2]; y", U';', " y"},
      {U"unfinished", 0, ""},
      // A '}' ends a parenthesis left open, unread, and the statement goes on after it.
      {U"f(a; } b; c", U';', " c"},
      {U"g([x; } ]) ; d", U';', " d"},
      {U"{ a(\"}\"); { b; } } e", U'}', " e"},
  };
  for (const Row &row : rows) {
    LStringParser parser(row.text.c_str());
    EXPECT_EQ(parser.PassStatement(), row.result) << Utf8Of(row.text);
    EXPECT_EQ(Utf8Of(parser.Substring(parser.m_index, parser.m_end)), row.rest) << Utf8Of(row.text);
  }
  // End and cancel characters that are word characters still stop the skip at a word's start,
  // though words are otherwise passed whole.
  LStringParser wordEnd(U"ab (x) x; y");
  // The 'x' in parentheses is passed with its bracket; the one after it starts a word and stops
  // the skip.
  EXPECT_EQ(wordEnd.PassToChars(U"x", nullptr), U'x');
  EXPECT_EQ(Utf8Of(wordEnd.Substring(wordEnd.m_index, wordEnd.m_end)), "; y");
  LStringParser wordCancel(U"a + b9 9c;");
  // The 9 in "b9" lies inside a word and is passed. The one that opens "9c" cancels: the result is
  // 0 and the character stays unread.
  EXPECT_EQ(wordCancel.PassToChars(U";", U"9"), 0u);
  EXPECT_EQ(Utf8Of(wordCancel.Substring(wordCancel.m_index, wordCancel.m_end)), "9c;");
  // An operator is passed as one token: a stop character inside it stops nothing.
  struct Stop {
    std::u32string text;
    const char32_t *end;
    char32_t result;
    std::string rest;
  } stops[] = {
      {U"q =/ r / s", U"/", U'/', " s"},
      {U"x += 1 = y", U"=", U'=', " y"},
      {U"x <= 1 = y", U"=", U'=', " y"},
      {U"f(a, b), c", U",", U',', " c"},
  };
  for (const Stop &row : stops) {
    LStringParser parser(row.text.c_str());
    EXPECT_EQ(parser.PassToChars(row.end, U";}"), row.result) << Utf8Of(row.text);
    EXPECT_EQ(Utf8Of(parser.Substring(parser.m_index, parser.m_end)), row.rest) << Utf8Of(row.text);
  }
  // Brackets nested past the limit end the skip instead of the stack.
  std::u32string deep(300, U'(');
  deep += U"x;";
  LStringParser parser(deep.c_str());
  EXPECT_EQ(parser.PassStatement(), 0u);
  // A skip that recursed once for each bracket without a bound could exhaust the stack on this
  // input.
  std::u32string deeper(200000, U'{');
  LStringParser flood(deeper.c_str());
  EXPECT_EQ(flood.PassStatement(), 0u);
  // At the limit a bracket is passed over as one character and its inside read where it stands.
  const Sorvath::SorvathLimits saved = Sorvath::GetSorvathLimits();
  Sorvath::SorvathLimits narrow = saved;
  narrow.maxNestingDepth = 2;
  Sorvath::SetSorvathLimits(narrow);
  LStringParser limited(U"((;)) ; z");
  // The answers are taken under the lowered limit and compared after the old one is back. The ';'
  // inside the brackets must not end the statement, even though the inner bracket is beyond the
  // depth allowed.
  const char32_t limitedResult = limited.PassStatement();
  const std::string limitedRest = Utf8Of(limited.Substring(limited.m_index, limited.m_end));
  Sorvath::SetSorvathLimits(saved);
  EXPECT_EQ(limitedResult, U';');
  EXPECT_EQ(limitedRest, " z");
}

TEST(SorvathStringParser, EscapesRoundTripExceptRunOnDigits) {
  // The text holds a zero character, so it is passed with its size. The code 27 is followed by a
  // quote, whose own backslash ends the hex digits of \x1B; a plain digit there would be read into
  // the escape.
  const std::u32string text = {U'a', 0, 7, 9, 10, 13, 27, U'"', U'\'', U'\\', 0x3042, 31};
  LString escaped = LStringParser::EscapeString(text.data(), text.size());
  EXPECT_EQ(Utf8Of(escaped), "a\\0\\a\\t\\n\\r\\x1B\\\"\\'\\\\\xE3\x81\x82\\x1F");
  EXPECT_EQ(LStringParser::UnescapeString(escaped.c_str(), 0).Text(), text);

  const std::u32string zeroOne = {0, U'1'};
  LString written = LStringParser::EscapeString(zeroOne.data(), zeroOne.size());
  // Zero followed by the character '1' is written as \01, which reads back as the single code 1.
  EXPECT_EQ(Utf8Of(written), "\\01");
  EXPECT_EQ(LStringParser::UnescapeString(written.c_str(), 0).Text(), std::u32string(1, 1));

  // Hex digits are taken as far as they go, so \x1BA is one character, and \x without digits is 0.
  // An unknown escape such as \q keeps its backslash, \? loses it, and a backslash at the end
  // stays.
  struct Row {
    std::u32string body;
    std::u32string text;
  } rows[] = {
      {U"\\x1BA", std::u32string(1, 0x1BA)},
      {U"\\xg", std::u32string({0, U'g'})},
      {U"\\q\\?", U"\\q?"},
      {U"end\\", U"end\\"},
      {U"\\xFFFFFFFFF", std::u32string(1, 0xFFFFFFFF)},
  };
  for (const Row &row : rows) {
    EXPECT_EQ(LStringParser::UnescapeString(row.body.c_str(), 0).Text(), row.text) << Utf8Of(row.body);
  }
  EXPECT_TRUE(LStringParser::UnescapeString(nullptr, 4).IsEmpty());
}

TEST(SorvathStringParser, ATextChangeRefreshesTheRange) {
  LStringParser parser(U"abcdef");
  parser.m_index = 5;
  parser.m_end = 3;
  // The new text has two characters, so the bound becomes 2 and the old position 5 is clipped to 2
  // instead of going back to 0.
  parser = U"xy";
  EXPECT_EQ(parser.m_end, 2u);
  EXPECT_EQ(parser.m_index, 2u);
}

TEST(SorvathStringParser, ReplaceMatchedConvertsEveryMatch) {
  const std::map<std::u32string, std::u32string> map = {{U"cat", U"dog"}, {U"", U"!"}};
  // The callback moves the parser itself when a key matches. The empty key sorts first in the map
  // and is skipped in the loop; the last line then answers true with nothing taken, so
  // ReplaceMatched has to get past such a match on its own.
  auto test = [&map](LStringParser &parser) {
    for (const auto &[key, value] : map) {
      if (!key.empty() && parser.HasNextString(key.c_str())) return true;
    }
    // An empty key matches without taking anything.
    return map.count(U"") != 0;
  };
  auto convert = [&map](const LString &key) { return LString(map.at(key.Text()).c_str()); };
  // No "!" appears in the result, so a match that took no characters is not converted.
  EXPECT_EQ(Utf8Of(LString(U"a cat, a cat").ReplaceMatched(test, convert)), "a dog, a dog");
  EXPECT_TRUE(LString().ReplaceMatched(test, convert).IsEmpty());
}

}  // namespace
