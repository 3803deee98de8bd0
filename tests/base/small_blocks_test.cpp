#include "base/small_blocks.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstring>
#include <thread>

#include "base/heap_block.h"

namespace {

class SmallBlocksTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!BSLSmallBlocks::KeepsBlocks()) GTEST_SKIP() << "sanitizer build: blocks are not kept";
    BSLSmallBlocks::ReleaseThreadBlocks();
  }
  void TearDown() override { BSLSmallBlocks::ReleaseThreadBlocks(); }
};

TEST_F(SmallBlocksTest, FreedBlocksComeBackForTheirClassOnly) {
  void* a = BSLSmallBlocks::Allocate(40);  // class of 48
  void* b = BSLSmallBlocks::Allocate(100);  // class of 112
  BSLSmallBlocks::Free(a, 40);
  BSLSmallBlocks::Free(b, 100);
  void* other = BSLSmallBlocks::Allocate(64);  // neither class
  EXPECT_NE(other, a);
  EXPECT_NE(other, b);
  EXPECT_EQ(BSLSmallBlocks::Allocate(33), a);  // any size of the class
  EXPECT_EQ(BSLSmallBlocks::Allocate(112), b);
  for (void* p : {a, b, other}) std::free(p);
  // Above the classes nothing is kept.
  void* large = BSLSmallBlocks::Allocate(BSLSmallBlocks::kLargestBlock + 1);
  BSLSmallBlocks::Free(large, BSLSmallBlocks::kLargestBlock + 1);
  void* next = BSLSmallBlocks::Allocate(BSLSmallBlocks::kLargestBlock + 1);
  EXPECT_GE(malloc_usable_size(next), BSLSmallBlocks::kLargestBlock + 1);
  BSLSmallBlocks::Free(next, BSLSmallBlocks::kLargestBlock + 1);
}

// Every block handed out holds its whole class, however it was made: a block grown by
// Reallocate to an odd size and freed must still hold the largest area of its class.
TEST_F(SmallBlocksTest, EveryBlockHoldsItsWholeClass) {
  struct Case {
    const char* name;
    std::size_t first, grown, reused;
  };
  const Case cases[] = {
      {"allocated", 20, 20, 32},
      {"grown within the classes", 4, 20, 32},
      {"grown from above the classes", 400, 100, 112},
  };
  for (const Case& c : cases) {
    void* area = BSLHeap::Allocate(c.first);
    ASSERT_NE(area, nullptr) << c.name;
    if (c.grown != c.first) area = BSLHeap::Reallocate(area, c.grown);
    ASSERT_NE(area, nullptr) << c.name;
    BSLHeap::Free(area);
    void* again = BSLHeap::Allocate(c.reused);
    EXPECT_EQ(again, area) << c.name;
    EXPECT_GE(malloc_usable_size(static_cast<unsigned char*>(again) - BSLHeap::kHeaderSize),
              BSLHeap::kHeaderSize + c.reused)
        << c.name;
    std::memset(again, 0xA5, c.reused);
    EXPECT_EQ(BSLHeap::AreaSize(again), c.reused) << c.name;
    BSLHeap::Free(again);
  }
}

TEST_F(SmallBlocksTest, EachThreadKeepsItsOwnBlocks) {
  void* mine = BSLSmallBlocks::Allocate(24);
  BSLSmallBlocks::Free(mine, 24);
  void* theirs = nullptr;
  std::thread([&] {
    theirs = BSLSmallBlocks::Allocate(24);
    BSLSmallBlocks::Free(theirs, 24);  // released when the thread ends
  }).join();
  EXPECT_NE(theirs, mine);
  void* again = BSLSmallBlocks::Allocate(24);
  EXPECT_EQ(again, mine);
  BSLSmallBlocks::Free(again, 24);
}

}  // namespace
