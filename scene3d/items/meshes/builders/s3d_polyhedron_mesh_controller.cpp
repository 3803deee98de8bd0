/*
 * Generates flat polygons, a star and several solids face by face as triangle lists. BuildMesh
 * sets transform_ and the vertex and triangle budgets, then picks a shape builder; each builder
 * supplies the corners, corner normals, face direction and bevel factor of one face at a time to
 * BuildPolygonFace. That method fixes the texture mapping, makes the optional bevel and lays a
 * swelled grid of rings over the face. Corners stay in the shape's own coordinates until Place and
 * Turn write them out, so those two need the transform_ prepared by BuildMesh. The subdivided
 * sphere behind some shapes is kept between builds by PrepareSphere.
 */
#include "scene3d/items/meshes/builders/s3d_polyhedron_mesh_controller.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/movenagl/render/buffer/s3d_vertex_buffer_interface.h"
#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/serializer/s3d_item_serializer.h"
#include "scene3d/items/meshes/builders/s3d_atlas_rect.h"
#include "system/string/s_string_array.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;
using Self = S3DPolyhedronMeshController;
constexpr double kPi = 3.14159265358979323846;

BSLObject *CreatePolyhedronMeshController() { return new Self; }

constexpr uint32_t kChoice = C::attrStringEnumeration | C::attrUIOnlyEnumeration;
const C::ParameterDescriptor kPolyhedronEntries[] = {
    {L"shape_type", C::typeSelector, kChoice, L"形状", nullptr, 0, 1},
    {L"uv_projection", C::typeSelector, kChoice, L"UV投影", nullptr, 0, 1},
    {L"back_face", C::typeBoolean, 0, L"面反転", nullptr, 0, 1},
    {L"position", C::typePosition, C::attrNoLocalTransform, L"位置", nullptr, 0, 1},
    {L"rotation", C::typeRotation, 0, L"回転", nullptr, 0, 1},
    {L"zoom", C::typeZoom, 0, L"サイズ", nullptr, 0, 1},
    {L"uv_atlas", C::typeSelector, C::attrConstant | C::attrStringEnumeration, L"アトラス画像参照", nullptr, 0, 1},
    {L"uv_position", C::typeVector2, 0, L"UV位置", nullptr, 0, 1},
    {L"uv_scale", C::typeVector2, 0, L"UVスケール", nullptr, 0, 1},
    {L"bevel_type", C::typeSelector, kChoice, L"ベベル", nullptr, 0, 1},
    {L"bevel_size", C::typeScalar, C::attrUIScalarSlider, L"ベベルサイズ", nullptr, 0, 1},
    {L"bevel_depth", C::typeScalar, C::attrUIScalarSlider, L"ベベル切込係数", nullptr, 0, 2},
    {L"swelling", C::typeScalar, C::attrUIScalarSlider, L"面膨らみ", nullptr, -1, 1},
    {L"swell_div", C::typeInteger, 0, L"面分割", nullptr, 0, 1},
};

// The position in this table is the stored value: SelectChoice writes it to shape_ and
// GetStringValue indexes with it, so the order has to match the shape constants. The texts are
// compared whole, so a changed spelling makes the former text unknown.
const wchar_t *const kShapes[Self::shapeCount] = {
    L"triangle",     L"squeare",     L"pentagon", L"hexagon", L"star", L"tetrahedron", L"hexahedron", L"octahedron",
    L"dodecahedron", L"icosahedron", L"truncated_icosahedron", L"icosahedron_x4", L"truncated_icosahedron_x4"};
const wchar_t *const kProjections[] = {L"orthogonal", L"cube"};
const wchar_t *const kBevels[] = {L"no", L"flat", L"curved", L"cut_off"};

template <size_t N>
bool SelectChoice(const wchar_t *const (&names)[N], const wchar_t *text, uint32_t &value) {
  // Null or unknown text leaves value as it was. The setters ignore the result, so a bad choice
  // keeps the previous one and the index stays inside its table.
  if (text == nullptr) return false;
  for (uint32_t i = 0; i < N; ++i) {
    if (SSystem::CompareWideText(names[i], text) == 0) {
      value = i;
      return true;
    }
  }
  return false;
}

void Sub(const float a[3], const float b[3], float out[3]) {
  for (int k = 0; k < 3; ++k) out[k] = a[k] - b[k];
}

