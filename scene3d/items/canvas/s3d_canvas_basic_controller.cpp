/*
 * Keeps the six placement values and applies them around a derived class's drawing. The accessors
 * store or return a value by parameter index, and the stored values take effect at the next Draw.
 * Draw turns them into a 2D matrix and a transparency step, composes both onto the list's base,
 * calls DrawContent, then restores the base for whoever uses the list next.
 */
#include "scene3d/items/canvas/s3d_canvas_basic_controller.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/movenagl/paint/mgl_draw_image_param_list.h"
#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;

constexpr double kPi = 3.14159265358979323846;

// 0 (opaque) to 256 from a 0-1 real; negative and NaN count as 0.
int32_t TransparencyStep(double transparency) {
  // Written as a negated comparison so that NaN, which fails every comparison, also ends here.
  if (!(transparency > 0)) return 0;
  // The cap at 2 keeps the cast in range even for infinity. 0.5 gives 128 and 1 gives 256; larger
  // inputs reach at most 512, and Draw skips everything above 255.
  return static_cast<int32_t>(std::round(std::min(transparency, 2.0) * 256));
}

}  // namespace

BSL_IMPLEMENT_RUNTIME_CLASS(S3DCanvasBasicController, "S3DCanvasBasicController", S3DSceneComposer::Controller,
                            S3DCanvasSerializer::ImageDrawer)

S3DCanvasBasicController::S3DCanvasBasicController(const wchar_t *tagName) : Controller(tagName) {
  // The order has to match the Index enum, and derived classes number on from it: the media
  // controller's first own parameter is 6.
  AppendParameter({L"position", C::typePosition, C::attrNoLocalTransform, L"座標", nullptr, 0, 0});
  AppendParameter({L"center2d", C::typeVector2, 0, L"基準座標", nullptr, 0, 0});
  AppendParameter({L"zoom2d", C::typeZoom, 0, L"拡大率", nullptr, 0, 0});
  AppendParameter({L"rotation_z", C::typeScalar, C::attrUIScalarSlider, L"回転角", nullptr, -360, 360});
  AppendParameter({L"transparency", C::typeScalar, C::attrUIScalarSlider, L"透明度", nullptr, 0, 1});
  AppendParameter({L"visible", C::typeBoolean, 0, L"表示", nullptr, 0, 0});
}

S3DCanvasBasicController::~S3DCanvasBasicController() = default;

S3DSceneComposer::Vector3 S3DCanvasBasicController::GetVectorValue(int64_t index) {
  switch (index) {
    case indexPosition: return Vector3{{position_[0], position_[1], position_[2]}};
    case indexZoom: return Vector3{{zoom_[0], zoom_[1], zoom_[2]}};
    default: return Vector3{};
  }
}

void S3DCanvasBasicController::SetVectorValue(int64_t index, const Vector3 &value) {
  // An index that is not a vector parameter leaves target null, and the call changes nothing.
  double *target = index == indexPosition ? position_ : index == indexZoom ? zoom_ : nullptr;
  if (target == nullptr) return;
  for (int i = 0; i < 3; ++i) target[i] = value.v[i];
}

double S3DCanvasBasicController::GetRealValue(int64_t index) {
  switch (index) {
    case indexRotation: return rotation_;
    case indexTransparency: return transparency_;
    default: return 0;
  }
}

void S3DCanvasBasicController::SetRealValue(int64_t index, double value) {
  switch (index) {
    case indexRotation: rotation_ = value; break;
    case indexTransparency: transparency_ = value; break;
    default: break;
  }
}

bool S3DCanvasBasicController::GetBooleanValue(int64_t index) { return index == indexVisible ? visible_ : false; }

void S3DCanvasBasicController::SetBooleanValue(int64_t index, bool value) {
  if (index == indexVisible) visible_ = value;
}

