// The index of an image's "Q::name" symbols that class lookups consult before trying a prefix:
// it must never leave out a qualifier the symbols hold (a class would go unfound), including
// names added after it was built, a table emptied and filled again, and names beyond U+FFFF.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lindrel/compiler/expressions/names/scoped_symbol_index.h"

namespace {

void AddName(BVSMovena2::ImportTable& table, const std::u16string& name) {
  table.Add(name.data(), static_cast<std::uint32_t>(name.size()));
}

// Which of the prefixes the index holds for the name.
std::vector<std::wstring> Held(ScopedSymbolIndex& index, BVSMovena2::ImportTable& table, const std::wstring& name,
                               const std::vector<std::wstring>& prefixes) {
  index.Update(table);
  std::vector<std::wstring> held;
  const ScopedQualifiers* qualifiers = index.Find(table, name.c_str(), name.size());
  if (qualifiers == nullptr) return held;
  for (const std::wstring& prefix : prefixes) {
    if (qualifiers->Holds(prefix.c_str(), prefix.size())) held.push_back(prefix);
  }
  return held;
}

}  // namespace

TEST(ScopedSymbolIndex, HoldsExactlyTheQualifiersOfTheName) {
  BVSMovena2::ImportTable table;
  for (const char16_t* name : {u"Item", u"A::Item", u"A::B::Item", u"AB::Items", u"C::Item::Part", u"D:Item",
                               u"\xD83D\xDE00::Item", u"E::Item"}) {
    AddName(table, name);
  }
  ScopedSymbolIndex index;
  const std::vector<std::wstring> prefixes = {L"A", L"A::B", L"AB", L"C", L"C::Item", L"D", L"D:", L"\U0001F600",
                                              L"E", L"B", L""};
  EXPECT_EQ(Held(index, table, L"Item", prefixes),
            (std::vector<std::wstring>{L"A", L"A::B", L"\U0001F600", L"E"}));
  EXPECT_EQ(Held(index, table, L"Part", prefixes), (std::vector<std::wstring>{L"C::Item"}));
  EXPECT_EQ(Held(index, table, L"Item::Part", prefixes), (std::vector<std::wstring>{L"C"}));
  EXPECT_EQ(Held(index, table, L"B::Item", prefixes), (std::vector<std::wstring>{L"A"}));
  EXPECT_TRUE(Held(index, table, L"Other", prefixes).empty());
  EXPECT_TRUE(Held(index, table, L"Items", {L"A"}).empty());
}

TEST(ScopedSymbolIndex, FollowsNamesAddedLaterAndATableEmptied) {
  BVSMovena2::ImportTable table;
  AddName(table, u"A::Item");
  ScopedSymbolIndex index;
  EXPECT_EQ(Held(index, table, L"Item", {L"A", L"B"}), (std::vector<std::wstring>{L"A"}));
  AddName(table, u"B::Item");
  EXPECT_EQ(Held(index, table, L"Item", {L"A", L"B"}), (std::vector<std::wstring>{L"A", L"B"}));
  // Emptied and filled to the same count: the old names must not linger.
  table.Clear();
  AddName(table, u"C::Item");
  AddName(table, u"D::Item");
  EXPECT_EQ(Held(index, table, L"Item", {L"A", L"B", L"C", L"D"}), (std::vector<std::wstring>{L"C", L"D"}));
}
