// Scratch buffers: pooled and large blocks, alignment and reuse after FreeAll.
#include <gtest/gtest.h>

#include "media/s_stack_buffer.h"

namespace {

using SSystem::SStackBuffer;

// Checks the scratch allocator through the addresses and block counts it reports. Requests up to
// half the unit size are cut one after another from pool blocks, and larger ones get a block of
// their own. FreeAll drops the large blocks and rewinds the pool without clearing it, so earlier
// pointers are handed out again. FreeTopBlock takes back only the newest pooled piece.
uintptr_t Address(void *p) { return reinterpret_cast<uintptr_t>(p); }

TEST(StackBuffer, HalfABlockComesFromThePoolAndMoreIsLarge) {
  SStackBuffer buffer(4096);
  void *pooled = buffer.Allocate(2048);
  ASSERT_NE(pooled, nullptr);
  EXPECT_EQ(buffer.GetPoolBlockCount(), 1u);
  EXPECT_EQ(buffer.GetLargeBlockCount(), 0u);
  void *large = buffer.Allocate(2049);
  ASSERT_NE(large, nullptr);
  EXPECT_EQ(buffer.GetLargeBlockCount(), 1u);
  EXPECT_EQ(Address(pooled) % 16, 0u);
  EXPECT_EQ(Address(large) % 16, 0u);
  const auto *bytes = static_cast<const uint8_t *>(large);
  for (int i = 0; i < 2049; ++i) ASSERT_EQ(bytes[i], 0);  // fresh memory is zero
}

TEST(StackBuffer, SmallRequestsAreSixteenBytesApart) {
  SStackBuffer buffer;
  void *first = buffer.Allocate(1);
  void *second = buffer.Allocate(1);
  // Each 1-byte request is rounded up to 16, which keeps the next address aligned.
  EXPECT_EQ(Address(second) - Address(first), 16u);
  void *empty = buffer.Allocate(0);
  EXPECT_EQ(Address(empty) % 16, 0u);
  EXPECT_EQ(buffer.Allocate(5), empty);  // 0 bytes used no space
}

TEST(StackBuffer, FreeAllRewindsThePool) {
  SStackBuffer buffer;
  void *first = buffer.Allocate(100);
  std::memset(first, 0xAB, 100);
  buffer.Allocate(3000);  // large
  buffer.Allocate(1000);
  ASSERT_EQ(buffer.FreeAll(), 0);
  EXPECT_EQ(buffer.GetLargeBlockCount(), 0u);
  void *again = buffer.Allocate(100);
  EXPECT_EQ(again, first);
  EXPECT_EQ(static_cast<uint8_t *>(again)[0], 0xAB);  // reused memory keeps its bytes
}

TEST(StackBuffer, ABlockPassedOverIsNotTriedAgainBeforeFreeAll) {
  SStackBuffer buffer(4096);
  void *start = buffer.Allocate(16);
  buffer.Allocate(1744);
  buffer.Allocate(1744);  // about 3,500 bytes of the first block used
  void *big = buffer.Allocate(1000);
  EXPECT_EQ(buffer.GetPoolBlockCount(), 2u);
  // 16 + 1744 + 1744 = 3504 leaves at most 592 bytes in the first block. That would hold 100, but
  // the request for 1000 has already moved the pool on. 1000 itself takes 1008 bytes, hence the
  // distance below.
  void *small = buffer.Allocate(100);
  EXPECT_EQ(Address(small), Address(big) + 1008);  // from the second block, not the first
  buffer.FreeAll();
  EXPECT_EQ(buffer.Allocate(16), start);
}

TEST(StackBuffer, ImpossibleSizesAreRefused) {
  SStackBuffer buffer;
  // Rounding this size up to a multiple of 16 would wrap around to 0, so it cannot be treated like
  // an ordinary request.
  EXPECT_EQ(buffer.Allocate(UINT64_MAX), nullptr);
  EXPECT_EQ(buffer.Allocate(uint64_t{1} << 40), nullptr);
  EXPECT_NE(buffer.Allocate(10), nullptr);  // and the buffer stays usable
  SStackBuffer tiny(1);
  EXPECT_NE(tiny.Allocate(20), nullptr);
}

TEST(StackBuffer, OnlyTheTopBlockIsGivenBack) {
  SStackBuffer buffer(4096);
  void *first = buffer.Allocate(40);
  void *second = buffer.Allocate(40);
  EXPECT_FALSE(buffer.FreeTopBlock(first, 40)) << "not the top";
  EXPECT_FALSE(buffer.FreeTopBlock(second, 100)) << "wrong size";
  EXPECT_TRUE(buffer.FreeTopBlock(second, 40));
  // 33 and 40 both round up to 48, so the new piece fills exactly the space given back.
  EXPECT_EQ(buffer.Allocate(33), second) << "the space is handed out again";
  void *large = buffer.Allocate(3000);
  EXPECT_FALSE(buffer.FreeTopBlock(large, 3000)) << "a block of its own is not pooled";
}

TEST(StackBuffer, UnitSizeIsAtLeast256AndSixteenAligned) {
  SStackBuffer buffer;
  const struct {
    uint64_t asked, unit;
  } cases[] = {{0, 256},
               {256, 256},
               {257, 272},
               {UINT32_MAX, SStackBuffer::kLargestUnitSize},  // a script's size: never gigabytes a block
               {UINT64_MAX, SStackBuffer::kLargestUnitSize},
               {5000, 5008}};
  for (const auto &c : cases) EXPECT_EQ(buffer.SetBufferUnitSize(c.asked), c.unit) << c.asked;
  // The loop leaves the unit of its last row in force: half of 5008 is 2504, so 2400 is still
  // pooled. A row added after it would change this check.
  ASSERT_NE(buffer.Allocate(2400), nullptr);
  EXPECT_EQ(buffer.GetPoolBlockCount(), 1u) << "half of the new unit still comes from the pool";
  EXPECT_EQ(buffer.GetLargeBlockCount(), 0u);
}

}  // namespace