float Length(const float v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// Divides by the length; a zero vector is left as it is.
void Normalise(float v[3]) {
  const float length = Length(v);
  if (length > 0) {
    for (int k = 0; k < 3; ++k) v[k] /= length;
  }
}

// 1 / |d|, or 1 for a zero vector.
float InverseLength(const float d[3]) {
  const float length = Length(d);
  return length != 0 ? 1.0f / length : 1.0f;
}

// The solids of the tables: vertices, then faces of up to five vertices ending at -1.
struct SolidTable {
  const float (*vertices)[3];
  const int8_t (*faces)[5];
  uint32_t faceCount;
  // Bevel factor handed on to BuildPolygonFace, where it scales how far the outer edge of a bevel
  // is lowered.
  double s;
};

constexpr float kTetrahedron[][3] = {{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}};
// Every face in these tables lists its corners so that the cross product in BuildSolidFace points
// out of the solid. Reversing a row would turn that face's direction, and with it the swelling,
// inwards.
constexpr int8_t kTetrahedronFaces[][5] = {{0, 2, 1, -1}, {0, 1, 3, -1}, {1, 2, 3, -1}, {2, 0, 3, -1}};
constexpr float kCube[][3] = {{1, -1, 1}, {1, -1, -1}, {-1, -1, -1}, {-1, -1, 1},
                              {1, 1, 1},  {1, 1, -1},  {-1, 1, -1},  {-1, 1, 1}};
constexpr int8_t kCubeFaces[][5] = {{0, 1, 2, 3, -1}, {0, 3, 7, 4, -1}, {1, 0, 4, 5, -1},
                                    {2, 1, 5, 6, -1}, {3, 2, 6, 7, -1}, {7, 6, 5, 4, -1}};
constexpr float kOctahedron[][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}};
constexpr int8_t kOctahedronFaces[][5] = {{0, 1, 2, -1}, {0, 2, 3, -1}, {0, 3, 4, -1}, {0, 4, 1, -1},
                                          {2, 1, 5, -1}, {3, 2, 5, -1}, {4, 3, 5, -1}, {1, 4, 5, -1}};
// The golden ratio and its reciprocal: kQ is kP + 1, and their product is 1.
constexpr float kP = 0.618034f, kQ = 1.618034f;
constexpr float kDodecahedron[][3] = {
    {1, -1, 1},   {1, -1, -1}, {-1, -1, -1}, {-1, -1, 1}, {1, 1, 1},   {1, 1, -1},  {-1, 1, -1},
    {-1, 1, 1},   {kP, -kQ, 0}, {-kP, -kQ, 0}, {kQ, 0, kP}, {kQ, 0, -kP}, {-kQ, 0, kP}, {-kQ, 0, -kP},
    {0, -kP, -kQ}, {0, kP, -kQ}, {0, -kP, kQ}, {0, kP, kQ}, {kP, kQ, 0}, {-kP, kQ, 0}};
// These faces use all five places and have no -1 at the end; the corner loop in BuildTable also
// stops at five.
constexpr int8_t kDodecahedronFaces[][5] = {
    {1, 14, 2, 9, 8},    {0, 8, 9, 3, 16},   {0, 10, 11, 1, 8}, {9, 2, 13, 12, 3},
    {1, 11, 5, 15, 14},  {14, 15, 6, 13, 2}, {3, 12, 7, 17, 16}, {16, 17, 4, 10, 0},
    {10, 4, 18, 5, 11},  {13, 6, 19, 7, 12}, {15, 5, 18, 19, 6}, {17, 7, 19, 18, 4}};

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DPolyhedronMeshController, "MovenaGL::S3DPolyhedronMeshController",
                              CreatePolyhedronMeshController, S3DSceneComposer::Controller)

S3DPolyhedronMeshController::S3DPolyhedronMeshController() : MeshController(L"polyhedron") {
  zoom_.v[0] = zoom_.v[1] = zoom_.v[2] = 1.0;
  for (const C::ParameterDescriptor &d : kPolyhedronEntries) AppendParameter(d);
}

S3DPolyhedronMeshController::~S3DPolyhedronMeshController() = default;

S3DSceneComposer::Matrix3 S3DPolyhedronMeshController::GetMatrixValue(int64_t index) {
  return index == indexRotation ? rotation_ : Matrix3{};
}

void S3DPolyhedronMeshController::SetMatrixValue(int64_t index, const Matrix3 &value) {
  if (index == indexRotation) rotation_ = value;
}

S3DSceneComposer::Vector3 S3DPolyhedronMeshController::GetVectorValue(int64_t index) {
  if (index == indexPosition) return position_;
  if (index == indexZoom) return zoom_;
  return Vector3{};
}

void S3DPolyhedronMeshController::SetVectorValue(int64_t index, const Vector3 &value) {
  if (index == indexPosition) position_ = value;
  if (index == indexZoom) zoom_ = value;
}

double S3DPolyhedronMeshController::GetRealValue(int64_t index) {
  switch (index) {
    case indexBevelSize: return bevelSize_;
    case indexBevelDepth: return bevelDepth_;
    case indexSwelling: return swelling_;
    default: return 0.0;
  }
}

void S3DPolyhedronMeshController::SetRealValue(int64_t index, double value) {
  switch (index) {
    case indexBevelSize: bevelSize_ = value; break;
    case indexBevelDepth: bevelDepth_ = value; break;
    case indexSwelling: swelling_ = value; break;
    default: break;
  }
}

int32_t S3DPolyhedronMeshController::GetIntegerValue(int64_t index) { return index == indexSwellDiv ? swellDiv_ : 0; }

