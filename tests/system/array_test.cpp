/*
 * Checks the array templates, from plain values through owned pointers to a sorted set, by running
 * short edits and comparing contents, capacity and deletions. Ownership is made visible by small
 * element types whose destructors count or log, so a test can tell a removed element from a leaked
 * one. The cursor tests edit an array while a walker stands in it. Walks run from the last element
 * down to the first, which is why expected orders read backwards.
 */
#include <gtest/gtest.h>

#include <vector>

#include "system/object/s_array.h"
#include "system/object/s_array_set.h"
#include "system/object/s_cursor_object_array.h"
#include "system/string/s_string.h"
#include "system/string/s_string_array.h"

using namespace SSystem;

// The rows fit one rule: take the larger of the need and one and a half times the capacity, then
// round up to a multiple of eight. From 24 that is 36, so 40; a need of 100 outweighs 12 and gives
// 104.
TEST(SArrayTest, GrowthRule) {
  struct Row {
    uint32_t capacity;
    uint64_t needed;
    uint32_t expected;
  };
  for (const Row &row : {Row{0, 1, 8}, Row{16, 17, 24}, Row{8, 100, 104}, Row{8, 9, 16},
                         Row{24, 25, 40}}) {
    EXPECT_EQ(ArrayGrowCapacity(row.capacity, row.needed), row.expected)
        << row.capacity << " -> " << row.needed;
  }
  // A need past 32 bits has no valid capacity, and zero reports that.
  EXPECT_EQ(ArrayGrowCapacity(0, uint64_t{UINT32_MAX} + 1), 0u);

  SArray<int32_t> a;
  a.SetLength(1);
  EXPECT_EQ(a.capacity, 8u);
  for (int i = 1; i < 16; ++i) a.Add(i);
  a.SetLength(17);
  EXPECT_EQ(a.capacity, 24u);
  EXPECT_EQ(a[16], 0);  // new elements are zeroed
  EXPECT_EQ(a[15], 15);
}

// RemoveBetween takes a start and a count. The values go 1 2 3 4 after the insert, 2 3 4 after the
// first removal, then 2 3.
TEST(SArrayTest, InsertAndRemove) {
  SArray<int32_t> a;
  for (int v : {1, 2, 4}) a.Add(v);
  a.InsertAt(2, 3);
  a.RemoveBetween(0, 1);
  a.RemoveBetween(2, 100);  // cut at the end
  a.RemoveBetween(9, 1);    // past the end: nothing
  ASSERT_EQ(a.count, 2u);
  EXPECT_EQ(a[0], 2);
  EXPECT_EQ(a[1], 3);
}

namespace {
struct Counted {
  explicit Counted(int *deletes) : deletes_(deletes) {}
  virtual ~Counted() { ++*deletes_; }
  int *deletes_;
};
}  // namespace

TEST(SObjectArrayTest, OwnsItsElements) {
  int deletes = 0;
  {
    SObjectArray<Counted> a;
    for (int i = 0; i < 5; ++i) a.Add(new Counted(&deletes));
    a.Add(nullptr);
    a.RemoveBetween(1, 2);
    // Six slots, one of them null, lose two objects here. Cutting the remaining four to two
    // deletes one more, and the array's destructor the last two.
    EXPECT_EQ(deletes, 2);
    a.SetLength(2);  // drops one element and the null
    EXPECT_EQ(deletes, 3);
    EXPECT_EQ(a.count, 2u);
  }
  EXPECT_EQ(deletes, 5);
}

TEST(SStringArrayTest, AssignDeletesSurplusAndCopiesStrings) {
  SStringArray target;
  for (const wchar_t *s : {L"a", L"b", L"c", L"d", L"e"}) target.Add(new SString(s));
  SStringArray source;
  source.Add(new SString(L"x"));
  source.Add(nullptr);
  source.Add(new SString(L"z"));
  target.Assign(source);
  ASSERT_EQ(target.count, 3u);
  EXPECT_EQ(target[0]->Compare(L"x"), 0);
  EXPECT_EQ(target[1]->Compare(L"b"), 0);  // a null source element keeps ours
  EXPECT_EQ(target[2]->Compare(L"z"), 0);
  // Different pointers show that the text was copied. Sharing the string would have both arrays
  // delete it.
  EXPECT_NE(target[2], source[2]);
}

