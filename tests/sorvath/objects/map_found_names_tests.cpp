// Look-ups by name in a Map's own table first try the name last found by a key whose units lay
// where the key's lie; a table shared with a copy goes by its buckets alone. A model of the
// names in their first-store order is kept beside maps that a long seeded run of stores,
// replacements, reads, finds, removals by name and by index, copies that share the names
// (changed on either side afterwards), clones, assignments and clearing goes through, with
// names that differ in one unit at every place, long names, an empty one, an astral unit and
// a zero unit, the count of names rising past 64 and falling back. Keys are the same texts
// again (found where they lie), copies made afresh (often where another name's key lay), and
// one buffer rewritten in place between look-ups.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fake_class_model.h"
#include "sorvath/objects/l_map_obj.h"
#include "sorvath/objects/l_number_obj.h"
#include "sorvath/objects/l_obj_ptr.h"
#include "sorvath/text/l_string.h"
#include "tests/sorvath/stdlib/script_run.h"

namespace {

using Sorvath::LMapObj;
using Sorvath::LObject;
using Sorvath::LObjPtr;

// The names in the order they were first stored, each with its value (-1 for null).
using Model = std::vector<std::pair<std::u32string, int64_t>>;

int64_t ModelIndex(const Model &model, const std::u32string &name) {
  for (size_t i = 0; i < model.size(); ++i) {
    if (model[i].first == name) return static_cast<int64_t>(i);
  }
  return -1;
}

std::vector<std::u32string> NamePool() {
  std::vector<std::u32string> pool = {U"", U"EUR", U"USD", U"GBP", U"EUQ", U"northern-coalfield-junction",
                                      U"northern-coalfield-junctioN", U"\U0001D11E", U"a\U0001D11Eb"};
  pool.push_back(std::u32string(U"ab\0cd", 5));
  pool.push_back(std::u32string(U"ab\0ce", 5));
  for (size_t length = 1; length <= 13; ++length) {
    for (size_t place = 0; place < length; place += 3) {
      std::u32string name(length, U'k');
      name[place] = U'q';
      pool.push_back(name);
    }
  }
  for (int i = 0; i < 60; ++i) pool.push_back(U"item-" + std::u32string(1, U'a' + i % 26) + std::u32string(1, U'0' + i / 26));
  return pool;
}

class MapFoundNames : public sorvath_test::FakeClassModel {
 protected:
  // The map's answers by every way of asking against the model's.
  static void ExpectSame(LMapObj &map, const Model &model, const std::u32string &key, const char *where) {
    SCOPED_TRACE(where);
    const int64_t index = ModelIndex(model, key);
    EXPECT_EQ(map.FindElementNamed(key), index);
    LObjPtr got = LObjPtr::Adopt(map.GetElementNamed(key));
    if (index < 0 || model[index].second < 0) {
      EXPECT_EQ(got.Get(), nullptr);
    } else {
      ASSERT_NE(got.Get(), nullptr);
      EXPECT_EQ(static_cast<Sorvath::LIntegerObj *>(got.Get())->m_value, model[index].second);
    }
  }
  static void ExpectAll(LMapObj &map, const Model &model, const std::vector<std::u32string> &pool) {
    ASSERT_EQ(map.GetElementCount(), model.size());
    for (const auto &name : pool) ExpectSame(map, model, name, "every name");
    std::u32string copy;
    for (const auto &name : pool) {
      copy = name;  // one buffer, its units rewritten for each name
      ExpectSame(map, model, copy, "every name in one buffer");
    }
    for (size_t i = 0; i < model.size(); ++i) {
      Sorvath::LString text;
      ASSERT_NE(map.GetElementNameAt(text, i), nullptr);
      EXPECT_EQ(text.Text(), model[i].first);
    }
  }
  void Store(LMapObj &map, Model &model, const std::u32string &key, int64_t value) {
    const std::u32string &name = key;
    LObject *object = value < 0 ? nullptr : new Sorvath::LIntegerObj(s_integer.Get(), value);
    LObjPtr::Adopt(map.SetElementNamed(key, object));
    const int64_t index = ModelIndex(model, name);
    if (index < 0) {
      model.emplace_back(name, value);
    } else {
      model[index].second = value;
    }
  }
  static void RemoveAt(LMapObj &map, Model &model, uint64_t index) {
    map.RemoveAt(index);
    if (index < model.size()) model.erase(model.begin() + static_cast<int64_t>(index));
  }
};

TEST_F(MapFoundNames, FindWhatTheModelHoldsThroughEveryChange) {
  const std::vector<std::u32string> pool = NamePool();
  constexpr size_t kMany = 64;
  ASSERT_GT(pool.size(), kMany);
  uint64_t seed = 7;
  auto next = [&seed](uint64_t below) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return (seed >> 33) % below;
  };
  // Two maps and their models; the second is now a copy of the first, now its own.
  std::vector<LObjPtr> maps;
  maps.push_back(LObjPtr::Adopt(new LMapObj(nullptr)));
  maps.push_back(LObjPtr::Adopt(new LMapObj(nullptr)));
  std::vector<Model> models(2);
  bool crossedUp = false;
  bool crossedDown = false;
  for (int step = 0; step < 30000; ++step) {
    const size_t which = next(4) == 0 ? 1 : 0;
    auto &map = *static_cast<LMapObj *>(maps[which].Get());
    Model &model = models[which];
    // Phases that add names past what an index is kept for, then take them out again; a few
    // names most of the time, any of them now and then.
    const bool growing = (step / 2500) % 2 == 0;
    const std::u32string &pooled = pool[next(3) == 0 ? next(pool.size()) : next(12)];
    const std::u32string fresh = pooled;
    const std::u32string &name = next(2) == 0 ? pooled : fresh;
    const uint64_t op = next(100);
    const uint64_t stores = growing ? 45 : 20;
    const uint64_t reads = stores + 35;
    const uint64_t takes = reads + (growing ? 2 : 20);
    if (op < stores) {
      Store(map, model, growing && next(2) == 0 ? pool[next(pool.size())] : name,
            next(7) == 0 ? -1 : static_cast<int64_t>(next(1000)));
    } else if (op < reads) {
      ExpectSame(map, model, name, "a read");
    } else if (op < takes) {
      LObjPtr taken = LObjPtr::Adopt(map.TakeAs(std::u32string(name)));
      const int64_t index = ModelIndex(model, name);
      if (index >= 0) {
        if (model[index].second < 0) {
          EXPECT_EQ(taken.Get(), nullptr);
        } else {
          ASSERT_NE(taken.Get(), nullptr);
          EXPECT_EQ(static_cast<Sorvath::LIntegerObj *>(taken.Get())->m_value, model[index].second);
        }
        model.erase(model.begin() + index);
      } else {
        EXPECT_EQ(taken.Get(), nullptr);
      }
    } else if (op < takes + (growing ? 1 : 8)) {
      if (!model.empty()) RemoveAt(map, model, next(model.size()));
    } else if (op < 94) {
      // A copy sharing the names, or a clone, of one map in the other's place.
      const size_t from = which;
      auto &source = *static_cast<LMapObj *>(maps[from].Get());
      maps[1 - from] = LObjPtr::Adopt(next(2) == 0 ? source.Duplicate() : source.Clone());
      models[1 - from] = models[from];
    } else if (op < 96) {
      const size_t from = 1 - which;
      LObjPtr assigned = LObjPtr::Adopt(LMapObj::operator_assign(&map, maps[from].Get()));
      EXPECT_EQ(assigned.Get(), &map);
      model = models[from];
    } else if (op < 97 && !growing && next(4) == 0) {
      map.RemoveAll();
      model.clear();
    } else {
      ExpectAll(map, model, pool);
    }
    if (model.size() > kMany) crossedUp = true;
    if (crossedUp && model.size() < kMany / 2) crossedDown = true;
    if (HasFailure()) break;
  }
  EXPECT_TRUE(crossedUp);
  EXPECT_TRUE(crossedDown);
  for (size_t i = 0; i < 2; ++i) ExpectAll(*static_cast<LMapObj *>(maps[i].Get()), models[i], pool);
}

