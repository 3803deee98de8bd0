// The usage matcher: compiling usages and matching text against them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "system/string/s_parser_error_logger.h"
#include "system/string/s_string_array.h"
#include "system/string/s_string_parser.h"
#include "system/string/s_usage_matcher.h"
#include "text_test_support.h"

using SSystem::SParserErrorLogger;
using SSystem::SStringArray;
using SSystem::SStringParser;
using SSystem::SUsageMatcher;
using ruxal_test::U8;

namespace {

// MatchUsage compiles a usage, runs it over a text and gathers the outcome in a Match, which the
// tests compare with worked examples. A result of 0 means a match, and the position then lies just
// past the consumed text; after a failure it is back at 0. The last two tests drive the matcher
// directly, for errors in the usage itself and for searches that leave the parser where it was.
struct Match {
  int32_t result;
  std::vector<std::string> parameters;
  uint64_t position;
  std::vector<std::string> errors;
};

Match MatchUsage(const wchar_t *usage, const wchar_t *text) {
  SUsageMatcher matcher;
  SStringParser parser(text);
  SStringArray parameters;
  SParserErrorLogger errors;
  Match match;
  match.result = matcher.ParseUsage(parser, usage, &parameters, &errors);
  for (uint32_t i = 0; i < parameters.GetLength(); ++i) {
    match.parameters.push_back(parameters[i] ? U8(*parameters[i]) : "<none>");
  }
  match.position = parser.GetPosition();
  for (uint32_t i = 0; i < errors.errors.GetLength(); ++i) match.errors.push_back(U8(errors.errors[i]->message));
  return match;
}

}  // namespace

TEST(UsageMatcher, ParametersOfTheDocumentedExample) {
  const Match ok = MatchUsage(L"(%t) is (%t)", L"apple is red");
  EXPECT_EQ(ok.result, 0);
  EXPECT_EQ(ok.parameters, (std::vector<std::string>{"apple", "red"}));
  const Match wrong = MatchUsage(L"(%t) is (%t)", L"apple was red");
  EXPECT_NE(wrong.result, 0);
  // The parser is back at the start although "apple " fits the usage.
  EXPECT_EQ(wrong.position, 0u);
  ASSERT_FALSE(wrong.errors.empty());
  EXPECT_EQ(wrong.errors.back(), "was が is と一致しません");
}

TEST(UsageMatcher, OptionalAndChoicePartsKeepParameterNumbers) {
  // Optional parts are taken greedily: one that cannot match is left out.
  EXPECT_EQ(MatchUsage(L"[(%n)] go", L"go").parameters, std::vector<std::string>{""});
  EXPECT_EQ(MatchUsage(L"[(%n)] go", L"5 go").parameters, std::vector<std::string>{"5"});
  EXPECT_EQ(MatchUsage(L"[(%t)] go", L"now go").parameters, std::vector<std::string>{"now"});
  const Match choice = MatchUsage(L"{left (%t)|right (%t)}", L"right 5");
  EXPECT_EQ(choice.result, 0);
  // The branch not taken keeps its slot as an empty string, so the 5 stays at index 1.
  EXPECT_EQ(choice.parameters, (std::vector<std::string>{"", "5"}));
}