void S3DPolyhedronMeshController::SetIntegerValue(int64_t index, int32_t value) {
  if (index == indexSwellDiv) swellDiv_ = value;
}

bool S3DPolyhedronMeshController::GetBooleanValue(int64_t index) { return index == indexBackFace && backFace_; }

void S3DPolyhedronMeshController::SetBooleanValue(int64_t index, bool value) {
  if (index == indexBackFace) backFace_ = value;
}

const wchar_t *S3DPolyhedronMeshController::GetStringValue(int64_t index) {
  switch (index) {
    case indexShapeType: return kShapes[shape_];
    case indexUVProjection: return kProjections[projection_];
    case indexUVAtlas: return atlasName_.GetWideCharArray();
    case indexBevelType: return kBevels[bevel_];
    default: return nullptr;
  }
}

void S3DPolyhedronMeshController::SetStringValue(int64_t index, const wchar_t *text) {
  switch (index) {
    case indexShapeType: SelectChoice(kShapes, text, shape_); break;
    case indexUVProjection: SelectChoice(kProjections, text, projection_); break;
    case indexBevelType: SelectChoice(kBevels, text, bevel_); break;
    case indexUVAtlas:
      // Null and an empty stored name count as the same, and an unchanged name returns as well, so
      // ResolveAtlas runs only on a real change.
      if (text == nullptr && atlasName_.GetLength() == 0) return;
      if (text != nullptr && atlasName_.Compare(text) == 0) return;
      if (text == nullptr) {
        atlasName_.SetNull();
      } else {
        atlasName_.AssignWide(text);
      }
      ResolveAtlas();
      break;
    default: break;
  }
}

void S3DPolyhedronMeshController::ResolveAtlas() {
  if (atlasName_.GetLength() == 0) {
    // With no atlas the rectangle is x 0, y 0, width 1, height 1, which leaves texture coordinates
    // unshifted and at their own scale.
    atlasRect_[0] = atlasRect_[1] = 0;
    atlasRect_[2] = atlasRect_[3] = 1;
    return;
  }
  LookUpAtlasRect(GetOwner(), atlasName_, atlasRect_);
}

uint32_t S3DPolyhedronMeshController::GetValue(void *buffer, uint32_t size, int64_t index) {
  if (index != indexUVPosition && index != indexUVScale) return 0;
  // A size of 0 asks how many bytes are needed and copies nothing; otherwise the size must be
  // exactly 16, and 0 is returned for a refusal.
  if (size == 0) return 16;
  if (size != 16 || buffer == nullptr) return 0;
  std::memcpy(buffer, index == indexUVScale ? uvScale_ : uvPosition_, 16);
  return 16;
}

uint32_t S3DPolyhedronMeshController::SetValue(int64_t index, const void *buffer, uint32_t size) {
  if ((index != indexUVPosition && index != indexUVScale) || size != 16 || buffer == nullptr) return 0;
  std::memcpy(index == indexUVScale ? uvScale_ : uvPosition_, buffer, 16);
  return 16;
}

bool S3DPolyhedronMeshController::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  switch (index) {
    case indexShapeType:
      for (const wchar_t *name : kShapes) choices.AddCopy(name);
      return true;
    case indexUVProjection:
      for (const wchar_t *name : kProjections) choices.AddCopy(name);
      return true;
    case indexBevelType:
      for (const wchar_t *name : kBevels) choices.AddCopy(name);
      return true;
    case indexUVAtlas: {
      S3DSceneComposer *composer = GetOwner() != nullptr ? GetOwner()->GetComposer() : nullptr;
      if (composer != nullptr) {
        S3DSceneComposer::ListResourceIDsOfClass(composer->GetResourceAssets(), choices, &MGLImageObject::kClassRecord,
                                                 true);
      }
      return true;
    }
    default: return false;
  }
}

const wchar_t *S3DPolyhedronMeshController::GetParameterCategoryName(uint32_t) { return L"多角形・多面体"; }

uint32_t S3DPolyhedronMeshController::CollectSequenceFlags(int32_t frame, BSLObject *item, uint32_t request) {
  const uint32_t flags = MeshController::CollectSequenceFlags(frame, item, request);
  // The atlas rectangle is looked up again on request bit 0, because setting the same name does
  // not repeat the lookup.
  if ((request & 1) != 0) ResolveAtlas();
  return flags;
}

bool S3DPolyhedronMeshController::Reserve(uint64_t vertices, uint64_t indices) {
  // The budgets cover the whole build, not one face, and nothing is deducted unless both suffice.
  // Indices are counted as triangles, so 36 of them cost 12.
  if (vertices > vertexBudget_ || indices / 3 > triangleBudget_) {
    vertexBudget_ = triangleBudget_ = 0;  // the faces after it are as large: stop
    return false;
  }
  vertexBudget_ -= vertices;
  triangleBudget_ -= indices / 3;
  return true;
}