namespace {
struct Node {
  Node(int v, std::vector<int> *log) : value(v), deleted(log) {}
  virtual ~Node() { deleted->push_back(value); }
  int value;
  std::vector<int> *deleted;
};

// The values in index order, with -1 standing for a null element.
std::vector<int> Values(SCursorObjectArray<Node> &a) {
  std::vector<int> v;
  for (uint32_t i = 0; i < a.count; ++i) v.push_back(a[i] ? a[i]->value : -1);
  return v;
}
}  // namespace

TEST(SCursorObjectArrayTest, WalkSurvivesRemovalOfCurrentAndLaterElements) {
  std::vector<int> deleted;
  SCursorObjectArray<Node> a;
  for (int i = 0; i < 6; ++i) a.Add(new Node(i, &deleted));
  std::vector<int> seen;
  SCursorObjectArray<Node>::Walker walk(a);
  while (walk.Next()) {
    // The value is copied first because the removal below deletes the node.
    int v = walk.Current()->value;
    seen.push_back(v);
    if (v == 4) {
      a.RemoveBetween(4, 1);  // the current element
      EXPECT_EQ(walk.Current(), nullptr);
      EXPECT_EQ(walk.CurrentIndex(), -1);
      // Index 1 still holds value 1, since the cut at index 4 moved nothing before it. The walker
      // must then step to 3, now at index 2, without skipping or repeating a node.
      a.RemoveBetween(1, 1);  // one not yet visited
    }
  }
  EXPECT_EQ(seen, (std::vector<int>{5, 4, 3, 2, 0}));
  EXPECT_EQ(deleted, (std::vector<int>{4, 1}));
  EXPECT_EQ(Values(a), (std::vector<int>{0, 2, 3, 5}));
}

TEST(SCursorObjectArrayTest, RemoveAllEndsTheWalkAndRemovePastEndAdjustsOnly) {
  std::vector<int> deleted;
  SCursorObjectArray<Node> a;
  for (int i = 0; i < 4; ++i) a.Add(new Node(i, &deleted));
  {
    SCursorObjectArray<Node>::Walker walk(a);
    ASSERT_TRUE(walk.Next());
    a.RemoveBetween(10, 2);
    EXPECT_TRUE(deleted.empty());
    a.RemoveAll();
    // A cursor that outlives the contents is cut loose from the array, so Next has nothing to
    // follow.
    EXPECT_EQ(walk.GetCursor().array, nullptr);
    EXPECT_FALSE(walk.Next());
  }
  EXPECT_EQ(deleted.size(), 4u);
  // The walker's scope has ended, so its cursor must be off the array's list; a leftover entry
  // would point into a dead stack object.
  EXPECT_EQ(a.cursors, nullptr);
}

TEST(SCursorObjectArrayTest, SetLengthAndInsertMoveCursors) {
  std::vector<int> deleted;
  SCursorObjectArray<Node> a;
  for (int i = 0; i < 5; ++i) a.Add(new Node(i, &deleted));
  SCursorObjectArray<Node>::Walker walk(a);
  ASSERT_TRUE(walk.Next());  // at 4
  ASSERT_TRUE(walk.Next());  // at 3
  // The new front node shifts the rest up by one, so the cursor must go from index 3 to 4 to stay
  // on value 3.
  a.InsertAt(0, new Node(9, &deleted));
  EXPECT_EQ(walk.CurrentIndex(), 4);
  a.SetLength(3);  // drops 3 and 4 (the current one)
  EXPECT_EQ(walk.Current(), nullptr);
  std::vector<int> rest;
  while (walk.Next()) rest.push_back(walk.Current()->value);
  EXPECT_EQ(rest, (std::vector<int>{1, 0, 9}));
}

