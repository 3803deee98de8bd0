#include <algorithm>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "calmeth/values/member/cm_script_owner.h"
#include "calmeth_fixture.h"

namespace {

using Calmeth::CMObject;
using Calmeth::CMScriptOwner;
using CalmethTest::ProbeLog;
using CalmethTest::ProbeValue;

class MemberTable : public CalmethTest::CalmethTestBase {
 protected:
  std::vector<std::u16string> Names(const CMScriptOwner &table) {
    std::vector<std::u16string> names;
    for (uint32_t i = 0; i < table.GetMemberCount(); ++i) {
      const SSystem::SString &name = table.GetEntry(i)->name;
      names.emplace_back(name.GetText() ? name.GetText() : u"", name.GetLength());
    }
    return names;
  }
};

TEST_F(MemberTable, NamesSortByCodeUnitsWithPrefixesFirst) {
  CMScriptOwner table;
  for (const wchar_t *name : {L"b", L"ab", L"", L"a", L"B", L"\U0001F600", L"\uFFFF"}) {
    table.SetMemberValue(ctx_, name, nullptr);
  }
  // U+1F600 is stored as the pair D83D DE00, which sorts below U+FFFF.
  const std::vector<std::u16string> expected = {u"", u"B", u"a", u"ab", u"b", u"\U0001F600", u"\uFFFF"};
  EXPECT_EQ(Names(table), expected);
  uint32_t position = 99;
  EXPECT_TRUE(table.Search(nullptr, position));
  EXPECT_EQ(position, 0u);
  EXPECT_FALSE(table.Search(L"aa", position));
  EXPECT_EQ(position, 3u);
}

TEST_F(MemberTable, ANameWithAZeroUnitComparesWithoutReadingPastTheKey) {
  SSystem::SString stored(L"a");
  stored.AppendUTF16(u"\0b", 2);
  EXPECT_GT(CMScriptOwner::CompareName(stored, L"a"), 0);
  EXPECT_LT(CMScriptOwner::CompareName(SSystem::SString(L"a"), L"a\u0001"), 0);
  EXPECT_EQ(CMScriptOwner::CompareName(SSystem::SString(), L""), 0);
}

// A name above U+FFFF given as whole characters (as a native names a member) is stored once and
// found again by those characters, by its stored units widened one by one (as a script's
// text names it) and by a text of those units, in a scanned table and in an indexed one.
TEST_F(MemberTable, NamesAboveTheBasicPlaneAreFoundByTheirCharacters) {
  struct Row {
    const char *name;
    const wchar_t *characters;
    const wchar_t *units;
  };
  const Row rows[] = {
      {"alone", L"\U0001D453", L"\xD835\xDC53"},
      {"between letters", L"a\U0001F600b", L"a\xD83D\xDE00" L"b"},
      {"last of two", L"\U0001F600\U0001D453", L"\xD83D\xDE00\xD835\xDC53"},
      {"past U+10FFFF", L"x\x110000", L"x\xFFFD"},
  };
  for (const uint32_t others : {0u, 300u}) {
    for (const Row &row : rows) {
      SCOPED_TRACE(std::string(row.name) + (others != 0 ? ", indexed" : ", scanned"));
      CMScriptOwner table;
      for (uint32_t i = 0; i < others; ++i) table.SetMemberValue(ctx_, (L"k" + std::to_wstring(i)).c_str(), nullptr);
      table.SetMemberValue(ctx_, L"\uFFFF", nullptr);
      table.SetMemberValue(ctx_, row.characters, nullptr);
      table.SetMemberValue(ctx_, row.characters, nullptr);
      ASSERT_EQ(table.GetMemberCount(), others + 2);
      const CMScriptOwner::Entry *entry = table.FindEntry(row.characters);
      ASSERT_NE(entry, nullptr);
      EXPECT_EQ(table.FindEntry(row.units), entry);
      SSystem::SString text(row.units);
      EXPECT_EQ(table.FindText(text), entry);
      uint32_t position = 0;
      EXPECT_TRUE(table.Search(row.characters, position));
      EXPECT_EQ(table.GetEntry(position), entry);
      EXPECT_EQ(CMScriptOwner::NameBit(row.characters), CMScriptOwner::NameBit(entry->name));
    }
  }
}

TEST_F(MemberTable, StoresReplaceAndReleaseTheOldValue) {
  ProbeLog log;
  CMScriptOwner table;
  auto *first = new ProbeValue(Calmeth::kKindOther, nullptr, &log);
  EXPECT_EQ(table.SetMemberValue(ctx_, L"x", first), first);
  EXPECT_EQ(first->GetReferenceCount(), 2);
  ctx_->ReleaseObject(first);
  CMObject *second = ctx_->NewInt32Number(3);
  table.SetMemberValue(ctx_, L"x", second);
  ctx_->ReleaseObject(second);
  EXPECT_EQ(log.deletions, 1);
  EXPECT_EQ(table.GetMemberCount(), 1u);
  CMObject *read = table.GetMemberValue(L"x");
  EXPECT_EQ(read, second);
  EXPECT_EQ(read->GetReferenceCount(), 2);
  ctx_->ReleaseObject(read);
  EXPECT_EQ(table.GetMemberValue(L"y"), nullptr);
  EXPECT_EQ(table.GetMemberValueAt(1), nullptr);
}

TEST_F(MemberTable, TheEntryArrayGrowsByHalfInStepsOfEight) {
  CMScriptOwner table;
  std::vector<uint32_t> capacities;
  for (int i = 0; i < 20; ++i) {
    table.SetMemberValue(ctx_, std::to_wstring(100 + i).c_str(), nullptr);
    if (capacities.empty() || capacities.back() != table.GetMemberCapacity()) {
      capacities.push_back(table.GetMemberCapacity());
    }
  }
  EXPECT_EQ(capacities, (std::vector<uint32_t>{8, 16, 24}));
  EXPECT_EQ(CMScriptOwner::GrownCapacity(8, 40), 40u);
  EXPECT_EQ(CMScriptOwner::GrownCapacity(0, 0), 0u);
}

TEST_F(MemberTable, SlotsAndRemovalsKeepTheRestInOrder) {
  CMScriptOwner table;
  for (const wchar_t *name : {L"a", L"b", L"c", L"d"}) table.SetMemberValue(ctx_, name, nullptr);
  table.RemoveMembers(1, 2);
  EXPECT_EQ(Names(table), (std::vector<std::u16string>{u"a", u"d"}));
  table.RemoveMembers(1, 50);  // clipped
  EXPECT_EQ(Names(table), (std::vector<std::u16string>{u"a"}));
  table.InsertEmptySlots(7, 2);  // at the end
  EXPECT_EQ(table.GetMemberCount(), 3u);
  EXPECT_EQ(table.GetEntry(1), nullptr);
  EXPECT_EQ(table.GetMemberValueAt(1), nullptr);
  table.RemoveMembers(1, 2);
  table.RemoveAllMembers();
  EXPECT_EQ(table.GetMemberCount(), 0u);
  EXPECT_EQ(table.GetMemberCapacity(), 8u);
  table.ClearMembers();
  EXPECT_EQ(table.GetMemberCapacity(), 0u);
}

// Entries whose members left are taken again, first, also once the table has grown past
// the capacity they were kept at, or been copied over (at most kSpareEntryLimit are kept).
TEST_F(MemberTable, KeptEntriesServeTheNextMembersAcrossGrowth) {
  CMScriptOwner table;
  for (const wchar_t *name : {L"a", L"b", L"c"}) table.SetMemberValue(ctx_, name, nullptr);
  std::vector<const CMScriptOwner::Entry *> kept;
  for (uint32_t i = 0; i < 3; ++i) kept.push_back(table.GetEntry(i));
  table.RemoveAllMembers();
  EXPECT_EQ(table.GetNameBits(), 0u);
  const wchar_t *names[] = {L"k0", L"k1", L"k2", L"k3", L"k4", L"k5", L"k6", L"k7", L"k8", L"k9"};
  for (const wchar_t *name : names) table.SetMemberValue(ctx_, name, nullptr);
  EXPECT_EQ(table.GetMemberCapacity(), 16u);
  uint32_t reused = 0;
  for (uint32_t i = 0; i < table.GetMemberCount(); ++i) {
    for (const CMScriptOwner::Entry *entry : kept) reused += table.GetEntry(i) == entry ? 1 : 0;
  }
  EXPECT_EQ(reused, 3u);
  EXPECT_EQ(Names(table).front(), u"k0");

  CMScriptOwner source;
  source.SetMemberValue(ctx_, L"z", nullptr);
  kept.assign({table.GetEntry(0)});
  table.RemoveMembers(0, 1);
  table.CloneMembersFrom(ctx_, source);  // empties the table, then takes kept entries
  ASSERT_EQ(table.GetMemberCount(), 1u);
  EXPECT_EQ(Names(table), (std::vector<std::u16string>{u"z"}));
  EXPECT_EQ(table.GetEntry(0)->value, nullptr);
}

TEST_F(MemberTable, CopiesCloneEveryValueIntoAnExactArray) {
  ProbeLog log;  // outlives the tables, whose ends delete the probes
  CMScriptOwner source;
  auto *value = new ProbeValue(Calmeth::kKindOther, nullptr, &log);
  source.SetMemberValue(ctx_, L"v", value);
  ctx_->ReleaseObject(value);
  source.SetMemberValue(ctx_, L"n", nullptr);

  CMScriptOwner copy;
  copy.DuplicateMembersFrom(ctx_, source);
  EXPECT_EQ(copy.GetMemberCapacity(), 2u);
  EXPECT_EQ(Names(copy), (std::vector<std::u16string>{u"n", u"v"}));
  EXPECT_EQ(copy.GetEntry(0)->value, nullptr);
  ASSERT_NE(copy.GetEntry(1)->value, nullptr);
  EXPECT_NE(copy.GetEntry(1)->value, value);
  copy.CloneMembersFrom(ctx_, source);  // replaces what was there
  EXPECT_EQ(copy.GetMemberCount(), 2u);
  EXPECT_EQ(log.deletions, 1);
}

// Past kIndexedCount members a table finds names through its index and takes new ones at an
// unsorted tail: positions, listing and lookups must still be those of one sorted table,
// through removals, replacements and a refill.
TEST_F(MemberTable, ALargeTableKeepsItsOrderAndFindsEveryName) {
  CMScriptOwner table;
  std::vector<std::u16string> expected;
  std::vector<std::wstring> keys;
  for (int i = 0; i < 300; ++i) {
    // Scrambled, with prefixes of one another ("k1", "k13", "k137") and a descending run.
    keys.push_back(L"k" + std::to_wstring((i * 137) % 300));
    if (i % 50 == 0) keys.push_back(std::wstring(1, static_cast<wchar_t>(L'z' - i / 50)));
    // Names that differ only past their eighth unit, or by length there.
    if (i % 20 == 0) keys.push_back(L"shared_prefix_" + std::to_wstring(300 - i));
  }
  keys.push_back(L"");
  for (const std::wstring &key : keys) {
    table.SetMemberValue(ctx_, key.c_str(), nullptr);
    expected.emplace_back(key.begin(), key.end());
  }
  std::sort(expected.begin(), expected.end());
  ASSERT_EQ(Names(table), expected);

  CMObject *seven = ctx_->NewInt32Number(7);
  table.SetMemberValue(ctx_, L"k42", seven);  // replaced, not added
  table.SetMemberValue(ctx_, L"k42x", nullptr);  // joins after the listing
  EXPECT_EQ(table.GetMemberCount(), expected.size() + 1);
  CMObject *read = table.GetMemberValue(L"k42");
  EXPECT_EQ(read, seven);
  ctx_->ReleaseObject(read);
  ctx_->ReleaseObject(seven);
  table.SetMemberValue(ctx_, L"k42", nullptr);  // releases it before removals, which do not
  EXPECT_EQ(table.FindEntry(L"k4"), table.GetEntry(std::find(expected.begin(), expected.end(), u"k4") - expected.begin()));
  EXPECT_EQ(table.FindEntry(nullptr), table.GetEntry(0));  // the empty name
  EXPECT_EQ(table.FindEntry(L"k300"), nullptr);
  EXPECT_EQ(table.FindEntry(L"k4𐀀"), nullptr);

  // Removing by position leaves the index with the rest; removed names are gone.
  uint32_t position = 0;
  ASSERT_TRUE(table.Search(L"k42x", position));
  table.RemoveMembers(position, 1);
  for (int i = 0; i < 100; ++i) {
    ASSERT_TRUE(table.Search(keys[static_cast<size_t>(i)].c_str(), position));
    table.RemoveMembers(position, 1);
  }
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(table.FindEntry(keys[i].c_str()) != nullptr, i >= 100) << i;
  }
  for (int i = 0; i < 100; ++i) table.SetMemberValue(ctx_, keys[static_cast<size_t>(i)].c_str(), nullptr);
  EXPECT_EQ(Names(table), expected);

