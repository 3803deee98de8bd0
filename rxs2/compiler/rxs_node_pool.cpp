#include "rxs2/compiler/rxs_node_pool.h"

#include <algorithm>
#include <new>
#include <utility>

#include "rxs2/compiler/rxs_expression_node.h"

namespace RXS {

namespace {
// Blocks double from a few nodes (a short expression) up to a size that keeps the waste
// of the last block small.
constexpr size_t kFirstBlockNodes = 16;
constexpr size_t kLargestBlockNodes = 4096;
}  // namespace

tRXSExpressionNode *tRXSNodePool::Make(int32_t kind, int32_t position) {
  if (blocks_.empty() || blocks_.back().used == blocks_.back().capacity) {
    size_t capacity = blocks_.empty() ? kFirstBlockNodes : std::min(kLargestBlockNodes, 2 * blocks_.back().capacity);
    // Room in the list first, so a failed allocation never loses a block.
    blocks_.reserve(blocks_.size() + 1);
    void *memory = ::operator new(capacity * sizeof(tRXSExpressionNode), std::align_val_t{alignof(tRXSExpressionNode)});
    blocks_.push_back({static_cast<tRXSExpressionNode *>(memory), capacity, 0});
  }
  Block &b = blocks_.back();
  tRXSExpressionNode *node = new (b.nodes + b.used) tRXSExpressionNode(kind, position);
  ++b.used;
  ++count_;
  return node;
}

void tRXSNodePool::clear() {
  // Taken away first: a value's release may lead back to the owner.
  std::vector<Block> blocks;
  blocks.swap(blocks_);
  count_ = 0;
  for (Block &b : blocks) {
    for (size_t i = 0; i < b.used; ++i) b.nodes[i].~tRXSExpressionNode();
    ::operator delete(b.nodes, std::align_val_t{alignof(tRXSExpressionNode)});
  }
}

void tRXSNodePool::swap(tRXSNodePool &other) noexcept {
  blocks_.swap(other.blocks_);
  std::swap(count_, other.count_);
}

}  // namespace RXS
