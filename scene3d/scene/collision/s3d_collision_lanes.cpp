// The triangle tests of collision meshes: the box tree over the blocks first, then the four
// triangles of each block reached. Four lanes at a time where the processor has vector
// registers, else one at a time. Both paths work each lane with the same single-precision
// operations in the same order, and the filter is asked in listed triangle order whatever
// order the triangles are stored in, so answers depend neither on the path nor on the order.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "scene3d/scene/collision/s3d_collision.h"
#include "scene3d/scene/collision/s3d_collision_walk.h"

namespace MovenaGL {

using namespace collision_walk;

namespace {

using Result = S3DCollider::Result;
using Block = S3DCollisionTriangleBlock;

#if defined(__SSE2__)
constexpr bool kHasFourLanes = true;
#else
constexpr bool kHasFourLanes = false;
#endif

std::atomic<bool> fourWideLanes{kHasFourLanes};

// ---- the contact of a sphere (centre p, radius r) ----

// One lane: the centre lies within r of the plane and projects into the triangle (grown by
// about a tenth of r at the two far corners). Q is the projection.
bool ContactLane(const Block &b, uint64_t k, const float p[3], float r, float shrink, float q[3]) {
  const float d = b.nx[k] * (p[0] - b.v0x[k]) + b.ny[k] * (p[1] - b.v0y[k]) + b.nz[k] * (p[2] - b.v0z[k]);
  if (!(std::fabs(d) <= r)) return false;
  q[0] = p[0] - b.nx[k] * d, q[1] = p[1] - b.ny[k] * d, q[2] = p[2] - b.nz[k] * d;
  const float q1x = q[0] - b.v1x[k], q1y = q[1] - b.v1y[k], q1z = q[2] - b.v1z[k];
  const float k1 = b.cos1[k] * std::sqrt(q1x * q1x + q1y * q1y + q1z * q1z) - b.sin1[k] * shrink;
  const float a1 = (b.v0x[k] - b.v1x[k]) * q1x + (b.v0y[k] - b.v1y[k]) * q1y + (b.v0z[k] - b.v1z[k]) * q1z;
  const float c1 = (b.v2x[k] - b.v1x[k]) * q1x + (b.v2y[k] - b.v1y[k]) * q1y + (b.v2z[k] - b.v1z[k]) * q1z;
  if (!(b.e0[k] * k1 <= a1 && b.e2[k] * k1 <= c1)) return false;
  const float q2x = q[0] - b.v2x[k], q2y = q[1] - b.v2y[k], q2z = q[2] - b.v2z[k];
  const float k2 = b.cos2[k] * std::sqrt(q2x * q2x + q2y * q2y + q2z * q2z) - b.sin2[k] * shrink;
  const float a2 = (b.v0x[k] - b.v2x[k]) * q2x + (b.v0y[k] - b.v2y[k]) * q2y + (b.v0z[k] - b.v2z[k]) * q2z;
  const float c2 = (b.v1x[k] - b.v2x[k]) * q2x + (b.v1y[k] - b.v2y[k]) * q2y + (b.v1z[k] - b.v2z[k]) * q2z;
  return b.e1[k] * k2 <= a2 && b.e2[k] * k2 <= c2;
}

// 0 recorded, 1 rejected, 2 the filter ends the object.
int AcceptContact(S3DCollisionObject *object, const Block &b, uint64_t k, uint64_t t, const float q[3],
                  Result &result) {
  const float n[3] = {b.nx[k], b.ny[k], b.nz[k]};
  const int answer = AskFilter(result, q, n, object, t);
  if (answer != 0) return answer == 2 ? 2 : 1;
  Copy3(q, result.point);
  Copy3(q, result.worldPoint);
  Copy3(n, result.normal);
  Copy3(n, result.worldNormal);
  result.index = t;
  result.object = result.innerObject = object;
  result.triangleBlock = const_cast<Block *>(&b);
  return 0;
}

// ---- the crossing of a swept sphere (start s, unit direction u, length l, radius r) ----

// One lane: the ray crosses the plane at 0 <= t < limit inside the triangle grown by about r
// at the far corners (the limit is asked again on acceptance: a hit meanwhile lowers it).
bool CrossingLane(const Block &b, uint64_t k, const float s[3], const float u[3], float r, float limit, float &t,
                  float q[3]) {
  const float den = u[0] * b.nx[k] + u[1] * b.ny[k] + u[2] * b.nz[k];
  if (!(std::fabs(den) >= 1e-6f)) return false;
  t = ((b.v0x[k] - s[0]) * b.nx[k] + (b.v0y[k] - s[1]) * b.ny[k] + (b.v0z[k] - s[2]) * b.nz[k]) / den;
  if (!(t >= 0.0f && t < limit)) return false;
  q[0] = s[0] + u[0] * t, q[1] = s[1] + u[1] * t, q[2] = s[2] + u[2] * t;
  const float q1x = q[0] - b.v1x[k], q1y = q[1] - b.v1y[k], q1z = q[2] - b.v1z[k];
  const float k1 = b.cos1[k] * std::sqrt(q1x * q1x + q1y * q1y + q1z * q1z) - b.sin1[k] * r;
  const float a1 = (b.v0x[k] - b.v1x[k]) * q1x + (b.v0y[k] - b.v1y[k]) * q1y + (b.v0z[k] - b.v1z[k]) * q1z;
  const float c1 = (b.v2x[k] - b.v1x[k]) * q1x + (b.v2y[k] - b.v1y[k]) * q1y + (b.v2z[k] - b.v1z[k]) * q1z;
  if (!(b.e0[k] * k1 <= a1 && b.e2[k] * k1 <= c1)) return false;
  const float q2x = q[0] - b.v2x[k], q2y = q[1] - b.v2y[k], q2z = q[2] - b.v2z[k];
  const float k2 = b.cos2[k] * std::sqrt(q2x * q2x + q2y * q2y + q2z * q2z) - b.sin2[k] * r;
  const float a2 = (b.v0x[k] - b.v2x[k]) * q2x + (b.v0y[k] - b.v2y[k]) * q2y + (b.v0z[k] - b.v2z[k]) * q2z;
  const float c2 = (b.v1x[k] - b.v2x[k]) * q2x + (b.v1y[k] - b.v2y[k]) * q2y + (b.v1z[k] - b.v2z[k]) * q2z;
  return b.e1[k] * k2 <= a2 && b.e2[k] * k2 <= c2;
}

// 0 recorded, 1 rejected, 2 the filter ends the object.
int AcceptCrossing(S3DCollisionObject *object, const Block &b, uint64_t k, uint64_t t, float at, const float q[3],
                   Result &result) {
  if (!(at < result.distance)) return 1;
  const float n[3] = {b.nx[k], b.ny[k], b.nz[k]};
  const int answer = AskFilter(result, q, n, object, t);
  if (answer != 0) return answer == 2 ? 2 : 1;
  Copy3(q, result.point);
  Copy3(q, result.worldPoint);
  Copy3(n, result.normal);
  Copy3(n, result.worldNormal);
  result.distance = at;
  result.index = t;
  result.object = result.innerObject = object;
  result.triangleBlock = const_cast<Block *>(&b);
  return 0;
}

#if defined(__SSE2__)

// ---- four lanes ----

inline __m128 Load(const float *v) { return _mm_loadu_ps(v); }
inline __m128 Splat(float v) { return _mm_set1_ps(v); }
inline __m128 Dot(__m128 ax, __m128 ay, __m128 az, __m128 bx, __m128 by, __m128 bz) {
  return _mm_add_ps(_mm_add_ps(_mm_mul_ps(ax, bx), _mm_mul_ps(ay, by)), _mm_mul_ps(az, bz));
}
inline __m128 Abs(__m128 v) { return _mm_and_ps(v, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF))); }

