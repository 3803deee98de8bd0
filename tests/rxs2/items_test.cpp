// An Array's element list against std::vector doing the same steps: the values and their
// order after every step, values taken from the list itself while it grows, and the heap
// total given back when the list goes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "rxs2/core/rxs_heap_account.h"
#include "rxs2/core/rxs_items.h"

using namespace RXS;

namespace {

// A void element is shown as -1. The integers pushed by the test count up from 0, so -1 in the
// model can only stand for a void one.
std::vector<int64_t> Values(const tRXSItems &items) {
  std::vector<int64_t> out;
  for (const tRXSVariant &v : items) out.push_back(v.Type() == tRXSVariant::kVoid ? -1 : v.AsInteger());
  return out;
}

TEST(RxsItems, EveryStepLeavesWhatAVectorLeaves) {
  // Read before the inner block opens and compared after it closes, so the destructors of the
  // lists made in between have run by then.
  const int64_t heapBefore = HeapBytesInUse();
  {
    // A fixed seed repeats the same steps on each run, so a failing step number can be reached
    // again.
    std::mt19937 random(7);
    tRXSItems items;
    std::vector<int64_t> expected;
    int64_t next = 0;
    for (int step = 0; step < 4000; ++step) {
      const size_t n = expected.size();
      std::string what;
      switch (random() % 8) {
        case 0:
        case 1:
          items.push_back(tRXSVariant::FromInteger(next));
          expected.push_back(next++);
          what = "push_back";
          break;
        case 2:
          if (n > 0) {
            // A value of the list itself, at the moment it grows.
            const size_t i = random() % n;
            items.push_back(items[i]);
            expected.push_back(expected[i]);
          }
          what = "push_back of an element";
          break;
        case 3:
          if (n > 0) {
            items.pop_back();
            expected.pop_back();
          }
          what = "pop_back";
          break;
        case 4: {
          // From 0 to 39, so the list shrinks as well as grows. Elements added by the resize are
          // void, hence the model's fill of -1.
          const size_t count = random() % 40;
          items.resize(count);
          expected.resize(count, -1);
          what = "resize " + std::to_string(count);
          break;
        }
        case 5: {
          // A position equal to n inserts at the end, and a count of 0 must change nothing.
          const size_t at = n ? random() % (n + 1) : 0, count = random() % 5;
          items.insert(items.begin() + at, count, tRXSVariant());
          expected.insert(expected.begin() + at, count, -1);
          what = "insert";
          break;
        }
        case 6:
          if (n > 0) {
            const size_t at = random() % n;
            items.erase(items.begin() + at);
            expected.erase(expected.begin() + at);
          }
          what = "erase";
          break;
        case 7: {
          // The contents go from items to copy, by the swap to other, and back by assignment. The
          // values must come out unchanged, so the model is touched only when the clear follows,
          // about one time in 16.
          tRXSItems copy(items);
          tRXSItems other;
          other.swap(copy);
          items = other;
          if (random() % 16 == 0) {
            items.clear();
            expected.clear();
          }
          what = "copy, swap and maybe clear";
          break;
        }
      }
      ASSERT_EQ(Values(items), expected) << "step " << step << ": " << what;
      ASSERT_EQ(items.size(), expected.size());
      ASSERT_EQ(items.empty(), expected.empty());
    }
    tRXSItems sized(5);
    EXPECT_EQ(Values(sized), std::vector<int64_t>(5, -1));
    tRXSItems moved(std::move(sized));
    EXPECT_EQ(moved.size(), 5u);
    // The move must leave its source an empty list that can still be asked for its state.
    EXPECT_TRUE(sized.empty());
  }
  EXPECT_EQ(HeapBytesInUse(), heapBefore) << "every block is given back to the heap total";
}

}  // namespace
