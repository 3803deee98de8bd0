// The 16 colour-plane operations of the lossless image coder.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "media/plane_difference.h"

namespace {

using OLBIN::PlaneDifferenceBlock;

// Checks the plane kernels in two ways: a table of expected subtractions is compared with
// ApplyPlaneDifference on random data, and the kernel array is called directly with worked values
// and empty blocks. The three planes lie one after another, so byte i of a plane is at plane * n +
// i. Differences are unsigned bytes modulo 256, and the subtracted plane is read from the source,
// not from the destination.
TEST(PlaneDifference, EveryCodeMatchesItsTableRow) {
  // Per code, the plane subtracted from each destination plane (-1: copied).
  struct Row {
    uint32_t code;
    int subtract[3];
  };
  const Row rows[] = {
      {0, {-1, -1, -1}}, {1, {-1, -1, -1}}, {2, {-1, -1, -1}},  {3, {-1, -1, -1}},
      {4, {-1, -1, -1}}, {5, {-1, 0, -1}},  {6, {-1, -1, 0}},   {7, {-1, 0, 0}},
      {8, {-1, -1, -1}}, {9, {1, -1, -1}},  {10, {-1, -1, 1}},  {11, {1, -1, 1}},
      {12, {-1, -1, -1}}, {13, {2, -1, -1}}, {14, {-1, 2, -1}}, {15, {2, 2, -1}},
  };
  // 67 = 4 * 16 + 3, so a kernel working 16 bytes at a time would also have to handle a tail of 3.
  const uint64_t n = 67;
  std::mt19937 rng(3);
  std::vector<uint8_t> source(3 * n);
  for (auto &b : source) b = static_cast<uint8_t>(rng());
  for (const Row &row : rows) {
    // The extra byte at the end must still be 0xEE afterwards.
    std::vector<uint8_t> destination(3 * n + 1, 0xEE);
    OLBIN::ApplyPlaneDifference(row.code, {n, source.data(), destination.data()});
    for (int plane = 0; plane < 3; ++plane) {
      for (uint64_t i = 0; i < n; ++i) {
        uint8_t expected = source[plane * n + i];
        if (row.subtract[plane] >= 0) expected -= source[row.subtract[plane] * n + i];
        ASSERT_EQ(destination[plane * n + i], expected) << "code " << row.code << " plane " << plane;
      }
    }
    EXPECT_EQ(destination[3 * n], 0xEE) << "code " << row.code << " wrote past the planes";
  }
}

TEST(PlaneDifference, WorkedValuesAndEmptyBlocks) {
  const uint8_t source[3] = {200, 10, 7};
  uint8_t destination[3] = {};
  OLBIN::kPlaneDifferenceKernels[5]({1, source, destination});
  EXPECT_EQ(destination[0], 200);
  EXPECT_EQ(destination[1], 66);  // 10 - 200 wraps
  EXPECT_EQ(destination[2], 7);

  for (uint32_t code = 0; code < 16; ++code) {
    uint8_t untouched[3] = {1, 2, 3};
    OLBIN::kPlaneDifferenceKernels[code]({0, source, untouched});
    EXPECT_EQ(untouched[0] + untouched[1] + untouched[2], 6) << "code " << code;
  }
}

}  // namespace
