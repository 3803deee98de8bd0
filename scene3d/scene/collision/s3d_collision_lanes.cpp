// The triangle tests of collision meshes: group spheres first, then the triangles of each
// group reached. Four lanes at a time where the processor has vector registers, else one at
// a time. Both paths work each lane with the same single-precision operations in the same
// order and ask the filter lane by lane in triangle order, so they answer alike.
#include <atomic>
#include <cmath>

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
using Spheres = S3DCollisionGroupSphereBlock;

#if defined(__SSE2__)
constexpr bool kHasFourLanes = true;
#else
constexpr bool kHasFourLanes = false;
#endif

std::atomic<bool> fourWideLanes{kHasFourLanes};

// Triangles [first, end) of each group.
struct GroupRange {
  uint64_t size;
  uint64_t count;
};

GroupRange GroupsOf(const S3DCollisionObject &object) {
  const int64_t level = object.groupLevel < S3DCollision::kSmallestGroupLevel ? S3DCollision::kSmallestGroupLevel
                        : object.groupLevel > S3DCollision::kLargestGroupLevel ? S3DCollision::kLargestGroupLevel
                                                                               : object.groupLevel;
  const uint64_t size = uint64_t{1} << (level + 2);
  const uint64_t n = object.primitiveCount;
  return {size, n / size + (n % size != 0 ? 1 : 0)};
}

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