// A script's keys from locals, a global, members, elements and call results, Strings read
// again and joined afresh, into local, global and member Maps and Maps made by a call: stores,
// replacements, reads, has, find, removals by name and by index, a copy by := changed after,
// a map growing past 90 names; in a function, in a block of the top level and
// as top-level variables. The expected text is what the buckets' look-ups gave.
constexpr const char *kKeyedDeclarations =
    "long gone = 0;\n"
    "class Tag { public long v; public Tag(long k) { v = k; } public void finalize() { gone += v; } }\n"
    "class Shelf {\n"
    "  public String label; public Map stock; public Array names;\n"
    "  public Shelf(String l) { label = l; stock = {}; names = [\"EUR\", \"USD\", \"northern-coalfield-junction\", \"\"]; }\n"
    "  public long bump(String k, long by) {\n"
    "    Integer had = (Integer) stock[k];\n"
    "    long n = by;\n"
    "    if (had != null) n = (long) had + by;\n"
    "    stock[k] = new Integer(n);\n"
    "    return n;\n"
    "  }\n"
    "}\n"
    "Map gCounts = {};\n"
    "String gKey = \"GBP\";\n"
    "Map fresh(long t) { Map m = {}; m[\"k\" + t] = new Integer(t); m[\"EUR\"] = new Tag(t); return m; }\n"
    "String keyOf(long i) { return i % 3 == 0 ? \"EUR\" : (i % 3 == 1 ? \"US\" + \"D\" : \"northern-coalfield-junction\"); }\n";
