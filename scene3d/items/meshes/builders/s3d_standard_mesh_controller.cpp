/*
 * Turns stored parameters into one grid of vertices and triangles for five shapes. The setters
 * keep values by index, limiting division counts to at least 1 and packing colours into bytes, and
 * the getters read the same members back. BuildMesh then reads those members: it sizes and
 * allocates the arrays, calls ShapeVertex for each grid point, adds texture coordinates and
 * colours, rotates and moves the result, and writes the indices. Zoom and radius are applied in
 * ShapeVertex, before the rotation, so they stretch the shape along its own axes. Setters don't
 * rebuild anything; a change shows at the next BuildMesh call.
 */
#include "scene3d/items/meshes/builders/s3d_standard_mesh_controller.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/movenagl/render/buffer/s3d_vertex_buffer_interface.h"
#include "common/movenagl/render/geometry/mgl_vertex_geometry.h"
#include "common/movenaglx/sprite/mesh/s3d_mesh_shaper.h"
#include "common/movenagl/image/mgl_image_object.h"
#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/serializer/s3d_item_serializer.h"
#include "scene3d/items/meshes/builders/s3d_atlas_rect.h"
#include "system/string/s_string_array.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;
constexpr double kPi = 3.14159265358979323846;

BSLObject *CreateStandardMeshController() { return new S3DStandardMeshController; }

// The rows run in the same order as the Index enumerators in the header, which the getters and
// setters switch on, so a new parameter needs its row and its enumerator at the same position. The
// latitude entries carry labels for longitude and the other way round: latitude values drive the
// angle around the y axis and longitude values the angle from pole to pole.
const C::ParameterDescriptor kStandardEntries[] = {
    {L"shape_type", C::typeSelector, C::attrConstant | C::attrStringEnumeration | C::attrUIOnlyEnumeration, L"形状", nullptr, 0, 1},
    {L"back_face", C::typeBoolean, 0, L"面反転", nullptr, 0, 1},
    {L"position", C::typePosition, C::attrNoLocalTransform, L"位置", nullptr, 0, 1},
    {L"rotation", C::typeRotation, 0, L"回転", nullptr, 0, 1},
    {L"zoom", C::typeZoom, 0, L"サイズ", nullptr, 0, 1},
    {L"radius", C::typeScalar, C::attrUIScalarSlider, L"スケール", nullptr, 0, 2},
    {L"horz_div", C::typeInteger, 0, L"経度分割数", L"回転／ｘ方向分割数", 0, 1},
    {L"vert_div", C::typeInteger, 0, L"緯度分割数", L"垂直／ｙ方向分割数", 0, 1},
    {L"start_latitude", C::typeScalar, C::attrUIScalarSlider, L"開始経度", L"開始経度 [deg]", -180, 180},
    {L"range_latitude", C::typeScalar, C::attrUIScalarSlider, L"経度幅", L"経度幅 [deg]", 0, 360},
    {L"start_longitude", C::typeScalar, C::attrUIScalarSlider, L"開始緯度", L"開始緯度 [deg]", -180, 180},
    {L"range_longitude", C::typeScalar, C::attrUIScalarSlider, L"緯度幅", L"緯度幅 [deg]", 0, 180},
    {L"uv_atlas", C::typeSelector, C::attrConstant | C::attrStringEnumeration, L"アトラス画像参照", nullptr, 0, 1},
    {L"uv_scale", C::typeVector2, 0, L"UVスケール", nullptr, 0, 1},
    {L"uv_offset", C::typeVector2, 0, L"UVオフセット", nullptr, 0, 1},
    {L"color_mul", C::typeColor, 0, L"乗算色", nullptr, 0, 1},
    {L"color_add", C::typeColor, 0, L"加算色", nullptr, 0, 1},
    {L"alpha_master", C::typeScalar, 0, L"全体α", nullptr, 0, 1},
    {L"alpha_center", C::typeScalar, 0, L"中心α", nullptr, 0, 1},
    {L"alpha_top", C::typeScalar, 0, L"上辺α", nullptr, 0, 1},
    {L"alpha_bottom", C::typeScalar, 0, L"底辺α", nullptr, 0, 1},
    {L"alpha_left", C::typeScalar, 0, L"左辺α", nullptr, 0, 1},
    {L"alpha_right", C::typeScalar, 0, L"右辺α", nullptr, 0, 1},
};

// Indexed by shape_, so the order must match the Shape enumerators. SetStringValue loops over a
// literal 5, which has to grow with this list.
const wchar_t *const kShapes[] = {L"plane", L"cylinder", L"sphere", L"torus", L"parabola"};