// The corner tests at V1 and V2 of the four lanes for the points q; `grow` scales the sines.
__m128 CornersPass(const Block &b, __m128 qx, __m128 qy, __m128 qz, __m128 grow) {
  const __m128 v0x = Load(b.v0x), v0y = Load(b.v0y), v0z = Load(b.v0z);
  const __m128 v1x = Load(b.v1x), v1y = Load(b.v1y), v1z = Load(b.v1z);
  const __m128 v2x = Load(b.v2x), v2y = Load(b.v2y), v2z = Load(b.v2z);
  const __m128 q1x = _mm_sub_ps(qx, v1x), q1y = _mm_sub_ps(qy, v1y), q1z = _mm_sub_ps(qz, v1z);
  const __m128 k1 = _mm_sub_ps(_mm_mul_ps(Load(b.cos1), _mm_sqrt_ps(Dot(q1x, q1y, q1z, q1x, q1y, q1z))),
                               _mm_mul_ps(Load(b.sin1), grow));
  const __m128 a1 = Dot(_mm_sub_ps(v0x, v1x), _mm_sub_ps(v0y, v1y), _mm_sub_ps(v0z, v1z), q1x, q1y, q1z);
  const __m128 c1 = Dot(_mm_sub_ps(v2x, v1x), _mm_sub_ps(v2y, v1y), _mm_sub_ps(v2z, v1z), q1x, q1y, q1z);
  const __m128 q2x = _mm_sub_ps(qx, v2x), q2y = _mm_sub_ps(qy, v2y), q2z = _mm_sub_ps(qz, v2z);
  const __m128 k2 = _mm_sub_ps(_mm_mul_ps(Load(b.cos2), _mm_sqrt_ps(Dot(q2x, q2y, q2z, q2x, q2y, q2z))),
                               _mm_mul_ps(Load(b.sin2), grow));
  const __m128 a2 = Dot(_mm_sub_ps(v0x, v2x), _mm_sub_ps(v0y, v2y), _mm_sub_ps(v0z, v2z), q2x, q2y, q2z);
  const __m128 c2 = Dot(_mm_sub_ps(v1x, v2x), _mm_sub_ps(v1y, v2y), _mm_sub_ps(v1z, v2z), q2x, q2y, q2z);
  const __m128 e0 = Load(b.e0), e1 = Load(b.e1), e2 = Load(b.e2);
  __m128 pass = _mm_and_ps(_mm_cmple_ps(_mm_mul_ps(e0, k1), a1), _mm_cmple_ps(_mm_mul_ps(e2, k1), c1));
  pass = _mm_and_ps(pass, _mm_cmple_ps(_mm_mul_ps(e1, k2), a2));
  return _mm_and_ps(pass, _mm_cmple_ps(_mm_mul_ps(e2, k2), c2));
}

