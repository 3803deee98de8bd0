// A Map's names are kept in a table of its own: one block per name with its units, hash and
// index, buckets a power of two, a new name added by the hash its look-up made. The table is
// checked against what it was given with real hashes, with every name of one hash and with
// hashes that all fall into one bucket, through growth, copies, removals by entry and while
// walking it; and a script's Map growing past a thousand names gives what the earlier table
// gave.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sorvath/objects/l_map_obj.h"
#include "tests/sorvath/stdlib/script_run.h"

namespace {

using NameMap = Sorvath::LMapObj::NameMap;

std::vector<std::u32string> TableNames() {
  std::vector<std::u32string> names = {U"", std::u32string(U"a\0b", 3), U"\U0001D11E"};
  for (int i = 0; i < 1200; ++i) {
    std::u32string name = U"n";
    for (int v = i; v > 0; v /= 10) name += static_cast<char32_t>(U'0' + v % 10);
    names.push_back(name);
  }
  return names;
}

// What the table holds, walked: each name with its index, each once.
std::map<std::u32string, uint64_t> Walked(const NameMap &table) {
  std::map<std::u32string, uint64_t> seen;
  for (const NameMap::value_type &entry : table) {
    EXPECT_TRUE(seen.emplace(std::u32string(entry.first), entry.second).second) << "walked twice";
  }
  EXPECT_EQ(seen.size(), table.size());
  return seen;
}

TEST(MapNameTable, FindsWhatItWasGivenThroughGrowthCopiesAndRemovals) {
  struct Case {
    const char *what;
    size_t (*hash)(std::u32string_view name, size_t i);
  };
  const Case cases[] = {
      {"the names' own hashes", [](std::u32string_view name, size_t) { return Sorvath::LMapObj::NameHash()(name); }},
      {"every name of one hash", [](std::u32string_view, size_t) { return size_t{42}; }},
      {"hashes of one bucket", [](std::u32string_view, size_t i) { return (i << 24) | 5; }},
  };
  const std::vector<std::u32string> names = TableNames();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    auto hashOf = [&](size_t i) { return c.hash(names[i], i); };
    NameMap table;
    EXPECT_EQ(table.Find(names[0], hashOf(0)), nullptr);
    std::map<std::u32string, uint64_t> model;
    const NameMap::value_type *early = nullptr;
    for (size_t i = 0; i < names.size(); ++i) {
      const NameMap::value_type *added = table.Add(names[i], hashOf(i), i * 3);
      ASSERT_EQ(added->first, names[i]);
      EXPECT_NE(added->first.data(), names[i].data());  // the table's own units
      if (i == 1) early = added;
      model[names[i]] = i * 3;
      ASSERT_EQ(table.size(), i + 1);
    }
    // An entry made before the table grew stays where it was: a map's found names point at it.
    EXPECT_EQ(table.Find(names[1], hashOf(1)), early);
    for (size_t i = 0; i < names.size(); ++i) {
      const NameMap::value_type *found = table.Find(names[i], hashOf(i));
      ASSERT_NE(found, nullptr) << i;
      EXPECT_EQ(found->first, names[i]);
      EXPECT_EQ(found->second, i * 3);
    }
    // Names the table lacks, under the hashes of names it has: one unit more, the first unit
    // another, the last unit another.
    for (size_t i = 3; i < names.size(); i += 7) {
      EXPECT_EQ(table.Find(names[i] + U"0", hashOf(i)), nullptr) << i;
      EXPECT_EQ(table.Find(U"m" + names[i].substr(1), hashOf(i)), nullptr) << i;
      std::u32string other = names[i];
      other.back() = U'x';
      EXPECT_EQ(table.Find(other, hashOf(i)), nullptr) << i;
    }
    EXPECT_EQ(Walked(table), model);

    NameMap copy(table);
    EXPECT_EQ(Walked(copy), model);
    for (size_t i = 0; i < names.size(); i += 11) {
      const NameMap::value_type *mine = copy.Find(names[i], hashOf(i));
      ASSERT_NE(mine, nullptr);
      EXPECT_NE(mine, table.Find(names[i], hashOf(i)));  // its own names
    }

    // Every third name taken out by its entry, every third but one while the table is walked.
    for (size_t i = 0; i < names.size(); i += 3) {
      table.Remove(table.Find(names[i], hashOf(i)));
      model.erase(names[i]);
    }
    for (auto it = table.begin(); it != table.end();) {
      if (it->second % 9 == 3) {
        model.erase(std::u32string(it->first));
        it = table.erase(it);
      } else {
        --it->second;  // the walk writes the indexes it passes, as a removal by index does
        ++it;
      }
    }
    for (auto &[name, index] : model) --index;
    EXPECT_EQ(Walked(table), model);
    for (size_t i = 0; i < names.size(); ++i) {
      const NameMap::value_type *found = table.Find(names[i], hashOf(i));
      if (model.count(names[i]) == 0) {
        EXPECT_EQ(found, nullptr) << i;
      } else {
        ASSERT_NE(found, nullptr) << i;
        EXPECT_EQ(found->second, model[names[i]]);
      }
    }
    // The copy kept all it had.
    EXPECT_EQ(Walked(copy).size(), names.size());
    // Added again, the names taken out are found with their new indexes.
    for (size_t i = 0; i < names.size(); i += 3) table.Add(names[i], hashOf(i), 7);
    for (size_t i = 0; i < names.size(); i += 3) {
      const NameMap::value_type *found = table.Find(names[i], hashOf(i));
      ASSERT_NE(found, nullptr) << i;
      EXPECT_EQ(found->second, 7u);
    }
    NameMap moved(std::move(table));
    EXPECT_TRUE(table.empty());  // NOLINT: a moved-from table is empty
    EXPECT_EQ(table.Find(names[3], hashOf(3)), nullptr);
    table = moved;
    EXPECT_EQ(Walked(table), Walked(moved));
    moved.clear();
    EXPECT_TRUE(moved.empty());
    EXPECT_EQ(moved.begin(), moved.end());
  }
}

