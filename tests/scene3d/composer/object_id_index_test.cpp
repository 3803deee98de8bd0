/*
 * Exercises an index that owns objects under unique ids. Register takes an object and returns the
 * id it was given: the one asked for if free, otherwise a numbered one. Remove destroys the
 * object, Release hands it back to the caller, and either frees the id for a later Register. The
 * tests also pin the order of ForEach and set time bounds for many equal ids and for ids arriving
 * in reverse.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "base/bsl_object.h"
#include "scene3d/composer/composition/s3d_object_id_index.h"
#include "tests/scene3d/composer/composer_test_support.h"

namespace {

using composer_test::Utf8;
using Index = MovenaGL::S3DSceneComposer::ObjectIDIndex;

// Counts its destructions.
struct Counted : BSLObject {
  // ends belongs to the test and must outlive each index that holds such an object.
  explicit Counted(int *ends) : ends(ends) {}
  ~Counted() override { ++*ends; }
  int *ends;
};

std::string Add(Index &index, const char *id) {
  return Utf8(index.Register(SSystem::SString(id), new BSLObject()));
}

TEST(ObjectIDIndex, ATakenIdCountsOnFromItsBaseWithoutItsTrailingDigits) {
  Index index;
  // The rows share one index, so their order matters. box1 is taken, its base is box, and box1 and
  // box2 are in use, which gives box3. The id 7 is digits alone and stays whole as base, giving
  // 71. a10 falls back to base a, where a1 is free.
  const struct {
    const char *asked;
    const char *given;
  } rows[] = {{"box", "box"}, {"box", "box1"}, {"box", "box2"}, {"box1", "box3"}, {"7", "7"},
              {"7", "71"},    {"7", "72"},     {"", ""},        {"", "1"},        {"a10", "a10"},
              {"a10", "a1"}};
  for (const auto &row : rows) EXPECT_EQ(Add(index, row.asked), row.given) << row.asked;
  // Kept in id order, so lookups find each.
  std::vector<std::string> ids;
  index.ForEach([&](const SSystem::SString &id, BSLObject *) { ids.push_back(Utf8(id)); });
  EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end())) << ::testing::PrintToString(ids);
  for (const auto &row : rows) EXPECT_NE(index.Find(SSystem::SString(row.given)), nullptr) << row.given;
  EXPECT_NE(index.Find(static_cast<const wchar_t *>(nullptr)), nullptr);  // the empty id
  EXPECT_EQ(index.Find(L"box4"), nullptr);
}

TEST(ObjectIDIndex, CountingGoesPastTheSearchLimitRatherThanReuseATakenId) {
  // x, x1 ... x65535, added in id order so that each lands at the end.
  std::vector<std::u16string> ids{u"x"};
  for (int n = 1; n <= 65535; ++n) {
    const std::string digits = std::to_string(n);
    ids.push_back(u"x" + std::u16string(digits.begin(), digits.end()));
  }
  std::sort(ids.begin(), ids.end());
  Index index;
  for (const std::u16string &id : ids) {
    SSystem::SString text;
    text.AssignUTF16(id.c_str(), static_cast<int64_t>(id.size()));
    ASSERT_EQ(index.Register(text, new BSLObject()).GetLength(), id.size());
  }
  EXPECT_EQ(Add(index, "x"), "x65536");
  EXPECT_EQ(Add(index, "x"), "x65537");
}

TEST(ObjectIDIndex, AFreedNumberIsHandedOutAgain) {
  Index index;
  std::vector<BSLObject *> boxes;
  for (int i = 0; i < 4; ++i) {
    boxes.push_back(new BSLObject());
    index.Register(SSystem::SString("box"), boxes.back());  // box, box1, box2, box3
  }
  EXPECT_TRUE(index.Remove(boxes[1]));
  EXPECT_EQ(Add(index, "box"), "box1");
  // Release frees the number as Remove does, but leaves the object to the caller, hence the
  // delete. box3 is still taken, so after box2 the next number is box4.
  delete index.Release(boxes[2]);
  EXPECT_EQ(Add(index, "box"), "box2");
  EXPECT_EQ(Add(index, "box"), "box4");
}

TEST(ObjectIDIndex, ManyObjectsOfOneIdCostNoRescanEach) {
  // Searching each new id from 1 made n equal ids cost n * n / 2 lookups: 8,000 took seconds.
  Index index;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 8000; ++i) index.Register(SSystem::SString("item"), new BSLObject());
  // The loop used item and item1 to item7999, so the next number is 8000.
  EXPECT_EQ(Add(index, "item"), "item8000");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST(ObjectIDIndex, ObjectsArrivingInReverseIdOrderCostNoShiftEach) {
  // A sorted array moved every later entry at each insert: ids arriving from the last to the
  // first cost n * n / 2 moves, which a scene file of many objects can ask for.
  Index index;
  const int count = 100000;
  const auto start = std::chrono::steady_clock::now();
  for (int i = count; i > 0; --i) {
    const std::string digits = std::to_string(i);
    // Zeros pad each number to seven digits, so text order equals number order: 1 gives o0000001,
    // 100000 gives o0100000. The unsigned subtraction needs count to stay within seven digits.
    index.Register(SSystem::SString(("o" + std::string(7 - digits.size(), '0') + digits).c_str()), new BSLObject());
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  ASSERT_EQ(index.GetCount(), static_cast<uint64_t>(count));
  std::string previous;
  bool sorted = true;
  index.ForEach([&](const SSystem::SString &id, BSLObject *) {
    // The strict comparison also rejects a repeated id; the empty start value lies before the
    // first one.
    sorted = sorted && previous < Utf8(id);
    previous = Utf8(id);
  });
  EXPECT_TRUE(sorted);
  EXPECT_EQ(previous, "o0100000");
}

TEST(ObjectIDIndex, RemovingDestroysReleasingHandsBack) {
  // Declared before the index, whose destructor still counts kept here at the end of the test.
  int ends = 0;
  Index index;
  auto *kept = new Counted(&ends);
  auto *removed = new Counted(&ends);
  index.Register(SSystem::SString("kept"), kept);
  index.Register(SSystem::SString("gone"), removed);
  EXPECT_TRUE(index.Remove(removed));
  EXPECT_EQ(ends, 1);
  EXPECT_FALSE(index.Remove(removed));
  EXPECT_EQ(index.Find(L"gone"), nullptr);
  // A freed id is free again.
  EXPECT_EQ(Add(index, "gone"), "gone");

  EXPECT_EQ(index.Release(kept), kept);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(index.Find(L"kept"), nullptr);
  index.Register(SSystem::SString("kept"), kept);
  {
    Index other;
    other.Register(SSystem::SString("a"), new Counted(&ends));
    other.Register(SSystem::SString("b"), new Counted(&ends));
  }
  // One from Remove and two from the end of other: an index destroys what it still holds.
  EXPECT_EQ(ends, 3);
  std::vector<BSLObject *> all;
  index.CollectObjectsOfClass(all, &BSLObject::kClassRecord);
  EXPECT_EQ(all.size(), 2u);
}

}  // namespace
