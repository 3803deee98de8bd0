// A member looked up by a key record the caller holds (a key made at run time, d[r + '/' + p]):
// hashed once into the record, matched by the record, its length and then its units. Each answer
// is checked against the table's own look-up by text.
#include <gtest/gtest.h>

#include <string>

#include "rxs2/core/rxs_custom_object.h"
#include "rxs2/core/rxs_hash_table.h"
#include "rxs_test_support.h"

using namespace RXS;

namespace {

// A record of exactly these units, zero units included.
tRXSString Units(const std::u16string &units) {
  tRXSVariantString *r = AllocVariantStringLength(units.size());
  char16_t *t = r->MutableText();
  for (size_t i = 0; i < units.size(); ++i) t[i] = units[i];
  return tRXSString::Adopt(r);
}

struct Table {
  tRXSCustomObject *obj = new tRXSCustomObject(3);
  ~Table() { obj->Release(); }
  // Each member under a record of its own units, as a store by a made key names it.
  void Add(const std::u16string &name, int64_t value) {
    tRXSString record = Units(name);
    tRXSVariant v = tRXSVariant::FromInteger(value);
    ASSERT_EQ(obj->PropSetByString(MemberFlag::MemberEnsure, record.Record(), &v, obj), Ok);
  }
  // The value by the record, or -1 for none.
  int64_t ByRecord(const tRXSString &key) {
    tRXSVariant *v = obj->MemberValueOf(key.Record());
    return v ? v->AsInteger() : -1;
  }
  // The value by the table's look-up of the text (up to its first zero unit), or -1 for none.
  int64_t ByText(const tRXSString &key) {
    tRXSCustomObject::Member *m = obj->Find(key.c_str(), nullptr);
    return m ? m->Value.AsInteger() : -1;
  }
};

TEST(RxsMadeKeyLookup, ARecordFindsWhatTheTextFinds) {
  const std::u16string longName = u"a name longer than the inline room";
  // Pairs of one length and one hash: told apart by the units of the first four and of the rest.
  const std::u16string sameHash4a = u"ab\u3f9f\u15d6", sameHash4b = u"ab\u3fa1\u3eb8";
  const std::u16string sameHash6a = u"abcd\u4197\u5f35", sameHash6b = u"abcd\u419a\u6318";
  ASSERT_EQ(HashText(sameHash4a.data(), 4), HashText(sameHash4b.data(), 4));
  ASSERT_EQ(HashText(sameHash6a.data(), 6), HashText(sameHash6b.data(), 6));
  Table t;
  int64_t n = 1;
  for (const std::u16string &name :
       {std::u16string(u"x"), std::u16string(u"abcd"), std::u16string(u"abce"), std::u16string(u"abcde"),
        std::u16string(u"north/item123"), std::u16string(u"north/item124"), std::u16string(u"zorth/item123"),
        std::u16string(u"ab\0cd", 5), longName, sameHash4a, sameHash4b, sameHash6a, sameHash6b})
    t.Add(name, n++);
  // Enough members that the table grows and chains, before and after the ones above.
  for (int i = 0; i < 200; ++i) t.Add(u"filler" + std::u16string(1, char16_t(u'A' + i % 26)) + char16_t(u'a' + i / 26), 1000 + i);
  struct Row {
    const char *name;
    std::u16string key;
    int64_t expected;
  };
  const Row rows[] = {
      {"one unit", u"x", 1},
      {"four units, the last differing from a neighbour's", u"abcd", 2},
      {"four units, the neighbour", u"abce", 3},
      {"five units, one step and a unit", u"abcde", 4},
      {"a made key", u"north/item123", 5},
      {"its last unit differs", u"north/item124", 6},
      {"its first unit differs", u"zorth/item123", 7},
      {"a name that holds a zero unit matches up to it", u"ab", 8},
      {"a prefix of a member", u"abc", -1},
      {"longer than a member", u"abcdef", -1},
      {"longer than the inline room", longName, 9},
      {"a filler after growth", u"fillerHa", 1007},
      {"not there at all", u"nowhere/item000", -1},
      {"one hash, four units", sameHash4a, 10},
      {"one hash, four units, the other", sameHash4b, 11},
      {"one hash, six units", sameHash6a, 12},
      {"one hash, six units, the other", sameHash6b, 13},
  };
  for (const Row &row : rows) {
    tRXSString key = Units(row.key);
    ASSERT_EQ(t.ByText(key), row.expected) << row.name << ": the table's own look-up";
    // Twice each: the first hashes the record, the second trusts that hash.
    EXPECT_EQ(t.ByRecord(key), row.expected) << row.name;
    EXPECT_EQ(t.ByRecord(key), row.expected) << row.name << ", again";
    tRXSString other = Units(row.key);
    EXPECT_EQ(t.ByRecord(other), row.expected) << row.name << ", another record of the text";
  }
}

TEST(RxsMadeKeyLookup, ATextChangedInPlaceIsHashedAfresh) {
  Table t;
  t.Add(u"k1", 1);
  t.Add(u"k12", 12);
  tRXSString key = Units(u"k1");
  EXPECT_EQ(t.ByRecord(key), 1);
  ASSERT_NE(key.Record()->HashHint, 0u);
  // Held once, so the append grows this very record.
  key.Append(u"2", 1);
  EXPECT_EQ(key.Record()->HashHint, 0u);
  EXPECT_EQ(t.ByRecord(key), 12);
  EXPECT_EQ(key.Record()->HashHint, HashString(key.Record()));
}

}  // namespace
