/*
 * Computes transformed positions, vertex normals and tangent axes over plain vertex arrays. The
 * transforms choose between a vector and a scalar loop at run time. Indexed and strip meshes share
 * one accumulator per result: a corner function maps triangle k to three vertex numbers, and face
 * values are summed per vertex, then normalised or averaged. Normals and tangents land in a
 * scratch object of the caller, which each calculation grows first, so pointers taken from it
 * earlier may be stale afterwards.
 */
#include "common/movenagl/render/geometry/mgl_vertex_geometry.h"

#include <cmath>

#include "system/platform/system_info.h"

#if defined(__SSE__)
#include <xmmintrin.h>
#define MGL_HAVE_SSE 1
#endif

namespace MovenaGL {

namespace {

// Capacity after growth: the larger of 1.5 x + 7 and n + 7, down to a multiple of 8.
uint32_t GrownCapacity(uint64_t capacity, uint32_t n) {
  // Worked out in 64 bits so that n near the 32-bit limit cannot wrap; the result is never below
  // n. Capacity 16 with n = 17 gives max(24, 24) = 24, an empty array with n = 5 gives max(0, 8) =
  // 8.
  uint64_t a = (capacity + capacity / 2 + 7) & ~uint64_t{7};
  uint64_t b = (uint64_t{n} + 7) & ~uint64_t{7};
  uint64_t c = a > b ? a : b;
  return c > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(c);
}

template <typename T>
void GrowArray(std::vector<T> &items, uint32_t n) {
  if (n > items.capacity()) items.reserve(GrownCapacity(items.capacity(), n));
  if (n > items.size()) items.resize(n, T{});
}

bool UseVectorPath() {
#if MGL_HAVE_SSE
  return (SSystem::SystemInfo.cpuFeatures & SSystem::kCpuFeatureSSE) != 0;
#else
  return false;
#endif
}

inline void TransformOne(const MGLMatrix3x4 &m, const MGLVector4 &s, const float t[3], float out[3]) {
  out[0] = m.m[0][0] * s.x + m.m[0][1] * s.y + m.m[0][2] * s.z + t[0];
  out[1] = m.m[1][0] * s.x + m.m[1][1] * s.y + m.m[1][2] * s.z + t[1];
  out[2] = m.m[2][0] * s.x + m.m[2][1] * s.y + m.m[2][2] * s.z + t[2];
}

#if MGL_HAVE_SSE
struct VectorMatrix {
  __m128 c0, c1, c2, t;
};
VectorMatrix LoadColumns(const MGLMatrix3x4 &m, const float t[3]) {
  return {_mm_setr_ps(m.m[0][0], m.m[1][0], m.m[2][0], 0.0f),
          _mm_setr_ps(m.m[0][1], m.m[1][1], m.m[2][1], 0.0f),
          _mm_setr_ps(m.m[0][2], m.m[1][2], m.m[2][2], 0.0f), _mm_setr_ps(t[0], t[1], t[2], 0.0f)};
}
// The same operations in the same order as TransformOne, lane by lane.
inline __m128 TransformLanes(const VectorMatrix &v, const MGLVector4 &s) {
  __m128 r = _mm_add_ps(_mm_mul_ps(v.c0, _mm_set1_ps(s.x)), _mm_mul_ps(v.c1, _mm_set1_ps(s.y)));
  r = _mm_add_ps(r, _mm_mul_ps(v.c2, _mm_set1_ps(s.z)));
  return _mm_add_ps(r, v.t);
}
#endif

// Cross product of the two edges leaving p0, scaled to length one, so its sign follows the corner
// order: (0,0,0), (1,0,0), (0,1,0) gives (0,0,1), and swapping the last two corners gives
// (0,0,-1).
MGLVector4 UnitFaceNormal(const MGLVector4 &p0, const MGLVector4 &p1, const MGLVector4 &p2) {
  const float e1x = p1.x - p0.x, e1y = p1.y - p0.y, e1z = p1.z - p0.z;
  const float e2x = p2.x - p0.x, e2y = p2.y - p0.y, e2z = p2.z - p0.z;
  MGLVector4 n{e1y * e2z - e1z * e2y, e1z * e2x - e1x * e2z, e1x * e2y - e1y * e2x, 0.0f};
  const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  // A triangle without area has length 0 and returns the zero vector, which then adds nothing to a
  // vertex sum.
  if (length > 0.0f) {
    n.x /= length;
    n.y /= length;
    n.z /= length;
  }
  return n;
}

void AddTo(MGLVector4 &a, const MGLVector4 &b) {
  a.x += b.x;
  a.y += b.y;
  a.z += b.z;
}

void Normalise(MGLVector4 *vectors, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    MGLVector4 &v = vectors[i];
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length > 0.0f) {
      v.x /= length;
      v.y /= length;
      v.z /= length;
    }
    v.w = 0.0f;
  }
}