// Rounds halves away from zero and clamps to one byte, so 127.5 gives 128, 300 gives 255 and -5
// gives 0. Without the clamp a large component would spill into its neighbour when the colour is
// packed.
uint32_t ColourByte(double v) {
  const float r = std::round(static_cast<float>(v));
  return static_cast<uint32_t>(std::clamp(r, 0.0f, 255.0f));
}

// A zero vector stays zero instead of becoming NaN, which happens for the sphere's normals when
// the radius is 0.
void Normalise(double n[3]) {
  const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (length > 0) {
    for (int k = 0; k < 3; ++k) n[k] /= length;
  }
}

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DStandardMeshController, "MovenaGL::S3DStandardMeshController",
                              CreateStandardMeshController, S3DSceneComposer::Controller)

S3DStandardMeshController::S3DStandardMeshController() : MeshController(L"simple_mesh_builder") {
  // Zoom multiplies the radius on each axis, so it has to start at 1; a zero would collapse the
  // shape on that axis.
  zoom_.v[0] = zoom_.v[1] = zoom_.v[2] = 1.0;
  for (const C::ParameterDescriptor &d : kStandardEntries) AppendParameter(d);
}

S3DStandardMeshController::~S3DStandardMeshController() = default;

S3DSceneComposer::Matrix3 S3DStandardMeshController::GetMatrixValue(int64_t index) {
  return index == indexRotation ? rotation_ : Matrix3{};
}

void S3DStandardMeshController::SetMatrixValue(int64_t index, const Matrix3 &value) {
  if (index == indexRotation) rotation_ = value;
}

S3DSceneComposer::Vector3 S3DStandardMeshController::GetVectorValue(int64_t index) {
  if (index == indexPosition) return position_;
  if (index == indexZoom) return zoom_;
  // Unpacks 0xRRGGBB into components from 0 to 255, the reverse of SetVectorValue. Fractions
  // rounded away there don't come back.
  if (index == indexColorMul || index == indexColorAdd) {
    const uint32_t c = index == indexColorMul ? colorMul_ : colorAdd_;
    Vector3 v;
    v.v[0] = (c >> 16) & 0xFF;
    v.v[1] = (c >> 8) & 0xFF;
    v.v[2] = c & 0xFF;
    return v;
  }
  return Vector3{};
}

void S3DStandardMeshController::SetVectorValue(int64_t index, const Vector3 &value) {
  if (index == indexPosition) position_ = value;
  if (index == indexZoom) zoom_ = value;
  if (index == indexColorMul || index == indexColorAdd) {
    // The first component lands in bits 16 to 23, so (255, 128, 0) packs to 0xFF8000. The top byte
    // stays clear, and BuildMesh puts the alpha there for the multiplied colour.
    const uint32_t c = ColourByte(value.v[0]) << 16 | ColourByte(value.v[1]) << 8 | ColourByte(value.v[2]);
    (index == indexColorMul ? colorMul_ : colorAdd_) = c;
  }
}

double S3DStandardMeshController::GetRealValue(int64_t index) {
  switch (index) {
    case indexRadius: return radius_;
    case indexStartLatitude: return startLatitude_;
    case indexRangeLatitude: return rangeLatitude_;
    case indexStartLongitude: return startLongitude_;
    case indexRangeLongitude: return rangeLongitude_;
    case indexAlphaMaster: return alphaMaster_;
    case indexAlphaCenter: return alphaCenter_;
    case indexAlphaTop: return alphaTop_;
    case indexAlphaBottom: return alphaBottom_;
    case indexAlphaLeft: return alphaLeft_;
    case indexAlphaRight: return alphaRight_;
    default: return 0.0;
  }
}

// Values are stored as given, with no range check here. BuildMesh clamps the final alpha, while
// angles outside the slider ranges simply carry on around the shape.
void S3DStandardMeshController::SetRealValue(int64_t index, double value) {
  switch (index) {
    case indexRadius: radius_ = value; break;
    case indexStartLatitude: startLatitude_ = value; break;
    case indexRangeLatitude: rangeLatitude_ = value; break;
    case indexStartLongitude: startLongitude_ = value; break;
    case indexRangeLongitude: rangeLongitude_ = value; break;
    case indexAlphaMaster: alphaMaster_ = value; break;
    case indexAlphaCenter: alphaCenter_ = value; break;
    case indexAlphaTop: alphaTop_ = value; break;
    case indexAlphaBottom: alphaBottom_ = value; break;
    case indexAlphaLeft: alphaLeft_ = value; break;
    case indexAlphaRight: alphaRight_ = value; break;
    default: break;
  }
}

