#include "sorvath/types/block_pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "sorvath/types/l_expr_value.h"

namespace Sorvath {
namespace {

TEST(BlockPool, ABlockLetGoIsTakenAgainForItsSizeAndLargeOnesComeFromTheHeap) {
  void *first = TakePoolBlock(40);
  std::memset(first, 0xA5, 40);
  GivePoolBlock(first, 40);
  // The same size class (33..48 bytes) hands the block back; another class does not.
  void *other = TakePoolBlock(100);
  void *again = TakePoolBlock(48);
  EXPECT_EQ(again, first);
  EXPECT_NE(other, first);
  GivePoolBlock(other, 100);
  GivePoolBlock(again, 48);
  // Past the pooled sizes every block is the heap's, written through its whole length.
  void *large = TakePoolBlock(4096);
  std::memset(large, 0, 4096);
  GivePoolBlock(large, 4096);
}

TEST(BlockPool, ValuesMadeOnOneThreadAndLetGoOnAnotherAreFreedWhenThatThreadEnds) {
  std::vector<std::shared_ptr<LExprValue>> values;
  std::thread maker([&] {
    for (int i = 0; i < 5000; ++i) values.push_back(LExprValue::MakeInteger(i));
  });
  maker.join();
  std::thread releaser([&] {
    EXPECT_EQ(values[4999]->m_value, 4999u);
    values.clear();
  });
  releaser.join();
  // Under the leak checker, what the ended threads kept must be gone; here the pool still serves.
  auto value = LExprValue::MakeDouble(0.5);
  EXPECT_TRUE(value->IsConstExpr());
}

}  // namespace
}  // namespace Sorvath