  table.RemoveAllMembers();
  table.SetMemberValue(ctx_, L"b", nullptr);
  table.SetMemberValue(ctx_, L"a", nullptr);
  EXPECT_EQ(Names(table), (std::vector<std::u16string>{u"a", u"b"}));
}

// A text's units find the entry its wide name finds, in a small table (a scan) and a large one
// (the index): prefixes, units above the sign bit, the empty name,
// and keys holding a 0 unit (whose wide name ends there) or none at all.
TEST_F(MemberTable, ATextFindsTheEntryItsWideNameFinds) {
  std::vector<std::u16string> names = {u"", u"a", u"ab", u"abc", u"b", u"B", u"\u8000x", u"\uFFFF", u"\U0001F600",
                                       u"kitchen:east", u"kitchen:north", u"kitchen:no"};
  std::vector<std::u16string> keys = names;
  // Absent keys include ones of a name's length with its first and last units.
  for (const char16_t *absent : {u"aa", u"abcd", u"c", u"kitchen:", u"kitchen:nort", u"\u8000", u"A", u"kitchen:ea_t",
                                 u"kitchen_east", u"a_c"}) {
    keys.push_back(absent);
  }
  keys.push_back(std::u16string(u"ab\0", 3));
  keys.push_back(std::u16string(u"a\0c", 3));
  for (const int size : {0, 40}) {
    SCOPED_TRACE(size);
    CMScriptOwner table;
    for (int i = 0; i < size; ++i) table.SetMemberValue(ctx_, (L"filler" + std::to_wstring(i)).c_str(), nullptr);
    for (const std::u16string &name : names) {
      SSystem::SString text;
      text.AppendUTF16(name.data(), static_cast<uint32_t>(name.size()));
      table.SetMemberValue(ctx_, text.GetWideCharArray(), nullptr);
    }
    for (size_t k = 0; k < keys.size(); ++k) {
      const std::u16string &key = keys[k];
      SSystem::SString text;
      text.AppendUTF16(key.data(), static_cast<uint32_t>(key.size()));
      SSystem::SString wide = text;
      EXPECT_EQ(table.FindText(text), table.FindEntry(wide.GetWideCharArray())) << k;
    }
    SSystem::SString none;
    EXPECT_EQ(table.FindText(none), table.FindEntry(nullptr));
    EXPECT_NE(table.FindText(none), nullptr);
  }
}

// Caches keep a table's address and version; a table made where a freed one stood, after
// the same number of changes, must not show the freed table's version.
TEST_F(MemberTable, ATableMadeAtAFreedTablesAddressNeverRepeatsItsVersion) {
  alignas(CMScriptOwner) unsigned char storage[sizeof(CMScriptOwner)];
  auto makeAndChange = [&] {
    CMScriptOwner *table = new (storage) CMScriptOwner;
    const uint64_t made = table->GetMemberVersion();
    table->SetMemberValue(ctx_, L"x", nullptr);
    const uint64_t changed = table->GetMemberVersion();
    EXPECT_NE(made, changed);
    table->~CMScriptOwner();
    return std::pair{made, changed};
  };
  const auto first = makeAndChange();
  const auto second = makeAndChange();
  EXPECT_NE(first.first, second.first);
  EXPECT_NE(first.second, second.second);
  EXPECT_NE(first.first, second.second);
}

}  // namespace
