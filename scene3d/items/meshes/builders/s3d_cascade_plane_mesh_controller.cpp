/*
 * Builds a flat square plane at y = 0: a grid of division x division cells spanning plus and minus
 * unit_scale, surrounded by square rings that double in size, so triangles grow coarser outwards.
 * The setters only store parameters; BuildMesh checks them, computes exact counts, allocates once
 * and fills that allocation. Each ring is stitched to the border before it and then serves as the
 * inner border of the next. Texture coordinates come last because they depend on the final extent.
 */
#include "scene3d/items/meshes/builders/s3d_cascade_plane_mesh_controller.h"

#include <cmath>
#include <vector>

#include "common/movenagl/render/buffer/s3d_vertex_buffer_interface.h"
#include "common/movenaglx/sprite/mesh/s3d_mesh_shaper.h"
#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;

BSLObject *CreateCascadePlaneMeshController() { return new S3DCascadePlaneMeshController; }

const C::ParameterDescriptor kCascadeEntries[] = {
    {L"position", C::typePosition, C::attrConstant, L"中心座標", nullptr, 0, 1},
    {L"unit_scale", C::typeScalar, C::attrConstant, L"単位スケール", nullptr, 0, 1},
    {L"division", C::typeInteger, C::attrConstant, L"分割数", nullptr, 0, 1},
    {L"cascade", C::typeInteger, C::attrConstant, L"拡張反復数", nullptr, 0, 1},
};

// Corners and steps of the ring sides, in the order of the border lists.
constexpr float kRingCorner[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
// Scaled by m / 2 for m = 0..3, a step covers three quarters of a side: side 0 gets x = -1, -0.5,
// 0 and 0.5 times edge, and its end (1, 1) is the first vertex of side 1.
constexpr float kRingStep[4][2] = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}};

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DCascadePlaneMeshController, "MovenaGL::S3DCascadePlaneMeshController",
                              CreateCascadePlaneMeshController, S3DSceneComposer::Controller)

S3DCascadePlaneMeshController::S3DCascadePlaneMeshController() : MeshController(L"cascade_plane_mesh") {
  for (const C::ParameterDescriptor &d : kCascadeEntries) AppendParameter(d);
}

S3DSceneComposer::Vector3 S3DCascadePlaneMeshController::GetVectorValue(int64_t index) {
  return index == indexPosition ? center_ : Vector3{};
}

void S3DCascadePlaneMeshController::SetVectorValue(int64_t index, const Vector3 &value) {
  if (index == indexPosition) center_ = value;
}

double S3DCascadePlaneMeshController::GetRealValue(int64_t index) { return index == indexUnitScale ? unitScale_ : 0.0; }

void S3DCascadePlaneMeshController::SetRealValue(int64_t index, double value) {
  if (index == indexUnitScale) unitScale_ = value;
}

int32_t S3DCascadePlaneMeshController::GetIntegerValue(int64_t index) {
  if (index == indexDivision) return static_cast<int32_t>(division_);
  if (index == indexCascade) return static_cast<int32_t>(cascade_);
  return 0;
}

// Values are stored unchecked; BuildMesh does the clamping and rejecting.
void S3DCascadePlaneMeshController::SetIntegerValue(int64_t index, int32_t value) {
  if (index == indexDivision) division_ = value;
  if (index == indexCascade) cascade_ = value;
}

