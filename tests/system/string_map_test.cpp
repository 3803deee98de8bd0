/*
 * Tests a map from names to strings that keeps its entries sorted by the 16-bit units of the name,
 * so an index is also a place in the order. Setting a value returns that index, and setting an
 * existing name replaces the value without adding an entry. The helpers read the names back in
 * index order, so the tests can compare the whole order at once.
 */
#include "system/string/s_string_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace SSystem;

// Works on a copy of the stored name; a null wide text becomes empty, since a std::wstring cannot
// be built from null.
std::wstring Name(const SStringMap &map, uint32_t index) {
  SString copy(map[index]->name);
  const wchar_t *wide = copy.GetWideCharArray();
  return wide ? wide : L"";
}

std::vector<std::wstring> Names(const SStringMap &map) {
  std::vector<std::wstring> names;
  for (uint32_t i = 0; i < map.GetLength(); ++i) names.push_back(Name(map, i));
  return names;
}

TEST(StringMapTest, KeepsNamesSortedAndReplacesValues) {
  SStringMap map;
  // The result is the place at the time of the call: "a" then goes in front and moves "b" to 1.
  EXPECT_EQ(map.SetValue(L"b", new SString(L"2")), 0);
  EXPECT_EQ(map.SetValue(L"a", new SString(L"1")), 0);
  EXPECT_EQ(map.SetValue(L"c", new SString(L"3")), 2);
  EXPECT_EQ(Names(map), (std::vector<std::wstring>{L"a", L"b", L"c"}));
  EXPECT_EQ(map.SetValue(L"a", new SString(L"one")), 0);
  EXPECT_EQ(map.GetLength(), 3u);
  EXPECT_EQ(map.GetValue(L"a")->Compare(L"one"), 0);
  EXPECT_EQ(map.SetValue(L"ab", nullptr), 1);
  // Case counts, and "A" (0x41) sorts before "a" (0x61).
  EXPECT_EQ(map.SetValue(L"A", new SString(L"upper")), 0);
  EXPECT_EQ(Names(map), (std::vector<std::wstring>{L"A", L"a", L"ab", L"b", L"c"}));
  EXPECT_EQ(map.Find(L"ab"), 2);
  EXPECT_EQ(map.GetValue(L"ab"), nullptr);  // stored without a value
  EXPECT_EQ(map.Find(L"abc"), -1);
  EXPECT_EQ(map.Find(L"B"), -1);
}

TEST(StringMapTest, NullAndEmptyNamesAreOneKey) {
  SStringMap map;
  map.SetValue(L"k", new SString(L"v"));
  // The null name goes in before "k" at 0; the empty name then finds that entry and replaces its
  // value, so the length stays 2.
  EXPECT_EQ(map.SetValue(nullptr, new SString(L"null")), 0);
  EXPECT_EQ(map.SetValue(L"", new SString(L"empty")), 0);
  EXPECT_EQ(map.GetLength(), 2u);
  EXPECT_EQ(map.GetValue(nullptr)->Compare(L"empty"), 0);
  EXPECT_EQ(map.Find(L""), 0);
}

// A name above U+FFFF is stored as its surrogate pair and found again by its own wide text, by
// that text set a second time (one entry, its value replaced) and by the pair's units widened
// one by one (the form a stored text hands out); its place follows the stored units.
TEST(StringMapTest, NamesBeyondTheBasicPlaneAreFoundByTheirOwnText) {
  struct Row {
    const char *name;
    const wchar_t *set;     // set twice
    const wchar_t *units;   // the same name as stored units, widened one by one
    uint32_t storedLength;
  };
  // U+1D453 is stored as D835 DC53, two units. A value past U+10FFFF has no pair and is stored as
  // the single unit FFFD, so "x" and it make a length of 2.
  const Row rows[] = {
      {"math italic f", L"\U0001D453", L"\xD835\xDC53", 2},
      {"emoji between letters", L"a\U0001F600b", L"a\xD83D\xDE00" L"b", 4},
      {"two in a row", L"\U0001F600\U0001D453", L"\xD83D\xDE00\xD835\xDC53", 4},
      {"past U+10FFFF", L"x\x110000", L"x\xFFFD", 2},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    SStringMap map;
    // As whole numbers the emoji would sort after U+FFFF; as units, from D83D on, they sort before
    // it. This entry therefore has to stay last.
    map.SetValue(L"\xFFFF", new SString(L"last"));
    map.SetValue(L"a", new SString(L"first"));
    map.SetValue(row.set, new SString(L"1"));
    map.SetValue(row.set, new SString(L"2"));
    ASSERT_EQ(map.GetLength(), 3u);
    const int64_t at = map.Find(row.set);
    ASSERT_GE(at, 0);
    EXPECT_EQ(map[static_cast<uint32_t>(at)]->name.GetLength(), row.storedLength);
    EXPECT_EQ(map.GetValue(row.set)->Compare(L"2"), 0);
    EXPECT_EQ(map.Find(row.units), at);
    EXPECT_EQ(Name(map, 2), L"\xFFFF");  // surrogate units sort below U+FFFF
  }
}

TEST(StringMapTest, AgreesWithASortedVectorOnRandomNames) {
  // The fixed seed makes each run the same. Up to three letters out of three allow only 1 + 3 + 9
  // + 27 = 40 names, so the 500 draws repeat many and test replacement too.
  std::mt19937 random(7);
  SStringMap map;
  std::vector<std::wstring> expected;
  for (int i = 0; i < 500; ++i) {
    std::wstring name;
    const int length = static_cast<int>(random() % 4);
    for (int j = 0; j < length; ++j) name += static_cast<wchar_t>(L'a' + random() % 3);
    map.SetValue(name.c_str(), new SString(name.c_str()));
    if (std::find(expected.begin(), expected.end(), name) == expected.end()) {
      expected.push_back(name);
    }
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Names(map), expected);
  for (const std::wstring &name : expected) {
    const int64_t index = map.Find(name.c_str());
    ASSERT_GE(index, 0);
    EXPECT_EQ(Name(map, static_cast<uint32_t>(index)), name);
  }
}

TEST(StringMapTest, RemoveAllEmptiesTheMap) {
  SStringMap map;
  // Emptying a map that never held anything must work as well.
  map.RemoveAll();
  EXPECT_EQ(map.GetLength(), 0u);
  map.SetValue(L"a", new SString(L"1"));
  map.RemoveAll();
  EXPECT_EQ(map.GetLength(), 0u);
  EXPECT_EQ(map.Find(L"a"), -1);
}

}  // namespace
