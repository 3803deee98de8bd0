// Beam tubes: rings along polylines that do not twist, with optional hemispherical caps.
#include <cmath>

#include "common/movenagl/render/buffer/s3d_render_types.h"
#include "common/movenagl/render/buffer/s3d_vertex_buffer_interface.h"
#include "common/movenaglx/sprite/mesh/s3d_mesh_shaper.h"

namespace MovenaGL {

namespace {

// Full double precision matters here because the ring and cap angles are worked out in double and
// narrowed only inside the matrices and vertices.
constexpr double kTubePi = 3.14159265358979323846;

struct TubeVec {
  float x, y, z;
};

// Points lie four floats apart. The fourth float is not part of the position; FillBeamTube hands
// it to Ring, which stores it as the fourth component of every vertex of that ring.
TubeVec TubePoint(const float *points, uint64_t i) {
  const float *p = points + i * 4;
  return {p[0], p[1], p[2]};
}
TubeVec TubeSub(TubeVec a, TubeVec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
TubeVec TubeAdd(TubeVec a, TubeVec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
TubeVec TubeScale(TubeVec a, float k) { return {a.x * k, a.y * k, a.z * k}; }
float TubeLength(TubeVec a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
// A zero vector comes back unchanged instead of being divided by zero, so two equal neighbouring
// points give a zero direction, not NaNs.
TubeVec TubeNormalised(TubeVec a) {
  const float length = TubeLength(a);
  return length > 0 ? TubeScale(a, 1.0f / length) : a;
}
TubeVec TubeCross(TubeVec a, TubeVec b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// Uses only the 3x3 part of the matrix and ignores the fourth column, so directions are turned but
// not moved.
TubeVec TubeApply(const MGLMatrix3x4 &m, TubeVec v) {
  return {m.m[0][0] * v.x + m.m[0][1] * v.y + m.m[0][2] * v.z,
          m.m[1][0] * v.x + m.m[1][1] * v.y + m.m[1][2] * v.z,
          m.m[2][0] * v.x + m.m[2][1] * v.y + m.m[2][2] * v.z};
}

// The colour of a point: the alpha byte scaled by the point's alpha out of 256; alphas from
// 256 up count as 256, and those that read as negative (2^31 and above) as 0.
uint32_t TubePointColor(uint32_t color, const uint32_t *alphas, uint64_t i) {
  if (alphas == nullptr) return color;
  const int32_t signedAlpha = static_cast<int32_t>(alphas[i]);
  const uint32_t a = signedAlpha < 0 ? 0u : signedAlpha > 256 ? 256u : static_cast<uint32_t>(signedAlpha);
  // With colour 0x80FFFFFF and alpha 128 this gives 128 * 128 / 256 = 64, so the result is
  // 0x40FFFFFF. Dividing by 256 means that an alpha of 256, not 255, leaves the colour as it was.
  const uint32_t alpha = ((color >> 24) * a) / 256;
  return (color & 0x00FFFFFFu) | (alpha << 24);
}

// Writes the rings into the locked storage, one at a time.
struct TubeRingWriter {
  // The writer borrows the lock and the parameters by reference, so both must outlive it.
  const PrimitiveBuffer &lock;
  const S3DMeshShaper::TubeParams &params;
  uint64_t n;
  bool insideOut;
  // Runs on from one Ring call to the next, so the order of the calls is the order of the rings in
  // the buffer. The grid indices join consecutive rings and depend on that order.
  uint64_t vertex = 0;
  float texV = 0;

  // n vertices centre + r w, w turned by step after each.
  void Ring(TubeVec centre, float fourth, float radius, TubeVec w, const MGLMatrix3x4 &step,
            uint32_t color) {
    // Only the normals are turned round here; the matching change of winding is the
    // GridFlipWinding flag in AddBeamTube, and the two must stay in step.
    const float sign = insideOut ? -1.0f : 1.0f;
    for (uint64_t j = 0; j < n; ++j, ++vertex) {
      const TubeVec position = TubeAdd(centre, TubeScale(w, radius));
      float *p = lock.pvVertex + vertex * 4;
      p[0] = position.x;
      p[1] = position.y;
      p[2] = position.z;
      p[3] = fourth;
      float *normal = lock.pvNormal + vertex * 4;
      // The unit vector w that places the vertex also serves as its normal, so w has to arrive
      // normalised.
      normal[0] = sign * w.x;
      normal[1] = sign * w.y;
      normal[2] = sign * w.z;
      normal[3] = 0.0f;
      float *uv = lock.pvUVMap + vertex * 2;
      // With n = 8 and uScale = 1 the ring runs from uStart to uStart + 7/8.
      uv[0] = params.uStart + static_cast<float>(j) * params.uScale / static_cast<float>(n);
      uv[1] = texV;
      lock.pColor[vertex * 2] = color;
      lock.pColor[vertex * 2 + 1] = params.addColor;
      w = TubeApply(step, w);
    }
  }
};

}  // namespace

int32_t S3DMeshShaper::AddBeamTube(S3DVertexBufferInterface *buffer, const TubeParams &params,
                                   const float up[3], uint64_t count, const float *points,
                                   const float *thicknesses, const uint32_t *alphas,
                                   bool insideOut) {
  const uint64_t n = params.ringVertexCount;
  if (count <= 1 || n <= 1) return 1;
  if (buffer == nullptr || up == nullptr || points == nullptr) return 1;
  using Wide = unsigned __int128;
  // The counts are worked out in 128 bits so that they are compared with the 32-bit limit before
  // being narrowed. A cap adds capRingCount rings. For n = 8, count = 5 and two caps of 3 rings
  // there are 11 rings, 88 vertices, 2 * 8 * 10 = 160 triangles and 480 indices.
  const Wide caps = ((params.tubeFlags & TubeTopCap) != 0 ? Wide{params.capRingCount} : 0) +
                    ((params.tubeFlags & TubeTailCap) != 0 ? Wide{params.capRingCount} : 0);
  const Wide rings = Wide{count} + caps;
  const Wide vertices = Wide{n} * rings;
  const Wide triangles = 2 * Wide{n} * (rings - 1);
  if (vertices > UINT32_MAX || triangles * 3 > UINT32_MAX) return 1;

  GridLayout layout;
  layout.triangleCount = static_cast<uint64_t>(triangles);
  layout.vertexCount = static_cast<uint64_t>(vertices);
  layout.firstRowStart = 0;
  layout.wrapLimit = layout.vertexCount;
  layout.stripCount = static_cast<uint64_t>(rings - 1);
  const uint64_t indexCount = layout.triangleCount * 3;
  PrimitiveBuffer lock{};
  const int32_t allocated =
      buffer->AllocatePrimitiveBuffer(&lock, primitiveTriangle, indexCount, layout.vertexCount);
  // Nothing has been written at this point, so the buffer's own error code goes straight back to
  // the caller.
  if (allocated != 0) return allocated;
  FillBeamTube(lock, params, up, count, points, thicknesses, alphas, insideOut);
  // A strip needs n quads to close the ring, which is why triangleCount holds 2n triangles a strip
  // although n - 1 is passed: the wrapped column joins the last vertex to the first.
  MakeGridIndices(GridWrapColumns | (insideOut ? uint32_t{GridFlipWinding} : 0u), n - 1, layout,
                  lock.pIndexedList);
  return buffer->AddPrimitiveBuffer(nullptr, 0, primitiveTriangle, &lock, indexCount,
                                    layout.vertexCount);
}

void S3DMeshShaper::FillBeamTube(const PrimitiveBuffer &lock, const TubeParams &params,
                                 const float up[3], uint64_t count, const float *points,
                                 const float *thicknesses, const uint32_t *alphas,
                                 bool insideOut) {
  const uint64_t n = params.ringVertexCount;
  if (count <= 1 || n <= 1) return;
  const uint64_t c = params.capRingCount;
  const TubeVec p0 = TubePoint(points, 0);
  const TubeVec last = TubePoint(points, count - 1);
  const TubeVec start = TubeNormalised(TubeSub(TubePoint(points, 1), p0));
  // Only normalised, not squared up against the path: the caller has to give an up at right angles
  // to the first segment for the rings to stand square across it.
  const TubeVec upright = TubeNormalised({up[0], up[1], up[2]});
  const double ringAngle = 2 * kTubePi / static_cast<double>(n);
  const double ringSine = std::sin(ringAngle), ringCosine = std::cos(ringAngle);
  auto radiusAt = [&](uint64_t i) {
    return thicknesses != nullptr ? params.radius * thicknesses[i] : params.radius;
  };
  TubeRingWriter writer{lock, params, n, insideOut};
  writer.texV = params.vStart;
  // Spreads capV evenly over the cap's rings: capV = 0.3 with 3 rings steps by 0.1, so the first
  // body ring after a top cap starts at vStart + capV.
  const float capStep = c != 0 ? params.capV / static_cast<float>(c) : 0.0f;

  // A cap of no rings is skipped, in agreement with the vertex count in AddBeamTube.
  if ((params.tubeFlags & TubeTopCap) != 0 && c != 0) {
    const float axis[3] = {start.x, start.y, start.z};
    MGLMatrix3x4 step{};
    MakeAxisRotation(ringSine, ringCosine, step, axis);
    const TubeVec sideAxis = TubeCross(start, upright);
    const float side[3] = {sideAxis.x, sideAxis.y, sideAxis.z};
    for (uint64_t k = 0; k < c; ++k) {
      // From the pole (k = 0, at p0 - r start) towards the first body ring.
      const double phi = (1.0 - static_cast<double>(k) / static_cast<double>(c)) * kTubePi / 2;
      MGLMatrix3x4 tilt{};
      MakeAxisRotation(std::sin(phi), std::cos(phi), tilt, side);
      // Each cap ring keeps the end point as its centre and tilts w out of the ring plane, so
      // position and normal both follow a sphere. At the pole all n vertices fall on one point.
      writer.Ring(p0, points[3], radiusAt(0), TubeApply(tilt, upright), step,
                  TubePointColor(params.color, alphas, 0));
      writer.texV += capStep;
    }
  }

  // carried is the ring's starting direction, taken along from segment to segment; previous is the
  // direction of the segment it currently belongs to.
  TubeVec carried = upright, previous = start;
  for (uint64_t i = 0; i < count; ++i) {
    const TubeVec here = TubePoint(points, i);
    // The last point has no segment after it, so both values stay as they are and its ring stands
    // square to the last segment.
    TubeVec next = previous, carriedNext = carried;
    if (i + 1 < count) {
      next = TubeNormalised(TubeSub(TubePoint(points, i + 1), here));
      const float from[3] = {previous.x, previous.y, previous.z};
      const float to[3] = {next.x, next.y, next.z};
      MGLMatrix3x4 turn{};
      // Turning carried by just the rotation between the two segments is what keeps the tube from
      // twisting. At the first point both directions equal start.
      MakeRotationBetween(turn, from, to);
      carriedNext = TubeNormalised(TubeApply(turn, carried));
    }
    // At a bend the ring faces halfway between the two segments: (1, 0, 0) followed by (0, 1, 0)
    // gives about (0.707, 0.707, 0). The starting direction is averaged in the same way and
    // normalised again, so the averaging does not shrink the radius.
    const TubeVec ringAxis = TubeNormalised(TubeScale(TubeAdd(previous, next), 0.5f));
    const TubeVec first = TubeNormalised(TubeScale(TubeAdd(carried, carriedNext), 0.5f));
    const float axis[3] = {ringAxis.x, ringAxis.y, ringAxis.z};
    MGLMatrix3x4 step{};
    MakeAxisRotation(ringSine, ringCosine, step, axis);
    writer.Ring(here, points[i * 4 + 3], radiusAt(i), first, step,
                TubePointColor(params.color, alphas, i));
    if (i > 0) writer.texV += TubeLength(TubeSub(here, TubePoint(points, i - 1))) * params.vScale;
    previous = next;
    carried = carriedNext;
  }

  if ((params.tubeFlags & TubeTailCap) != 0 && c != 0) {
    // The tail cap uses previous and carried as the loop left them, so it must come after the
    // body; its vertices then line up with those of the last ring.
    const float axis[3] = {previous.x, previous.y, previous.z};
    MGLMatrix3x4 step{};
    MakeAxisRotation(ringSine, ringCosine, step, axis);
    const TubeVec sideAxis = TubeCross(previous, carried);
    const float side[3] = {sideAxis.x, sideAxis.y, sideAxis.z};
    for (uint64_t k = 1; k <= c; ++k) {
      // Towards the pole (k = c, at the last point + r previous).
      const double phi = -(static_cast<double>(k) / static_cast<double>(c)) * kTubePi / 2;
      MGLMatrix3x4 tilt{};
      MakeAxisRotation(std::sin(phi), std::cos(phi), tilt, side);
      writer.Ring(last, points[(count - 1) * 4 + 3], radiusAt(count - 1), TubeApply(tilt, carried),
                  step, TubePointColor(params.color, alphas, count - 1));
      writer.texV += capStep;
    }
  }
}

}  // namespace MovenaGL
