// The spatial order of a mesh's stored triangles and the box tree over its blocks.
#include <algorithm>
#include <cmath>
#include <new>

#include "scene3d/scene/collision/s3d_collision.h"

namespace MovenaGL {

namespace {

// The low 21 bits of v moved to every third bit.
uint64_t SpreadBits(uint64_t v) {
  v &= 0x1FFFFF;
  v = (v | v << 32) & 0x1F00000000FFFFull;
  v = (v | v << 16) & 0x1F0000FF0000FFull;
  v = (v | v << 8) & 0x100F00F00F00F00Full;
  v = (v | v << 4) & 0x10C30C30C30C30C3ull;
  v = (v | v << 2) & 0x1249249249249249ull;
  return v;
}

struct Keyed {
  uint64_t key;
  uint32_t listed;
};

struct Bounds {
  float low[3], high[3];
};

// The box of blocks [first, first + count), grown a little for rounding; a corner that is not
// finite leaves nothing to bound, so the box is everything and always visited.
Bounds BoundsOf(const S3DCollisionTriangleBlock *blocks, uint64_t n, uint64_t first, uint64_t count) {
  Bounds box;
  box.low[0] = box.high[0] = blocks[first].v0x[0];
  box.low[1] = box.high[1] = blocks[first].v0y[0];
  box.low[2] = box.high[2] = blocks[first].v0z[0];
  bool finite = true;
  float largest = 0.0f;
  for (uint64_t bi = first; bi < first + count; ++bi) {
    const S3DCollisionTriangleBlock &b = blocks[bi];
    const float *corners[3][3] = {{b.v0x, b.v0y, b.v0z}, {b.v1x, b.v1y, b.v1z}, {b.v2x, b.v2y, b.v2z}};
    for (uint64_t k = 0; k < 4 && 4 * bi + k < n; ++k) {
      for (int v = 0; v < 3; ++v) {
        for (int i = 0; i < 3; ++i) {
          const float x = corners[v][i][k];
          if (!std::isfinite(x)) finite = false;
          box.low[i] = std::min(box.low[i], x);
          box.high[i] = std::max(box.high[i], x);
          largest = std::max(largest, std::fabs(x));
        }
      }
    }
  }
  const float pad = 1e-5f * largest;
  for (int i = 0; i < 3; ++i) {
    box.low[i] = finite ? box.low[i] - pad : -INFINITY;
    box.high[i] = finite ? box.high[i] + pad : INFINITY;
  }
  return box;
}

Bounds Union(const S3DCollisionTriangleBox &node) {
  Bounds box = {{INFINITY, INFINITY, INFINITY}, {-INFINITY, -INFINITY, -INFINITY}};
  for (int k = 0; k < 4; ++k) {
    if (node.child[k] == S3DCollisionTriangleBox::kNoChild) continue;
    box.low[0] = std::min(box.low[0], node.lowX[k]), box.high[0] = std::max(box.high[0], node.highX[k]);
    box.low[1] = std::min(box.low[1], node.lowY[k]), box.high[1] = std::max(box.high[1], node.highY[k]);
    box.low[2] = std::min(box.low[2], node.lowZ[k]), box.high[2] = std::max(box.high[2], node.highZ[k]);
  }
  return box;
}

// Fills node `at` for blocks [first, first + count), cut in up to four runs of equal length,
// and the nodes below it; answers the next free node.
uint32_t FillNode(S3DCollisionTriangleBox *nodes, uint32_t at, const S3DCollisionTriangleBlock *blocks, uint64_t n,
                  uint64_t first, uint64_t count) {
  S3DCollisionTriangleBox &node = nodes[at];
  uint32_t next = at + 1;
  const uint64_t parts = count <= S3DCollision::kBlocksPerLeaf ? 1 : std::min<uint64_t>(4, count);
  for (uint64_t k = 0; k < 4; ++k) {
    node.child[k] = S3DCollisionTriangleBox::kNoChild;
    node.blocks[k] = 0;
    node.lowX[k] = node.lowY[k] = node.lowZ[k] = INFINITY;
    node.highX[k] = node.highY[k] = node.highZ[k] = -INFINITY;
    if (k >= parts) continue;
    const uint64_t begin = first + count * k / parts, end = first + count * (k + 1) / parts;
    Bounds box;
    if (end - begin <= S3DCollision::kBlocksPerLeaf) {
      box = BoundsOf(blocks, n, begin, end - begin);
      node.child[k] = static_cast<uint32_t>(begin);
      node.blocks[k] = static_cast<uint32_t>(end - begin);
    } else {
      node.child[k] = next;
      next = FillNode(nodes, next, blocks, n, begin, end - begin);
      box = Union(nodes[node.child[k]]);
    }
    node.lowX[k] = box.low[0], node.lowY[k] = box.low[1], node.lowZ[k] = box.low[2];
    node.highX[k] = box.high[0], node.highY[k] = box.high[1], node.highZ[k] = box.high[2];
  }
  return next;
}

// The nodes FillNode makes for a run of count blocks.
uint64_t NodesFor(uint64_t count) {
  uint64_t nodes = 1;
  const uint64_t parts = count <= S3DCollision::kBlocksPerLeaf ? 1 : std::min<uint64_t>(4, count);
  for (uint64_t k = 0; k < parts; ++k) {
    const uint64_t size = count * (k + 1) / parts - count * k / parts;
    if (size > S3DCollision::kBlocksPerLeaf) nodes += NodesFor(size);
  }
  return nodes;
}

}  // namespace

bool S3DCollision::SortTrianglesSpatially(uint64_t triangleCount, const float vertices[][4],
                                          const uint32_t indices[], uint32_t order[], uint32_t sortedIndices[]) {
  const uint64_t n = triangleCount;
  if (n == 0) return true;
  Keyed *keyed = new (std::nothrow) Keyed[n];
  if (keyed == nullptr) return false;
  double low[3] = {INFINITY, INFINITY, INFINITY}, high[3] = {-INFINITY, -INFINITY, -INFINITY};
  auto centroid = [&](uint64_t t, double c[3]) {
    for (int i = 0; i < 3; ++i)
      c[i] = (double{vertices[indices[3 * t]][i]} + vertices[indices[3 * t + 1]][i] + vertices[indices[3 * t + 2]][i]) /
             3.0;
  };
  for (uint64_t t = 0; t < n; ++t) {
    double c[3];
    centroid(t, c);
    for (int i = 0; i < 3; ++i) {
      if (!std::isfinite(c[i])) continue;
      low[i] = std::min(low[i], c[i]);
      high[i] = std::max(high[i], c[i]);
    }
  }
  // One cell size for every axis: a flat mesh is then ordered over its two long axes
  // instead of being cut across its thin one first.
  constexpr double kCells = 2097151.0;
  double extent = 0.0;
  for (int i = 0; i < 3; ++i)
    if (high[i] > low[i]) extent = std::max(extent, high[i] - low[i]);
  const double scale = extent > 0.0 && std::isfinite(extent) ? kCells / extent : 0.0;
  for (uint64_t t = 0; t < n; ++t) {
    double c[3];
    centroid(t, c);
    uint64_t key = 0;
    for (int i = 0; i < 3; ++i) {
      double q = (c[i] - low[i]) * scale;
      if (!(q >= 0.0)) q = 0.0;  // NaN and off-box centres go to the low end
      if (q > kCells) q = kCells;
      key |= SpreadBits(static_cast<uint64_t>(q)) << i;
    }
    keyed[t] = {key, static_cast<uint32_t>(t)};
  }
  std::sort(keyed, keyed + n, [](const Keyed &a, const Keyed &b) {
    return a.key != b.key ? a.key < b.key : a.listed < b.listed;
  });
  for (uint64_t position = 0; position < n; ++position) {
    const uint32_t t = keyed[position].listed;
    order[position] = t;
    for (int v = 0; v < 3; ++v) sortedIndices[3 * position + v] = indices[3 * uint64_t{t} + v];
  }
  delete[] keyed;
  return true;
}

uint64_t S3DCollision::TriangleBoxCount(uint64_t triangleCount) {
  const uint64_t blocks = triangleCount / 4 + (triangleCount % 4 != 0 ? 1 : 0);
  return blocks == 0 ? 0 : NodesFor(blocks);
}

uint64_t S3DCollision::BuildTriangleBoxes(TriangleBox *boxes, const TriangleBlock *blocks, uint64_t triangleCount) {
  const uint64_t count = triangleCount / 4 + (triangleCount % 4 != 0 ? 1 : 0);
  if (count == 0) return 0;
  return FillNode(boxes, 0, blocks, triangleCount, 0, count);
}

}  // namespace MovenaGL
