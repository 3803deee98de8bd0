/*
 * Pins the string hash to known values, then checks the tables keyed by string records and hashes:
 * one that keeps adding order, one with a limit that drops the entry unused longest, and the
 * global map that interns strings through a table of its own. Callers pass the hash along with the
 * key, so the tests get it from Hash. The global map exists only while something is attached to
 * it, which MapScope does for a block of code.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rxs2/core/rxs_global_string_map.h"
#include "rxs2/core/rxs_hash_table.h"

using namespace RXS;

namespace {

uint32_t Hash(const tRXSString &s) { return HashString(s.Record()); }

TEST(RxsHash, KnownValues) {
  // Lengths on each side of four units, and units past a byte.
  const struct {
    std::u16string text;
    uint32_t hash;
  } rows[] = {
      {u"abc", 0xED131F5Bu},
      {u"abcd", 0xCD8B6206u},
      {u"abcde", 0xB98559FCu},
      {u"north/item123", 0xC1800AE9u},
      {u"\u3042\u3044\u3046\u3048\u304a\u304b\u304d\u304f\u3051", 0x53AA7D37u},
  };
  for (const auto &row : rows)
    EXPECT_EQ(Hash(tRXSString(row.text.c_str())), row.hash) << row.text.size() << " units";
  EXPECT_EQ(HashString(nullptr), 0u);
}

TEST(RxsOrderedHashTable, AddFindReplaceRemoveKeepOrder) {
  tRXSOrderedHashTable<int, 4> table;
  std::vector<tRXSString> keys;
  for (int i = 0; i < 10; ++i) keys.emplace_back(tRXSString(std::u16string(1, char16_t(u'a' + i)).c_str()));
  for (int i = 0; i < 10; ++i) table.Add(keys[i].Record(), Hash(keys[i]), i);
  EXPECT_EQ(table.Count(), 10u);
  for (int i = 0; i < 10; ++i) {
    tRXSString equal(keys[i].c_str());  // another record with the same text
    auto *e = table.Find(equal.Record(), Hash(equal));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Val, i);
  }
  // Adding a key again replaces its value and moves it to the newest end: the count stays 10 and
  // 33 is newest, not key 9's value.
  table.Add(keys[3].Record(), Hash(keys[3]), 33);
  EXPECT_EQ(table.Count(), 10u);
  EXPECT_EQ(table.Newest()->Val, 33);
  EXPECT_EQ(table.Oldest()->Val, 0);

  tRXSString missing(u"zz");
  EXPECT_FALSE(table.Remove(missing.Record(), Hash(missing)));
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(table.Remove(keys[i].Record(), Hash(keys[i]))) << i;
  EXPECT_EQ(table.Count(), 0u);
  EXPECT_EQ(table.Newest(), nullptr);
  EXPECT_EQ(table.Oldest(), nullptr);
  for (auto &k : keys) EXPECT_FALSE(k.Record()->IsShared()) << "the table released its keys";

  table.Add(nullptr, 0, 7);
  ASSERT_NE(table.Find(nullptr, 0), nullptr);
  // Hash 0 matches the null key's entry, so this miss shows that the key is compared as well.
  EXPECT_EQ(table.Find(keys[0].Record(), 0), nullptr);
}

TEST(RxsLRUHashTable, DropsLeastRecentlyUsed) {
  tRXSLRUHashTable<int, 8> table(3);
  tRXSString a(u"a"), b(u"b"), c(u"c"), d(u"d");
  table.Add(a.Record(), Hash(a), 1);
  table.Add(b.Record(), Hash(b), 2);
  table.Add(c.Record(), Hash(c), 3);
  ASSERT_NE(table.Find(a.Record(), Hash(a)), nullptr);  // a is now the newest
  std::vector<int> dropped;
  // The Find left b as the least recently used, so b's 2 goes to the callback as d comes in.
  table.Add(d.Record(), Hash(d), 4, [&](int &v) { dropped.push_back(v); });
  EXPECT_EQ(dropped, std::vector<int>{2});
  EXPECT_EQ(table.Count(), 3u);
  EXPECT_EQ(table.Find(b.Record(), Hash(b)), nullptr);
}

struct MapScope {
  MapScope() { AttachGlobalStringMap(); }
  ~MapScope() { DetachGlobalStringMap(); }
};

TEST(RxsGlobalStringMap, InternsWhileAnEngineIsAlive) {
  tRXSString name(u"member");
  EXPECT_EQ(InternGlobalString(name).Record(), name.Record()) << "no map: the string itself";
  {
    MapScope one;
    tRXSString first = InternGlobalString(tRXSString(u"member"));
    tRXSString second = InternGlobalString(tRXSString(u"member"));
    EXPECT_EQ(first.Record(), second.Record());
    EXPECT_EQ(first.Record()->HashHint, Hash(first));
    {
      // A second attach only raises the count, and leaving this block lowers it without ending the
      // map.
      MapScope two;
      EXPECT_EQ(GlobalStringMapPointer()->EngineCount, 2u);
    }
    EXPECT_NE(GlobalStringMapPointer(), nullptr);
  }
  EXPECT_EQ(GlobalStringMapPointer(), nullptr);
}

TEST(RxsGlobalStringMap, FiveThousandAndOneDropsTheFirst) {
  MapScope scope;
  tRXSString first = InternGlobalString(tRXSString(u"name0"));
  for (int i = 1; i <= 5000; ++i) {
    std::u16string text = u"name";
    for (char ch : std::to_string(i)) text += char16_t(ch);
    InternGlobalString(tRXSString(text.c_str()));
  }
  EXPECT_EQ(GlobalStringMapPointer()->Table.Count(), 5000u);
  tRXSString again = InternGlobalString(tRXSString(u"name0"));
  // name0 to name5000 are 5001 names for 5000 places, so name0 went out. first still holds the old
  // record, so the new one can't share its address and the comparison is reliable.
  EXPECT_NE(again.Record(), first.Record());
  tRXSString second = InternGlobalString(tRXSString(u"name2"));
  EXPECT_EQ(InternGlobalString(tRXSString(u"name2")).Record(), second.Record());
}

}  // namespace