// The lanes of one block a sphere touches, as a bit mask of `valid`, with the projections.
int ContactMaskFourLanes(const Block &b, int valid, const float p[3], float r, float q[4][3]) {
  const __m128 px = Splat(p[0]), py = Splat(p[1]), pz = Splat(p[2]), rr = Splat(r);
  const __m128 nx = Load(b.nx), ny = Load(b.ny), nz = Load(b.nz);
  const __m128 d =
      Dot(nx, ny, nz, _mm_sub_ps(px, Load(b.v0x)), _mm_sub_ps(py, Load(b.v0y)), _mm_sub_ps(pz, Load(b.v0z)));
  const __m128 near = _mm_cmple_ps(Abs(d), rr);
  if (!(_mm_movemask_ps(near) & valid)) return 0;
  const __m128 qx = _mm_sub_ps(px, _mm_mul_ps(nx, d)), qy = _mm_sub_ps(py, _mm_mul_ps(ny, d)),
               qz = _mm_sub_ps(pz, _mm_mul_ps(nz, d));
  const int mask = _mm_movemask_ps(_mm_and_ps(near, CornersPass(b, qx, qy, qz, Splat(0.1f * r)))) & valid;
  if (mask == 0) return 0;
  alignas(16) float sx[4], sy[4], sz[4];
  _mm_store_ps(sx, qx), _mm_store_ps(sy, qy), _mm_store_ps(sz, qz);
  for (int k = 0; k < 4; ++k) q[k][0] = sx[k], q[k][1] = sy[k], q[k][2] = sz[k];
  return mask;
}