void S3DPolyhedronMeshController::BuildMesh(S3DScene *, S3DSceneComposer::ItemCommonSerializer *,
                                            S3DVertexBufferInterface *const *buffers, uint32_t count) {
  if (count == 0 || buffers == nullptr || buffers[0] == nullptr) return;
  for (int r = 0; r < 3; ++r) {
    // Rotation times zoom: column j is scaled by zoom j, so the size applies along the shape's own
    // axes before it is turned.
    for (int j = 0; j < 3; ++j) transform_[r][j] = static_cast<float>(rotation_.m[3 * r + j] * zoom_.v[j]);
  }
  // The budgets are spent by Reserve, so they must be refilled here; otherwise a build would start
  // with what the last one left, possibly zero.
  vertexBudget_ = S3DMeshShaper::kMaxGridVertices;
  triangleBudget_ = S3DMeshShaper::kMaxGridTriangles;
  S3DVertexBufferInterface *buffer = buffers[0];
  switch (shape_) {
    case shapeTriangle:
    case shapeSquare:
    case shapePentagon:
    case shapeHexagon:
    case shapeStar: BuildFlat(buffer); break;
    case shapeIcosahedron: BuildIcosahedron(buffer); break;
    case shapeIcosahedronX4: BuildIcosahedronX4(buffer); break;
    case shapeTruncatedIcosahedron: BuildTruncated(buffer, 0); break;
    case shapeTruncatedIcosahedronX4: BuildTruncated(buffer, 1); break;
    // The default takes the shapes whose corners are listed in tables.
    default: BuildTable(buffer); break;
  }
}

void S3DPolyhedronMeshController::BuildFlat(S3DVertexBufferInterface *buffer) {
  float P[kMaxCorners][3], N[kMaxCorners][3];
  uint32_t n = 0;
  double s = 0;
  // Corner k lies at k steps from +z towards +x on a circle of radius 0.5. Hexagon corner 1 is at
  // 60 degrees, about (0.433, 0, 0.25). For the star the odd corners drop to radius 0.25, which
  // makes the notches.
  auto ring = [&](uint32_t corners, double stepDegrees, bool star) {
    n = corners;
    for (uint32_t k = 0; k < corners; ++k) {
      const double r = star && (k & 1) != 0 ? 0.25 : 0.5;
      const double a = stepDegrees * k * kPi / 180;
      P[k][0] = static_cast<float>(r * std::sin(a));
      P[k][1] = 0;
      P[k][2] = static_cast<float>(r * std::cos(a));
    }
  };
  switch (shape_) {
    // For the regular polygons s is the cosine of half the corner angle: 60 degrees gives cos 30 =
    // 0.866, 90 gives 0.7071, 108 gives 0.5878 and 120 gives 0.5. The star takes 0, so its bevel
    // stays in the plane.
    case shapeTriangle: ring(3, 120, false), s = 0.8660254; break;
    case shapeSquare: {
      const float square[4][3] = {{1, 0, 1}, {1, 0, -1}, {-1, 0, -1}, {-1, 0, 1}};
      std::memcpy(P, square, sizeof square);
      n = 4;
      s = 0.70710677;
      break;
    }
    case shapePentagon: ring(5, 72, false), s = 0.58778524; break;
    case shapeHexagon: ring(6, 60, false), s = 0.5; break;
    default: ring(10, 36, true), s = 0; break;
  }
  // The corner normals are set to the face direction, -y. Derived from the corner positions, as
  // BuildSolidFace does, they would lie in the plane of the polygon.
  for (uint32_t k = 0; k < n; ++k) N[k][0] = 0, N[k][1] = -1, N[k][2] = 0;
  const float F[3] = {0, -1, 0};
  BuildPolygonFace(buffer, n, P, N, F, s);
}

// Corner normals point from the origin through each corner, so faces that share a corner share its
// normal. F is (P2 - P0) x (P1 - P0), which needs three corners not in line. For the cube's first
// face that is (-2, 0, -2) x (0, 0, -2) = (0, -4, 0), normalised to -y.
void S3DPolyhedronMeshController::BuildSolidFace(S3DVertexBufferInterface *buffer, uint32_t n, const float P[][3],
                                                 double s) {
  float N[kMaxCorners][3], F[3], a[3], b[3];
  for (uint32_t k = 0; k < n; ++k) {
    std::memcpy(N[k], P[k], sizeof N[k]);
    Normalise(N[k]);
  }
  Sub(P[2], P[0], a);
  Sub(P[1], P[0], b);
  F[0] = a[1] * b[2] - a[2] * b[1];
  F[1] = a[2] * b[0] - a[0] * b[2];
  F[2] = a[0] * b[1] - a[1] * b[0];
  Normalise(F);
  BuildPolygonFace(buffer, n, P, N, F, s);
}