TEST(SArrayTest, InsertZeroedOpensAZeroFilledGapAndGrowsByTheRule) {
  struct Row {
    const char *name;
    std::vector<int32_t> before;
    uint64_t index, n;
    std::vector<int32_t> after;
  };
  const Row rows[] = {
      {"front", {1, 2, 3}, 0, 2, {0, 0, 1, 2, 3}},
      {"middle", {1, 2, 3}, 1, 1, {1, 0, 2, 3}},
      {"at the end", {1, 2}, 2, 2, {1, 2, 0, 0}},
      {"past the end appends", {1, 2}, 9, 1, {1, 2, 0}},
      {"index beyond 32 bits appends", {1}, uint64_t{1} << 40, 1, {1, 0}},
      {"none", {1, 2}, 0, 0, {1, 2}},
      {"into an empty array", {}, 5, 3, {0, 0, 0}},
  };
  for (const Row &row : rows) {
    SArray<int32_t> a;
    for (int32_t v : row.before) a.Add(v);
    // Stale values in the spare capacity must not come back through the gap.
    a.SetLength(a.capacity);
    for (uint32_t i = 0; i < a.count; ++i) a[i] = i < row.before.size() ? row.before[i] : 77;
    // Setting count by hand leaves the capacity and the 77s behind the end untouched, ready to
    // show up if the gap is not cleared.
    a.count = static_cast<uint32_t>(row.before.size());
    ASSERT_TRUE(a.InsertZeroed(row.index, row.n)) << row.name;
    EXPECT_EQ(std::vector<int32_t>(a.items, a.items + a.count), row.after) << row.name;
  }

  // Capacities taken from empty one element at a time.
  SArray<uint8_t> b;
  std::vector<uint32_t> capacities;
  for (int i = 0; i < 96; ++i) {
    ASSERT_TRUE(b.InsertZeroed(0, 1));
    if (capacities.empty() || capacities.back() != b.capacity) capacities.push_back(b.capacity);
  }
  // One and a half times each step, rounded up to eight: 8 gives 12, so 16; 40 gives 60, so 64; 64
  // gives 96 exactly.
  EXPECT_EQ(capacities, (std::vector<uint32_t>{8, 16, 24, 40, 64, 96}));
}

TEST(SArrayTest, InsertZeroedRefusesCountsPastThirtyTwoBits) {
  SArray<uint8_t> a;
  a.Add(5);
  // One element plus UINT32_MAX is 2^32, one more than count can hold. The next call's 2^33 would
  // become 0 if it were narrowed before the check.
  EXPECT_FALSE(a.InsertZeroed(0, UINT32_MAX));
  EXPECT_FALSE(a.InsertZeroed(0, uint64_t{1} << 33));
  ASSERT_EQ(a.count, 1u);
  EXPECT_EQ(a[0], 5);
}

TEST(SArraySetTest, KeepsItsElementsSortedWithoutDuplicates) {
  struct Point {
    int patch;
    uint64_t index;
    // The ordering is the one comparison Point offers, so two points count as equal when neither
    // is less than the other.
    bool operator<(const Point &other) const {
      return patch != other.patch ? patch < other.patch : index < other.index;
    }
  };
  SArraySet<Point> set;
  for (Point p : {Point{2, 1}, Point{1, 9}, Point{2, 0}, Point{1, 9}, Point{1, 3}, Point{2, 1}}) {
    ASSERT_GE(set.Add(p), 0);
  }
  ASSERT_EQ(set.GetLength(), 4u);
  const Point expected[] = {{1, 3}, {1, 9}, {2, 0}, {2, 1}};
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(set[i].patch, expected[i].patch) << i;
    EXPECT_EQ(set[i].index, expected[i].index) << i;
  }
  EXPECT_EQ(set.Add(Point{2, 0}), 2);  // present: its index, no second copy
  EXPECT_EQ(set.GetLength(), 4u);
  EXPECT_EQ(set.Find(Point{1, 9}), 1);
  EXPECT_EQ(set.Find(Point{1, 4}), -1);
  EXPECT_TRUE(set.Remove(Point{1, 9}));
  EXPECT_FALSE(set.Remove(Point{1, 9}));
  EXPECT_FALSE(set.Contains(Point{1, 9}));
  // With 1 9 gone, 2 0 moves down from index 2 to 1.
  EXPECT_EQ(set.Find(Point{2, 0}), 1);
}