// The lanes of one block the sweep crosses before the limit, with distances and points.
int CrossingMaskFourLanes(const Block &b, int valid, const float s[3], const float u[3], float r, float limit,
                          float at[4], float q[4][3]) {
  const __m128 sx = Splat(s[0]), sy = Splat(s[1]), sz = Splat(s[2]);
  const __m128 ux = Splat(u[0]), uy = Splat(u[1]), uz = Splat(u[2]);
  const __m128 zero = _mm_setzero_ps();
  const __m128 nx = Load(b.nx), ny = Load(b.ny), nz = Load(b.nz);
  const __m128 den = Dot(ux, uy, uz, nx, ny, nz);
  const __m128 facing = _mm_cmpge_ps(Abs(den), Splat(1e-6f));
  if (!(_mm_movemask_ps(facing) & valid)) return 0;
  const __m128 t = _mm_div_ps(
      Dot(_mm_sub_ps(Load(b.v0x), sx), _mm_sub_ps(Load(b.v0y), sy), _mm_sub_ps(Load(b.v0z), sz), nx, ny, nz), den);
  const __m128 ahead = _mm_and_ps(_mm_and_ps(facing, _mm_cmpge_ps(t, zero)), _mm_cmplt_ps(t, Splat(limit)));
  if (!(_mm_movemask_ps(ahead) & valid)) return 0;
  const __m128 qx = _mm_add_ps(sx, _mm_mul_ps(ux, t)), qy = _mm_add_ps(sy, _mm_mul_ps(uy, t)),
               qz = _mm_add_ps(sz, _mm_mul_ps(uz, t));
  const int mask = _mm_movemask_ps(_mm_and_ps(ahead, CornersPass(b, qx, qy, qz, Splat(r)))) & valid;
  if (mask == 0) return 0;
  alignas(16) float tx[4], px[4], py[4], pz[4];
  _mm_store_ps(tx, t), _mm_store_ps(px, qx), _mm_store_ps(py, qy), _mm_store_ps(pz, qz);
  for (int k = 0; k < 4; ++k) at[k] = tx[k], q[k][0] = px[k], q[k][1] = py[k], q[k][2] = pz[k];
  return mask;
}
#endif

// The one-lane forms of the block masks above.
int ContactMaskOneLane(const Block &b, int valid, const float p[3], float r, float q[4][3]) {
  int mask = 0;
  for (int k = 0; k < 4; ++k)
    if ((valid & (1 << k)) && ContactLane(b, k, p, r, 0.1f * r, q[k])) mask |= 1 << k;
  return mask;
}

int CrossingMaskOneLane(const Block &b, int valid, const float s[3], const float u[3], float r, float limit,
                        float at[4], float q[4][3]) {
  int mask = 0;
  for (int k = 0; k < 4; ++k)
    if ((valid & (1 << k)) && CrossingLane(b, k, s, u, r, limit, at[k], q[k])) mask |= 1 << k;
  return mask;
}

// ---- the walk over a mesh's box tree ----

// The lanes of block bi that hold triangles.
int ValidLanes(uint64_t bi, uint64_t n) {
  const uint64_t left = n - 4 * bi;
  return left >= 4 ? 0xF : (1 << left) - 1;
}

uint64_t ListedIndex(const S3DCollisionObject &object, uint64_t position) {
  return object.triangleOrder != nullptr ? object.triangleOrder[position] : position;
}

float LargestMagnitude(const float v[3]) {
  return std::fmax(std::fabs(v[0]), std::fmax(std::fabs(v[1]), std::fabs(v[2])));
}

// The children of a node whose boxes, grown by pad, hold the point: a bit mask.
int ChildrenNearPoint(const S3DCollisionTriangleBox &node, const float p[3], float pad) {
#if defined(__SSE2__)
  const __m128 grow = Splat(pad);
  __m128 in = _mm_and_ps(_mm_cmple_ps(_mm_sub_ps(Load(node.lowX), grow), Splat(p[0])),
                         _mm_cmple_ps(Splat(p[0]), _mm_add_ps(Load(node.highX), grow)));
  in = _mm_and_ps(in, _mm_and_ps(_mm_cmple_ps(_mm_sub_ps(Load(node.lowY), grow), Splat(p[1])),
                                 _mm_cmple_ps(Splat(p[1]), _mm_add_ps(Load(node.highY), grow))));
  in = _mm_and_ps(in, _mm_and_ps(_mm_cmple_ps(_mm_sub_ps(Load(node.lowZ), grow), Splat(p[2])),
                                 _mm_cmple_ps(Splat(p[2]), _mm_add_ps(Load(node.highZ), grow))));
  return _mm_movemask_ps(in);
#else
  int mask = 0;
  for (int k = 0; k < 4; ++k) {
    const float low[3] = {node.lowX[k], node.lowY[k], node.lowZ[k]};
    const float high[3] = {node.highX[k], node.highY[k], node.highZ[k]};
    bool in = true;
    for (int i = 0; i < 3; ++i) in = in && p[i] >= low[i] - pad && p[i] <= high[i] + pad;
    if (in) mask |= 1 << k;
  }
  return mask;
#endif
}

