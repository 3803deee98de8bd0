// Beam ribbons: flat colour-banded strips along polylines, facing the viewer.
#include <cmath>

#include "common/movenagl/render/buffer/s3d_render_types.h"
#include "common/movenagl/render/buffer/s3d_vertex_buffer_interface.h"
#include "common/movenaglx/sprite/mesh/s3d_mesh_shaper.h"

namespace MovenaGL {

namespace {

struct RibbonVec {
  float x, y, z;
};

// Points are stored four floats apart. The fourth float is not part of the position;
// FillBeamRibbon copies it to the middle vertex of the row.
RibbonVec RibbonPoint(const float *points, uint64_t i) {
  const float *p = points + i * 4;
  return {p[0], p[1], p[2]};
}
RibbonVec RibbonSub(RibbonVec a, RibbonVec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
RibbonVec RibbonAdd(RibbonVec a, RibbonVec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
RibbonVec RibbonScale(RibbonVec a, float k) { return {a.x * k, a.y * k, a.z * k}; }
float RibbonLength(RibbonVec a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
// A zero vector stays as it is.
RibbonVec RibbonNormalised(RibbonVec a) {
  const float length = RibbonLength(a);
  return length > 0 ? RibbonScale(a, 1.0f / length) : a;
}
RibbonVec RibbonCross(RibbonVec a, RibbonVec b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

}  // namespace

int32_t S3DMeshShaper::AddBeamRibbon(S3DVertexBufferInterface *buffer, const float view[3],
                                     const RibbonParams &params, uint64_t count,
                                     const float *points, const float *widths,
                                     const uint32_t *alphas) {
  const uint64_t b = params.bandCount;
  // A strip needs at least two points and two bands. The alphas and the band tables may be null,
  // but points, widths and view may not.
  if (count <= 1 || b <= 1) return 1;
  if (buffer == nullptr || view == nullptr || points == nullptr || widths == nullptr) return 1;
  // Counts reach here from scene and save data: refuse anything past 32-bit indices.
  using Wide = unsigned __int128;
  const bool closed = (params.ribbonFlags & RibbonClosedLoop) != 0;
  // A row has one middle vertex and b - 1 on each side. Three bands and 10 points give 5 x 10 = 50
  // vertices and, when open, 9 strips of 8 triangles, so 216 indices. A closed loop has 10 strips,
  // the last one joining the final row to the first.
  const Wide vertices = Wide{count} * (2 * Wide{b} - 1);
  const Wide strips = closed ? Wide{count} : Wide{count} - 1;
  const Wide triangles = strips * (4 * Wide{b} - 4);
  if (vertices > UINT32_MAX || triangles * 3 > UINT32_MAX) return 1;

  GridLayout layout;
  layout.triangleCount = static_cast<uint64_t>(triangles);
  layout.vertexCount = static_cast<uint64_t>(vertices);
  layout.firstRowStart = 0;
  layout.wrapLimit = layout.vertexCount;
  layout.stripCount = static_cast<uint64_t>(strips);
  const uint64_t indexCount = layout.triangleCount * 3;
  PrimitiveBuffer lock{};
  const int32_t allocated =
      buffer->AllocatePrimitiveBuffer(&lock, primitiveTriangle, indexCount, layout.vertexCount);
  // The allocator's own error code is returned. After this point vertices and indices must both be
  // written before AddPrimitiveBuffer receives the block.
  if (allocated != 0) return allocated;
  FillBeamRibbon(lock, view, params, count, points, widths, alphas);
  MakeGridIndices(closed ? uint32_t{GridWrapRows} : 0u, 2 * b - 2, layout, lock.pIndexedList);
  return buffer->AddPrimitiveBuffer(nullptr, 0, primitiveTriangle, &lock, indexCount,
                                    layout.vertexCount);
}

void S3DMeshShaper::FillBeamRibbon(const PrimitiveBuffer &lock, const float view[3],
                                   const RibbonParams &params, uint64_t count,
                                   const float *points, const float *widths,
                                   const uint32_t *alphas) {
  const uint64_t b = params.bandCount;
  if (count == 0 || b <= 1) return;
  const uint64_t rowLength = 2 * b - 1;
  const RibbonVec v = RibbonNormalised({view[0], view[1], view[2]});
  RibbonVec tangentBefore = RibbonNormalised(RibbonSub(RibbonPoint(points, count > 1 ? 1 : 0),
                                                       RibbonPoint(points, 0)));
  // The start of a closed loop takes the average of its first segment and the closing one, so that
  // the seam bends like a corner.
  if ((params.ribbonFlags & RibbonClosedLoop) != 0) {
    const RibbonVec closing =
        RibbonNormalised(RibbonSub(RibbonPoint(points, 0), RibbonPoint(points, count - 1)));
    tangentBefore = RibbonScale(RibbonAdd(tangentBefore, closing), 0.5f);
  }
  // Spreads u from 0 to uScale over the row: three bands and a scale of 1 give steps of 0.25.
  const float du = params.uScale / static_cast<float>(2 * b - 2);
  float texV = params.vStart;
  const RibbonVec normal = RibbonScale(v, -1.0f);

  for (uint64_t i = 0; i < count; ++i) {
    const RibbonVec here = RibbonPoint(points, i);
    float length = 0;
    RibbonVec tangent = tangentBefore;
    if (i + 1 < count) {
      const RibbonVec d = RibbonSub(RibbonPoint(points, i + 1), here);
      length = RibbonLength(d);
      // Nearly coincident points keep their tiny difference, which avoids dividing by almost zero.
      // The tangent then follows the direction before them.
      const RibbonVec dn = length > 1e-8f ? RibbonScale(d, 1.0f / length) : d;
      // Adding two unit directions bisects the corner: (1,0,0) followed by (0,1,0) gives about
      // (0.71, 0.71, 0). The last point has no next segment and reuses the previous direction.
      tangent = RibbonNormalised(RibbonAdd(tangentBefore, dn));
      tangentBefore = dn;
    }
    // Perpendicular to both the view and the strip, which turns its flat face to the viewer. Where
    // the strip runs exactly along the view this is zero, and the row collapses onto its centre.
    const RibbonVec side = RibbonNormalised(RibbonCross(v, tangent));
    const RibbonVec centre = RibbonAdd(here, RibbonScale(v, params.zBias));
    const uint64_t row = i * rowLength;
    const uint64_t middle = row + b - 1;
    // Clamped before the shift, as 256 would otherwise lose its bit and turn into alpha 0.
    const uint32_t alphaByte =
        alphas != nullptr ? (alphas[i] > 255 ? 255u : alphas[i]) << 24 : 0;

    // Writes one vertex into all four arrays: position, normal, colour pair and texture
    // coordinates. The captured row turns the vertex index into a column for u.
    auto put = [&](uint64_t vertex, RibbonVec position, float fourth, uint64_t band) {
      float *p = lock.pvVertex + vertex * 4;
      p[0] = position.x;
      p[1] = position.y;
      p[2] = position.z;
      p[3] = fourth;
      float *n = lock.pvNormal + vertex * 4;
      n[0] = normal.x;
      n[1] = normal.y;
      n[2] = normal.z;
      n[3] = 0.0f;
      uint32_t multiply = 0xFFFFFFFFu, add = 0;
      if (params.bandColors != nullptr) {
        multiply = params.bandColors[band * 2];
        add = params.bandColors[band * 2 + 1];
      }
      // Replaces the top byte of the band colour and keeps the lower 24 bits. Without alphas the
      // band's own top byte stands.
      if (alphas != nullptr) multiply = (multiply & 0x00FFFFFFu) | alphaByte;
      lock.pColor[vertex * 2] = multiply;
      lock.pColor[vertex * 2 + 1] = add;
      float *uv = lock.pvUVMap + vertex * 2;
      uv[0] = static_cast<float>(vertex - row) * du;
      uv[1] = texV;
    };
    put(middle, centre, points[i * 4 + 3], 0);
    for (uint64_t j = 1; j < b; ++j) {
      // Band levels are fractions of the width at this point. Without them the bands are evenly
      // spaced at j / b, so with four bands the outermost lies at 0.75 of the width.
      const float offset = params.bandLevels != nullptr
                               ? params.bandLevels[j] * widths[i]
                               : static_cast<float>(j) / static_cast<float>(b) * widths[i];
      put(middle + j, RibbonAdd(centre, RibbonScale(side, offset)), 0.0f, j);
      put(middle - j, RibbonSub(centre, RibbonScale(side, offset)), 0.0f, j);
    }
    // Advances after the row is written, so v follows the length travelled: points 10 apart with a
    // vScale of 0.1 raise it by 1 per row.
    texV += length * params.vScale;
  }
}

}  // namespace MovenaGL