int32_t S3DStandardMeshController::GetIntegerValue(int64_t index) {
  if (index == indexHorzDiv) return horzDiv_;
  if (index == indexVertDiv) return vertDiv_;
  return 0;
}

// The lower limit of 1 matters because BuildMesh and ShapeVertex divide by both counts.
void S3DStandardMeshController::SetIntegerValue(int64_t index, int32_t value) {
  if (index == indexHorzDiv) horzDiv_ = std::max(value, 1);
  if (index == indexVertDiv) vertDiv_ = std::max(value, 1);
}

bool S3DStandardMeshController::GetBooleanValue(int64_t index) { return index == indexBackFace && backFace_; }

void S3DStandardMeshController::SetBooleanValue(int64_t index, bool value) {
  if (index == indexBackFace) backFace_ = value;
}

const wchar_t *S3DStandardMeshController::GetStringValue(int64_t index) {
  if (index == indexShapeType) return kShapes[shape_];
  if (index == indexUVAtlas) return atlasName_.GetWideCharArray();
  return nullptr;
}

void S3DStandardMeshController::SetStringValue(int64_t index, const wchar_t *text) {
  if (index == indexShapeType) {
    // Null or an unknown name matches nothing and leaves the current shape, so shape_ stays a
    // valid index into kShapes.
    for (int32_t s = 0; s < 5; ++s) {
      if (text != nullptr && SSystem::CompareWideText(kShapes[s], text) == 0) shape_ = s;
    }
  } else if (index == indexUVAtlas) {
    // Clearing the name also restores the unit rectangle, which makes texture coordinates run from
    // 0 to 1 at the default scale and offset.
    if (text == nullptr || text[0] == 0) {
      atlasName_.SetNull();
      atlasRect_[0] = atlasRect_[1] = 0;
      atlasRect_[2] = atlasRect_[3] = 1;
    } else if (atlasName_.Compare(text) != 0) {
      atlasName_.AssignWide(text);
      LookUpAtlasRect(GetOwner(), atlasName_, atlasRect_);
    }
  }
}

uint32_t S3DStandardMeshController::GetValue(void *buffer, uint32_t size, int64_t index) {
  if (index != indexUVScale && index != indexUVOffset) return 0;
  // A size of 0 asks for the space needed: 16 bytes, two doubles. Any other size than 16 copies
  // nothing and returns 0.
  if (size == 0) return 16;
  if (size != 16 || buffer == nullptr) return 0;
  std::memcpy(buffer, index == indexUVScale ? uvScale_ : uvOffset_, 16);
  return 16;
}

uint32_t S3DStandardMeshController::SetValue(int64_t index, const void *buffer, uint32_t size) {
  if ((index != indexUVScale && index != indexUVOffset) || size != 16 || buffer == nullptr) return 0;
  std::memcpy(index == indexUVScale ? uvScale_ : uvOffset_, buffer, 16);
  return 16;
}

bool S3DStandardMeshController::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  if (index == indexShapeType) {
    for (const wchar_t *name : kShapes) choices.AddCopy(name);
    return true;
  }
  if (index != indexUVAtlas) return false;
  // Without an owner or composer the list gains no entries, yet the result is still true, because
  // the parameter does have choices.
  S3DSceneComposer *composer = GetOwner() != nullptr ? GetOwner()->GetComposer() : nullptr;
  if (composer != nullptr) {
    S3DSceneComposer::ListResourceIDsOfClass(composer->GetResourceAssets(), choices, &MGLImageObject::kClassRecord, true);
  }
  return true;
}

const wchar_t *S3DStandardMeshController::GetParameterCategoryName(uint32_t) { return L"形状"; }

