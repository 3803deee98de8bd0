/*
 * Builds the tree by median splits and keeps its boxes tight as corners are removed. The
 * constructor splits nodes in the order they are appended, and each split rearranges its own
 * stretch of order_, so a node is just a range of that array. Leaves record themselves in leafOf_,
 * which lets Remove go straight to the right leaf and then climb to the root. The points are read
 * in place, so they must outlive the tree and stay unchanged.
 */
#include "common/movenaglx/sprite/mesh/s3d_mesh_corner_tree.h"

#include <algorithm>

namespace MovenaGL {

S3DMeshCornerTree::S3DMeshCornerTree(const float *points, uint32_t count)
    : points_(points), count_(count), order_(count), leafOf_(count), alive_(count, 1) {
  for (uint32_t i = 0; i < count; ++i) order_[i] = i;
  // Median splits leave no leaf below kLeafSize / 2 corners.
  nodes_.reserve(4 * static_cast<size_t>(count) / kLeafSize + 2);
  nodes_.emplace_back();
  nodes_[0].size = count;
  // nodes_ grows during this loop: Split appends two children, which are reached later, and the
  // loop ends once only leaves are left.
  for (uint32_t next = 0; next < nodes_.size(); ++next) Split(next);
}

void S3DMeshCornerTree::Split(uint32_t index) {
  Node &node = nodes_[index];
  node.remaining = node.size;
  for (uint32_t k = 0; k < node.size; ++k) {
    const float *p = points_ + static_cast<size_t>(order_[node.first + k]) * 4;
    for (int axis = 0; axis < 3; ++axis) {
      if (k == 0 || p[axis] < node.low[axis]) node.low[axis] = p[axis];
      if (k == 0 || p[axis] > node.high[axis]) node.high[axis] = p[axis];
    }
  }
  if (node.size <= kLeafSize) {
    for (uint32_t k = 0; k < node.size; ++k) leafOf_[order_[node.first + k]] = index;
    return;
  }
  int axis = 0;
  for (int k = 1; k < 3; ++k) {
    if (node.high[k] - node.low[k] > node.high[axis] - node.low[axis]) axis = k;
  }
  const uint32_t first = node.first, size = node.size, half = size / 2;
  const float *points = points_;
  std::nth_element(order_.begin() + first, order_.begin() + first + half, order_.begin() + first + size,
                   [points, axis](uint32_t a, uint32_t b) {
                     const float pa = points[static_cast<size_t>(a) * 4 + axis];
                     const float pb = points[static_cast<size_t>(b) * 4 + axis];
                     // Breaking ties by index gives equal coordinates a definite order, so the
                     // split is repeatable even with duplicate corners.
                     return pa < pb || (pa == pb && a < b);
                   });
  const auto left = static_cast<uint32_t>(nodes_.size());
  // Set before the children are appended, because push_back may move the array and leave node
  // dangling.
  node.left = left;
  Node low, high;
  low.first = first;
  low.size = half;
  low.parent = index;
  high.first = first + half;
  high.size = size - half;
  high.parent = index;
  nodes_.push_back(low);
  nodes_.push_back(high);
}

void S3DMeshCornerTree::Remove(uint32_t corner) {
  // A second removal does nothing, so the remaining counts drop once per corner.
  if (corner >= count_ || alive_[corner] == 0) return;
  alive_[corner] = 0;
  // The boxes shrink to what remains, leaf first, so that the bounds stay close.
  uint32_t index = leafOf_[corner];
  Node &leaf = nodes_[index];
  --leaf.remaining;
  bool any = false;
  for (uint32_t k = leaf.first; k < leaf.first + leaf.size; ++k) {
    if (alive_[order_[k]] == 0) continue;
    const float *p = points_ + static_cast<size_t>(order_[k]) * 4;
    for (int axis = 0; axis < 3; ++axis) {
      if (!any || p[axis] < leaf.low[axis]) leaf.low[axis] = p[axis];
      if (!any || p[axis] > leaf.high[axis]) leaf.high[axis] = p[axis];
    }
    any = true;
  }
  while (index != 0) {
    index = nodes_[index].parent;
    Node &node = nodes_[index];
    --node.remaining;
    const Node &low = nodes_[node.left], &high = nodes_[node.left + 1];
    for (int axis = 0; axis < 3; ++axis) {
      // An emptied child keeps its old box, so it must be left out of the union.
      if (low.remaining == 0) {
        node.low[axis] = high.low[axis], node.high[axis] = high.high[axis];
      } else if (high.remaining == 0) {
        node.low[axis] = low.low[axis], node.high[axis] = low.high[axis];
      } else {
        node.low[axis] = std::min(low.low[axis], high.low[axis]);
        node.high[axis] = std::max(low.high[axis], high.high[axis]);
      }
    }
  }
}

}  // namespace MovenaGL