// The sweep's centre line from s along u, grown by pad on every box it is tested against.
struct Line {
  float s[3], inverse[3];
  bool along[3];  // the direction has no part across this axis
  float pad;
};

Line MakeLine(const float s[3], const float u[3], float pad) {
  Line line;
  for (int i = 0; i < 3; ++i) {
    line.s[i] = s[i];
    line.along[i] = !(std::fabs(u[i]) >= 1e-20f);
    line.inverse[i] = line.along[i] ? 0.0f : 1.0f / u[i];
  }
  line.pad = pad;
  return line;
}

// The children whose boxes the line meets within [0, limit], as a bit mask, with where it
// enters each. Empty lanes have low above high, so they are never met.
int ChildrenAlongLine(const S3DCollisionTriangleBox &node, const Line &line, float limit, float entry[4]) {
#if defined(__SSE2__)
  const __m128 grow = Splat(line.pad);
  const float *lows[3] = {node.lowX, node.lowY, node.lowZ}, *highs[3] = {node.highX, node.highY, node.highZ};
  __m128 near = _mm_setzero_ps(), far = Splat(limit);
  __m128 met = _mm_cmple_ps(near, far);
  for (int i = 0; i < 3; ++i) {
    const __m128 low = _mm_sub_ps(Load(lows[i]), grow), high = _mm_add_ps(Load(highs[i]), grow);
    const __m128 s = Splat(line.s[i]);
    // An empty lane (low +inf, high -inf) fails here whatever the direction.
    met = _mm_and_ps(met, _mm_cmple_ps(low, high));
    if (line.along[i]) {
      met = _mm_and_ps(met, _mm_and_ps(_mm_cmple_ps(low, s), _mm_cmple_ps(s, high)));
      continue;
    }
    const __m128 inverse = Splat(line.inverse[i]);
    const __m128 a = _mm_mul_ps(_mm_sub_ps(low, s), inverse), b = _mm_mul_ps(_mm_sub_ps(high, s), inverse);
    near = _mm_max_ps(near, _mm_min_ps(a, b));
    far = _mm_min_ps(far, _mm_max_ps(a, b));
  }
  met = _mm_and_ps(met, _mm_cmple_ps(near, far));
  _mm_storeu_ps(entry, near);
  return _mm_movemask_ps(met);
#else
  int mask = 0;
  for (int k = 0; k < 4; ++k) {
    const float low[3] = {node.lowX[k], node.lowY[k], node.lowZ[k]};
    const float high[3] = {node.highX[k], node.highY[k], node.highZ[k]};
    float near = 0.0f, far = limit;
    bool met = true;
    for (int i = 0; i < 3 && met; ++i) {
      const float lo = low[i] - line.pad, hi = high[i] + line.pad;
      if (!(lo <= hi)) met = false;
      else if (line.along[i]) met = line.s[i] >= lo && line.s[i] <= hi;
      else {
        float a = (lo - line.s[i]) * line.inverse[i], b = (hi - line.s[i]) * line.inverse[i];
        if (a > b) std::swap(a, b);
        near = std::max(near, a), far = std::min(far, b);
        met = near <= far;
      }
    }
    entry[k] = near;
    if (met) mask |= 1 << k;
  }
  return mask;
#endif
}

// A triangle a test found: where it is stored, its listed index and what the lane gave.
struct Candidate {
  uint64_t position;
  uint64_t listed;
  float at;
  float q[3];
};

// The candidates of one object; the filter must see them in listed order, so they are
// gathered first (few: the tree keeps only triangles near the query).
class Candidates {
 public:
  void Add(const Candidate &c) {
    if (count_ < kInline) {
      inline_[count_++] = c;
      return;
    }
    // Without memory for more, the rest are not asked about (the query still ends sound).
    try {
      if (spill_.empty()) spill_.assign(inline_, inline_ + kInline);
      spill_.push_back(c);
      ++count_;
    } catch (const std::bad_alloc &) {
    }
  }
  Candidate *begin() { return spill_.empty() ? inline_ : spill_.data(); }
  Candidate *end() { return begin() + count_; }
  void SortByListedIndex() {
    std::sort(begin(), end(), [](const Candidate &a, const Candidate &b) { return a.listed < b.listed; });
  }

