#include <gtest/gtest.h>

#include <vector>

#include "system/object/s_array.h"
#include "system/object/s_cursor_object_array.h"
#include "system/string/s_string.h"
#include "system/string/s_string_array.h"

using namespace SSystem;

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
  EXPECT_NE(target[2], source[2]);
}

namespace {
struct Node {
  Node(int v, std::vector<int> *log) : value(v), deleted(log) {}
  virtual ~Node() { deleted->push_back(value); }
  int value;
  std::vector<int> *deleted;
};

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
    int v = walk.Current()->value;
    seen.push_back(v);
    if (v == 4) {
      a.RemoveBetween(4, 1);  // the current element
      EXPECT_EQ(walk.Current(), nullptr);
      EXPECT_EQ(walk.CurrentIndex(), -1);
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
    EXPECT_EQ(walk.GetCursor().array, nullptr);
    EXPECT_FALSE(walk.Next());
  }
  EXPECT_EQ(deleted.size(), 4u);
  EXPECT_EQ(a.cursors, nullptr);
}

TEST(SCursorObjectArrayTest, SetLengthAndInsertMoveCursors) {
  std::vector<int> deleted;
  SCursorObjectArray<Node> a;
  for (int i = 0; i < 5; ++i) a.Add(new Node(i, &deleted));
  SCursorObjectArray<Node>::Walker walk(a);
  ASSERT_TRUE(walk.Next());  // at 4
  ASSERT_TRUE(walk.Next());  // at 3
  a.InsertAt(0, new Node(9, &deleted));
  EXPECT_EQ(walk.CurrentIndex(), 4);
  a.SetLength(3);  // drops 3 and 4 (the current one)
  EXPECT_EQ(walk.Current(), nullptr);
  std::vector<int> rest;
  while (walk.Next()) rest.push_back(walk.Current()->value);
  EXPECT_EQ(rest, (std::vector<int>{1, 0, 9}));
}
