// A bounding-box tree over a polygon's corners for the triangulation: corners leave it as they
// are clipped, and the boxes shrink to what remains; it finds the first remaining corner a test
// accepts among the boxes a box test keeps. A box only bounds what it holds, so the answer is
// the one a walk over every corner would give.
#pragma once

#include <cstdint>
#include <vector>

namespace MovenaGL {

class S3DMeshCornerTree {
 public:
  // Corners 16 bytes apart (x, y, z floats). Throws std::bad_alloc when memory runs out.
  S3DMeshCornerTree(const float *points, uint32_t count);

  void Remove(uint32_t corner);
  bool Contains(uint32_t corner) const { return alive_[corner] != 0; }

  // The first remaining corner, in tree order, for which hit answers true, visiting only boxes
  // for which keep(low, high) answers true; count when there is none.
  template <class KeepBox, class HitCorner>
  uint32_t Find(KeepBox &&keep, HitCorner &&hit) const {
    uint32_t stack[kMaxDepth];
    uint32_t depth = 0;
    stack[depth++] = 0;
    while (depth > 0) {
      const Node &node = nodes_[stack[--depth]];
      if (node.remaining == 0 || !keep(node.low, node.high)) continue;
      if (node.left == 0) {
        for (uint32_t k = node.first; k < node.first + node.size; ++k) {
          const uint32_t corner = order_[k];
          if (alive_[corner] != 0 && hit(corner)) return corner;
        }
        continue;
      }
      stack[depth++] = node.left + 1;
      stack[depth++] = node.left;
    }
    return count_;
  }

 private:
  struct Node {
    float low[3], high[3];
    uint32_t first = 0, size = 0;  // corners order_[first, first + size)
    uint32_t left = 0;             // children left and left + 1; 0 for a leaf
    uint32_t parent = 0;
    uint32_t remaining = 0;
  };
  static constexpr uint32_t kLeafSize = 8;
  static constexpr uint32_t kMaxDepth = 64;

  void Split(uint32_t node);

  const float *points_;
  uint32_t count_;
  std::vector<Node> nodes_;
  std::vector<uint32_t> order_;
  std::vector<uint32_t> leafOf_;
  std::vector<uint8_t> alive_;
};

}  // namespace MovenaGL
