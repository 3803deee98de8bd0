// The Hash's entry list against an ordered map: positions, keyed finds, insertion places and
// removals must agree with plain key order however the list has been split into chunks and
// indexed, through growth, splits, chunks that empty, and walks in either direction.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "lindrel/runtime/containers/bvs_hash_entries.h"
#include "lindrel/runtime/numbers/bvs_integer.h"

namespace {

using Model = std::map<std::wstring, int64_t>;

int64_t ValueOf(const BVSHashEntry *entry) {
  const BVSObject *value = entry->GetValue();
  return value != nullptr ? static_cast<const BVSInteger *>(value)->GetValue() : -1;
}

// Every position, walked forwards and then read backwards, and every key found by name.
void ExpectSame(const BVSHashEntries &entries, const Model &model, const std::string &when) {
  ASSERT_EQ(entries.GetLength(), model.size()) << when;
  uint32_t i = 0;
  for (const auto &[key, value] : model) {
    const BVSHashEntry *entry = entries.GetAt(i);
    ASSERT_NE(entry, nullptr) << when << " position " << i;
    ASSERT_EQ(std::wstring(entry->GetTag().GetText()), key) << when << " position " << i;
    ASSERT_EQ(ValueOf(entry), value) << when << " position " << i;
    ++i;
  }
  auto it = model.rbegin();
  for (uint32_t p = entries.GetLength(); p-- > 0; ++it) {
    ASSERT_EQ(std::wstring(entries.GetAt(p)->GetTag().GetText()), it->first) << when << " backwards " << p;
  }
  EXPECT_EQ(entries.GetAt(entries.GetLength()), nullptr) << when;
  i = 0;
  for (const auto &entry : model) {
    int position = -1;
    const BVSHashEntry *found = entries.FindElement(entry.first.c_str(), &position);
    ASSERT_NE(found, nullptr) << when;
    ASSERT_EQ(position, static_cast<int>(i)) << when << " key position";
    ++i;
  }
}

std::wstring KeyFor(uint32_t n) {
  // Keys of different lengths and prefixes of one another, with codes above 0xFFFF.
  std::wstring key = L"k" + std::to_wstring(n % 1000);
  if (n % 3 == 0) key += static_cast<wchar_t>(0x1F600 + n % 7);
  if (n % 5 == 0) key += std::to_wstring(n);
  return key;
}

TEST(HashEntries, AgreeWithKeyOrderThroughInsertsFindsAndRemovals) {
  BVSHashEntries entries;
  Model model;
  std::mt19937 random(165);
  for (uint32_t round = 0; round < 6000; ++round) {
    const std::wstring key = KeyFor(random() % 2500);
    const uint32_t op = random() % 10;
    if (op < 6) {
      int position = -1;
      BVSHashEntry *entry = entries.FindOrInsertElement(key.c_str(), &position);
      ASSERT_NE(entry, nullptr);
      entry->SetValue(new BVSInteger(round));
      model[key] = round;
      ASSERT_EQ(position, std::distance(model.begin(), model.find(key))) << "insert " << round;
    } else if (op < 8) {
      const auto at = model.lower_bound(key);
      EXPECT_EQ(entries.FindInsertPosition(key.c_str()), std::distance(model.begin(), at)) << round;
      EXPECT_EQ(entries.RemoveElement(key.c_str()), at != model.end() && at->first == key) << round;
      model.erase(key);
    } else if (!model.empty()) {
      const uint32_t position = random() % model.size();
      entries.RemoveAt(position);
      model.erase(std::next(model.begin(), position));
    }
    if (round % 500 == 0) ExpectSame(entries, model, "round " + std::to_string(round));
  }
  ExpectSame(entries, model, "end");
  // Emptying the front chunk by chunk keeps every later position right.
  while (model.size() > 100) {
    entries.RemoveAt(0);
    model.erase(model.begin());
  }
  ExpectSame(entries, model, "front removed");
  entries.RemoveAll();
  EXPECT_EQ(entries.GetLength(), 0u);
  EXPECT_EQ(entries.FindElement(L"k1"), nullptr);
  EXPECT_EQ(entries.FindInsertPosition(L"k1"), 0u);
}

TEST(HashEntries, PlacedEntriesKeepTheirPositionsAndStayFindable) {
  // Appending in order (as a load does) and inserting at a known place (as element-wise
  // assignment does) both go through the index.
  BVSHashEntries entries;
  Model model;
  for (uint32_t i = 0; i < 1000; ++i) {
    wchar_t key[16];
    swprintf(key, 16, L"a%05u", i * 2);
    ASSERT_NE(entries.Add(new BVSHashEntry(key, static_cast<uint32_t>(wcslen(key)), new BVSInteger(i))), nullptr);
    model[key] = i;
  }
  for (uint32_t i = 0; i < 1000; i += 7) {
    wchar_t key[16];
    swprintf(key, 16, L"a%05u", i * 2 + 1);
    const auto position = static_cast<uint32_t>(std::distance(model.begin(), model.lower_bound(key)));
    auto *entry = new BVSHashEntry(key, static_cast<uint32_t>(wcslen(key)), new BVSInteger(-7));
    ASSERT_EQ(entries.InsertAt(position, entry), entry);
    model[key] = -7;
  }
  ExpectSame(entries, model, "placed");
  // The empty key sorts first; a null key is the empty key.
  int position = -1;
  ASSERT_NE(entries.FindOrInsertElement(nullptr, &position), nullptr);
  EXPECT_EQ(position, 0);
  EXPECT_EQ(entries.FindElement(L"", &position), entries.GetAt(0));
  EXPECT_EQ(ValueOf(entries.GetAt(0)), -1);
}

// Keys that share long prefixes, are prefixes of one another or differ only in their last
// code, inserted in a scrambled order through several chunk splits: every insertion's position
// and every place asked for a key not held are those of plain key order.
TEST(HashEntries, KeysSharingPrefixesTakeTheirPlaceInKeyOrder) {
  const std::vector<std::wstring> stems = {L"chapter/scene/", L"chapter/scene/line", L"chapter/", L"", L"c",
                                           L"chapter/scene/line\x1F600", L"chapter/scenf"};
  BVSHashEntries entries;
  Model model;
  std::mt19937 random(43);
  for (uint32_t round = 0; round < 5000; ++round) {
    const uint32_t n = random() % 3000;
    std::wstring key = stems[n % stems.size()];
    if (n % 4 != 0) key += std::to_wstring(n / 7);
    if (n % 11 == 0) key += stems[0];
    if (random() % 8 == 0) {
      const std::wstring probe = key + L"0";
      ASSERT_EQ(entries.FindInsertPosition(probe.c_str()), std::distance(model.begin(), model.lower_bound(probe)))
          << "place of " << round;
      continue;
    }
    int position = -1;
    BVSHashEntry *entry = entries.FindOrInsertElement(key.c_str(), &position);
    ASSERT_NE(entry, nullptr);
    if (entry->GetValue() == nullptr) entry->SetValue(new BVSInteger(round));
    model.emplace(key, round);
    ASSERT_EQ(position, std::distance(model.begin(), model.find(key))) << "insert " << round;
  }
  ExpectSame(entries, model, "prefixes");
}

// Where codes of both signs meet, the order's code differences wrap and no prefix is shared by
// what lies between two keys: every place is the one comparing whole keys gives. In a single
// chunk that is a bisection over it after a look at its last key.
TEST(HashEntries, KeysWithNegativeCodesArePlacedByWholeComparisons) {
  const wchar_t codes[] = {L'a', L'b', static_cast<wchar_t>(0x60000000), static_cast<wchar_t>(-0x60000000),
                           static_cast<wchar_t>(-1), static_cast<wchar_t>(0x7FFFFFFF)};
  std::vector<std::wstring> keys;
  for (wchar_t x : codes) {
    for (wchar_t y : codes) keys.push_back(std::wstring(L"pre") + x + L"fix" + y);
  }
  for (uint32_t seed = 0; seed < 40; ++seed) {
    std::mt19937 random(seed);
    std::vector<std::wstring> held;  // the order the list must keep
    BVSHashEntries entries;
    for (uint32_t round = 0; round < 30; ++round) {
      const std::wstring &key = keys[random() % keys.size()];
      bool present = false;
      for (const std::wstring &h : held) present = present || h == key;
      uint32_t place = static_cast<uint32_t>(held.size());
      if (!present && !held.empty() && BVSHashEntries::CompareKeys(held.back().c_str(), key.c_str()) >= 0) {
        uint32_t lo = 0, hi = place;
        while (lo < hi) {
          const uint32_t mid = lo + (hi - lo) / 2;
          if (BVSHashEntries::CompareKeys(held[mid].c_str(), key.c_str()) < 0) {
            lo = mid + 1;
          } else {
            hi = mid;
          }
        }
        place = lo;
      }
      int position = -1;
      ASSERT_NE(entries.FindOrInsertElement(key.c_str(), &position), nullptr);
      if (present) continue;
      ASSERT_EQ(position, static_cast<int>(place)) << "seed " << seed << " round " << round;
      held.insert(held.begin() + place, key);
    }
    for (uint32_t i = 0; i < held.size(); ++i) {
      ASSERT_EQ(std::wstring(entries.GetAt(i)->GetTag().GetText()), held[i]) << "seed " << seed;
    }
  }
}

// Keys of every length from none to several steps of the key hash's reads, codes above 0xFFFF
// and negative among them, each beside keys one code away from it: a code changed at each
// place, the last left off, one more at the end. Every key held is found at its position and
// every other key is not; entering the others afterwards makes entries of their own.
TEST(HashEntries, KeysAreToldApartByEveryCodeAndTheirLength) {
  auto base = [](uint32_t n) {
    std::wstring key;
    for (uint32_t i = 0; i < n; ++i) {
      auto code = static_cast<wchar_t>(0x41 + (n * 7 + i * 3) % 50);
      if (i % 5 == 4) code = static_cast<wchar_t>(0x1F600 + i);
      if (n % 6 == 5 && i == n / 2) code = static_cast<wchar_t>(-2 - static_cast<int32_t>(i));
      key += code;
    }
    return key;
  };
  BVSHashEntries entries;
  Model model;
  for (uint32_t n = 0; n <= 23; ++n) {
    int position = -1;
    BVSHashEntry *entry = entries.FindOrInsertElement(base(n).c_str(), &position);
    ASSERT_NE(entry, nullptr);
    entry->SetValue(new BVSInteger(n));
    model[base(n)] = n;
  }
  std::vector<std::wstring> others;
  for (uint32_t n = 0; n <= 23; ++n) {
    const std::wstring key = base(n);
    for (uint32_t i = 0; i < n; ++i) {
      std::wstring changed = key;
      changed[i] = static_cast<wchar_t>(changed[i] + 1);
      others.push_back(changed);
    }
    if (n > 0) others.push_back(key.substr(0, n - 1));
    others.push_back(key + L"A");
    others.push_back(key + static_cast<wchar_t>(0x10000));
  }
  for (const std::wstring &key : others) {
    int position = -1;
    const BVSHashEntry *found = entries.FindElement(key.c_str(), &position);
    const auto held = model.find(key);
    if (held == model.end()) {
      EXPECT_EQ(found, nullptr) << "a key one code away from a held one, of length " << key.size();
    } else {
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(position, std::distance(model.begin(), held));
    }
  }
  ExpectSame(entries, model, "held");
  for (const std::wstring &key : others) {
    int position = -1;
    BVSHashEntry *entry = entries.FindOrInsertElement(key.c_str(), &position);
    ASSERT_NE(entry, nullptr);
    if (entry->GetValue() == nullptr) entry->SetValue(new BVSInteger(1000 + static_cast<int64_t>(key.size())));
    model.emplace(key, 1000 + static_cast<int64_t>(key.size()));
  }
  ExpectSame(entries, model, "with the others");
}

// A key ends at its first zero code for the index too: an entry placed with codes after a zero
// is found by the codes before it, and entering those finds that entry.
TEST(HashEntries, AKeyPlacedWithCodesAfterAZeroIsFoundByWhatComesBefore) {
  BVSHashEntries entries;
  const wchar_t held[] = {L'r', L'o', L'u', L't', L'e', 0, L'x', L'y'};
  auto *entry = new BVSHashEntry(held, 8, new BVSInteger(5));
  ASSERT_EQ(entries.Add(entry), entry);
  int position = -1;
  EXPECT_EQ(entries.FindElement(L"route", &position), entry);
  EXPECT_EQ(position, 0);
  EXPECT_EQ(entries.FindElement(L"rout"), nullptr);
  EXPECT_EQ(entries.FindOrInsertElement(L"route", &position), entry);
  EXPECT_EQ(entries.GetLength(), 1u);
  EXPECT_TRUE(entries.RemoveElement(L"route"));
  EXPECT_EQ(entries.GetLength(), 0u);
}

}  // namespace