// Corners of strip triangle k: k, k + 1 + (k mod 2), 2 floor(k / 2) + 2.
inline void StripCorners(uint32_t k, uint32_t c[3]) {
  c[0] = k;
  // Odd triangles swap their last two corners to keep the winding of the even ones: k = 2 gives 2,
  // 3, 4 and k = 3 gives 3, 5, 4, not 3, 4, 5.
  c[1] = k + 1 + (k & 1);
  c[2] = (k & ~1u) + 2;
}

// Face normals have unit length before they are added, so a large triangle pulls a shared vertex
// no harder than a small one.
template <typename CornersOf>
void AccumulateNormals(MGLNormalScratch &scratch, uint32_t triangleCount, uint32_t vertexCount,
                       const MGLVector4 *positions, CornersOf cornersOf) {
  scratch.Grow(vertexCount);
  MGLVector4 *normals = scratch.GetData();
  // Needed because growing keeps the elements already there, which hold the results of the
  // previous use.
  for (uint32_t i = 0; i < vertexCount; ++i) normals[i] = MGLVector4{0, 0, 0, 0};
  for (uint32_t k = 0; k < triangleCount; ++k) {
    uint32_t c[3];
    cornersOf(k, c);
    // Checked before any position is read or sum written; one corner out of range drops the whole
    // triangle.
    if (c[0] >= vertexCount || c[1] >= vertexCount || c[2] >= vertexCount) continue;
    const MGLVector4 n = UnitFaceNormal(positions[c[0]], positions[c[1]], positions[c[2]]);
    for (uint32_t j = 0; j < 3; ++j) AddTo(normals[c[j]], n);
  }
  Normalise(normals, vertexCount);
}

// The axes are averaged but not normalised: their length tells how far the position moves per unit
// of u or v.
template <typename CornersOf>
void AccumulateTangents(MGLTangentScratch &scratch, uint32_t triangleCount, uint32_t vertexCount,
                        const MGLVector4 *p, const float *uv, CornersOf cornersOf) {
  scratch.Grow(vertexCount);
  MGLVector4 *tu = scratch.GetTangentU();
  MGLVector4 *tv = scratch.GetTangentV();
  uint32_t *uses = scratch.GetUseCounts();
  for (uint32_t i = 0; i < vertexCount; ++i) {
    tu[i] = tv[i] = MGLVector4{0, 0, 0, 0};
    uses[i] = 0;
  }
  for (uint32_t k = 0; k < triangleCount; ++k) {
    uint32_t c[3];
    cornersOf(k, c);
    if (c[0] >= vertexCount || c[1] >= vertexCount || c[2] >= vertexCount) continue;
    const MGLVector4 &p0 = p[c[0]], &p1 = p[c[1]], &p2 = p[c[2]];
    const float e1[3] = {p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
    const float e2[3] = {p2.x - p0.x, p2.y - p0.y, p2.z - p0.z};
    const float a1 = uv[c[1] * 2] - uv[c[0] * 2], b1 = uv[c[1] * 2 + 1] - uv[c[0] * 2 + 1];
    const float a2 = uv[c[2] * 2] - uv[c[0] * 2], b2 = uv[c[2] * 2 + 1] - uv[c[0] * 2 + 1];
    // Solves e1 = a1 U + b1 V and e2 = a2 U + b2 V by Cramer's rule. Edges (2,0,0) and (0,3,0)
    // with deltas (1,0) and (0,1) give d = 1, U = (2,0,0) and V = (0,3,0).
    const float d = a1 * b2 - a2 * b1;
    MGLVector4 u{0, 0, 0, 0}, v{0, 0, 0, 0};
    if (std::fabs(d) > 1e-8f) {
      u = {(b2 * e1[0] - b1 * e2[0]) / d, (b2 * e1[1] - b1 * e2[1]) / d, (b2 * e1[2] - b1 * e2[2]) / d, 0};
      v = {(a1 * e2[0] - a2 * e1[0]) / d, (a1 * e2[1] - a2 * e1[1]) / d, (a1 * e2[2] - a2 * e1[2]) / d, 0};
    }
    for (uint32_t j = 0; j < 3; ++j) {
      AddTo(tu[c[j]], u);
      AddTo(tv[c[j]], v);
      // Counted also when d was too small and u and v stayed zero: one such triangle beside one
      // with U = (2,0,0) averages to (1,0,0).
      ++uses[c[j]];
    }
  }
  // Unused vertices keep zero rather than 0 / 0: whole arrays go to the device later.
  for (uint32_t i = 0; i < vertexCount; ++i) {
    if (uses[i] == 0) continue;
    const float n = static_cast<float>(uses[i]);
    tu[i].x /= n;
    tu[i].y /= n;
    tu[i].z /= n;
    tv[i].x /= n;
    tv[i].y /= n;
    tv[i].z /= n;
  }
}

}  // namespace

