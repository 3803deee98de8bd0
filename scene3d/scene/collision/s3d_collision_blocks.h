// The four-wide triangle blocks of collision meshes (the triangle stored at position i is
// lane i mod 4 of block i / 4), the bounding spheres of their triangle groups and the box
// tree over the blocks.
#pragma once

#include <cstdint>

namespace MovenaGL {

struct S3DCollisionTriangleBlock {
  float v0x[4], v0y[4], v0z[4];
  float v1x[4], v1y[4], v1z[4];
  float v2x[4], v2y[4], v2z[4];
  float nx[4], ny[4], nz[4];
  float e0[4], e1[4], e2[4];  // |V1 - V0|, |V2 - V0|, |V2 - V1| (the longest)
  float cos1[4], sin1[4];
  float cos2[4], sin2[4];
  int32_t tag[4];  // stored vertex k is the mesh's vertex (k + tag) mod 3
};

struct S3DCollisionGroupSphereBlock {
  float cx[4], cy[4], cz[4], radius[4];
};

// A node of the box tree over a mesh's blocks: the boxes of up to four children, one per
// lane. A child is another node, or a leaf of `blocks` consecutive blocks from `child`.
struct S3DCollisionTriangleBox {
  float lowX[4], lowY[4], lowZ[4];
  float highX[4], highY[4], highZ[4];
  uint32_t child[4];   // kNoChild for an empty lane
  uint32_t blocks[4];  // 0 for a node
  static constexpr uint32_t kNoChild = 0xFFFFFFFF;
};

}  // namespace MovenaGL
