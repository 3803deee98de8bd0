#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rxs2/compiler/rxs_expression_node.h"
#include "rxs2/compiler/rxs_node_pool.h"
#include "rxs2/compiler/rxs_token_codes.h"
#include "rxs2/core/rxs_custom_object.h"

using namespace RXS;

namespace {

// Nodes stay where they were made while later blocks are added, and clearing (or dropping a
// swapped pool) releases every node's value.
TEST(NodePool, NodesStayPutAcrossBlocksAndReleaseTheirValuesOnClear) {
  auto *object = new tRXSCustomObject();
  tRXSVariant held;
  held.SetObject(object, nullptr);
  object->Release();
  const int32_t before = object->RefCount();

  tRXSNodePool pool;
  std::vector<tRXSExpressionNode *> made;
  for (int32_t i = 0; i < 20000; ++i) {
    tRXSExpressionNode *node = pool.Make(T_CONSTANT, i);
    node->SetValue(i % 3 == 0 ? held : tRXSVariant::FromText(i % 2 ? u"odd" : u"even"));
    if (i > 0) node->AddChild(made.back());
    made.push_back(node);
  }
  EXPECT_EQ(pool.size(), 20000u);
  for (int32_t i = 0; i < 20000; ++i) {
    ASSERT_EQ(made[size_t(i)]->Position, i);
    ASSERT_EQ(made[size_t(i)]->Child(0), i > 0 ? made[size_t(i) - 1] : nullptr);
  }
  EXPECT_EQ(object->RefCount(), before + 6667);

  tRXSNodePool taken;
  taken.swap(pool);
  EXPECT_TRUE(pool.empty());
  EXPECT_EQ(taken.size(), 20000u);
  taken.clear();
  EXPECT_TRUE(taken.empty());
  EXPECT_EQ(object->RefCount(), before);
  // A cleared pool makes nodes again.
  EXPECT_EQ(taken.Make(T_IDENTIFIER, 7)->Kind, T_IDENTIFIER);
}

}  // namespace
