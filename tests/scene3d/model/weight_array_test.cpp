/*
 * Checks a sparse array of floats that covers one window of 64-bit positions in pages of 128
 * slots, where a null page stands for zeros. Slot 0 of page 0 lies at the window's start, so
 * moving the start moves values to other slots while their positions stay the same. Values go in
 * through WriteValues, or through LockRange and then UnlockRange(true), and both clip to the
 * window. Three tests trace fixed numbers; the last compares random operations with a std::map.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "scene3d/model/s3d_weight_array.h"

namespace {

using MovenaGL::S3DWeightArray;

// LockRange clips start and count in place, so the vector gets the clipped count, and a miss (null
// with count 0) gives an empty one. The copy is made before the unlock, whose false drops the work
// buffer.
std::vector<float> Locked(S3DWeightArray &weights, uint64_t start, uint64_t count) {
  const float *values = weights.LockRange(start, count);
  std::vector<float> out(values, values + count);
  weights.UnlockRange(false);
  return out;
}

std::vector<uint32_t> LivePages(const S3DWeightArray &weights) {
  std::vector<uint32_t> live;
  for (uint32_t p = 0; p < weights.GetPageCount(); ++p) {
    if (weights.GetPage(p) != nullptr) live.push_back(p);
  }
  return live;
}

TEST(WeightArray, WindowGrowsDownwardsAndValuesKeepTheirPositions) {
  S3DWeightArray weights;
  ASSERT_TRUE(weights.ExtendWindow(1000, 10));
  // An empty array's window starts at 0, so reaching 1000..1009 takes in 0..999 too: 1010
  // positions, hence 8 pages, as 7 hold 896.
  EXPECT_EQ(weights.GetWindowStart(), 0u);
  EXPECT_EQ(weights.GetWindowLength(), 1010u);
  EXPECT_EQ(weights.GetPageCount(), 8u);

  const std::vector<float> halves(10, 0.5f);
  EXPECT_EQ(weights.WriteValues(1000, halves.data(), halves.size()), 10u);
  // Position 1000 is slot 1000 - 7 * 128 = 104 of page 7; pages 0 to 6 stay null.
  EXPECT_EQ(LivePages(weights), std::vector<uint32_t>{7});

  uint64_t start = 995, count = 20;
  const float *values = weights.LockRange(start, count);
  ASSERT_NE(values, nullptr);
  EXPECT_EQ(start, 995u);
  ASSERT_EQ(count, 15u);
  for (uint64_t i = 0; i < count; ++i) EXPECT_EQ(values[i], i < 5 ? 0.0f : 0.5f) << i;
  weights.UnlockRange(false);

  weights.TrimWindow(1000, 0);
  EXPECT_EQ(weights.GetWindowStart(), 1000u);
  EXPECT_EQ(weights.GetWindowLength(), 10u);
  ASSERT_NE(weights.GetPage(0), nullptr);
  EXPECT_EQ(weights.GetPage(0)[9], 0.5f);

  // The end stays at 1010 although this request ends at 910. Position 1000 moves from slot 0 to
  // slot 100, and slots past the window must read 0.
  ASSERT_TRUE(weights.ExtendWindow(900, 10));
  EXPECT_EQ(weights.GetWindowStart(), 900u);
  EXPECT_EQ(weights.GetWindowLength(), 110u);
  const float *page = weights.GetPage(0);
  ASSERT_NE(page, nullptr);
  for (uint32_t s = 0; s < 128; ++s) EXPECT_EQ(page[s], s >= 100 && s < 110 ? 0.5f : 0.0f) << s;

  weights.TrimWindow(0, 5);
  EXPECT_EQ(weights.GetWindowLength(), 105u);
  EXPECT_EQ(weights.GetValue(1005), 0.0f);
  // The slot itself is cleared, not just hidden by the shorter length.
  EXPECT_EQ(weights.GetPage(0)[105], 0.0f);
  EXPECT_EQ(weights.GetValue(1004), 0.5f);
}

TEST(WeightArray, RangesOutsideTheWindowAndZeroPages) {
  S3DWeightArray weights;
  ASSERT_TRUE(weights.ExtendWindow(0, 1010));
  weights.TrimWindow(1000, 0);  // window 1000..1009
  const float ones[5] = {1, 1, 1, 1, 1};
  EXPECT_EQ(weights.WriteValues(2000, ones, 5), 0u);
  EXPECT_EQ(weights.WriteValues(990, ones, 5), 0u);
  EXPECT_EQ(weights.WriteValues(998, ones, 5), 3u);  // clipped at the front

  uint64_t start = 2000, count = 5;
  EXPECT_EQ(weights.LockRange(start, count), nullptr);
  // A miss moves start to the nearer window edge and sets count to 0, so both need setting again
  // before the next lock.
  EXPECT_EQ(start, 1010u);
  EXPECT_EQ(count, 0u);
  start = 10, count = 5;
  EXPECT_EQ(weights.LockRange(start, count), nullptr);
  EXPECT_EQ(start, 1000u);

  // Zeros (negative zero too) over the only values delete the page.
  const float zeros[3] = {0.0f, -0.0f, 0.0f};
  // -0.0f equals 0.0f but has other bits, so the test for an empty page has to compare values, not
  // bytes.
  EXPECT_EQ(weights.WriteValues(1000, zeros, 3), 3u);
  EXPECT_TRUE(LivePages(weights).empty());
  EXPECT_EQ(Locked(weights, 1000, 10), std::vector<float>(10, 0.0f));

  // An edit thrown away leaves the pages; one written back lands.
  start = 1000, count = 10;
  float *work = weights.LockRange(start, count);
  work[4] = 0.25f;
  weights.UnlockRange(false);
  EXPECT_TRUE(LivePages(weights).empty());
  work = weights.LockRange(start, count);
  work[4] = 0.25f;
  weights.UnlockRange(true);
  EXPECT_EQ(weights.GetValue(1004), 0.25f);
  weights.UnlockRange(true);  // nothing locked: nothing happens
  EXPECT_EQ(weights.GetValue(1004), 0.25f);

  // A lock that misses the window replaces the one before it: the earlier edit is not
  // written back by the next unlock.
  start = 1000, count = 10;
  work = weights.LockRange(start, count);
  work[5] = 0.75f;
  start = 2000, count = 5;
  EXPECT_EQ(weights.LockRange(start, count), nullptr);
  weights.UnlockRange(true);
  EXPECT_EQ(weights.GetValue(1005), 0.0f);
}

TEST(WeightArray, WindowsOfFourBillionPositionsAreRefused) {
  S3DWeightArray weights;
  EXPECT_FALSE(weights.ExtendWindow(0, uint64_t{1} << 32));
  // Start plus count wraps round to 1 in 64 bits here, so a check of the sum alone would accept
  // it.
  EXPECT_FALSE(weights.ExtendWindow(UINT64_MAX, 2));
  EXPECT_EQ(weights.GetWindowLength(), 0u);
  EXPECT_EQ(weights.GetPageCount(), 0u);
  ASSERT_TRUE(weights.ExtendWindow(0, 100));
  weights.TrimWindow(50, 0);
  // The count is below 2^32, but measured from the window's start at 50 the length would be 2^32 +
  // 5. A refusal leaves the window as it was.
  EXPECT_FALSE(weights.ExtendWindow(60, (uint64_t{1} << 32) - 5));
  EXPECT_EQ(weights.GetWindowStart(), 50u);
  EXPECT_EQ(weights.GetWindowLength(), 50u);
}

// Random operations against a plain map of positions; every page invariant checked after each.
TEST(WeightArray, RandomOperationsAgreeWithAPlainArray) {
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    std::mt19937 random(seed);
    S3DWeightArray weights;
    std::map<uint64_t, float> model;
    uint64_t start = 0, length = 0;
    auto pick = [&](uint32_t n) { return static_cast<uint64_t>(random() % n); };
    for (int step = 0; step < 200; ++step) {
      const uint32_t op = random() % 5;
      if (op == 0) {
        uint64_t s = pick(3000), c = pick(400);
        ASSERT_TRUE(weights.ExtendWindow(s, c));
        // A window starting below s keeps its start and stretches: 500..599 extended by (700, 50)
        // becomes 500..749.
        if (start < s) {
          c = s + c > start ? s + c - start : 0;
          s = start;
        }
        const uint64_t newLength = std::max(c, start + length - s);
        start = s;
        length = newLength;
      } else if (op == 1) {
        const uint64_t front = pick(300), back = pick(300);
        weights.TrimWindow(front, back);
        // The back is cut before the front, and a cut longer than what is left is ignored, not
        // shortened: length 100 with back 60 and front 50 ends at 40.
        if (back != 0 && length >= back) length -= back;
        if (front != 0 && length >= front) {
          start += front;
          length -= front;
        }
        for (auto it = model.begin(); it != model.end();) {
          it = it->first < start || it->first >= start + length ? model.erase(it) : std::next(it);
        }
      } else if (op == 2 || op == 3) {
        const uint64_t s = pick(3500), c = pick(300);
        std::vector<float> values(c);
        for (auto &v : values) v = random() % 3 == 0 ? 0.0f : static_cast<float>(random() % 100) / 7;
        uint64_t written = 0;
        if (op == 2) {
          written = weights.WriteValues(s, values.data(), c);
        } else {
          uint64_t ls = s, lc = c;
          float *work = weights.LockRange(ls, lc);
          if (work != nullptr) {
            // ls - s counts the values clipped at the front: s = 990 with a window from 1000
            // starts at values[10].
            for (uint64_t i = 0; i < lc; ++i) work[i] = values[ls - s + i];
          }
          weights.UnlockRange(true);
          written = lc;
        }
        uint64_t expected = 0;
        for (uint64_t i = 0; i < c; ++i) {
          const uint64_t at = s + i;
          if (at < start || at >= start + length) continue;
          // A zero counts as written although the map drops it.
          ++expected;
          if (values[i] == 0.0f) {
            model.erase(at);
          } else {
            model[at] = values[i];
          }
        }
        ASSERT_EQ(written, expected) << "seed " << seed << " step " << step;
      } else {
        weights.TrimWindow(0, 0);
      }
      ASSERT_EQ(weights.GetWindowStart(), start) << "seed " << seed << " step " << step;
      ASSERT_EQ(weights.GetWindowLength(), length) << "seed " << seed << " step " << step;
      // Spare pages are allowed, too few are not.
      ASSERT_GE(weights.GetPageCount(), (length + 127) / 128);
      for (uint32_t p = 0; p < weights.GetPageCount(); ++p) {
        const float *page = weights.GetPage(p);
        if (page == nullptr) continue;
        bool any = false;
        for (uint32_t slot = 0; slot < 128; ++slot) {
          const uint64_t at = start + uint64_t{p} * 128 + slot;
          auto it = model.find(at);
          ASSERT_EQ(page[slot], it != model.end() ? it->second : 0.0f)
              << "seed " << seed << " step " << step << " at " << at;
          any = any || page[slot] != 0.0f;
        }
        ASSERT_TRUE(any) << "an all-zero page was kept, seed " << seed << " step " << step;
      }
      // The loop above skips null pages, so a page lost with its values shows up here.
      for (const auto &[at, value] : model) ASSERT_EQ(weights.GetValue(at), value) << at;
    }
  }
}

}  // namespace