constexpr const char *kKeyedBody =
    "Shelf shelf = new Shelf(\"front\");\n"
    "Map local = {};\n"
    "String line = \"\";\n"
    "long sum = 0;\n"
    "for (long i = 0; i < 400; i++) {\n"
    "  String k = keyOf(i);\n"
    "  String e = (String) shelf.names[i % 4];\n"
    "  String built = \"item-\" + (i % 90);\n"
    "  local[k] = new Integer(i);\n"
    "  local[built] = new Integer(i * 2);\n"
    "  gCounts[gKey] = new Integer(i);\n"
    "  gCounts[e] = new Integer(i + 1);\n"
    "  sum += shelf.bump(e, i) + shelf.bump(shelf.label, 1);\n"
    "  sum += (long) (Integer) local[keyOf(i + 1) == k ? k : built];\n"
    "  if (local.has(\"item-\" + ((i * 7) % 97))) sum += 1000;\n"
    "  sum += local.find(e) * 10;\n"
    "  if (i % 37 == 36) { Integer out = (Integer) local.removeAs(built); sum += (long) out; }\n"
    "  if (i % 53 == 52) { local.removeAt(i % local.size()); }\n"
    "  if (i % 61 == 60) { Map copy = {}; copy := local; copy[\"EUR\"] = new Integer(-1); sum += (long) (Integer) local[\"EUR\"] + (long) (Integer) copy[\"EUR\"] + copy.size(); }\n"
    "  Map f = fresh(i);\n"
    "  sum += (long) (Integer) f[\"k\" + i] + ((Tag) f[\"EUR\"]).v + f.find(\"EUR\");\n"
    "  f[\"EUR\"] = null;\n"
    "  if (f[\"EUR\"] == null) sum += 1;\n"
    "}\n"
    "for (long j = 0; j < local.size(); j += 9) line = line + local.keyAt(j) + \"=\" + (long) (Integer) local[local.keyAt(j)] + \";\";\n"
    "Console.print(\"\" + sum + \":\" + local.size() + \":\" + gCounts.size() + \":\" + (long) (Integer) gCounts[\"\"] + \":\" + shelf.stock.size() + \":\" + (long) (Integer) shelf.stock[\"front\"] + \":\" + gone + \":\" + line + \"\\n\");\n";

TEST(MapFoundNamesPrograms, GiveWhatTheBucketsGave) {
  std::vector<std::string> programs = SorvathTest::InAFunctionAndAtTheTopLevel(kKeyedDeclarations, kKeyedBody);
  programs.push_back(std::string(kKeyedDeclarations) + kKeyedBody);
  for (const std::string &program : programs) {
    SCOPED_TRACE(program);
    const auto ran = SorvathTest::RunScript(program);
    EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
    EXPECT_EQ(ran.out,
              "3424724:90:5:400:5:400:79800:EUR=399;item-7=734;item-19=758;item-31=782;item-42=624;item-53=646;"
              "item-64=668;item-75=690;item-85=710;item-20=760;\n");
  }
}

}  // namespace
