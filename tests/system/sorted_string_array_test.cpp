#include <gtest/gtest.h>

#include <vector>

#include "system/string/s_int_array.h"
#include "system/string/s_sorted_string_array.h"

using SSystem::SIntArray;
using SSystem::SSortedStringArray;
using SSystem::SString;

namespace {

std::vector<int32_t> IndexOf(const SSortedStringArray &array) {
  return std::vector<int32_t>(array.index.items, array.index.items + array.index.count);
}

}  // namespace

TEST(SortedStringArray, NumbersFollowInsertionAndIndexFollowsNames) {
  SSortedStringArray array;
  EXPECT_EQ(array.Add(new SString(L"b")), 0);
  EXPECT_EQ(array.Add(new SString(L"a")), 1);
  EXPECT_EQ(array.Add(new SString(L"c")), 2);
  EXPECT_EQ(IndexOf(array), (std::vector<int32_t>{1, 0, 2}));
  EXPECT_EQ(array.Find(L"a"), 1);
  EXPECT_EQ(array.Find(L"c"), 2);
  EXPECT_EQ(array.Find(L"d"), -1);
}

TEST(SortedStringArray, DuplicateGetsNewNumberBesideTheOld) {
  SSortedStringArray array;
  for (const wchar_t *name : {L"m", L"a", L"z", L"m"}) array.Add(new SString(name));
  // The search stops at the equal name and the new number takes its place.
  EXPECT_EQ(IndexOf(array), (std::vector<int32_t>{1, 3, 0, 2}));
  EXPECT_EQ(array.GetCount(), 4u);
}

TEST(SortedStringArray, FindGivesTheLowestPlacedEqualNameAfterEveryChange) {
  SSortedStringArray array;
  for (const wchar_t *name : {L"m", L"a", L"z"}) array.Add(new SString(name));
  EXPECT_EQ(array.Find(L"m"), 0);
  // The later equal name goes before the one found so far.
  array.Add(new SString(L"m"));
  EXPECT_EQ(array.Find(L"m"), 3);
  array.Add(nullptr);  // a null string reads as empty
  EXPECT_EQ(array.Find(L""), 4);
  // Changed in place: found under the new text once the index is rebuilt.
  array.GetAt(1)->AssignWide(L"b");
  array.MarkStale();
  EXPECT_EQ(array.Find(L"a"), -1);
  array.RebuildIndex();
  EXPECT_EQ(array.Find(L"a"), -1);
  EXPECT_EQ(array.Find(L"b"), 1);
  EXPECT_EQ(array.Find(L"m"), 3);
  array.RemoveAll();
  EXPECT_EQ(array.Find(L"m"), -1);
  EXPECT_EQ(array.Add(new SString(L"m")), 0);
  EXPECT_EQ(array.Find(L"m"), 0);
}

TEST(SortedStringArray, PrefixAndEmptyNamesSortFirstAndUnitsCompareAsNumbers) {
  SSortedStringArray array;
  // U+FF21 (a 16-bit unit above every ASCII unit) sorts last; "ab" after its prefix "a".
  for (const wchar_t *name : {L"ab", L"\uFF21", L"a", L"", L"B"}) array.Add(new SString(name));
  EXPECT_EQ(IndexOf(array), (std::vector<int32_t>{3, 4, 2, 0, 1}));
  EXPECT_EQ(array.Find(L""), 3);
  EXPECT_EQ(array.Find(L"\uFF21"), 1);
}

TEST(SortedStringArray, StaleIndexIsRebuiltBeforeTheNextAdd) {
  SSortedStringArray array;
  array.Add(new SString(L"a"));
  array.Add(new SString(L"b"));
  array.GetAt(0)->AssignWide(L"c");  // changed in place
  array.MarkStale();
  array.Add(new SString(L"bb"));
  EXPECT_EQ(array.stale, 0);
  EXPECT_EQ(IndexOf(array), (std::vector<int32_t>{1, 2, 0}));
}

TEST(SortedStringArray, ManyNamesStayOrdered) {
  SSortedStringArray array;
  for (int i = 0; i < 300; ++i) {
    array.Add(new SString(static_cast<int64_t>((i * 7919) % 1000), 4, 10));
  }
  for (uint32_t i = 1; i < array.index.count; ++i) {
    const SString *before = array.GetAt(array.index.items[i - 1]);
    const SString *after = array.GetAt(array.index.items[i]);
    EXPECT_LE(SString(*before).Compare(SString(*after).GetWideCharArray()), 0) << i;
  }
  // Every name is found as the first of its equals in the index; others are not found.
  for (uint32_t i = 0; i < array.index.count; ++i) {
    const SString *text = array.GetAt(array.index.items[i]);
    const bool first = i == 0 || SString(*array.GetAt(array.index.items[i - 1])).Compare(SString(*text).GetWideCharArray()) != 0;
    if (first) {
      EXPECT_EQ(array.Find(text->GetText(), text->GetLength()), array.index.items[i]) << i;
    }
  }
  EXPECT_EQ(array.Find(L"1000"), -1);
  EXPECT_EQ(array.Find(L"00"), -1);
}

TEST(IntArray, InsertAtOpensZeroedItems) {
  struct Row {
    const char *name;
    uint32_t position, n;
    std::vector<int32_t> expected;
  };
  const Row rows[] = {
      {"past the end appends", 10, 2, {1, 2, 3, 0, 0}},
      {"at the front", 0, 1, {0, 1, 2, 3}},
      {"in the middle", 1, 2, {1, 0, 0, 2, 3}},
      {"none", 2, 0, {1, 2, 3}},
  };
  for (const Row &row : rows) {
    SIntArray array;
    for (int32_t v : {1, 2, 3}) array.Add(v);
    ASSERT_TRUE(array.InsertAt(row.position, row.n)) << row.name;
    EXPECT_EQ(std::vector<int32_t>(array.items, array.items + array.count), row.expected) << row.name;
  }
}
