#include "sorvath/compiler/reused_lists.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using Sorvath::ReusedLists;

// Leases nest as calls do: each depth has its own list, a list in use keeps its contents and its
// place while deeper ones are added, and a list comes back empty, its holds let go.
TEST(SorvathReusedLists, NestedLeasesKeepTheirListsAndGiveThemBackEmpty) {
  ReusedLists<std::shared_ptr<int>> pool;
  auto held = std::make_shared<int>(7);
  {
    ReusedLists<std::shared_ptr<int>>::Lease outer(pool);
    outer.List().push_back(held);
    std::vector<std::shared_ptr<int>> *outerList = &outer.List();
    std::function<void(int)> nest = [&](int depth) {
      ReusedLists<std::shared_ptr<int>>::Lease inner(pool);
      EXPECT_TRUE(inner.List().empty()) << depth;
      EXPECT_NE(&inner.List(), outerList) << depth;
      for (int i = 0; i < 10; ++i) inner.List().push_back(std::make_shared<int>(depth));
      if (depth < 40) nest(depth + 1);
      EXPECT_EQ(inner.List().size(), 10u) << depth;
      EXPECT_EQ(*inner.List().front(), depth);
    };
    nest(1);
    EXPECT_EQ(&outer.List(), outerList);
    ASSERT_EQ(outer.List().size(), 1u);
    EXPECT_EQ(outer.List()[0], held);
    EXPECT_EQ(held.use_count(), 2);
  }
  EXPECT_EQ(held.use_count(), 1);
  ReusedLists<std::shared_ptr<int>>::Lease again(pool);
  EXPECT_TRUE(again.List().empty());
}

}  // namespace
