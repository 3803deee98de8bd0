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

// Resizing keeps the area's bytes up to the smaller size, within a class, from class to
// class, into and out of the sizes above the classes.
TEST(HeapBlockResize, KeepsTheBytesThatFitAcrossEverySizeStep) {
  const std::size_t sizes[] = {8, 12, 20, 60, 120, 240, 300, 1000, 100, 8, 0, 16};
  auto expected = [](std::size_t i) { return static_cast<unsigned char>(i * 7 + 1); };
  void* area = BSLHeap::Allocate(sizes[0]);
  ASSERT_NE(area, nullptr);
  std::size_t filled = sizes[0];
  for (std::size_t i = 0; i < filled; ++i) static_cast<unsigned char*>(area)[i] = expected(i);
  for (const std::size_t size : sizes) {
    area = BSLHeap::Reallocate(area, size);
    ASSERT_NE(area, nullptr) << size;
    ASSERT_EQ(BSLHeap::AreaSize(area), size);
    const std::size_t kept = filled < size ? filled : size;
    const auto* bytes = static_cast<const unsigned char*>(area);
    for (std::size_t i = 0; i < kept; ++i) ASSERT_EQ(bytes[i], expected(i)) << size << " at " << i;
    for (std::size_t i = kept; i < size; ++i) static_cast<unsigned char*>(area)[i] = expected(i);
    filled = size;
  }
  BSLHeap::Free(area);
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