bool GroupReachedByPoint(const Spheres &g, uint64_t k, const float p[3], float r) {
  const float dx = p[0] - g.cx[k], dy = p[1] - g.cy[k], dz = p[2] - g.cz[k];
  const float reach = g.radius[k] + r;
  return dx * dx + dy * dy + dz * dz <= reach * reach;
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

bool ContactOneLane(S3DCollisionObject *object, const float p[3], Result &result, float r) {
  const Block *blocks = object->triangleBlocks;
  const Spheres *spheres = object->groupSpheres;
  const uint64_t n = object->primitiveCount;
  const GroupRange groups = GroupsOf(*object);
  const float shrink = 0.1f * r;
  for (uint64_t g = 0; g < groups.count; ++g) {
    if (!GroupReachedByPoint(spheres[g / 4], g % 4, p, r)) continue;
    const uint64_t end = n < (g + 1) * groups.size ? n : (g + 1) * groups.size;
    for (uint64_t t = g * groups.size; t < end; ++t) {
      float q[3];
      if (!ContactLane(blocks[t / 4], t % 4, p, r, shrink, q)) continue;
      const int answer = AcceptContact(object, blocks[t / 4], t % 4, t, q, result);
      if (answer == 0) return true;
      if (answer == 2) return false;
    }
  }
  return false;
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

// The group's sphere lies along the sweep: everything but the limit, which the caller asks
// with the returned near end (p - reach) since hits lower it meanwhile.
bool GroupAlongSweep(const Spheres &g, uint64_t k, const float s[3], const float u[3], float l, float r,
                     float &nearEnd) {
  const float cx = g.cx[k] - s[0], cy = g.cy[k] - s[1], cz = g.cz[k] - s[2];
  const float p = u[0] * cx + u[1] * cy + u[2] * cz;
  const float reach = g.radius[k] + r;
  nearEnd = p - reach;
  return -reach <= p && p <= reach + l && cx * cx + cy * cy + cz * cz - p * p <= reach * reach;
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

bool CrossingOneLane(S3DCollisionObject *object, const float s[3], const float u[3], float l, Result &result,
                     float r) {
  const Block *blocks = object->triangleBlocks;
  const Spheres *spheres = object->groupSpheres;
  const uint64_t n = object->primitiveCount;
  const GroupRange groups = GroupsOf(*object);
  bool hit = false;
  for (uint64_t g = 0; g < groups.count; ++g) {
    float nearEnd;
    if (!GroupAlongSweep(spheres[g / 4], g % 4, s, u, l, r, nearEnd) || !(nearEnd <= result.distance)) continue;
    const uint64_t end = n < (g + 1) * groups.size ? n : (g + 1) * groups.size;
    for (uint64_t t = g * groups.size; t < end; ++t) {
      float at, q[3];
      if (!CrossingLane(blocks[t / 4], t % 4, s, u, r, result.distance, at, q)) continue;
      const int answer = AcceptCrossing(object, blocks[t / 4], t % 4, t, at, q, result);
      if (answer == 0) hit = true;
      if (answer == 2) return hit;
    }
  }
  return hit;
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

// Lanes [from, to) of the block, as a bit mask.
inline int LaneMask(uint64_t from, uint64_t to) { return ((1 << to) - 1) & ~((1 << from) - 1); }

bool ContactFourLanes(S3DCollisionObject *object, const float p[3], Result &result, float r) {
  const Block *blocks = object->triangleBlocks;
  const Spheres *spheres = object->groupSpheres;
  const uint64_t n = object->primitiveCount;
  const GroupRange groups = GroupsOf(*object);
  const __m128 px = Splat(p[0]), py = Splat(p[1]), pz = Splat(p[2]), rr = Splat(r);
  const __m128 grow = Splat(0.1f * r);
  for (uint64_t first = 0; first < groups.count; first += 4) {
    const Spheres &gs = spheres[first / 4];
    const __m128 dx = _mm_sub_ps(px, Load(gs.cx)), dy = _mm_sub_ps(py, Load(gs.cy)), dz = _mm_sub_ps(pz, Load(gs.cz));
    const __m128 reach = _mm_add_ps(Load(gs.radius), rr);
    const int reached = _mm_movemask_ps(_mm_cmple_ps(Dot(dx, dy, dz, dx, dy, dz), _mm_mul_ps(reach, reach)));
    for (uint64_t lane = 0; lane < 4 && first + lane < groups.count; ++lane) {
      if (!(reached & (1 << lane))) continue;
      const uint64_t g = first + lane;
      const uint64_t begin = g * groups.size;
      const uint64_t end = n < begin + groups.size ? n : begin + groups.size;
      for (uint64_t bi = begin / 4; bi * 4 < end; ++bi) {
        const Block &b = blocks[bi];
        const __m128 nx = Load(b.nx), ny = Load(b.ny), nz = Load(b.nz);
        const __m128 d =
            Dot(nx, ny, nz, _mm_sub_ps(px, Load(b.v0x)), _mm_sub_ps(py, Load(b.v0y)), _mm_sub_ps(pz, Load(b.v0z)));
        const __m128 near = _mm_cmple_ps(Abs(d), rr);
        const uint64_t from = bi * 4 < begin ? begin - bi * 4 : 0;
        const uint64_t to = end - bi * 4 < 4 ? end - bi * 4 : 4;
        if (!(_mm_movemask_ps(near) & LaneMask(from, to))) continue;
        const __m128 qx = _mm_sub_ps(px, _mm_mul_ps(nx, d)), qy = _mm_sub_ps(py, _mm_mul_ps(ny, d)),
                     qz = _mm_sub_ps(pz, _mm_mul_ps(nz, d));
        const int mask = _mm_movemask_ps(_mm_and_ps(near, CornersPass(b, qx, qy, qz, grow))) & LaneMask(from, to);
        if (mask == 0) continue;
        alignas(16) float sx[4], sy[4], sz[4];
        _mm_store_ps(sx, qx), _mm_store_ps(sy, qy), _mm_store_ps(sz, qz);
        for (uint64_t k = from; k < to; ++k) {
          if (!(mask & (1 << k))) continue;
          const float q[3] = {sx[k], sy[k], sz[k]};
          const int answer = AcceptContact(object, b, k, bi * 4 + k, q, result);
          if (answer == 0) return true;
          if (answer == 2) return false;
        }
      }
    }
  }
  return false;
}

bool CrossingFourLanes(S3DCollisionObject *object, const float s[3], const float u[3], float l, Result &result,
                       float r) {
  const Block *blocks = object->triangleBlocks;
  const Spheres *spheres = object->groupSpheres;
  const uint64_t n = object->primitiveCount;
  const GroupRange groups = GroupsOf(*object);
  const __m128 sx = Splat(s[0]), sy = Splat(s[1]), sz = Splat(s[2]);
  const __m128 ux = Splat(u[0]), uy = Splat(u[1]), uz = Splat(u[2]);
  const __m128 rr = Splat(r), ll = Splat(l), zero = _mm_setzero_ps();
  bool hit = false;
  for (uint64_t first = 0; first < groups.count; first += 4) {
    const Spheres &gs = spheres[first / 4];
    const __m128 cx = _mm_sub_ps(Load(gs.cx), sx), cy = _mm_sub_ps(Load(gs.cy), sy), cz = _mm_sub_ps(Load(gs.cz), sz);
    const __m128 p = Dot(ux, uy, uz, cx, cy, cz);
    const __m128 reach = _mm_add_ps(Load(gs.radius), rr);
    __m128 along = _mm_and_ps(_mm_cmple_ps(_mm_sub_ps(zero, reach), p), _mm_cmple_ps(p, _mm_add_ps(reach, ll)));
    along = _mm_and_ps(along, _mm_cmple_ps(_mm_sub_ps(Dot(cx, cy, cz, cx, cy, cz), _mm_mul_ps(p, p)),
                                           _mm_mul_ps(reach, reach)));
    const int reached = _mm_movemask_ps(along);
    alignas(16) float nearEnds[4];
    _mm_store_ps(nearEnds, _mm_sub_ps(p, reach));
    for (uint64_t lane = 0; lane < 4 && first + lane < groups.count; ++lane) {
      if (!(reached & (1 << lane)) || !(nearEnds[lane] <= result.distance)) continue;
      const uint64_t g = first + lane;
      const uint64_t begin = g * groups.size;
      const uint64_t end = n < begin + groups.size ? n : begin + groups.size;
      for (uint64_t bi = begin / 4; bi * 4 < end; ++bi) {
        const Block &b = blocks[bi];
        const __m128 nx = Load(b.nx), ny = Load(b.ny), nz = Load(b.nz);
        const __m128 den = Dot(ux, uy, uz, nx, ny, nz);
        const __m128 facing = _mm_cmpge_ps(Abs(den), Splat(1e-6f));
        const uint64_t from = bi * 4 < begin ? begin - bi * 4 : 0;
        const uint64_t to = end - bi * 4 < 4 ? end - bi * 4 : 4;
        if (!(_mm_movemask_ps(facing) & LaneMask(from, to))) continue;
        const __m128 t =
            _mm_div_ps(Dot(_mm_sub_ps(Load(b.v0x), sx), _mm_sub_ps(Load(b.v0y), sy), _mm_sub_ps(Load(b.v0z), sz), nx,
                           ny, nz),
                       den);
        const __m128 ahead = _mm_and_ps(_mm_and_ps(facing, _mm_cmpge_ps(t, zero)),
                                        _mm_cmplt_ps(t, Splat(result.distance)));
        if (!(_mm_movemask_ps(ahead) & LaneMask(from, to))) continue;
        const __m128 qx = _mm_add_ps(sx, _mm_mul_ps(ux, t)), qy = _mm_add_ps(sy, _mm_mul_ps(uy, t)),
                     qz = _mm_add_ps(sz, _mm_mul_ps(uz, t));
        const int mask = _mm_movemask_ps(_mm_and_ps(ahead, CornersPass(b, qx, qy, qz, rr))) & LaneMask(from, to);
        if (mask == 0) continue;
        alignas(16) float tx[4], px[4], py[4], pz[4];
        _mm_store_ps(tx, t), _mm_store_ps(px, qx), _mm_store_ps(py, qy), _mm_store_ps(pz, qz);
        for (uint64_t k = from; k < to; ++k) {
          if (!(mask & (1 << k))) continue;
          const float q[3] = {px[k], py[k], pz[k]};
          const int answer = AcceptCrossing(object, b, k, bi * 4 + k, tx[k], q, result);
          if (answer == 0) hit = true;
          if (answer == 2) return hit;
        }
      }
    }
  }
  return hit;
}

#endif

}  // namespace

void S3DCollision::SetFourWideTriangleTests(bool enabled) {
  fourWideLanes.store(enabled && kHasFourLanes, std::memory_order_relaxed);
}

bool S3DCollision::IsFourWideTriangleTests() { return fourWideLanes.load(std::memory_order_relaxed); }

bool S3DCollision::SphereTouchesTriangles(S3DCollisionObject *object, const float point[3], Result &result,
                                          float radius) {
  if (object->triangleBlocks == nullptr || object->groupSpheres == nullptr || object->primitiveCount == 0)
    return false;
#if defined(__SSE2__)
  if (IsFourWideTriangleTests()) return ContactFourLanes(object, point, result, radius);
#endif
  return ContactOneLane(object, point, result, radius);
}

bool S3DCollision::SegmentCrossesTriangles(S3DCollisionObject *object, const float start[3],
                                           const float direction[3], float length, Result &result, float radius) {
  if (object->triangleBlocks == nullptr || object->groupSpheres == nullptr || object->primitiveCount == 0)
    return false;
  // The direction once more of unit length (a zero one stays as it is).
  float u[3] = {direction[0], direction[1], direction[2]};
  Normalise3(u);
#if defined(__SSE2__)
  if (IsFourWideTriangleTests()) return CrossingFourLanes(object, start, u, length, result, radius);
#endif
  return CrossingOneLane(object, start, u, length, result, radius);
}

}  // namespace MovenaGL