 private:
  static constexpr uint64_t kInline = 32;
  Candidate inline_[kInline];
  std::vector<Candidate> spill_;
  uint64_t count_ = 0;
};

// A node has at most four children and the tree at most 16 levels, so a walk holds fewer.
constexpr int kStackDepth = 80;

// Without a filter the first listed triangle touched is the answer; with one, every
// triangle touched is asked in listed order until one is accepted.
bool ContactInTree(S3DCollisionObject *object, const float p[3], Result &result, float r, bool four) {
  const Block *blocks = object->triangleBlocks;
  const S3DCollisionTriangleBox *nodes = object->triangleBoxes;
  const uint64_t n = object->primitiveCount;
  const uint64_t nodeCount = object->triangleBoxCount;
  // The contact lies within 1.2 r of a triangle: r off its plane and 0.2 r beyond its edges.
  const float pad = 1.25f * r + 1e-5f * LargestMagnitude(p);
  const bool filtered = result.filter != nullptr;
  Candidates found;
  Candidate best{0, UINT64_MAX, 0.0f, {0, 0, 0}};
  uint32_t stack[kStackDepth];
  int depth = 0;
  stack[depth++] = 0;
  while (depth > 0) {
    const uint32_t at = stack[--depth];
    if (at >= nodeCount) continue;
    const S3DCollisionTriangleBox &node = nodes[at];
    const int near = ChildrenNearPoint(node, p, pad);
    for (int lane = 0; lane < 4; ++lane) {
      if (!(near & (1 << lane)) || node.child[lane] == S3DCollisionTriangleBox::kNoChild) continue;
      if (node.blocks[lane] == 0) {
        if (depth < kStackDepth) stack[depth++] = node.child[lane];
        continue;
      }
      const uint64_t first = node.child[lane];
      for (uint64_t bi = first; bi < first + node.blocks[lane] && 4 * bi < n; ++bi) {
        float q[4][3];
        const int valid = ValidLanes(bi, n);
#if defined(__SSE2__)
        const int mask = four ? ContactMaskFourLanes(blocks[bi], valid, p, r, q)
                              : ContactMaskOneLane(blocks[bi], valid, p, r, q);
#else
        const int mask = ContactMaskOneLane(blocks[bi], valid, p, r, q);
#endif
        for (int k = 0; k < 4; ++k) {
          if (!(mask & (1 << k))) continue;
          const Candidate c{4 * bi + k, ListedIndex(*object, 4 * bi + k), 0.0f, {q[k][0], q[k][1], q[k][2]}};
          if (filtered)
            found.Add(c);
          else if (c.listed < best.listed)
            best = c;
        }
      }
    }
  }
  if (!filtered) {
    if (best.listed == UINT64_MAX) return false;
    return AcceptContact(object, blocks[best.position / 4], best.position % 4, best.listed, best.q, result) == 0;
  }
  found.SortByListedIndex();
  for (const Candidate &c : found) {
    const int answer = AcceptContact(object, blocks[c.position / 4], c.position % 4, c.listed, c.q, result);
    if (answer == 0) return true;
    if (answer == 2) return false;
  }
  return false;
}