void S3DPolyhedronMeshController::BuildTable(S3DVertexBufferInterface *buffer) {
  SolidTable table{};
  // Declared outside the switch because the table may point into it while the faces are built.
  float scaled[20][3];
  switch (shape_) {
    case shapeTetrahedron: table = {kTetrahedron, kTetrahedronFaces, 4, 0.8660254}; break;
    case shapeOctahedron: table = {kOctahedron, kOctahedronFaces, 8, 0.70710677}; break;
    case shapeDodecahedron:
      for (int v = 0; v < 20; ++v) {
        // The factor brings the largest coordinate, 1.618034, down to 1, so the dodecahedron fills
        // the same -1 to 1 box as the other tables.
        for (int k = 0; k < 3; ++k) scaled[v][k] = kDodecahedron[v][k] * 0.61803401f;
      }
      table = {scaled, kDodecahedronFaces, 12, 0.5};
      break;
    default: table = {kCube, kCubeFaces, 6, 0.70710677}; break;
  }
  for (uint32_t f = 0; f < table.faceCount; ++f) {
    float P[5][3];
    uint32_t n = 0;
    while (n < 5 && table.faces[f][n] >= 0) {
      std::memcpy(P[n], table.vertices[table.faces[f][n]], sizeof P[n]);
      ++n;
    }
    BuildSolidFace(buffer, n, P, table.s);
  }
}

void S3DPolyhedronMeshController::BuildIcosahedron(S3DVertexBufferInterface *buffer) {
  const double r = 0.8660254;
  // Five sectors of four faces make the 20. The rings lie at y -0.5 and 0.5 with radius 0.866, and
  // 0.25 + 0.75 = 1 puts their corners on the unit sphere like the poles. The upper ring is turned
  // by half a step.
  for (int a = 0; a < 5; ++a) {
    // Wrapping to 0 makes the last sector compute the first one's points from identical angles, so
    // the shared corners agree exactly.
    const int b = (a + 1) % 5;
    const double ta = 2 * kPi * a / 5, tb = 2 * kPi * b / 5, pa = 2 * kPi * (a + 0.5) / 5, pb = 2 * kPi * (b + 0.5) / 5;
    const float p[6][3] = {
        {0, -1, 0},
        {static_cast<float>(r * std::cos(ta)), -0.5f, static_cast<float>(r * std::sin(ta))},
        {static_cast<float>(r * std::cos(tb)), -0.5f, static_cast<float>(r * std::sin(tb))},
        {static_cast<float>(r * std::cos(pa)), 0.5f, static_cast<float>(r * std::sin(pa))},
        {static_cast<float>(r * std::cos(pb)), 0.5f, static_cast<float>(r * std::sin(pb))},
        {0, 1, 0},
    };
    const int faces[4][3] = {{0, 2, 1}, {1, 2, 3}, {2, 4, 3}, {3, 4, 5}};
    for (const auto &face : faces) {
      float P[3][3];
      for (int k = 0; k < 3; ++k) std::memcpy(P[k], p[face[k]], sizeof P[k]);
      BuildSolidFace(buffer, 3, P, 0.5);
    }
  }
}

bool S3DPolyhedronMeshController::PrepareSphere(uint64_t level, bool truncated) {
  if (!sphereBuilt_ || sphereLevel_ != level) {
    // Both marks are cleared before the work starts: a failure halfway must not leave a partly
    // divided sphere looking usable, and the truncated polygons derive from the sphere, so they
    // expire with it.
    sphereBuilt_ = truncatedBuilt_ = false;
    bool made = sphere_.MakeIcosahedron();
    for (uint64_t i = 0; made && i < level; ++i) made = sphere_.Subdivide();
    if (!made) return false;
    sphereBuilt_ = true;
    sphereLevel_ = level;
  }
  if (truncated && !truncatedBuilt_) {
    // A failure here leaves the sphere itself valid, and the next call tries only the polygons
    // again.
    if (!S3DMeshShaper::Icosphere::MakeTruncatedPolygons(truncated_, sphere_)) return false;
    truncatedBuilt_ = true;
  }
  return true;
}

void S3DPolyhedronMeshController::BuildIcosahedronX4(S3DVertexBufferInterface *buffer) {
  if (!PrepareSphere(1, false)) return;
  for (uint32_t f = 0; f < sphere_.faces.count; ++f) {
    const auto &face = sphere_.faces.items[f];
    float P[3][3];
    for (int k = 0; k < 3; ++k) {
      // Reading the corners as 2, 1, 0 reverses the winding; in their stored order the cross
      // product in BuildSolidFace would give the opposite face direction.
      const Point &point = sphere_.vertices.items[face.index[2 - k]];
      P[k][0] = point.x, P[k][1] = point.y, P[k][2] = point.z;
    }
    BuildSolidFace(buffer, 3, P, 0.25881904);
  }
}