// Appends one triangle list to the first buffer only. Every early return leaves that buffer
// without new geometry.
void S3DCascadePlaneMeshController::BuildMesh(S3DScene *, S3DSceneComposer::ItemCommonSerializer *,
                                              S3DVertexBufferInterface *const *buffers, uint32_t count) {
  // A negative division or cascade has no shape: nothing is built.
  if (count == 0 || buffers == nullptr || buffers[0] == nullptr || division_ <= 0 || cascade_ < 0) return;
  // A division that is too large is clamped, whereas too many rings build nothing.
  const uint64_t D = static_cast<uint64_t>(division_ > kMaxDivision ? kMaxDivision : division_);
  const uint64_t rings = static_cast<uint64_t>(cascade_);
  const double w = unitScale_;
  // Counts in 64 bits, checked against what one build may append before any is used.
  if (rings > S3DMeshShaper::kMaxGridVertices / 16) return;
  // These must equal exactly what the loops below write. With D = 4 and two rings: 25 + 32 = 57
  // vertices and 32 + 32 + 32 = 96 triangles. The first ring takes D + 4 triangles a side, later
  // ones 8, as their inner side has four segments.
  const uint64_t vertices = (D + 1) * (D + 1) + 16 * rings;
  const uint64_t triangles = 2 * D * D + (rings >= 1 ? 4 * D + 16 : 0) + (rings >= 2 ? 32 * (rings - 1) : 0);
  if (vertices > S3DMeshShaper::kMaxGridVertices || triangles > S3DMeshShaper::kMaxGridTriangles) return;

  PrimitiveBuffer p{};
  if (buffers[0]->AllocatePrimitiveBuffer(&p, primitiveTriangle, 3 * triangles, vertices) != 0) return;
  // The allocation succeeded, so it has to be released when one of its arrays is missing.
  if (p.pvVertex == nullptr || p.pvNormal == nullptr || p.pvUVMap == nullptr || p.pColor == nullptr ||
      p.pIndexedList == nullptr) {
    buffers[0]->FreePrimitiveBuffer(&p);
    return;
  }
  auto setPosition = [&p](uint64_t k, double x, double z) {
    p.pvVertex[4 * k] = static_cast<float>(x);
    p.pvVertex[4 * k + 1] = 0;
    p.pvVertex[4 * k + 2] = static_cast<float>(z);
    p.pvVertex[4 * k + 3] = 0;
  };
  uint32_t *out = p.pIndexedList;
  auto triangle = [&out](uint64_t a, uint64_t b, uint64_t c) {
    *out++ = static_cast<uint32_t>(a);
    *out++ = static_cast<uint32_t>(b);
    *out++ = static_cast<uint32_t>(c);
  };

  const double step = 2 * w / static_cast<double>(D);
  for (uint64_t r = 0; r <= D; ++r) {
    for (uint64_t c = 0; c <= D; ++c) setPosition(r * (D + 1) + c, c * step - w, w - r * step);
  }
  for (uint64_t r = 0; r < D; ++r) {
    for (uint64_t c = 0; c < D; ++c) {
      // Corners of one cell, split along a-f. With D = 2, r = 1, c = 0 they are 3, 4, 6, 7, giving
      // triangles 3-6-7 and 3-7-4.
      const uint64_t a = r * (D + 1) + c, b = a + 1, e = a + D + 1, f = e + 1;
      triangle(a, e, f);
      triangle(a, f, b);
    }
  }

  // The borders, counter-clockwise seen from +y, each with both its corners.
  std::vector<uint64_t> inner[4];
  for (std::vector<uint64_t> &side : inner) side.resize(D + 1);
  for (uint64_t i = 0; i <= D; ++i) {
    inner[0][i] = i;                      // row 0, columns 0..D
    inner[1][i] = i * (D + 1) + D;        // column D, rows 0..D
    inner[2][i] = D * (D + 1) + (D - i);  // row D, columns D..0
    inner[3][i] = (D - i) * (D + 1);      // column 0, rows D..0
  }
  uint64_t next = (D + 1) * (D + 1);
  // Half the width of the ring being placed: the grid reaches w, the first ring 2w, the next 4w.
  double edge = 2 * w;
  for (uint64_t k = 0; k < rings; ++k, edge *= 2) {
    const uint64_t t = next;
    next += 16;
    for (uint32_t s = 0; s < 4; ++s) {
      for (uint32_t m = 0; m < 4; ++m) {
        setPosition(t + 4 * s + m, (kRingCorner[s][0] + m * kRingStep[s][0] / 2) * edge,
                    (kRingCorner[s][1] + m * kRingStep[s][1] / 2) * edge);
      }
    }
    std::vector<uint64_t> outer[4];
    for (uint32_t s = 0; s < 4; ++s) {
      // The fifth entry borrows the next side's corner, and side 3 returns to t, so the loop
      // closes with 16 vertices.
      outer[s] = {t + 4 * s, t + 4 * s + 1, t + 4 * s + 2, t + 4 * s + 3, s == 3 ? t : t + 4 * s + 4};
    }
    for (uint32_t s = 0; s < 4; ++s) {
      const std::vector<uint64_t> &in = inner[s], &on = outer[s];
      const uint64_t v = in.size();
      triangle(on[0], in[0], on[1]);
      // Inner entry i sits at 2i/(v-1) - 1 along the side, the midpoint after outer o at
      // o - 1.5: each step joins the nearer next point. The last midpoint lies past 1, so
      // the walk reaches outer 3 before the inner list ends.
      uint64_t i = 0, o = 1;
      // With D = 4 the walk goes inner, outer, inner, inner, outer, inner: six triangles, plus one
      // at each end of the side makes 8.
      while (i + 1 < v) {
        const double along = 2.0 * static_cast<double>(i + 1) / static_cast<double>(v - 1) - 1;
        if (along <= static_cast<double>(o) - 1.5) {
          triangle(on[o], in[i], in[i + 1]);
          ++i;
        } else {
          triangle(on[o], in[i], on[o + 1]);
          ++o;
        }
      }
      triangle(on[o], in[v - 1], on[o + 1]);
    }
    for (uint32_t s = 0; s < 4; ++s) inner[s] = std::move(outer[s]);
  }

  // The loop doubled edge once past the last ring, so it is now the full width of the plane. With
  // w = 1 and two rings it is 8 for a plane from -4 to 4, and x = -4, 0, 4 map to 0, 0.5, 1.
  // Without rings it is 2w, the grid's own width.
  const float ef = static_cast<float>(edge);
  for (uint64_t k = 0; k < vertices; ++k) {
    p.pvNormal[4 * k] = 0;
    p.pvNormal[4 * k + 1] = -1;
    p.pvNormal[4 * k + 2] = 0;
    p.pvNormal[4 * k + 3] = 0;
    p.pColor[2 * k] = 0xFFFFFFFF;
    p.pColor[2 * k + 1] = 0;
    p.pvUVMap[2 * k] = p.pvVertex[4 * k] / ef + 0.5f;
    p.pvUVMap[2 * k + 1] = p.pvVertex[4 * k + 2] / ef + 0.5f;
  }
  buffers[0]->AddPrimitiveBuffer(nullptr, 0, primitiveTriangle, &p, 3 * triangles, vertices);
}

}  // namespace MovenaGL