// A Map of text keys growing past a thousand names, replaced, taken out by name and by index,
// copied by := and changed after, asked by has and find; in a function, in a top-level block
// and as top-level variables. The expected text is what the earlier table gave.
constexpr const char *kGrowingBody =
    "Map seen = {};\n"
    "Map other = {};\n"
    "long sum = 0;\n"
    "for (long i = 0; i < 5000; i++) {\n"
    "  String k = \"w\" + (i * 7919) % 1500;\n"
    "  Integer had = (Integer) seen[k];\n"
    "  long n = 1;\n"
    "  if (had != null) n = (long) had + 1;\n"
    "  seen[k] = new Integer(n);\n"
    "  if (i % 5 == 0) other[\"\" + i] = new Integer(i);\n"
    "  if (i % 97 == 96) { seen.removeAs(\"w\" + (i * 31) % 1500); sum += seen.size(); }\n"
    "  if (i % 211 == 210) { seen.removeAt(i % seen.size()); Map copy = {}; copy := seen; copy[k] = null; sum += copy.find(k) + seen.find(k); }\n"
    "  if (seen.has(\"w\" + (i % 1600))) sum += 1;\n"
    "}\n"
    "other[\"\"] = new Integer(-1);\n"
    "String line = \"\";\n"
    "for (long j = 0; j < seen.size(); j += 157) line = line + seen.keyAt(j) + \"=\" + (long) (Integer) seen[seen.keyAt(j)] + \";\";\n"
    "Console.print(\"\" + sum + \":\" + seen.size() + \":\" + other.size() + \":\" + (long) (Integer) other[\"4995\"] + \":\" + (long) (Integer) other[\"\"] + \":\" + line + \"\\n\");\n";

TEST(MapNameTablePrograms, AGrowingMapGivesWhatTheEarlierTableGave) {
  std::vector<std::string> programs = SorvathTest::InAFunctionAndAtTheTopLevel("", kGrowingBody);
  programs.push_back(kGrowingBody);
  for (const std::string &program : programs) {
    SCOPED_TRACE(program);
    const auto ran = SorvathTest::RunScript(program);
    EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
    EXPECT_EQ(ran.out,
              "103526:1492:1001:4995:-1:w419=4;w311=4;w203=4;w1000=3;w1135=3;w432=3;w1472=3;w107=3;w904=3;"
              "w444=3;\n");
  }
}

}  // namespace