void S3DPolyhedronMeshController::BuildTruncated(S3DVertexBufferInterface *buffer, uint64_t level) {
  if (!PrepareSphere(level, true)) return;
  // s is the cosine of half the corner angle of a regular polygon with this many corners. Level 0
  // has 6, so 60 degrees and 0.5; level 1 has 12, so 75 degrees and about 0.2588, the value
  // BuildIcosahedronX4 passes directly.
  const double steps = 6.0 * static_cast<double>(uint64_t{1} << level);
  const double s = std::cos(kPi / 2 * (steps - 2) / steps);
  for (uint32_t f = 0; f < truncated_.count; ++f) {
    const auto &polygon = truncated_.items[f];
    // The count is capped at six because P and N hold no more.
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(polygon.cornerCount, 6));
    float P[6][3], N[6][3];
    for (uint32_t k = 0; k < n; ++k) {
      const Point &corner = polygon.corners[n - 1 - k];
      P[k][0] = corner.x, P[k][1] = corner.y, P[k][2] = corner.z;
      std::memcpy(N[k], P[k], sizeof N[k]);
      Normalise(N[k]);
    }
    // The face direction is taken from the origin through the polygon's centre, so it does not
    // depend on the corner order, which is reversed above to set the winding.
    float F[3] = {polygon.center.x, polygon.center.y, polygon.center.z};
    Normalise(F);
    BuildPolygonFace(buffer, n, P, N, F, s);
  }
}

void S3DPolyhedronMeshController::Place(const float p[3], float out[4]) const {
  for (int r = 0; r < 3; ++r) {
    out[r] = transform_[r][0] * p[0] + transform_[r][1] * p[1] + transform_[r][2] * p[2] +
             static_cast<float>(position_.v[r]);
  }
  out[3] = 0;
}

void S3DPolyhedronMeshController::Turn(const float n[3], float out[4]) const {
  // With back faces on, normals are negated to agree with the reversed triangle order chosen in
  // BuildPolygonFace.
  const float sign = backFace_ ? -1.0f : 1.0f;
  for (int r = 0; r < 3; ++r) out[r] = sign * (transform_[r][0] * n[0] + transform_[r][1] * n[1] + transform_[r][2] * n[2]);
  out[3] = 0;
}

void S3DPolyhedronMeshController::SetTextureProjection(uint32_t n, const float P[][3], const float F[3]) {
  if (projection_ == projectionCube) {
    constexpr float h = 0.70710677f;
    // The cube layout is four cells wide and three high. The starting rows serve faces towards -z:
    // x from -1 to 1 gives u 0.25 to 0.5, and y gives v 1/3 to 2/3. Faces towards -y and +y take
    // the bottom and top rows of v in the same column.
    float u[4] = {0.125f, 0, 0, 0.375f}, v[4] = {0, 1.0f / 6, 0, 0.5f};  // rows (x, y, z, offset)
    if (F[1] < -h) {
      v[1] = 0, v[2] = -1.0f / 6, v[3] = 1.0f / 6;
    } else if (F[1] > h) {
      v[1] = 0, v[2] = -1.0f / 6, v[3] = 5.0f / 6;
    } else if (F[2] < -h) {
    } else if (F[2] > h) {
      u[0] = -0.125f, u[3] = 0.875f;
    } else if (F[0] < -h) {
      u[0] = 0, u[2] = -0.125f, u[3] = 0.125f;
    } else {
      u[0] = 0, u[2] = 0.125f, u[3] = 0.625f;
    }
    for (int k = 0; k < 3; ++k) texRows_[0][k] = u[k], texRows_[1][k] = v[k];
    texOffset_[0] = u[3], texOffset_[1] = v[3];
  } else {
    MGLMatrix3x4 q{};
    for (int r = 0; r < 3; ++r) q.m[r][r] = 1;
    const float back[3] = {-F[0], -F[1], -F[2]};
    S3DMeshShaper::RotateFromDirection(q, back);
    // Starting from a unit square keeps the extent at 1 or more, so the division below cannot be
    // by zero and small faces are not enlarged to fill the texture. A face from -1 to 1 on both
    // axes gets k = 0.5 and covers 0 to 1.
    float lo[2] = {-0.5f, -0.5f}, hi[2] = {0.5f, 0.5f};
    for (uint32_t i = 0; i < n; ++i) {
      for (int a = 0; a < 2; ++a) {
        const float c = q.m[a][0] * P[i][0] + q.m[a][1] * P[i][1] + q.m[a][2] * P[i][2];
        if (c < lo[a]) lo[a] = c;  // a NaN compares false and is passed over
        if (c > hi[a]) hi[a] = c;
      }
    }
    const float k = 1.0f / std::max(hi[0] - lo[0], hi[1] - lo[1]);
    for (int a = 0; a < 2; ++a) {
      for (int c = 0; c < 3; ++c) texRows_[a][c] = k * q.m[a][c];
      texOffset_[a] = 0.5f - (hi[a] + lo[a]) * k;
    }
  }
  // Squeezes the mapping into the atlas rectangle. With x 0.5, width 0.25 and scale 1, u from 0 to
  // 1 becomes 0.5 to 0.75. The branches above write fresh rows for each face, so this scaling does
  // not build up.
  const double w = atlasRect_[2] * uvScale_[0], h = atlasRect_[3] * uvScale_[1];
  for (int c = 0; c < 3; ++c) {
    texRows_[0][c] = static_cast<float>(w * texRows_[0][c]);
    texRows_[1][c] = static_cast<float>(h * texRows_[1][c]);
  }
  texOffset_[0] = static_cast<float>(atlasRect_[0] + w * texOffset_[0]);
  texOffset_[1] = static_cast<float>(atlasRect_[1] + h * texOffset_[1]);
}

