/*
 * Checks the pointer array and the containers related to it: one that owns its entries, one that
 * holds numbers, and one that keeps tagged values sorted. The pointer tests use made-up addresses
 * and look at length, capacity and order. The owning containers are tested with types that count
 * their destructions in a static counter, which a test sets to 0 before it starts. The final
 * counts show that no entry is leaked or destroyed twice.
 */
#include "base/e_ptr_array.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/e_num_array.h"
#include "base/e_obj_array.h"
#include "base/e_tag_sort_array.h"
#include "base/heap_block.h"

namespace {

// Makes a recognizable pointer from a number. It must not be dereferenced or put in an owning
// array.
void* P(std::uintptr_t v) { return reinterpret_cast<void*>(v); }

TEST(EPtrArrayTest, GrowthFollowsTheStep) {
  EPtrArray a;
  EXPECT_EQ(a.GetData(), nullptr);
  // Capacity is rounded up to a multiple of the step: 5 entries with step 4 give 8, and 9 entries
  // later give 12.
  ASSERT_TRUE(a.SetLength(5, 4));
  EXPECT_EQ(a.GetCapacity(), 8u);
  EXPECT_EQ(a.GetLength(), 5u);
  EXPECT_EQ(a.GetGrowStep(), 4u);
  for (std::uint32_t i = 0; i < 5; ++i) EXPECT_EQ(a.GetAt(i), nullptr);
  // The second factor is the size of a pointer, so the expected values assume a 64-bit build.
  EXPECT_EQ(BSLHeap::AreaSize(a.GetData()), 8u * 8u);  // header holds the entry area size
  a.SetLength(8);
  EXPECT_EQ(a.GetCapacity(), 8u);
  a.SetLength(9);
  EXPECT_EQ(a.GetCapacity(), 12u);
  EXPECT_EQ(BSLHeap::AreaSize(a.GetData()), 12u * 8u);
  a.SetLength(2);
  EXPECT_EQ(a.GetCapacity(), 12u);  // never shrunk
  EXPECT_EQ(a.GetLength(), 2u);
}

TEST(EPtrArrayTest, EmptyLengthStillAllocatesOneStep) {
  EPtrArray a;
  a.SetLength(0);
  EXPECT_NE(a.GetData(), nullptr);
  EXPECT_EQ(a.GetCapacity(), 1u);
  EXPECT_EQ(a.GetLength(), 0u);
}

TEST(EPtrArrayTest, InsertPastTheEndLeavesNulls) {
  EPtrArray a;
  a.Add(P(1)), a.Add(P(2)), a.Add(P(3));
  // The array holds 3 entries, so inserting at 7 makes the length 8 and has to clear slots 3 to 6.
  a.InsertAt(7, P(9));
  ASSERT_EQ(a.GetLength(), 8u);
  const std::vector<void*> want = {P(1), P(2), P(3), nullptr, nullptr, nullptr, nullptr, P(9)};
  for (std::uint32_t i = 0; i < 8; ++i) EXPECT_EQ(a.GetAt(i), want[i]) << i;
}

TEST(EPtrArrayTest, InsertAtFrontOfFullArrayMovesAndGrows) {
  EPtrArray a;
  a.SetLength(8, 8);
  for (std::uint32_t i = 0; i < 8; ++i) a.SetAt(i, P(i + 1));
  EPtrArray b;  // same contents with the automatic step
  for (std::uint32_t i = 0; i < 8; ++i) b.Add(P(i + 1));
  // Cuts the capacity to exactly 8, so that the next insertion has to grow the block and shift the
  // entries together.
  b.ReallocBuffer(8);
  ASSERT_EQ(b.GetCapacity(), 8u);
  b.InsertAt(0, P(100));
  EXPECT_EQ(b.GetCapacity(), 12u);  // step 8/2 = 4, smallest multiple above 9
  ASSERT_EQ(b.GetLength(), 9u);
  EXPECT_EQ(b.GetAt(0), P(100));
  for (std::uint32_t i = 1; i < 9; ++i) EXPECT_EQ(b.GetAt(i), P(i)) << i;
  EXPECT_EQ(b.IndexOf(P(100)), 0);
  b.RemoveAt(0);
  EXPECT_EQ(b.GetAt(0), P(1));
  EXPECT_EQ(b.GetLength(), 8u);
}

TEST(EPtrArrayTest, FreeBufferDropsStorageAndCount) {
  EPtrArray a;
  a.Add(P(1));
  a.FreeBuffer();
  EXPECT_EQ(a.GetData(), nullptr);
  EXPECT_EQ(a.GetCapacity(), 0u);
  EXPECT_EQ(a.GetLength(), 0u);
  EXPECT_EQ(a.GetAt(0), nullptr);
  EXPECT_STREQ(a.GetClassName(), "EPtrArray");
}

// Counts destructions; optionally removes a sibling from its owning array when destroyed.
struct Tracked {
  static inline int destroyed = 0;
  EObjArray<Tracked>* owner = nullptr;
  Tracked* sibling = nullptr;
  ~Tracked() {
    ++destroyed;
    if (owner != nullptr && sibling != nullptr) {
      // The index is looked up at this moment because earlier removals shift entries, and a
      // negative result means the sibling has already left the array.
      int at = owner->IndexOf(sibling);
      if (at >= 0) owner->RemoveAt(static_cast<std::uint32_t>(at));  // destroys it
    }
  }
};

TEST(EObjArrayTest, DestructorThatRemovesASiblingFreesEachOnce) {
  Tracked::destroyed = 0;
  {
    EObjArray<Tracked> arr;
    std::vector<Tracked*> items;
    for (int i = 0; i < 6; ++i) {
      items.push_back(new Tracked);
      arr.Add(items.back());
    }
    // The last element removes the first; the fourth removes the second.
    items[5]->owner = &arr, items[5]->sibling = items[0];
    // These links make the array change while it is destroying its entries. It must cope with
    // entries vanishing or moving during its own cleanup.
    items[3]->owner = &arr, items[3]->sibling = items[1];
    // SetAt does not destroy the entry it replaces, so the test deletes that object itself; it is
    // one of the six counted below.
    arr.SetAt(2, nullptr);  // a null slot is skipped
    delete items[2];
  }
  EXPECT_EQ(Tracked::destroyed, 6);
}

TEST(EObjArrayTest, ShrinkingDeletesDroppedEntries) {
  Tracked::destroyed = 0;
  EObjArray<Tracked> arr;
  for (int i = 0; i < 5; ++i) arr.Add(new Tracked);
  arr.SetLength(2);
  EXPECT_EQ(Tracked::destroyed, 3);
  EXPECT_EQ(arr.GetLength(), 2u);
  // Detach closes the gap but hands the object to the caller, so the count stays at 3 until the
  // explicit delete.
  Tracked* kept = arr.Detach(0);
  EXPECT_EQ(arr.GetLength(), 1u);
  EXPECT_EQ(Tracked::destroyed, 3);
  delete kept;
  arr.RemoveAll();
  EXPECT_EQ(Tracked::destroyed, 5);
  EXPECT_EQ(arr.GetLength(), 0u);
}

TEST(EObjArrayTest, TakeAllFromHandsEntriesOverOnce) {
  Tracked::destroyed = 0;
  {
    EObjArray<Tracked> to, from;
    to.Add(new Tracked);
    std::vector<Tracked*> items;
    for (int i = 0; i < 3; ++i) {
      items.push_back(new Tracked);
      from.Add(items.back());
    }
    to.TakeAllFrom(from);
    EXPECT_EQ(Tracked::destroyed, 1);  // the entry `to` held before
    ASSERT_EQ(to.GetLength(), 3u);
    for (std::uint32_t i = 0; i < 3; ++i) EXPECT_EQ(to.GetAt(i), items[i]);
    EXPECT_EQ(from.GetLength(), 0u);
    from.Add(new Tracked);  // the emptied array is still usable
    // Taking from itself must leave the array alone; clearing the target first would destroy the
    // three entries.
    to.TakeAllFrom(to);
    EXPECT_EQ(to.GetLength(), 3u);
  }
  // One replaced entry, three that were moved and one added to from later make 5.
  EXPECT_EQ(Tracked::destroyed, 5);  // each destroyed once, by its last owner
}

TEST(ENumArrayTest, HoldsNumbersInSlots) {
  ENumArray<int> a;
  a.Add(-5), a.Add(7), a.InsertAt(0, 42);
  EXPECT_EQ(a[0], 42);
  EXPECT_EQ(a[1], -5);
  EXPECT_EQ(a[2], 7);
  ENumArray<unsigned int> u;
  // The largest unsigned value must come back unchanged from a slot.
  u.Add(0xFFFFFFFFu);
  EXPECT_EQ(u[0], 0xFFFFFFFFu);
}

struct Value {
  static inline int destroyed = 0;
  int v;
  explicit Value(int x) : v(x) {}
  ~Value() { ++destroyed; }
};

TEST(ETagSortArrayTest, KeepsTagsSortedAndUnique) {
  Value::destroyed = 0;
  {
    EWStrTagArray<Value> t;
    t.InsertElement(L"beta", new Value(2));
    t.InsertElement(L"alpha", new Value(1));
    t.InsertElement(L"", new Value(0));
    t.InsertElement(L"alphabet", new Value(3));
    ASSERT_EQ(t.GetLength(), 4u);
    // A text sorts before a longer one that begins with it, and the empty tag comes first.
    const wchar_t* order[] = {L"", L"alpha", L"alphabet", L"beta"};
    for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(t.GetAt(i)->GetTag(), order[i]) << i;
    int index = -1;
    ASSERT_NE(t.FindElement(L"alphabet", &index), nullptr);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(t.FindValue(L"")->v, 0);
    EXPECT_EQ(t.FindElement(L"gamma"), nullptr);
    // Replacing keeps the count and destroys the old value.
    t.InsertElement(L"beta", new Value(22));
    EXPECT_EQ(t.GetLength(), 4u);
    EXPECT_EQ(Value::destroyed, 1);
    EXPECT_EQ(t.FindValue(L"beta")->v, 22);
    EXPECT_TRUE(t.RemoveElement(L"alpha"));
    EXPECT_EQ(Value::destroyed, 2);
    EXPECT_FALSE(t.RemoveElement(L"alpha"));
  }
  // Five values were created: one went by replacement, one by removal, and the remaining three
  // with the array.
  EXPECT_EQ(Value::destroyed, 5);
}

}  // namespace
