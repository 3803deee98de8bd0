// The heap total of a machine counts what its maps and arrays hold: a store or a copy by :=
// that the total refuses changes neither the container nor the total, and a map's names are
// charged while it holds them, once; two threads growing one array at once charge it what it
// holds.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "sorvath/classes/l_class.h"
#include "sorvath/objects/l_array_obj.h"
#include "sorvath/objects/l_map_obj.h"
#include "sorvath/objects/l_number_obj.h"
#include "sorvath/objects/l_obj_ptr.h"
#include "sorvath/objects/sorvath_heap.h"
#include "sorvath/vm/l_context.h"
#include "tests/sorvath/vm/native_call_fixture.h"

namespace {

using Sorvath::LArrayObj;
using Sorvath::LMapObj;
using Sorvath::LObject;
using Sorvath::LObjPtr;

// Takes bytes of the total without holding them: what is left is the room a case needs.
class Filler : public LObject {
 public:
  explicit Filler(uint64_t bytes) : LObject(nullptr) { ChargeHeap(bytes); }
};

class SorvathContainerAccount : public sorvath_test::NativeCallFixture {
 protected:
  void SetUp() override { StartMachine(Current::Context); }
  void TearDown() override { StopMachine(); }

  uint64_t Used() { return vm().m_pHeap->Used(); }
  LObjPtr LeaveRoom(uint64_t room) { return LObjPtr::Adopt(new Filler(vm().m_pHeap->Limit() - Used() - room)); }
  // Whether the last step raised the refusal; forgets it.
  bool TakeRefusal() {
    LObjPtr caught = std::move(m_context->m_pCaught);
    return caught && caught->GetClass() != nullptr && caught->GetClass()->m_name.Text() == U"OutOfMemoryException";
  }
  static LObject *Number(int64_t value) { return new Sorvath::LIntegerObj(nullptr, value); }
  static void Put(LMapObj &map, const std::u32string &name, int64_t value) {
    LObjPtr::Adopt(map.SetElementAs(name.c_str(), Number(value)));
  }
  static std::u32string LongName(char32_t first, size_t units) { return first + std::u32string(units - 1, U'n'); }
  static std::vector<std::u32string> Names(const LMapObj &map) {
    std::vector<std::u32string> names;
    for (const auto *entry : LMapObj::SortedNames(*map.m_mapNames)) names.emplace_back(entry->first);
    return names;
  }
};

// The map's storage is full, so the new name's element grows it: the refusal of the slots or
// of the name leaves the count, the names and the total as they were, whichever comes first.
TEST_F(SorvathContainerAccount, ARefusedNewNameLeavesTheMapAndTheTotalAsTheyWere) {
  LObjPtr held = LObjPtr::Adopt(new LMapObj(nullptr));
  auto &map = static_cast<LMapObj &>(*held.Get());
  for (int64_t i = 0; map.m_vecElements.empty() || map.m_vecElements.size() < map.m_vecElements.capacity() ||
                      map.m_vecElements.size() < 500;
       ++i) {
    Put(map, U"k" + std::u32string(1, U'a' + i % 26) + std::u32string(i / 26 + 1, U'x'), i);
  }
  const uint64_t count = map.GetElementCount();
  const uint64_t slots = map.m_vecElements.capacity() * sizeof(LObject *);  // the growth, at least
  const std::u32string name = LongName(U'z', 200);
  const uint64_t nameBytes = LMapObj::NameBytes(name.size());
  struct Row {
    const char *what;
    uint64_t room;
  } rows[] = {
      {"room for neither", 0},
      {"room for the name only", nameBytes},
      {"room for the slots only", slots},
      {"a byte short of both", slots + nameBytes - 1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    const std::vector<std::u32string> names = Names(map);
    const LObjPtr filler = LeaveRoom(row.room);
    const uint64_t before = Used();
    Put(map, name, -1);
    EXPECT_TRUE(TakeRefusal());
    EXPECT_EQ(Used(), before);
    EXPECT_EQ(map.GetElementCount(), count);
    EXPECT_EQ(map.FindElementAs(name.c_str()), -1);
    EXPECT_EQ(Names(map), names);
  }
  // With room the same store is charged its name once.
  const uint64_t before = Used();
  Put(map, name, 7);
  EXPECT_FALSE(TakeRefusal());
  EXPECT_EQ(map.FindElementAs(name.c_str()), static_cast<int64_t>(count));
  EXPECT_GE(Used() - before, nameBytes);
  EXPECT_LT(Used() - before, nameBytes + 2 * slots + 1);
}

// A copy holds its names as its own (the first change to them copies the table) and is charged
// for them while it holds them; a name that goes gives its charge back.
TEST_F(SorvathContainerAccount, AMapIsChargedForTheNamesItHoldsOnce) {
  LObjPtr source = LObjPtr::Adopt(new LMapObj(nullptr));
  auto &from = static_cast<LMapObj &>(*source.Get());
  constexpr size_t kNames = 40;
  constexpr size_t kUnits = 300;
  for (size_t i = 0; i < kNames; ++i) Put(from, LongName(U'a' + i, kUnits), static_cast<int64_t>(i));
  // The texts alone, whatever a name's node adds.
  const uint64_t texts = kNames * kUnits * sizeof(char32_t);

  using Copy = LObject *(*)(LMapObj & from, LObject * into);
  struct Row {
    const char *what;
    Copy copy;
  } rows[] = {
      {"clone", [](LMapObj &from, LObject *) { return from.Clone(); }},
      {"duplicate", [](LMapObj &from, LObject *) { return from.Duplicate(); }},
      {":= into an empty map", [](LMapObj &from, LObject *into) { return LMapObj::operator_assign(into, &from); }},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    const uint64_t before = Used();
    {
      LObjPtr into = LObjPtr::Adopt(new LMapObj(nullptr));
      LObjPtr copy = LObjPtr::Adopt(row.copy(from, into.Get()));
      ASSERT_TRUE(copy);
      EXPECT_EQ(static_cast<LMapObj &>(*copy.Get()).FindElementAs(LongName(U'a' + 3, kUnits).c_str()), 3);
      const uint64_t charged = Used() - before;
      EXPECT_GE(charged, texts);
      // Assigning the same names again, or taking others, leaves one charge for what it holds.
      LObjPtr::Adopt(LMapObj::operator_assign(copy.Get(), &from));
      LObjPtr::Adopt(LMapObj::operator_assign(copy.Get(), &from));
      EXPECT_EQ(Used() - before, charged);
      LObjPtr small = LObjPtr::Adopt(new LMapObj(nullptr));
      Put(static_cast<LMapObj &>(*small.Get()), U"k", 1);
      LObjPtr::Adopt(LMapObj::operator_assign(copy.Get(), small.Get()));
      EXPECT_LT(Used() - before, charged - texts + 1);
    }
    EXPECT_EQ(Used(), before);
  }

  // Names taken out give their charge back.
  const uint64_t full = Used();
  for (size_t i = 0; i < kNames / 2; ++i) LObjPtr::Adopt(from.TakeAs(LongName(U'a' + i, kUnits).c_str()));
  EXPECT_LE(Used() + texts / 2, full);
  from.RemoveAll();
  EXPECT_LE(Used() + texts, full);
  EXPECT_FALSE(TakeRefusal());
}

// := makes the whole copy before it puts it in place: refused, the left keeps its elements,
// its names and its total, and gives no result.
TEST_F(SorvathContainerAccount, ARefusedAssignmentLeavesTheLeftAsItWas) {
  LObjPtr left = LObjPtr::Adopt(new LArrayObj(nullptr));
  LObjPtr::Adopt(static_cast<LArrayObj &>(*left.Get()).SetElementAt(0, Number(11)));
  LObjPtr right = LObjPtr::Adopt(new LArrayObj(nullptr));
  for (uint64_t i = 0; i < 300; ++i) {
    // Elements that copy themselves (arrays), so that the copy is refused halfway.
    LObjPtr inner = LObjPtr::Adopt(new LArrayObj(nullptr));
    LObjPtr::Adopt(static_cast<LArrayObj &>(*inner.Get()).SetElementAt(0, Number(static_cast<int64_t>(i))));
    LObjPtr::Adopt(static_cast<LArrayObj &>(*right.Get()).SetElementAt(i, inner.Detach()));
  }
  LObjPtr leftMap = LObjPtr::Adopt(new LMapObj(nullptr));
  Put(static_cast<LMapObj &>(*leftMap.Get()), U"old", 11);
  LObjPtr rightMap = LObjPtr::Adopt(new LMapObj(nullptr));
  for (int64_t i = 0; i < 300; ++i) Put(static_cast<LMapObj &>(*rightMap.Get()), LongName(U'a' + i % 26, 20 + i), i);

  using Assign = LObject *(*)(LObject *, LObject *);
  struct Row {
    const char *what;
    LObject *left;
    LObject *right;
    Assign assign;
  } rows[] = {
      {"array of arrays", left.Get(), right.Get(), &LArrayObj::operator_assign},
      {"map", leftMap.Get(), rightMap.Get(), &LMapObj::operator_assign},
  };
  for (const Row &row : rows) {
    for (const uint64_t room : {uint64_t{0}, uint64_t{2000}, uint64_t{9000}}) {
      SCOPED_TRACE(std::string(row.what) + ", room " + std::to_string(room));
      const LObjPtr filler = LeaveRoom(room);
      const uint64_t before = Used();
      EXPECT_EQ(row.assign(row.left, row.right), nullptr);
      EXPECT_TRUE(TakeRefusal());
      EXPECT_EQ(Used(), before);
      ASSERT_EQ(row.left->GetElementCount(), 1u);
      LObjPtr kept = LObjPtr::Adopt(row.left->GetElementAt(0));
      ASSERT_TRUE(kept);
      EXPECT_EQ(static_cast<Sorvath::LIntegerObj &>(*kept.Get()).m_value, 11);
      if (auto *map = dynamic_cast<LMapObj *>(row.left)) {
        EXPECT_EQ(Names(*map), std::vector<std::u32string>{U"old"});
      }
    }
  }
}

// Two machine threads of one machine append to one array at once, so both charge its growths:
// each growth is charged to the array and the total once, and the array's end gives back what
// it was charged, round after round (a lost or doubled charge leaves the total off).
TEST_F(SorvathContainerAccount, TwoThreadsGrowingOneArrayGiveBackWhatTheyCharged) {
  constexpr int kAddsEach = 300;
  const auto grow = [](LArrayObj &array) {
    for (int i = 0; i < kAddsEach; ++i) {
      const LObjPtr number = LObjPtr::Adopt(Number(i));
      ASSERT_TRUE(array.Add(number.Get(), nullptr));
    }
  };
  {
    // Whatever the first growth makes once for the machine is made before the total is read.
    LObjPtr warm = LObjPtr::Adopt(new LArrayObj(nullptr));
    grow(static_cast<LArrayObj &>(*warm.Get()));
  }
  Sorvath::LContext first(&vm(), 256), second(&vm(), 256);
  const uint64_t before = Used();
  for (int round = 0; round < 100; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    LObjPtr shared = LObjPtr::Adopt(new LArrayObj(nullptr));
    auto &array = static_cast<LArrayObj &>(*shared.Get());
    std::atomic<int> ready{0};
    const auto run = [&](Sorvath::LContext *context) {
      Sorvath::LContext::t_pCurrent = context;
      ready.fetch_add(1);
      while (ready.load() < 2) std::this_thread::yield();
      grow(array);
      Sorvath::LContext::t_pCurrent = nullptr;
    };
    std::thread a(run, &first), b(run, &second);
    a.join();
    b.join();
    ASSERT_EQ(array.GetElementCount(), uint64_t{2 * kAddsEach});
    EXPECT_GT(Used(), before);
    shared = LObjPtr();
    ASSERT_EQ(Used(), before);
  }
  EXPECT_FALSE(TakeRefusal());
}

}  // namespace