// Expects a point in the shape's own coordinates, before Place, so moving, turning or zooming the
// shape leaves its texture where it was.
void S3DPolyhedronMeshController::TextureAt(const float q[3], float uv[2]) const {
  for (int a = 0; a < 2; ++a) {
    uv[a] = texRows_[a][0] * q[0] + texRows_[a][1] * q[1] + texRows_[a][2] * q[2] + texOffset_[a];
  }
}

void S3DPolyhedronMeshController::BuildPolygonFace(S3DVertexBufferInterface *buffer, uint32_t n, const float Pin[][3],
                                                   const float N[][3], const float F[3], double s) {
  if (n < 3 || n > kMaxCorners || buffer == nullptr) return;
  float P[kMaxCorners][3];
  // The corners are copied because a bevel moves them inwards, while the caller's array is const.
  std::memcpy(P, Pin, sizeof(P[0]) * n);
  float c[3] = {0, 0, 0};
  for (uint32_t i = 0; i < n; ++i) {
    for (int k = 0; k < 3; ++k) c[k] += P[i][k];
  }
  for (float &value : c) value /= static_cast<float>(n);
  // The mapping is fixed from the uncut corners, so the bevel and the shrunken face share it and
  // the texture runs on across their edge.
  SetTextureProjection(n, P, F);

  const float size = static_cast<float>(bevelSize_);
  auto inset = [&](const float p[3], float out[3]) {
    float d[3];
    Sub(p, c, d);
    // Moves a corner towards the centre by the absolute distance size, not by a proportion. A
    // corner 2 away with size 0.25 gets f = 0.125 and ends 1.75 away. The input and output may be
    // the same array, since d is taken before anything is written.
    const float f = size * InverseLength(d);
    for (int k = 0; k < 3; ++k) out[k] = p[k] - d[k] * f;
  };
  // Cutting off only shrinks the face and builds no ring, so a gap stays open around it.
  if (bevel_ == bevelCutOff) {
    for (uint32_t i = 0; i < n; ++i) inset(P[i], P[i]);
  } else if (bevel_ == bevelFlat || bevel_ == bevelCurved) {
    PrimitiveBuffer b{};
    // The corners are drawn in only once the ring has its memory; if the allocation is refused,
    // the face below keeps its full size.
    if (Reserve(2 * n, 6 * n) && buffer->AllocatePrimitiveBuffer(&b, primitiveTriangle, 6 * n, 2 * n) == 0) {
      if (b.pvVertex == nullptr || b.pvNormal == nullptr || b.pvUVMap == nullptr || b.pColor == nullptr ||
          b.pIndexedList == nullptr) {
        buffer->FreePrimitiveBuffer(&b);
        return;
      }
      // The curved bevel sinks two thirds as far. With size 0.1, depth 1 and s 0.5 the flat one
      // lowers the outer edge by 0.05, the curved one by about 0.033.
      const double sizeDepth = bevel_ == bevelFlat ? bevelSize_ : bevelSize_ * 0.66667;
      const float depth = static_cast<float>(sizeDepth * bevelDepth_ * s);
      for (uint32_t i = 0; i < n; ++i) {
        float outer[3], inner[3];
        for (int k = 0; k < 3; ++k) outer[k] = P[i][k] - N[i][k] * depth;
        inset(P[i], inner);
        // The face grid below starts from these drawn-in corners, so its rim meets the inner edge
        // of the ring.
        std::memcpy(P[i], inner, sizeof inner);
        Place(outer, b.pvVertex + 4 * i);
        Turn(N[i], b.pvNormal + 4 * i);
        Place(inner, b.pvVertex + 4 * (n + i));
        // The curved bevel ends on the face direction, which is also the normal of the grid's rim,
        // so shading passes smoothly into the face. The flat one keeps the corner normal across
        // its width.
        Turn(bevel_ == bevelCurved ? F : N[i], b.pvNormal + 4 * (n + i));
        TextureAt(outer, b.pvUVMap + 2 * i);
        TextureAt(inner, b.pvUVMap + 2 * (n + i));
        b.pColor[2 * i] = b.pColor[2 * (n + i)] = 0xFFFFFFFF;
        b.pColor[2 * i + 1] = b.pColor[2 * (n + i) + 1] = 0;
      }
      uint32_t *out = b.pIndexedList;
      for (uint32_t i = 0; i < n; ++i) {
        const uint32_t j = (i + 1) % n;
        // Outer corners are 0 to n - 1 and inner ones n to 2n - 1. Each side is two triangles, and
        // the back order swaps two corners of each to reverse the winding.
        const uint32_t front[6] = {i, n + i, n + j, i, n + j, j}, back[6] = {i, n + j, n + i, i, j, n + j};
        std::memcpy(out, backFace_ ? back : front, sizeof front);
        out += 6;
      }
      buffer->AddPrimitiveBuffer(nullptr, 0, primitiveTriangle, &b, 6 * n, 2 * n);
    }
  }

  // Rings from the rim inwards, then the centre, swelled along F by "swelling".
  const uint64_t D = swellDiv_ > 1 ? static_cast<uint64_t>(swellDiv_) : 1;
  // D rings of n corners plus the centre, with two triangles per side between rings and one per
  // side at the middle. A square with D = 2 has 9 vertices and (2 * 2 - 1) * 4 = 12 triangles, or
  // 36 indices.
  const uint64_t vertices = D * n + 1, indices = (2 * D - 1) * 3 * n;
  if (!Reserve(vertices, indices)) return;
  PrimitiveBuffer b{};
  if (buffer->AllocatePrimitiveBuffer(&b, primitiveTriangle, indices, vertices) != 0) return;
  if (b.pvVertex == nullptr || b.pvNormal == nullptr || b.pvUVMap == nullptr || b.pColor == nullptr ||
      b.pIndexedList == nullptr) {
    buffer->FreePrimitiveBuffer(&b);
    return;
  }
  const double v = swelling_;
  for (uint64_t k = 0; k < D; ++k) {
    // t runs from 0 at the rim towards 1 at the centre, which is not reached here because the
    // centre is a single vertex added afterwards.
    const double t = static_cast<double>(k) / static_cast<double>(D);
    const double sn = std::sin(kPi * t), cs = std::cos(kPi * t);
    for (uint32_t i = 0; i < n; ++i) {
      float d[3], e[3], normal[3], flat[3], point[3];
      Sub(P[i], c, d);
      const float inverse = InverseLength(d);
      for (int a = 0; a < 3; ++a) {
        e[a] = d[a] * inverse;
        // The normal tilts away from the centre most at t = 0.5 for a positive swelling and not at
        // all on the rim, where the sine is 0; a negative swelling tilts it the other way.
        normal[a] = F[a] + e[a] * static_cast<float>(0.5 * v * sn);
        flat[a] = c[a] + static_cast<float>(1 - t) * d[a];
        // The height follows a cosine from 0 at the rim to half the swelling at t = 0.5, so the
        // rim stays in place and still meets its neighbours or the bevel.
        point[a] = flat[a] + F[a] * static_cast<float>(v * (0.5 - 0.5 * cs));
      }
      Normalise(normal);
      const uint64_t at = k * n + i;
      Place(point, b.pvVertex + 4 * at);
      Turn(normal, b.pvNormal + 4 * at);
      // The texture is read at the unswelled point, so changing the swelling does not shift it
      // over the face.
      TextureAt(flat, b.pvUVMap + 2 * at);
      b.pColor[2 * at] = 0xFFFFFFFF;
      b.pColor[2 * at + 1] = 0;
    }
  }
  const uint64_t centre = D * n;
  float top[3];
  // The full swelling is what the ring formula would reach at t = 1, so the peak continues the
  // curve.
  for (int a = 0; a < 3; ++a) top[a] = c[a] + F[a] * static_cast<float>(v);
  Place(top, b.pvVertex + 4 * centre);
  Turn(F, b.pvNormal + 4 * centre);
  TextureAt(c, b.pvUVMap + 2 * centre);
  b.pColor[2 * centre] = 0xFFFFFFFF;
  b.pColor[2 * centre + 1] = 0;

  uint32_t *out = b.pIndexedList;
  // Joins each ring to the next one in; with D = 1 the loop does not run and only the fan below
  // remains. The remainder by n closes every ring from its last corner to its first.
  for (uint64_t k = 0; k + 1 < D; ++k) {
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t a = static_cast<uint32_t>(k * n + i), a2 = static_cast<uint32_t>(k * n + (i + 1) % n);
      const uint32_t bb = a + n, b2 = a2 + n;
      const uint32_t front[6] = {a, bb, b2, a, b2, a2}, back[6] = {a, b2, bb, a, a2, b2};
      std::memcpy(out, backFace_ ? back : front, sizeof front);
      out += 6;
    }
  }
  // The innermost ring is closed by a fan with one triangle per side, meeting at the centre
  // vertex, which is the last in the buffer.
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t a = static_cast<uint32_t>((D - 1) * n + i), a2 = static_cast<uint32_t>((D - 1) * n + (i + 1) % n);
    const uint32_t C = static_cast<uint32_t>(centre);
    const uint32_t front[3] = {a, C, a2}, back[3] = {a, a2, C};
    std::memcpy(out, backFace_ ? back : front, sizeof front);
    out += 3;
  }
  buffer->AddPrimitiveBuffer(nullptr, 0, primitiveTriangle, &b, indices, vertices);
}

}  // namespace MovenaGL
