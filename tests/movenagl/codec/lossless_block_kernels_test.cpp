// The lossless block reconstruction: the vector form against the scalar form on the same
// decoded bytes, for every operation byte, every block side up to 64 and each plane count,
// over a row of blocks so that the carried left and top edges are compared as well; and the
// interleaving of planes into pixels at lengths around the vector widths.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "common/movenagl/codec/lossless_block_kernels.h"
#include "common/movenagl/codec/olb_image_format.h"

namespace {

struct Edges {
  std::vector<uint8_t> block, left, top;
};

TEST(LosslessBlockKernels, EveryOperationMatchesTheScalarForm) {
  std::mt19937 random(63);
  constexpr uint32_t kAcross = 3, kDown = 2;
  for (uint32_t side : {2u, 4u, 8u, 16u, 32u, 64u}) {
    for (uint32_t planes : {1u, 3u, 4u}) {
      const size_t area = size_t{side} * side;
      std::vector<uint32_t> scans;
      OLBIN::BuildScanOrders(scans, planes, side);
      std::vector<uint8_t> decoded(planes * area);
      for (uint32_t operation = 0; operation < 256; ++operation) {
        Edges vector, scalar;
        for (Edges *e : {&vector, &scalar}) {
          e->block.assign(planes * area, 0);
          e->left.assign(planes * side, 0);
          e->top.assign(planes * kAcross * side, 0);
        }
        for (uint32_t by = 0; by < kDown; ++by) {
          for (uint32_t bx = 0; bx < kAcross; ++bx) {
            for (uint8_t &v : decoded) v = static_cast<uint8_t>(random());
            for (Edges *e : {&vector, &scalar}) {
              const OLBIN::LosslessBlockView view{e->block.data(), decoded.data(), e->left.data(),
                                                  e->top.data() + size_t{bx} * side, size_t{kAcross} * side,
                                                  scans.data(), planes, side};
              if (e == &vector) {
                OLBIN::ReconstructLosslessBlock(view, operation);
              } else {
                OLBIN::ReconstructLosslessBlockScalar(view, operation);
              }
            }
            const auto where = ::testing::Message() << "side " << side << " planes " << planes << " operation "
                                                    << operation << " block " << bx << "," << by;
            ASSERT_EQ(vector.block, scalar.block) << where;
            ASSERT_EQ(vector.left, scalar.left) << where;
            ASSERT_EQ(vector.top, scalar.top) << where;
          }
        }
      }
    }
  }
}

TEST(LosslessBlockKernels, InterleavedPixelsMatchTheScalarForm) {
  std::mt19937 random(64);
  // Around both vector widths, and a whole widest block row; the bytes past the end stay.
  for (uint32_t count : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 17u, 24u, 31u, 33u, 256u}) {
    std::vector<uint8_t> sources[4];
    for (auto &s : sources) {
      s.resize(count);
      for (uint8_t &v : s) v = static_cast<uint8_t>(random());
    }
    const uint8_t *const planes[4] = {sources[0].data(), sources[1].data(), sources[2].data(), sources[3].data()};
    std::vector<uint8_t> vector(4 * count + 8, 0x5A), scalar(4 * count + 8, 0x5A);
    OLBIN::InterleavePlanes4(planes, count, vector.data());
    OLBIN::InterleavePlanes4Scalar(planes, count, scalar.data());
    ASSERT_EQ(vector, scalar) << "count " << count;
    if (count > 5) {
      EXPECT_EQ(scalar[4 * 5 + 2], sources[2][5]) << "pixel 5, byte 2";
    }
  }
}

TEST(LosslessBlockKernels, InterleavedBlocksMatchTheScalarFormAtEitherPitch) {
  std::mt19937 random(65);
  std::vector<uint8_t> sources[4];
  for (auto &s : sources) {
    s.resize(64);
    for (uint8_t &v : s) v = static_cast<uint8_t>(random());
  }
  const uint8_t *const planes[4] = {sources[0].data(), sources[1].data(), sources[2].data(), sources[3].data()};
  // Rows wider than the block, so the bytes between them must stay; and a buffer written upwards.
  for (const ptrdiff_t pitch : {ptrdiff_t{40}, ptrdiff_t{-48}}) {
    const size_t rows = 8 * static_cast<size_t>(pitch < 0 ? -pitch : pitch);
    std::vector<uint8_t> vector(rows, 0x5A), scalar(rows, 0x5A);
    const size_t first = pitch < 0 ? rows + static_cast<size_t>(pitch) : 0;
    OLBIN::InterleaveBlock8Planes4(planes, vector.data() + first, pitch);
    OLBIN::InterleaveBlock8Planes4Scalar(planes, scalar.data() + first, pitch);
    ASSERT_EQ(vector, scalar) << "pitch " << pitch;
    // Row 5, pixel 3, byte 1 is plane 1's byte 5 x 8 + 3.
    EXPECT_EQ(scalar[first + static_cast<size_t>(5 * pitch) + 4 * 3 + 1], sources[1][43]) << "pitch " << pitch;
  }
}

}  // namespace