void MGLNormalScratch::Grow(uint32_t n) {
  GrowArray(items_, n);
  count_ = n;
}

// Swapping with an empty vector gives the memory back; clear() would keep the capacity.
void MGLNormalScratch::Release() {
  std::vector<MGLVector4>().swap(items_);
  count_ = 0;
}

void MGLTangentScratch::Grow(uint32_t n) {
  GrowArray(tangentU_, n);
  GrowArray(tangentV_, n);
  GrowArray(useCounts_, n);
  count_ = n;
}

void MGLTangentScratch::Release() {
  std::vector<MGLVector4>().swap(tangentU_);
  std::vector<MGLVector4>().swap(tangentV_);
  std::vector<uint32_t>().swap(useCounts_);
  count_ = 0;
}

void mglTransformVertexArray(const MGLMatrix3x4 &m, MGLVector4 *destination,
                             const MGLVector4 *source, uint32_t count, const float t[3]) {
#if MGL_HAVE_SSE
  if (UseVectorPath()) {
    const VectorMatrix v = LoadColumns(m, t);
    for (uint32_t i = 0; i < count; ++i) {
      const __m128 r = TransformLanes(v, source[i]);
      // The store below writes four floats, so w is read first; when both arrays are the same it
      // would otherwise be lost.
      const float w = source[i].w;
      _mm_storeu_ps(&destination[i].x, r);
      destination[i].w = w;
    }
    return;
  }
#endif
  for (uint32_t i = 0; i < count; ++i) {
    // The result goes through a local array since destination may be source: writing x directly
    // would feed the new x into the sums for y and z.
    float out[3];
    TransformOne(m, source[i], t, out);
    destination[i].x = out[0];
    destination[i].y = out[1];
    destination[i].z = out[2];
  }
}

// Adds to what destination holds, so the caller sets it before the first matrix. Weights 0.25 and
// 0.75 on transformed x values 4 and 8 add 1 + 6 = 7. Across several calls destination must not be
// source, or later matrices would read partial sums.
void mglAccumulateWeightedTransform(const MGLMatrix3x4 &m, MGLVector4 *destination,
                                    const MGLVector4 *source, const float *weights,
                                    uint32_t count, const float t[3]) {
#if MGL_HAVE_SSE
  if (UseVectorPath()) {
    const VectorMatrix v = LoadColumns(m, t);
    for (uint32_t i = 0; i < count; ++i) {
      if (weights[i] == 0.0f) continue;
      const __m128 r = _mm_mul_ps(_mm_set1_ps(weights[i]), TransformLanes(v, source[i]));
      alignas(16) float lanes[4];
      _mm_store_ps(lanes, r);
      destination[i].x += lanes[0];
      destination[i].y += lanes[1];
      destination[i].z += lanes[2];
    }
    return;
  }
#endif
  for (uint32_t i = 0; i < count; ++i) {
    const float w = weights[i];
    if (w == 0.0f) continue;
    float out[3];
    TransformOne(m, source[i], t, out);
    destination[i].x += w * out[0];
    destination[i].y += w * out[1];
    destination[i].z += w * out[2];
  }
}