// The size must be exactly that of the two centre doubles, otherwise nothing is copied and 0 comes
// back. For an index other than indexCenter the buffer stays untouched, though size is still
// returned.
uint32_t S3DCanvasBasicController::GetValue(void *buffer, uint32_t size, int64_t index) {
  if (size != sizeof(center_) || buffer == nullptr) return 0;
  if (index == indexCenter) std::memcpy(buffer, center_, sizeof(center_));
  return size;
}

uint32_t S3DCanvasBasicController::SetValue(int64_t index, const void *buffer, uint32_t size) {
  if (size != sizeof(center_) || buffer == nullptr) return 0;
  if (index == indexCenter) std::memcpy(center_, buffer, sizeof(center_));
  return size;
}

const wchar_t *S3DCanvasBasicController::GetParameterCategoryName(uint32_t category) {
  return category == 0 ? L"基本設定" : nullptr;
}

void S3DCanvasBasicController::Draw(MGLDrawImageParamList *list) {
  if (list == nullptr) return;
  const int32_t t = TransparencyStep(transparency_);
  // Leaves before the list is touched. Rounding counts here: 0.998 gives step 255 and is still
  // drawn, 0.999 gives 256 and is not.
  if (t > 255 || !visible_) return;
  const double a = rotation_ * kPi / 180.0, c = std::cos(a), s = std::sin(a);
  // Only x and y enter the matrix; the z of position and zoom is merely stored.
  const double zx = zoom_[0], zy = zoom_[1], cx = center_[0], cy = center_[1];
  // p' = L (p - centre) + position, L's columns (c zx, s zx) and (-s zy, c zy).
  const double l11 = c * zx, l21 = s * zx, l12 = -s * zy, l22 = c * zy;
  // Chosen so that the centre lands exactly on the position. With position (100, 50), centre (10,
  // 0), zoom 2 and 90 degrees, l21 is 2, so l13 = 100 and l23 = 50 - 20 = 30; the point (10, 0)
  // then maps to (100, 50).
  const double l13 = position_[0] - l11 * cx - l12 * cy, l23 = position_[1] - l21 * cx - l22 * cy;

  const MGLAffine saved = list->baseAffine;
  const int32_t savedTransparency = list->baseTransparency;
  const MGLAffine &b = saved;
  MGLAffine composed;
  // The product is base times L: content is placed by this controller first, then by whatever the
  // list already carried. Swapping the factors would rotate and zoom the outer offset.
  composed.a11 = static_cast<float>(b.a11 * l11 + b.a12 * l21);
  composed.a21 = static_cast<float>(b.a21 * l11 + b.a22 * l21);
  composed.a12 = static_cast<float>(b.a11 * l12 + b.a12 * l22);
  composed.a22 = static_cast<float>(b.a21 * l12 + b.a22 * l22);
  composed.a13 = static_cast<float>(b.a11 * l13 + b.a12 * l23 + b.a13);
  composed.a23 = static_cast<float>(b.a21 * l13 + b.a22 * l23 + b.a23);
  list->baseAffine = composed;
  // Opacities multiply.
  const int32_t tl = std::clamp(savedTransparency, 0, 256);
  // Works on opacities, 256 minus the step. Two steps of 128 give 256 - (128 * 128 >> 8) = 192, a
  // quarter opaque.
  list->baseTransparency = 256 - (((256 - tl) * (256 - t)) >> 8);
  DrawContent(list);
  list->baseAffine = saved;
  list->baseTransparency = std::min(savedTransparency, 256);
}

bool S3DCanvasBasicController::HitTest(double, double) { return false; }
bool S3DCanvasBasicController::OnMouseMove(float, float) { return false; }
void S3DCanvasBasicController::OnMouseLeave() {}
bool S3DCanvasBasicController::OnMouseWheel(float, float, float) { return false; }
bool S3DCanvasBasicController::OnButtonDown(float, float, int32_t) { return false; }
bool S3DCanvasBasicController::OnButtonUp(float, float, int32_t) { return false; }

}  // namespace MovenaGL
