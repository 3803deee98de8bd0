#include "system/memory/heap_page_blocks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace SSystem;

// The free-size bound only skips searches that cannot succeed: after a failed search lowers it,
// every way a larger free block comes back (free and merge, a shrinking move) must raise it.
TEST(HeapPageBlocks, FreeBoundNeverRefusesARequestThatFits) {
  std::vector<uint8_t> memory(512);
  HeapPage page{memory.data(), memory.size()};
  FormatHeapPage(page);
  uint32_t a = 0, b = 0, c = 0, big = 0;
  ASSERT_TRUE(AllocateHeapBlock(page, 128, a));
  ASSERT_TRUE(AllocateHeapBlock(page, 128, b));
  ASSERT_TRUE(AllocateHeapBlock(page, 128, c));
  EXPECT_FALSE(AllocateHeapBlock(page, 200, big));  // free: one block of 104 bytes

  FreeHeapBlock(page, b);  // 128 free between a and c: still too small
  EXPECT_FALSE(AllocateHeapBlock(page, 200, big));
  FreeHeapBlock(page, a);  // merges with b: 264 bytes
  ASSERT_TRUE(AllocateHeapBlock(page, 200, big));
  EXPECT_TRUE(IsHeapPageConsistent(page));

  // c grows in place into the free block after it; the rest stays free and findable.
  FreeHeapBlock(page, big);
  EXPECT_FALSE(AllocateHeapBlock(page, 400, big));
  uint32_t moved = c;
  ASSERT_TRUE(ReallocateHeapBlock(page, moved, 200));
  EXPECT_EQ(moved, c);
  uint32_t rest = 0;
  ASSERT_TRUE(AllocateHeapBlock(page, 150, rest));
  FreeHeapBlock(page, rest);
  FreeHeapBlock(page, moved);
  EXPECT_TRUE(IsHeapPageEmpty(page));
  ASSERT_TRUE(AllocateHeapBlock(page, 504, big));
  EXPECT_EQ(big, 8u);
}

// Checks a caller can use on addresses from outside: only a block that is in use and agrees with
// its neighbours counts.
TEST(HeapPageBlocks, InUseCheckRefusesFreedInteriorAndForgedBlocks) {
  std::vector<uint8_t> memory(256);
  HeapPage page{memory.data(), memory.size()};
  FormatHeapPage(page);
  uint32_t a = 0, b = 0;
  ASSERT_TRUE(AllocateHeapBlock(page, 64, a));
  ASSERT_TRUE(AllocateHeapBlock(page, 64, b));
  EXPECT_TRUE(IsHeapBlockInUse(page, a));
  EXPECT_TRUE(IsHeapBlockInUse(page, b));
  EXPECT_FALSE(IsHeapBlockInUse(page, a + 8));  // interior
  EXPECT_FALSE(IsHeapBlockInUse(page, 0));
  EXPECT_FALSE(IsHeapBlockInUse(page, 300));
  // A forged header inside a's payload: valid bits, but its neighbours do not agree.
  const uint32_t forged[2] = {kHeapBlockValid | 2, 1};
  std::memcpy(memory.data() + a + 16, forged, 8);
  EXPECT_FALSE(IsHeapBlockInUse(page, a + 24));
  uint64_t used = 0;
  ASSERT_TRUE(CountHeapBlocksInUse(page, used));
  EXPECT_EQ(used, 2u);
  EXPECT_TRUE(FreeHeapBlock(page, a) == false);
  EXPECT_FALSE(IsHeapBlockInUse(page, a));
  EXPECT_TRUE(FreeHeapBlock(page, b));  // the last block in use: the page is one free block
}

}  // namespace