TEST(UsageMatcher, NodeKinds) {
  const struct {
    const wchar_t *usage;
    const wchar_t *text;
    // Compared only as zero or not zero, so a 1 stands for any failure.
    int32_t result;
    uint64_t position;  // after a match
  } kCases[] = {
      {L"%n", L"-12", 0, 3},
      {L"%n", L"+ 7", 0, 3},
      {L"%n", L"x", 1, 0},
      {L"<0-9>*", L"2024y", 0, 4},
      {L"<0-9>", L"2024", 0, 1},
      {L"<-a-z>*", L"AB1c", 0, 3},
      {L"%s end", L"a b end c", 0, 7},
      {L"&+Hello&", L"hELLO", 0, 5},
      {L"&Hello&", L"hELLO", 1, 0},
      {L"&abc", L"ab", 0, 2},  // without its closing '&' the text loses the usage's last character
      {L"%41", L"A", 0, 1},
      {L"go\\", L"go  ", 0, 4},
      {L"go\\", L"go on", 1, 0},
      {L"%s*", L"abc", 0, 0},
      {L"", L"anything", 0, 0},
      {L"%cZ", L"abcZ", 0, 3},
      {L"(%s)\\", L"rest of it  ", 0, 12},
      {L"%x ;", L"(a; b) c ;", 0, 10},
  };
  // Some positions worked out: "<-a-z>*" takes what is not a to z, so it stops before the c of
  // "AB1c", at 3. A closing backslash wants nothing but blanks up to the end and takes them too, 2
  // + 2 = 4 for "go  ". "%x ;" passes over the semicolon inside the brackets and ends after the
  // outer one, at 10.
  for (const auto &row : kCases) {
    const Match match = MatchUsage(row.usage, row.text);
    EXPECT_EQ(match.result != 0, row.result != 0) << U8(SSystem::SString(row.usage)) << " / " << U8(SSystem::SString(row.text));
    if (row.result == 0) {
      EXPECT_EQ(match.position, row.position) << U8(SSystem::SString(row.usage));
    }
  }
  // The blanks before the end belong to the parameter and are not trimmed.
  EXPECT_EQ(MatchUsage(L"(%s)\\", L"rest of it  ").parameters, std::vector<std::string>{"rest of it  "});
}

// A wild card with nothing after it to search for cannot decide where it ends.
TEST(UsageMatcher, AWildCardEndingTheUsageFindsNoFormat) {
  for (const wchar_t *usage : {L"%s", L"(%s) ", L"a %x"}) {
    const Match match = MatchUsage(usage, L"a b c");
    EXPECT_NE(match.result, 0) << U8(SSystem::SString(usage));
    EXPECT_EQ(match.position, 0u) << U8(SSystem::SString(usage));
    ASSERT_FALSE(match.errors.empty()) << U8(SSystem::SString(usage));
    EXPECT_EQ(match.errors.back(), "適合する書式が見つかりません") << U8(SSystem::SString(usage));
  }
  // A repeated text takes every occurrence.
  const Match repeated = MatchUsage(L"&ab&* c", L"ababab c");
  EXPECT_EQ(repeated.result, 0);
  // Three times "ab" is 6; the blank and the c make it 8.
  EXPECT_EQ(repeated.position, 8u);
}

TEST(UsageMatcher, UsageErrors) {
  const struct {
    const wchar_t *usage;
    const char *message;
  } kCases[] = {
      {L"((%t))", "() 括弧が二重に定義されています"},
      {L"a)", "')' 括弧に対応する '(' 括弧がありません"},
      {L"%q", "%q は定義されていないトークンタイプの指定です"},
      {L"%", "% は定義されていないトークンタイプの指定です"},
      {L"%4z", "%## による文字コードの書式が不正です"},
      {L"[x (y (z)]", "() 括弧が二重に定義されています"},
  };
  for (const auto &row : kCases) {
    SUsageMatcher matcher;
    SParserErrorLogger errors;
    EXPECT_EQ(matcher.SetUsage(row.usage, &errors), 1) << row.message;
    // Just one error even for "[x (y (z)]", which also leaves a bracket open.
    ASSERT_EQ(errors.errors.GetLength(), 1u) << row.message;
    EXPECT_EQ(U8(errors.errors[0]->message), row.message);
  }
  // Brackets nested beyond the limit are refused instead of exhausting the stack.
  std::wstring deep(5000, L'[');
  SUsageMatcher matcher;
  // With no logger the return value alone tells of the failure.
  EXPECT_EQ(matcher.SetUsage(deep.c_str(), nullptr), 1);
}

TEST(UsageMatcher, FindWithoutMovingAndWithoutUsage) {
  SUsageMatcher matcher;
  SStringParser parser(L"one two three");
  // Before a usage is set, a search finds nothing and ParseNext reports failure.
  EXPECT_EQ(matcher.Find(parser, SUsageMatcher::utWildCardToken), -1);
  SStringArray parameters;
  EXPECT_EQ(matcher.ParseNext(parser, &parameters, nullptr), 1);
  EXPECT_EQ(matcher.FindUsage(parser, L"three", SUsageMatcher::utWildCardToken, nullptr), 8);
  EXPECT_EQ(parser.GetPosition(), 0u);
  // "three" starts at 8 and its "ee" at 11: without the token flag a hit can lie inside a word.
  EXPECT_EQ(matcher.FindUsage(parser, L"&ee&", 0, nullptr), 11);
}
