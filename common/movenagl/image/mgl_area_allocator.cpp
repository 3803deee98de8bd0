/*
 * Packs rectangles into one area that grows on demand, keeping the space as a tree of nodes. A
 * request takes a free node, and what is left of that node becomes two free children, one to the
 * right and one below. The search starts at the node handed out last and climbs towards the root;
 * when nothing fits, a larger root is put around the old one and the request goes into the added
 * strip. The old area stays at the origin, so nodes already handed out keep their coordinates.
 */
#include "common/movenagl/image/mgl_area_allocator.h"

#include <algorithm>
#include <cstring>

#include "common/movenagl/image/mgl_image_types.h"
#include "system/platform/memory_hooks.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(MGLAreaAllocator, "MovenaGL::MGLAreaAllocator", BSLObject)

namespace {
// Sizes past this are refused rather than grown into 32-bit overflow.
constexpr int64_t kLargest = 0x7FFFFFFF;

int64_t PowerOfTwo(int64_t v) { return static_cast<int64_t>(mglNextPowerOfTwo(static_cast<uint64_t>(std::max<int64_t>(v, 1)))); }
}  // namespace

MGLAreaAllocator::~MGLAreaAllocator() { DeleteTree(root_); }

void MGLAreaAllocator::DeleteTree(Node *node) {
  // Iterative: a long chain of growth must not exhaust the stack.
  while (node != nullptr) {
    // Each link is cleared before stepping down, so on the way back up the node shows one child
    // fewer and is freed once it has none. The loop ends after the node whose parent is null.
    if (node->enclosed != nullptr) {
      Node *child = node->enclosed;
      node->enclosed = nullptr;
      child->parent = node;
      node = child;
    } else if (node->right != nullptr) {
      Node *child = node->right;
      node->right = nullptr;
      child->parent = node;
      node = child;
    } else if (node->lower != nullptr) {
      Node *child = node->lower;
      node->lower = nullptr;
      child->parent = node;
      node = child;
    } else {
      Node *up = node->parent;
      SSystem::FreeMemory(node);
      node = up;
    }
  }
}

MGLAreaAllocator::Node *MGLAreaAllocator::NewNode(int32_t x, int32_t y, int32_t cw, int32_t ch,
                                                  Node *parent) {
  auto *node = static_cast<Node *>(SSystem::AllocateMemory(sizeof(Node)));
  if (node == nullptr) return nullptr;
  // Zeroing makes the used size 0, which marks the node as free, and leaves the child links null,
  // which Fit reads as not yet split.
  std::memset(node, 0, sizeof(Node));
  node->x = node->x2 = x;
  node->y = node->y2 = y;
  node->capacityWidth = cw;
  node->capacityHeight = ch;
  node->parent = parent;
  return node;
}

MGLAreaAllocator::Node *MGLAreaAllocator::Fit(Node *node, int32_t w, int32_t h) {
  // The children lie inside their node's capacity, so a node too small for the request rules out
  // everything below it.
  if (node == nullptr || node->capacityWidth < w || node->capacityHeight < h) return nullptr;
  // A node an empty request took has no area but already split its space into children: it is
  // not free again, or a later request would drop (and leak) the children it made.
  if ((node->usedWidth <= 0 || node->usedHeight <= 0) && node->right == nullptr && node->lower == nullptr) {
    node->usedWidth = w;
    node->usedHeight = h;
    // A 10x10 request in a free 16x16 node at 0,0 leaves 6x10 at 10,0 and 16x6 at 0,10. The right
    // strip is only as high as the request, so the two never overlap. A child that cannot be
    // allocated stays null and its space is simply not offered.
    if (w < node->capacityWidth) {
      node->right = NewNode(node->x + w, node->y, node->capacityWidth - w, h, node);
    }
    if (h < node->capacityHeight) {
      node->lower = NewNode(node->x, node->y + h, node->capacityWidth, node->capacityHeight - h, node);
    }
    return node;
  }
  if (Node *found = Fit(node->right, w, h)) return found;
  return Fit(node->lower, w, h);
}

// A new root of the grown size whose used rectangle is the whole old area.
MGLAreaAllocator::Node *MGLAreaAllocator::Enclose(int64_t width, int64_t height) {
  // The sizes come in 64 bits because a sum or a rounding can pass the int32_t range, so they are
  // checked before the narrowing casts.
  if (width > kLargest || height > kLargest) return nullptr;
  Node *top = NewNode(0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height), nullptr);
  if (top == nullptr) return nullptr;
  top->usedWidth = root_->capacityWidth;
  top->usedHeight = root_->capacityHeight;
  top->enclosed = root_;
  root_->parent = top;
  root_ = top;
  return top;
}