// Callers must count 3n indices and not rely on size(), which may be larger from an earlier call.
// n = 2 gives 0, 1, 2, 1, 3, 2.
std::vector<uint32_t> &mglMakeStripTriangleIndices(std::vector<uint32_t> &indices, uint32_t n) {
  // In 32 bits the product would wrap from n = 1431655766 on.
  const uint64_t needed = uint64_t{n} * 3;
  if (indices.size() < needed) indices.resize(needed, 0);
  for (uint32_t k = 0; k < n; ++k) StripCorners(k, &indices[uint64_t{k} * 3]);
  return indices;
}

void mglCalculateIndexedNormals(MGLNormalScratch &scratch, uint32_t triangleCount,
                                uint32_t vertexCount, const MGLVector4 *positions,
                                const uint32_t *indices) {
  AccumulateNormals(scratch, triangleCount, vertexCount, positions, [indices](uint32_t k, uint32_t c[3]) {
    for (uint32_t j = 0; j < 3; ++j) c[j] = indices[uint64_t{k} * 3 + j];
  });
}

void mglCalculateStripNormals(MGLNormalScratch &scratch, uint32_t triangleCount,
                              const MGLVector4 *positions) {
  // A strip of t triangles has t + 2 vertices, also when t is 0: a two-vertex strip still
  // draws from an array of two normals.
  const uint32_t vertexCount = triangleCount > UINT32_MAX - 2 ? UINT32_MAX : triangleCount + 2;
  AccumulateNormals(scratch, triangleCount, vertexCount, positions, StripCorners);
}

// No sums here, as each triangle has its own three vertices. The loop ends when either count runs
// out: 3 triangles on 7 vertices write vertices 0 to 5, since 2 * 3 + 2 is not below 7.
void mglCalculateFlatNormals(MGLNormalScratch &scratch, uint32_t triangleCount,
                             uint32_t vertexCount, const MGLVector4 *positions) {
  scratch.Grow(vertexCount);
  MGLVector4 *normals = scratch.GetData();
  for (uint64_t k = 0; k < triangleCount && k * 3 + 2 < vertexCount; ++k) {
    const MGLVector4 n = UnitFaceNormal(positions[k * 3], positions[k * 3 + 1], positions[k * 3 + 2]);
    for (uint64_t j = 0; j < 3; ++j) {
      normals[k * 3 + j].x = n.x;
      normals[k * 3 + j].y = n.y;
      normals[k * 3 + j].z = n.z;
    }
  }
}

void mglCalculateIndexedTangents(MGLTangentScratch &scratch, uint32_t triangleCount,
                                 uint32_t vertexCount, const MGLVector4 *positions,
                                 const float *texCoords, const uint32_t *indices) {
  AccumulateTangents(scratch, triangleCount, vertexCount, positions, texCoords,
                     [indices](uint32_t k, uint32_t c[3]) {
                       for (uint32_t j = 0; j < 3; ++j) c[j] = indices[uint64_t{k} * 3 + j];
                     });
}

void mglCalculateStripTangents(MGLTangentScratch &scratch, uint32_t triangleCount,
                               const MGLVector4 *positions, const float *texCoords) {
  // The clamp keeps the sum from wrapping: 4294967294 + 2 would be 0. The caller supplies
  // positions and coordinate pairs for triangleCount + 2 vertices.
  const uint32_t vertexCount = triangleCount > UINT32_MAX - 2 ? UINT32_MAX : triangleCount + 2;
  AccumulateTangents(scratch, triangleCount, vertexCount, positions, texCoords, StripCorners);
}

// The same solve as in AccumulateTangents, for one triangle. e1 = (2,0,0) with (0.5,0) and e2 =
// (0,0,4) with (0,0.5) give det 0.25, U = (4,0,0) and V = (0,0,8). axisU must not share storage
// with e1 or e2, as axisV is computed from them after axisU is written.
void mglCalculateTextureAxes(float axisU[3], float axisV[3], const float e1[3], const float e2[3], float du1,
                             float dv1, float du2, float dv2) {
  const float det = du1 * dv2 - dv1 * du2;
  // Written as a negation so that a NaN determinant also takes this branch.
  if (!(std::fabs(det) > 1e-8f)) {
    for (int k = 0; k < 3; ++k) axisU[k] = axisV[k] = 0.0f;
    return;
  }
  for (int k = 0; k < 3; ++k) {
    axisU[k] = (dv2 * e1[k] - dv1 * e2[k]) / det;
    axisV[k] = (du1 * e2[k] - du2 * e1[k]) / det;
  }
}

}  // namespace MovenaGL