// As if the triangles were tried in listed order, each nearer than the hit so far: without a
// filter the nearest crossing (the first listed of equals); with one, every crossing within
// the distance is replayed in listed order. Without a filter the walk goes nearest box first
// and drops boxes beyond the nearest crossing found.
bool CrossingInTree(S3DCollisionObject *object, const float s[3], const float u[3], Result &result, float r,
                    bool four) {
  const Block *blocks = object->triangleBlocks;
  const S3DCollisionTriangleBox *nodes = object->triangleBoxes;
  const uint64_t n = object->primitiveCount;
  const uint64_t nodeCount = object->triangleBoxCount;
  const float limit = result.distance;
  if (!(limit >= 0.0f) || nodeCount == 0) return false;
  // A crossing the lanes accept lies within 2 r of its triangle, in the triangle's plane.
  const Line line = MakeLine(s, u, 2.05f * r + 1e-5f * LargestMagnitude(s));
  const bool filtered = result.filter != nullptr;
  Candidates found;
  Candidate best{0, UINT64_MAX, 0.0f, {0, 0, 0}};
  // A node (blocks 0) or a leaf still to visit, and where the line enters its box.
  struct Pending {
    uint32_t child;
    uint32_t blocks;
    float entry;
  } stack[kStackDepth];
  int depth = 0;
  stack[depth++] = {0, 0, 0.0f};
  while (depth > 0) {
    const Pending top = stack[--depth];
    // Equal distances still count: the first listed of them is the answer.
    const float reach = best.listed != UINT64_MAX ? best.at : limit;
    if (!(top.entry <= reach)) continue;
    if (top.blocks == 0) {
      if (top.child >= nodeCount) continue;
      const S3DCollisionTriangleBox &node = nodes[top.child];
      float entry[4];
      const int met = ChildrenAlongLine(node, line, reach, entry);
      // Pushed farthest first, so the nearest is taken next.
      Pending taken[4];
      int count = 0;
      for (int lane = 0; lane < 4; ++lane) {
        if (!(met & (1 << lane)) || node.child[lane] == S3DCollisionTriangleBox::kNoChild) continue;
        Pending p{node.child[lane], node.blocks[lane], entry[lane]};
        int i = count++;
        for (; i > 0 && taken[i - 1].entry < p.entry; --i) taken[i] = taken[i - 1];
        taken[i] = p;
      }
      for (int i = 0; i < count && depth < kStackDepth; ++i) stack[depth++] = taken[i];
      continue;
    }
    for (uint64_t bi = top.child; bi < uint64_t{top.child} + top.blocks && 4 * bi < n; ++bi) {
      const float laneLimit = best.listed != UINT64_MAX ? std::nextafter(best.at, limit) : limit;
      float at[4], q[4][3];
      const int valid = ValidLanes(bi, n);
#if defined(__SSE2__)
      const int mask = four ? CrossingMaskFourLanes(blocks[bi], valid, s, u, r, laneLimit, at, q)
                            : CrossingMaskOneLane(blocks[bi], valid, s, u, r, laneLimit, at, q);
#else
      const int mask = CrossingMaskOneLane(blocks[bi], valid, s, u, r, laneLimit, at, q);
#endif
      for (int k = 0; k < 4; ++k) {
        if (!(mask & (1 << k))) continue;
        const Candidate c{4 * bi + k, ListedIndex(*object, 4 * bi + k), at[k], {q[k][0], q[k][1], q[k][2]}};
        if (filtered)
          found.Add(c);
        else if (best.listed == UINT64_MAX || c.at < best.at || (c.at == best.at && c.listed < best.listed))
          best = c;
      }
    }
  }
  if (!filtered) {
    if (best.listed == UINT64_MAX) return false;
    return AcceptCrossing(object, blocks[best.position / 4], best.position % 4, best.listed, best.at, best.q,
                          result) == 0;
  }
  found.SortByListedIndex();
  bool hit = false;
  for (const Candidate &c : found) {
    const int answer = AcceptCrossing(object, blocks[c.position / 4], c.position % 4, c.listed, c.at, c.q, result);
    if (answer == 0) hit = true;
    if (answer == 2) return hit;
  }
  return hit;
}

}  // namespace

void S3DCollision::SetFourWideTriangleTests(bool enabled) {
  fourWideLanes.store(enabled && kHasFourLanes, std::memory_order_relaxed);
}

bool S3DCollision::IsFourWideTriangleTests() { return fourWideLanes.load(std::memory_order_relaxed); }

bool S3DCollision::SphereTouchesTriangles(S3DCollisionObject *object, const float point[3], Result &result,
                                          float radius) {
  if (object->triangleBlocks == nullptr || object->triangleBoxes == nullptr || object->primitiveCount == 0)
    return false;
  return ContactInTree(object, point, result, radius, IsFourWideTriangleTests());
}

bool S3DCollision::SegmentCrossesTriangles(S3DCollisionObject *object, const float start[3],
                                           const float direction[3], float /*length*/, Result &result,
                                           float radius) {
  if (object->triangleBlocks == nullptr || object->triangleBoxes == nullptr || object->primitiveCount == 0)
    return false;
  // The direction once more of unit length (a zero one stays as it is).
  float u[3] = {direction[0], direction[1], direction[2]};
  Normalise3(u);
  return CrossingInTree(object, start, u, result, radius, IsFourWideTriangleTests());
}

}  // namespace MovenaGL