// Column j sweeps theta around the y axis and row i sweeps phi or the height. With the default
// ranges of 360 and 180, theta makes a full turn and phi runs from 0 to 180 degrees. Position
// includes radius and zoom but not rotation or translation, which BuildMesh adds afterwards.
void S3DStandardMeshController::ShapeVertex(uint64_t i, uint64_t j, double p[3], double n[3]) const {
  const double H = horzDiv_, V = vertDiv_;
  double sx = radius_ * zoom_.v[0], sy = radius_ * zoom_.v[1], sz = radius_ * zoom_.v[2];
  const double theta = (startLatitude_ + j * rangeLatitude_ / H) * kPi / 180;
  const double phi = (startLongitude_ + i * rangeLongitude_ / V) * kPi / 180;
  // The curved shapes from the sphere on narrow their scale to float first, while plane and
  // cylinder keep double. Reordering the Shape enumerators would change which shapes this test
  // covers.
  if (shape_ >= shapeSphere) {
    sx = static_cast<float>(sx), sy = static_cast<float>(sy), sz = static_cast<float>(sz);
  }
  switch (shape_) {
    case shapePlane:
      // Default angles centre the plane on the origin: j = 0 gives (0 - 180) / 360 = -0.5 of the
      // width and j = H gives +0.5. Depth runs the other way, from +0.5 at row 0 to -0.5 at row V.
      p[0] = sx * (startLatitude_ - 180 + j * rangeLatitude_ / H) / 360;
      p[1] = 0;
      p[2] = sz * (startLongitude_ - 90 + (V - i) * rangeLongitude_ / V) / 180;
      n[0] = 0, n[1] = -1, n[2] = 0;
      break;
    case shapeCylinder:
      p[0] = sx * std::cos(theta);
      p[1] = sy * (startLongitude_ - 90 + i * rangeLongitude_ / V) / 180;
      p[2] = sz * std::sin(theta);
      n[0] = p[0], n[1] = 0, n[2] = p[2];
      break;
    case shapeSphere:
      p[0] = sx * std::sin(phi) * std::cos(theta);
      // Row 0 is the pole at -y and row V the pole at +y. At a pole sin(phi) is zero or nearly so,
      // so the whole row gathers at one point while each vertex keeps its own u.
      p[1] = -sy * std::cos(phi);
      p[2] = sz * std::sin(phi) * std::sin(theta);
      n[0] = p[0], n[1] = p[1], n[2] = p[2];
      break;
    case shapeTorus: {
      // The ring radius comes from the z zoom, while x and y zoom size the tube. The normal leaves
      // the ring out, since it points from the tube's centre and not from the origin.
      const double ring = static_cast<float>(radius_ * zoom_.v[2]);
      p[0] = std::cos(theta) * (ring + sx * std::sin(phi));
      p[1] = -sy * std::cos(phi);
      p[2] = std::sin(theta) * (ring + sx * std::sin(phi));
      n[0] = sx * std::sin(phi) * std::cos(theta), n[1] = -sy * std::cos(phi), n[2] = sx * std::sin(phi) * std::sin(theta);
      break;
    }
    default: {
      // Rows count down, so by default a goes from 1 at the rim, where y is -sy, to 0 at the apex
      // in the origin.
      const double a = (startLongitude_ + (V - i) * rangeLongitude_ / V) / 180;
      p[0] = sx * a * std::cos(theta);
      p[1] = -sy * a * a;
      p[2] = sz * a * std::sin(theta);
      n[0] = sy * a * std::cos(theta), n[1] = 1, n[2] = sy * a * std::sin(theta);
      break;
    }
  }
  Normalise(n);
  // Turning the normals round goes together with the reversed winding in BuildMesh; changing one
  // alone would make lighting and facing disagree.
  if (backFace_) {
    for (int k = 0; k < 3; ++k) n[k] = -n[k];
  }
}