MGLAreaAllocator::Node *MGLAreaAllocator::Grow(int32_t w, int32_t h) {
  const int64_t bigW = root_->capacityWidth, bigH = root_->capacityHeight;
  const bool pot = (flags_ & 1) != 0;
  Node *grown;
  // Growth goes down when the area is wider than high or when widening would pass the limit, else
  // to the right. A 16x16 area asked for 10x10 more becomes 26x16, and another 10x10 that fits
  // nowhere then makes it 26x26.
  if (bigH < bigW || bigW + w > maxWidth_) {
    int64_t newH = bigH + h;
    if (newH > maxHeight_) return nullptr;
    int64_t newW = std::max<int64_t>(w, bigW);
    if (pot) {
      newW = PowerOfTwo(newW);
      newH = PowerOfTwo(newH);
    }
    Node *top = Enclose(newW, newH);
    if (top == nullptr) return nullptr;
    // A request wider than the old area, or rounding up, leaves space beside the old area; it
    // becomes a free node just as high as that area.
    if (newW > bigW) {
      top->right = NewNode(static_cast<int32_t>(bigW), 0, static_cast<int32_t>(newW - bigW),
                           static_cast<int32_t>(bigH), top);
    }
    Node *below = NewNode(0, static_cast<int32_t>(bigH), static_cast<int32_t>(newW),
                          static_cast<int32_t>(newH - bigH), top);
    top->lower = below;
    if (below == nullptr) return nullptr;
    below->usedWidth = w;
    below->usedHeight = h;
    if (newW > w) {
      below->right = NewNode(w, static_cast<int32_t>(bigH), static_cast<int32_t>(newW - w), h, below);
    }
    if (newH - bigH - h > 0) {
      below->lower = NewNode(0, static_cast<int32_t>(bigH + h), static_cast<int32_t>(newW),
                             static_cast<int32_t>(newH - bigH - h), below);
    }
    grown = below;
  } else {
    int64_t newW = bigW + w;
    int64_t newH = std::max<int64_t>(h, bigH);
    if (pot) {
      newW = PowerOfTwo(newW);
      newH = PowerOfTwo(newH);
    }
    Node *top = Enclose(newW, newH);
    if (top == nullptr) return nullptr;
    // With power of two sizes, 16x16 plus a 10x10 request gives 32x16: side is 16x16 at 16,0,
    // leaving 6x10 free at 26,0 and 16x6 free at 16,10.
    Node *side = NewNode(static_cast<int32_t>(bigW), 0, static_cast<int32_t>(newW - bigW),
                         static_cast<int32_t>(newH), top);
    top->right = side;
    if (newH > bigH) {
      top->lower = NewNode(0, static_cast<int32_t>(bigH), static_cast<int32_t>(bigW),
                           static_cast<int32_t>(newH - bigH), top);
    }
    if (side == nullptr) return nullptr;
    side->usedWidth = w;
    side->usedHeight = h;
    if (newW - bigW - w > 0) {
      side->right = NewNode(static_cast<int32_t>(bigW + w), 0, static_cast<int32_t>(newW - bigW - w), h, side);
    }
    if (newH > h) {
      side->lower = NewNode(static_cast<int32_t>(bigW), h, static_cast<int32_t>(newW - bigW),
                            static_cast<int32_t>(newH - h), side);
    }
    grown = side;
  }
  return grown;
}

MGLAreaAllocator::Node *MGLAreaAllocator::Allocate(int32_t w, int32_t h) {
  if (w < 0 || h < 0) return nullptr;
  Node *found = nullptr;
  if (last_ == nullptr) {
    int64_t cw, ch;
    if ((flags_ & 1) != 0) {
      cw = PowerOfTwo(w);
      ch = PowerOfTwo(h);
    } else {
      cw = std::max(minWidth_, w);
      ch = std::max(minHeight_, h);
    }
    // Rounding can leave the 32-bit range even when the request does not: a width of 0x40000001
    // becomes 0x80000000 and is refused here.
    if (cw > kLargest || ch > kLargest) return nullptr;
    root_ = NewNode(0, 0, static_cast<int32_t>(cw), static_cast<int32_t>(ch), nullptr);
    if (root_ == nullptr) return nullptr;
    root_->usedWidth = w;
    root_->usedHeight = h;
    if (cw > w) root_->right = NewNode(w, 0, static_cast<int32_t>(cw - w), h, root_);
    if (ch > h) root_->lower = NewNode(0, h, static_cast<int32_t>(cw), static_cast<int32_t>(ch - h), root_);
    found = root_;
  } else {
    found = Fit(last_, w, h);
    // Each step up searches the children of up except the one just climbed out of. Coming out of
    // an enclosed root, neither link equals from, so both sides added by growth are tried.
    for (Node *from = last_, *up = last_->parent; found == nullptr && up != nullptr;
         from = up, up = up->parent) {
      if (up->right != from) found = Fit(up->right, w, h);
      if (found == nullptr && up->lower != from) found = Fit(up->lower, w, h);
    }
    if (found == nullptr) found = Grow(w, h);
  }
  if (found != nullptr) last_ = found;
  return found;
}

uint32_t MGLAreaAllocator::AllocateAreas(Node **areas, const int32_t (*sizes)[2], uint32_t count,
                                         int64_t *used) {
  if (count == 0) return 0;
  auto *order = static_cast<uint32_t *>(SSystem::AllocateMemory(count * sizeof(uint32_t)));
  // Nothing has been written to areas on this path, so a caller that reads it afterwards must have
  // cleared it first.
  if (order == nullptr) return 0;
  for (uint32_t i = 0; i < count; ++i) order[i] = i;
  for (uint32_t j = 0; j < count; ++j) {
    uint32_t best = j;
    // Selection sort of the indices, highest first and wider first among equal heights; sizes
    // itself keeps its order. Sizes 10x5, 8x20 and 12x20 are placed in the order 2, 1, 0.
    for (uint32_t k = j + 1; k < count; ++k) {
      const int32_t *a = sizes[order[k]], *b = sizes[order[best]];
      if (a[1] > b[1] || (a[1] == b[1] && a[0] > b[0])) best = k;
    }
    std::swap(order[j], order[best]);
  }
  uint32_t placed = 0;
  for (uint32_t j = 0; j < count; ++j) {
    const uint32_t request = order[j];
    Node *node = Allocate(sizes[request][0], sizes[request][1]);
    areas[request] = node;
    if (node != nullptr) {
      // A refused request does not stop the later ones, so used is filled without gaps and needs
      // room for up to count entries.
      if (used != nullptr) used[placed] = request;
      ++placed;
    }
  }
  SSystem::FreeMemory(order);
  return placed;
}

}  // namespace MovenaGL