namespace {

// A hash filled out of order across many chunks and then read by key, positions asked for in
// scrambled orders between removals and insertions (the hints of a read chunk set afresh at
// once, then moved by the changes).
TEST(HashEntries, KeyedPositionsHoldWhenReadAfterAnOutOfOrderFill) {
  BVSHashEntries entries;
  Model model;
  std::mt19937 random(44);
  std::vector<std::wstring> keys;
  for (uint32_t i = 0; i < 3000; ++i) keys.push_back(L"Person" + std::to_wstring(i * 7919 % 3000) + L" Smith");
  for (uint32_t i = 0; i < keys.size(); ++i) {
    int position = -1;
    BVSHashEntry *entry = entries.FindOrInsertElement(keys[i].c_str(), &position);
    ASSERT_NE(entry, nullptr);
    entry->SetValue(new BVSInteger(i));
    model[keys[i]] = i;
  }
  auto readAll = [&](const std::string &when) {
    std::shuffle(keys.begin(), keys.end(), random);
    for (const std::wstring &key : keys) {
      int position = -1;
      const bool held = entries.FindElement(key.c_str(), &position) != nullptr;
      const auto at = model.find(key);
      ASSERT_EQ(held, at != model.end()) << when;
      if (held) {
        ASSERT_EQ(position, std::distance(model.begin(), at)) << when;
      }
    }
  };
  readAll("filled");
  readAll("read again");
  for (uint32_t step = 0; step < 6; ++step) {
    for (uint32_t i = 0; i < 150; ++i) {
      const std::wstring &key = keys[random() % keys.size()];
      if (step % 2 == 0) {
        entries.RemoveElement(key.c_str());
        model.erase(key);
      } else {
        int position = -1;
        BVSHashEntry *entry = entries.FindOrInsertElement(key.c_str(), &position);
        ASSERT_NE(entry, nullptr);
        if (entry->GetValue() == nullptr) entry->SetValue(new BVSInteger(step));
        model.emplace(key, step);
        ASSERT_EQ(position, std::distance(model.begin(), model.find(key)));
      }
      // A changed chunk read at once, its hints partly stale again.
      const std::wstring &other = keys[random() % keys.size()];
      int position = -1;
      if (entries.FindElement(other.c_str(), &position) != nullptr) {
        ASSERT_EQ(position, std::distance(model.begin(), model.find(other))) << "step " << step;
      }
    }
    readAll("step " + std::to_string(step));
  }
  ExpectSame(entries, model, "end");
}

}  // namespace
