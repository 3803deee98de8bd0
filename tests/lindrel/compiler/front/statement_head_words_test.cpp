// The table of statements' first words: what it keeps comes back for that word only, through
// its growths, and what it cannot keep is refused rather than kept in part.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lindrel/compiler/front/statement_head_words.h"

namespace {

// HashOf gets the same characters and length here as in AddWord, so a word looked up hashes just
// as it did when added; the empty word goes in with length 0.
BVSStatementHeadWords::Facts* FindWord(BVSStatementHeadWords& table, const std::wstring& word) {
  const auto length = static_cast<std::uint32_t>(word.size());
  return table.Find(word.data(), length, BVSStatementHeadWords::HashOf(word.data(), length));
}

BVSStatementHeadWords::Facts* AddWord(BVSStatementHeadWords& table, const std::wstring& word, int statement) {
  const auto length = static_cast<std::uint32_t>(word.size());
  BVSStatementHeadWords::Facts facts;
  facts.statement = static_cast<std::int16_t>(statement);
  // One more than the statement, so the two fields differ in each entry and a mix-up of them would
  // show: word 0 carries statement 0 and generation 1.
  facts.nonTypeGeneration = static_cast<std::uint32_t>(statement) + 1;
  return table.Add(word.data(), length, BVSStatementHeadWords::HashOf(word.data(), length), facts);
}

}  // namespace

TEST(StatementHeadWords, KeptWordsAnswerThroughGrowthAndOthersDoNot) {
  BVSStatementHeadWords table;
  std::vector<std::wstring> words;
  // Enough words for several growths; some are prefixes of others.
  for (int i = 0; i < 300; ++i) words.push_back(L"w" + std::to_wstring(i));
  // The words are all added before the first lookup, so an entry lost or altered by a later growth
  // fails in the loop below.
  for (std::size_t i = 0; i < words.size(); ++i) ASSERT_NE(AddWord(table, words[i], static_cast<int>(i)), nullptr);
  for (std::size_t i = 0; i < words.size(); ++i) {
    const BVSStatementHeadWords::Facts* facts = FindWord(table, words[i]);
    ASSERT_NE(facts, nullptr) << i;
    EXPECT_EQ(facts->statement, static_cast<int>(i));
    EXPECT_EQ(facts->nonTypeGeneration, i + 1);
  }
  const struct {
    const wchar_t* word;
    const char* why;
  } missing[] = {{L"w", "a prefix of every kept word"}, {L"w3000", "a longer word of the same start"},
                 {L"W1", "another case"}, {L"", "the empty word"}};
  for (const auto& row : missing) EXPECT_EQ(FindWord(table, row.word), nullptr) << row.why;

  // The limit is inclusive: a word of exactly kLongestWord characters is kept, one more gives
  // null. The longer word must also stay unfound although its first kLongestWord characters are
  // now a kept word.
  const std::wstring longest(BVSStatementHeadWords::kLongestWord, L'x');
  EXPECT_NE(AddWord(table, longest, 1), nullptr);
  EXPECT_EQ(AddWord(table, longest + L"x", 1), nullptr);
  EXPECT_EQ(FindWord(table, longest + L"x"), nullptr);

  table.Clear();
  EXPECT_EQ(FindWord(table, words[0]), nullptr);
  // Added again with 7 where it first had 0, so an entry surviving Clear could not pass for the
  // new one.
  ASSERT_NE(AddWord(table, words[0], 7), nullptr);
  EXPECT_EQ(FindWord(table, words[0])->statement, 7);
}
