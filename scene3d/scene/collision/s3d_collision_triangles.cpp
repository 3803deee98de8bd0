// The four-wide triangle blocks of a collision mesh and the spheres of its triangle groups.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "scene3d/scene/collision/s3d_collision.h"

namespace MovenaGL {

namespace {

float Length(const float a[3], const float b[3]) {
  const float x = b[0] - a[0], y = b[1] - a[1], z = b[2] - a[2];
  return std::sqrt(x * x + y * y + z * z);
}

float Dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

}  // namespace

int64_t S3DCollision::GroupLevelOf(uint64_t triangleCount) {
  // No triangles: the smallest level rather than the logarithm of 0.
  if (triangleCount == 0) return kSmallestGroupLevel;
  // Makes a group about as long as the number of groups: 1024 triangles give 0.5 * log2(64) = 3,
  // and level 3 means 32 groups of 32. Small counts give a negative level, which the lower bound
  // raises.
  const double level = std::floor(0.5 * std::log2(static_cast<double>(triangleCount) * 0.0625));
  return std::max<int64_t>(kSmallestGroupLevel, static_cast<int64_t>(level));
}

uint64_t S3DCollision::GroupSphereBlockCount(int64_t level, uint64_t triangleCount) {
  // A block holds four groups of 2^(level + 2) triangles. At level 3 that is 128 triangles, so
  // 1000 triangles need 7 full blocks and one partial one. The level is clamped exactly as in
  // BuildTriangleBlocks, so both agree on the size.
  const uint64_t perBlock = uint64_t{1} << (std::clamp<int64_t>(level, kSmallestGroupLevel, kLargestGroupLevel) + 4);
  return triangleCount / perBlock + (triangleCount % perBlock != 0 ? 1 : 0);
}

// The caller provides GroupSphereBlockCount(level, triangleCount) sphere blocks and one triangle
// block per four triangles, rounded up. Groups are runs of consecutive triangles, so their spheres
// are only as tight as the index order is local.
void S3DCollision::BuildTriangleBlocks(GroupSphereBlock *spheres, TriangleBlock *blocks, int64_t level,
                                       uint64_t triangleCount, const float vertices[][4],
                                       const uint32_t indices[]) {
  level = std::clamp<int64_t>(level, kSmallestGroupLevel, kLargestGroupLevel);
  const uint64_t n = triangleCount;
  if (n == 0) return;  // nothing to clear, and the arrays may be null
  std::memset(static_cast<void *>(spheres), 0, GroupSphereBlockCount(level, n) * sizeof(GroupSphereBlock));
  // Lanes past the last triangle stay zero: five triangles leave three such lanes in the second
  // block.
  std::memset(static_cast<void *>(blocks), 0, (n / 4 + (n % 4 != 0 ? 1 : 0)) * sizeof(TriangleBlock));
  for (uint64_t t = 0; t < n; ++t) {
    const float *a = vertices[indices[3 * t]];
    const float *b = vertices[indices[3 * t + 1]];
    const float *c = vertices[indices[3 * t + 2]];
    const float ac = Length(a, c), ab = Length(a, b), bc = Length(b, c);
    int32_t tag;
    const float *v[3];
    // Turns the corners so that the longest edge runs from v1 to v2, with ties going to bc first.
    // The turn is cyclic, so the normal keeps its direction, and tag is the listed position of the
    // corner that became v0. For a = (3,0,0), b = (0,0,0), c = (0,4,0), ac = 5 is longest: tag is
    // 1 and v0 is b.
    if (ac <= bc && ab <= bc) {
      tag = 0, v[0] = a, v[1] = b, v[2] = c;
    } else if (ac > bc && ac >= ab) {
      tag = 1, v[0] = b, v[1] = c, v[2] = a;
    } else {
      tag = 2, v[0] = c, v[1] = a, v[2] = b;
    }
    TriangleBlock &block = blocks[t / 4];
    const uint64_t lane = t % 4;
    float *corners[3][3] = {{block.v0x, block.v0y, block.v0z},
                            {block.v1x, block.v1y, block.v1z},
                            {block.v2x, block.v2y, block.v2z}};
    for (int k = 0; k < 3; ++k)
      for (int i = 0; i < 3; ++i) corners[k][i][lane] = v[k][i];
    const float e0 = Length(v[0], v[1]), e1 = Length(v[0], v[2]), e2 = Length(v[1], v[2]);
    block.e0[lane] = e0, block.e1[lane] = e1, block.e2[lane] = e2;
    block.tag[lane] = tag;
    float normal[3] = {0, 0, 0};
    float cos1 = 1, sin1 = 0, cos2 = 1, sin2 = 0;
    // A zero edge would divide by zero below, so such a triangle keeps a zero normal and the
    // cosines 1 and sines 0 set above.
    if (e0 != 0 && e1 != 0 && e2 != 0) {
      const float u[3] = {v[1][0] - v[0][0], v[1][1] - v[0][1], v[1][2] - v[0][2]};
      const float w[3] = {v[2][0] - v[0][0], v[2][1] - v[0][1], v[2][2] - v[0][2]};
      normal[0] = u[1] * w[2] - u[2] * w[1];
      normal[1] = u[2] * w[0] - u[0] * w[2];
      normal[2] = u[0] * w[1] - u[1] * w[0];
      const float length = std::sqrt(Dot(normal, normal));
      // Distinct corners on one line also have no normal; it stays zero.
      if (length != 0)
        for (float &x : normal) x /= length;
      const float toV0[3] = {v[0][0] - v[1][0], v[0][1] - v[1][1], v[0][2] - v[1][2]};
      const float toV2[3] = {v[2][0] - v[1][0], v[2][1] - v[1][1], v[2][2] - v[1][2]};
      // cos1 and cos2 belong to the angles at v1 and v2. In the example above the edges are 4, 3
      // and 5, giving 0.8 and 0.6.
      cos1 = Dot(toV0, toV2) / (e0 * e2);
      // Rounding can push the cosine just past 1; the floor at 0 keeps the root from becoming NaN.
      sin1 = std::sqrt(std::max(0.0f, 1 - cos1 * cos1));
      const float fromV0[3] = {v[0][0] - v[2][0], v[0][1] - v[2][1], v[0][2] - v[2][2]};
      const float fromV1[3] = {v[1][0] - v[2][0], v[1][1] - v[2][1], v[1][2] - v[2][2]};
      cos2 = Dot(fromV0, fromV1) / (e1 * e2);
      sin2 = std::sqrt(std::max(0.0f, 1 - cos2 * cos2));
    }
    block.nx[lane] = normal[0], block.ny[lane] = normal[1], block.nz[lane] = normal[2];
    block.cos1[lane] = cos1, block.sin1[lane] = sin1;
    block.cos2[lane] = cos2, block.sin2[lane] = sin2;
  }
  const uint64_t groupSize = uint64_t{1} << (level + 2);
  for (uint64_t group = 0, first = 0; first < n; ++group, first += groupSize) {
    const uint64_t end = std::min(n, first + groupSize);
    float low[3], high[3];
    for (int i = 0; i < 3; ++i) low[i] = high[i] = vertices[indices[3 * first]][i];
    for (uint64_t k = 3 * first; k < 3 * end; ++k) {
      for (int i = 0; i < 3; ++i) {
        low[i] = std::min(low[i], vertices[indices[k]][i]);
        high[i] = std::max(high[i], vertices[indices[k]][i]);
      }
    }
    GroupSphereBlock &block = spheres[group / 4];
    const uint64_t lane = group % 4;
    block.cx[lane] = (low[0] + high[0]) * 0.5f;
    block.cy[lane] = (low[1] + high[1]) * 0.5f;
    block.cz[lane] = (low[2] + high[2]) * 0.5f;
    // Half the box diagonal reaches every corner of the group, and the extra 0.1 percent covers
    // rounding: a diagonal of 10 gives 5.005.
    block.radius[lane] = 0.5005f * Length(low, high);
  }
}

}  // namespace MovenaGL