void S3DStandardMeshController::BuildMesh(S3DScene *, S3DSceneComposer::ItemCommonSerializer *,
                                          S3DVertexBufferInterface *const *buffers, uint32_t count) {
  if (horzDiv_ <= 0 || vertDiv_ <= 0 || count == 0 || buffers == nullptr || buffers[0] == nullptr) return;
  // Widened to 64 bits before multiplying, so large division counts can't wrap the products that
  // the limits below test. A 16 x 16 grid needs 17 * 17 = 289 vertices and 6 * 256 = 1536 indices.
  const uint64_t H = static_cast<uint64_t>(horzDiv_), V = static_cast<uint64_t>(vertDiv_);
  const uint64_t vertices = (H + 1) * (V + 1), indices = 6 * H * V;
  // One build stays within what the shaper's grids may append.
  if (vertices > S3DMeshShaper::kMaxGridVertices || 2 * H * V > S3DMeshShaper::kMaxGridTriangles) return;
  PrimitiveBuffer p{};
  if (buffers[0]->AllocatePrimitiveBuffer(&p, primitiveTriangle, indices, vertices) != 0) return;
  // All five arrays are written below, so if one is absent the allocation is given back and
  // nothing is appended.
  if (p.pvVertex == nullptr || p.pvNormal == nullptr || p.pvUVMap == nullptr || p.pColor == nullptr ||
      p.pIndexedList == nullptr) {
    buffers[0]->FreePrimitiveBuffer(&p);
    return;
  }
  // Both loops include their end value. On a closed shape the last column repeats the positions of
  // the first but carries the far u, so the texture doesn't run backwards across the seam.
  for (uint64_t i = 0; i <= V; ++i) {
    for (uint64_t j = 0; j <= H; ++j) {
      const uint64_t k = i * (H + 1) + j;
      double pos[3], n[3];
      ShapeVertex(i, j, pos, n);
      for (int c = 0; c < 3; ++c) {
        p.pvVertex[4 * k + c] = static_cast<float>(pos[c]);
        p.pvNormal[4 * k + c] = static_cast<float>(n[c]);
      }
      if (shape_ == shapePlane) p.pvVertex[4 * k + 3] = p.pvNormal[4 * k + 3] = 0;
      // The offset is added in the rectangle's own units and isn't scaled. With a rectangle
      // starting at 64 and 128 wide, scale 1 and offset 0, column 8 of 16 gives 64 + 64 = 128.
      p.pvUVMap[2 * k] = static_cast<float>((atlasRect_[0] + uvOffset_[0]) + j * atlasRect_[2] * uvScale_[0] / H);
      p.pvUVMap[2 * k + 1] = static_cast<float>((atlasRect_[1] + uvOffset_[1]) + i * atlasRect_[3] * uvScale_[1] / V);
      // s and t run from 0 to 2 with the centre at 1, so each half blends between an edge value
      // and the centre value.
      const double s = i * 2.0 / V, t = j * 2.0 / H;
      const double va = s < 1 ? alphaTop_ + (alphaCenter_ - alphaTop_) * s : alphaCenter_ + (alphaBottom_ - alphaCenter_) * (s - 1);
      const double ha = t < 1 ? alphaLeft_ + (alphaCenter_ - alphaLeft_) * t : alphaCenter_ + (alphaRight_ - alphaCenter_) * (t - 1);
      // Both blends contain the centre value, so it is subtracted once. With top 0 and the others
      // 1, row 4 of 16 has s = 0.5, giving 0.5 + 1 - 1 = 0.5 and a byte of 128. Two low edges can
      // sum below zero at a corner, which the clamp catches.
      const float a = std::round(static_cast<float>(va + ha - alphaCenter_) * static_cast<float>(alphaMaster_ * 255));
      // NaN passes through clamp unchanged and has no defined conversion to an integer, so it
      // becomes 0 first.
      const uint32_t alpha = std::isnan(a) ? 0 : static_cast<uint32_t>(std::clamp(a, 0.0f, 255.0f));
      // Each vertex takes two colour words: the multiplied colour with alpha in its top byte, then
      // the added colour.
      p.pColor[2 * k] = alpha << 24 | (colorMul_ & 0xFFFFFF);
      p.pColor[2 * k + 1] = colorAdd_;
    }
  }
  MGLMatrix3x4 m{};
  const float t[3] = {static_cast<float>(position_.v[0]), static_cast<float>(position_.v[1]),
                      static_cast<float>(position_.v[2])};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) m.m[r][c] = static_cast<float>(rotation_.m[3 * r + c]);
  }
  const float none[3] = {0, 0, 0};
  auto *positions = reinterpret_cast<MGLVector4 *>(p.pvVertex);
  auto *normals = reinterpret_cast<MGLVector4 *>(p.pvNormal);
  // Both arrays are transformed in place. Normals take the same matrix with a zero translation,
  // because moving the mesh must not alter a direction.
  mglTransformVertexArray(m, positions, positions, static_cast<uint32_t>(vertices), t);
  mglTransformVertexArray(m, normals, normals, static_cast<uint32_t>(vertices), none);
  uint32_t *out = p.pIndexedList;
  for (uint64_t i = 0; i < V; ++i) {
    for (uint64_t j = 0; j < H; ++j) {
      // A row holds H + 1 vertices, so c lies directly below a in the next row. With H = 16, the
      // quad at i = 1, j = 0 has a = 17, b = 18, c = 34 and d = 35.
      const uint32_t a = static_cast<uint32_t>(i * (H + 1) + j), b = a + 1, c = a + static_cast<uint32_t>(H) + 1, d = c + 1;
      // Both orders split the quad along the same b-c diagonal; the second swaps two corners in
      // each triangle to reverse its winding.
      const uint32_t quad[2][6] = {{a, c, b, b, c, d}, {a, b, c, b, d, c}};
      std::memcpy(out, quad[backFace_ ? 1 : 0], sizeof(quad[0]));
      out += 6;
    }
  }
  buffers[0]->AddPrimitiveBuffer(nullptr, 0, primitiveTriangle, &p, indices, vertices);
}

}  // namespace MovenaGL
