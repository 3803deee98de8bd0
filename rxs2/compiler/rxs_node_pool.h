// The expression nodes of one code context, made in blocks: a node costs no allocation of
// its own, and all of them go together when the context is finished.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace RXS {

class tRXSExpressionNode;

class tRXSNodePool {
 public:
  tRXSNodePool() = default;
  ~tRXSNodePool() { clear(); }
  tRXSNodePool(const tRXSNodePool &) = delete;
  tRXSNodePool &operator=(const tRXSNodePool &) = delete;

  // A new node; throws std::bad_alloc with the pool unchanged.
  tRXSExpressionNode *Make(int32_t kind, int32_t position);
  // Destroys every node, first made first, and frees the blocks.
  void clear();
  void swap(tRXSNodePool &other) noexcept;
  bool empty() const { return count_ == 0; }
  size_t size() const { return count_; }

 private:
  struct Block {
    tRXSExpressionNode *nodes;
    size_t capacity;
    size_t used;
  };
  std::vector<Block> blocks_;
  size_t count_ = 0;
};

}  // namespace RXS
