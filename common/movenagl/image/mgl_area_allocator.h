// A tree-structured rectangle packer that grows its area to the right or downwards, in
// powers of two when asked. Nodes live until the allocator dies.
#pragma once

#include <cstdint>

#include "base/bsl_object.h"

namespace MovenaGL {

class MGLAreaAllocator : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(MGLAreaAllocator)

 public:
  struct Node {
    int32_t x, y;
    int32_t usedWidth, usedHeight;  // free while either is <= 0
    int32_t x2, y2;                 // the position again
    int32_t capacityWidth, capacityHeight;
    Node *parent;
    Node *enclosed;  // a root made by growth: the previous root
    Node *right;     // space right of the used rectangle, as high as it
    Node *lower;     // space below the used rectangle, as wide as the node
  };
  static_assert(sizeof(Node) == 64);

  // Bit 0 of flags: every new area size is a power of two.
  MGLAreaAllocator(uint32_t flags, int32_t minWidth, int32_t minHeight, int32_t maxWidth,
                   int32_t maxHeight)
      : flags_(flags), minWidth_(minWidth), minHeight_(minHeight), maxWidth_(maxWidth),
        maxHeight_(maxHeight) {}
  ~MGLAreaAllocator() override;
  MGLAreaAllocator(const MGLAreaAllocator &) = delete;
  MGLAreaAllocator &operator=(const MGLAreaAllocator &) = delete;

  Node *Allocate(int32_t width, int32_t height);
  // sizes: width, height pairs. areas[i] gets the node of request i or null; used (when given)
  // the placed request indices in placement order. Answers the number placed.
  uint32_t AllocateAreas(Node **areas, const int32_t (*sizes)[2], uint32_t count, int64_t *used);
  Node *Root() const { return root_; }

 private:
  Node *NewNode(int32_t x, int32_t y, int32_t capacityWidth, int32_t capacityHeight, Node *parent);
  Node *Fit(Node *node, int32_t width, int32_t height);
  Node *Grow(int32_t width, int32_t height);
  Node *Enclose(int64_t width, int64_t height);
  static void DeleteTree(Node *node);

  uint32_t flags_;
  int32_t minWidth_, minHeight_, maxWidth_, maxHeight_;
  Node *root_ = nullptr;
  Node *last_ = nullptr;
};

}  // namespace MovenaGL
