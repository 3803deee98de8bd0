/*
 * Holds the settings of a canvas post-effect and runs them as a chain of draws. The accessors map
 * the composer's indexed parameters onto the fields, colours as packed 24-bit values and
 * two-component vectors as raw doubles. IsEffective tells whether the settings would change the
 * picture; ApplyEffect shifts, blurs, multiplies and adds, in that order, each step starting from
 * the result of the one before. The final picture can lie in the destination, the work image or
 * the source, so a caller has to go by the returned pointer.
 */
#include "scene3d/items/canvas/s3d_canvas_blur_effect_controller.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>

#include "common/movenagl/image/mgl_image_types.h"
#include "common/movenagl/opengl/device/s3d_render_device.h"
#include "common/movenagl/opengl/effect/s3d_effect_shader_interfaces.h"
#include "common/movenagl/render/context/s3d_render_context_interface.h"
#include "common/movenagl/render/s3d_custom_shader.h"
#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "system/string/s_string_array.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;

// The class has two bases; the cast settles that the BSLObject pointer is reached through
// Controller.
BSLObject *CreateBlurEffect() { return static_cast<C::Controller *>(new S3DCanvasBlurEffectController); }

constexpr uint32_t kC1 = 1u << C::attrCategoryShift;
// Indexed by BlurType, so the order must stay that of the enum: GetStringValue reads by number and
// SetStringValue stores the position it found.
const wchar_t *const kBlurTypes[4] = {L"no", L"biaxial", L"vector", L"radial"};

// Packs three components into 24 bits, the first one highest: {255, 127.5, -3} gives 255, 128 and
// 0, hence 0xFF8000.
uint32_t ColorOf(const C::Vector3 &value) {
  uint32_t packed = 0;
  for (int i = 0; i < 3; ++i) {
    const double v = value.v[i];
    // NaN is sorted out first because clamp would pass it on to lround, which has no defined
    // result for it. The clamp to -1..256 keeps huge values within long; the next line brings the
    // two outer values back to 0 and 255.
    const long c = std::isnan(v) ? 0 : std::lround(std::clamp(v, -1.0, 256.0));
    packed = packed << 8 | static_cast<uint32_t>(std::clamp<long>(c, 0, 255));
  }
  return packed;
}

// The inverse of ColorOf for stored values: 0xFF8000 becomes {255, 128, 0}. Bits above the lower
// 24 are ignored.
C::Vector3 VectorOf(uint32_t colour) {
  return C::Vector3{{static_cast<double>((colour >> 16) & 0xFF), static_cast<double>((colour >> 8) & 0xFF),
                     static_cast<double>(colour & 0xFF)}};
}

// Gives two views of one shader: the object to attach, through `shader`, and the interface that
// takes its settings, as the result. The result is null without a device, when creation fails or
// when the shader lacks that interface, so callers test the result before they attach anything.
template <class Face>
Face *EffectShaderOf(S3DRenderDevice *device, const wchar_t *name, S3DCustomShader **shader) {
  *shader = device != nullptr ? device->CreateEffectShader(name) : nullptr;
  return *shader != nullptr ? static_cast<Face *>((*shader)->DynamicCast(&Face::kClassRecord)) : nullptr;
}

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DCanvasBlurEffectController, "MovenaGL::S3DCanvasBlurEffectController",
                              CreateBlurEffect, S3DSceneComposer::Controller, S3DCanvasSerializer::ImageEffector)

S3DCanvasBlurEffectController::S3DCanvasBlurEffectController() : Controller(L"canvas_blur_effector") {
  // The parameters are appended in the order of Index, blur_type as 0 to color_add as 9, the
  // numbers the accessors below switch on. One inserted in the middle needs the enum changed with
  // it.
  AppendParameter({L"blur_type", C::typeSelector,
                   C::attrConstant | C::attrStringEnumeration | C::attrUIOnlyEnumeration | C::attrDynamicValidation,
                   L"ブラータイプ", nullptr, 0, 0});
  AppendParameter({L"center_pos", C::typePosition, C::attrGlobalTransform, L"放射中心座標", nullptr, 0, 0});
  AppendParameter({L"blur_direction", C::typeVector2, 0, L"ぼかしベクトル", nullptr, 0, 0});
  AppendParameter({L"blur_offset", C::typeVector2, 0, L"オフセット座標", nullptr, 0, 0});
  AppendParameter({L"blur_gauss", C::typeScalar, C::attrUIScalarSlider, L"ガウス値", nullptr, 0, 20});
  AppendParameter({L"blur_unit", C::typeScalar, C::attrUIScalarSlider, L"距離単位", L"サンプリングの距離単位", 1, 4});
  AppendParameter({L"blur_power", C::typeScalar, C::attrUIScalarSlider, L"距離乗数", nullptr, 0, 1});
  AppendParameter({L"brightness", C::typeScalar, C::attrUIScalarSlider, L"輝度", nullptr, 0, 2});
  AppendParameter({L"color_mul", C::typeColor, 0, L"色乗算", nullptr, 0, 0});
  AppendParameter({L"color_add", C::typeColor, 0, L"色加算", nullptr, 0, 0});
  (void)kC1;
}

S3DCanvasBlurEffectController::~S3DCanvasBlurEffectController() { workImage_.ReleaseBuffer(); }

// ---- Parameters ----

S3DSceneComposer::Vector3 S3DCanvasBlurEffectController::GetVectorValue(int64_t index) {
  switch (index) {
    case indexCenter: return Vector3{{center_[0], center_[1], center_[2]}};
    case indexColorMul: return VectorOf(colorMul_);
    case indexColorAdd: return VectorOf(colorAdd_);
    default: return Vector3{};
  }
}

void S3DCanvasBlurEffectController::SetVectorValue(int64_t index, const Vector3 &value) {
  switch (index) {
    case indexCenter:
      for (int i = 0; i < 3; ++i) center_[i] = value.v[i];
      break;
    // Colours are kept rounded and limited, so reading one back may differ from what was set:
    // 127.5 returns as 128.
    case indexColorMul: colorMul_ = ColorOf(value); break;
    case indexColorAdd: colorAdd_ = ColorOf(value); break;
    default: break;
  }
}

double S3DCanvasBlurEffectController::GetRealValue(int64_t index) {
  switch (index) {
    case indexGauss: return gauss_;
    case indexUnit: return unit_;
    case indexPower: return power_;
    case indexBrightness: return brightness_;
    default: return 0;
  }
}

void S3DCanvasBlurEffectController::SetRealValue(int64_t index, double value) {
  switch (index) {
    case indexGauss: gauss_ = value; break;
    case indexUnit: unit_ = value; break;
    case indexPower: power_ = value; break;
    case indexBrightness: brightness_ = value; break;
    default: break;
  }
}

const wchar_t *S3DCanvasBlurEffectController::GetStringValue(int64_t index) {
  if (index != indexBlurType) return nullptr;
  return blurType_ >= blurNone && blurType_ <= blurRadial ? kBlurTypes[blurType_] : nullptr;
}

void S3DCanvasBlurEffectController::SetStringValue(int64_t index, const wchar_t *text) {
  // The match is exact and case-sensitive; a text that is none of the four names leaves the
  // current type as it was.
  if (index != indexBlurType || text == nullptr) return;
  for (int32_t i = 0; i < 4; ++i) {
    if (std::wcscmp(text, kBlurTypes[i]) == 0) blurType_ = i;
  }
}

// Serves the two vectors that are passed as raw memory, two doubles or 16 bytes each. A null
// buffer asks for the size needed; a buffer of another size gets nothing and the result is 0.
uint32_t S3DCanvasBlurEffectController::GetValue(void *buffer, uint32_t size, int64_t index) {
  const double *source = index == indexDirection ? direction_ : index == indexOffset ? offset_ : nullptr;
  if (source == nullptr) return 0;
  if (buffer == nullptr) return 16;
  if (size != 16) return 0;
  std::memcpy(buffer, source, 16);
  return 16;
}

// Returns the bytes taken, 16 or 0. Unlike GetValue, a null buffer is no size query here but a
// refusal.
uint32_t S3DCanvasBlurEffectController::SetValue(int64_t index, const void *buffer, uint32_t size) {
  double *target = index == indexDirection ? direction_ : index == indexOffset ? offset_ : nullptr;
  if (target == nullptr || buffer == nullptr || size != 16) return 0;
  std::memcpy(target, buffer, 16);
  return 16;
}

bool S3DCanvasBlurEffectController::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  if (index != indexBlurType) return false;
  for (const wchar_t *name : kBlurTypes) choices.AddCopy(SSystem::SString(name));
  return true;
}

// Says which settings matter for the chosen blur: the direction for the vector type, centre and
// power for the radial one, the remaining blur settings for any type but none. The offset, the
// colours and the type itself stay active throughout.
bool S3DCanvasBlurEffectController::IsParameterActive(int64_t index) {
  switch (index) {
    case indexGauss:
    case indexUnit:
    case indexBrightness: return blurType_ != blurNone;
    case indexCenter:
    case indexPower: return blurType_ == blurRadial;
    case indexDirection: return blurType_ == blurVector;
    default: return true;
  }
}

// ---- The effect ----

bool S3DCanvasBlurEffectController::OffsetIsSet() const { return std::hypot(offset_[0], offset_[1]) > 0.01; }

// White as multiplier and black as addend change nothing, so they do not count. Brightness does
// not count by itself, as it reaches the image only as the weight scale of a blur. With the
// default fields the biaxial blur and a deviation of 4 already make this true.
bool S3DCanvasBlurEffectController::IsEffective() {
  if (colorMul_ != 0xFFFFFF || colorAdd_ != 0) return true;
  if (blurType_ != blurNone && gauss_ != 0) return true;
  return OffsetIsSet();
}

MGLImageObject *S3DCanvasBlurEffectController::PassTarget(MGLImageObject *current, MGLImageObject *destination) {
  if (current != destination) return destination;
  MGLImageBufferInfo info{};
  // A failed query leaves the size at zero, which the bound check then refuses.
  if (destination == nullptr || destination->GetImageInfo(&info) != 0) info = MGLImageBufferInfo{};
  // The work image takes the destination's bound: the sizes come from the canvas.
  if (info.width == 0 || info.height == 0 || info.width > 8192 || info.height > 8192) return nullptr;
  MGLImageBufferInfo work{};
  // The work image is kept between calls and remade only when the destination's size has changed.
  if (workImage_.GetImageInfo(&work) != 0 || work.width != info.width || work.height != info.height) {
    workImage_.ReleaseBuffer();
    MGLImageBufferInfo format{};
    format.format = formatDefaultRGBA;
    format.depth = 32;
    format.width = info.width;
    format.height = info.height;
    if (workImage_.CreateBuffer(&format, 256, 1, 0) != 0) return nullptr;
  }
  return &workImage_;
}

MGLImageObject *S3DCanvasBlurEffectController::ApplyEffect(S3DRenderContextInterface *context,
                                                           MGLImageObject *destination, MGLImageObject *source) {
  // Without a context or a source nothing is drawn and the source goes back as it came, null
  // included.
  if (context == nullptr || source == nullptr) return source;
  MGLImageObject *current = source;
  // One pass: the current image drawn with the parameters into a cleared target.
  auto pass = [&](const MGLPaintParam &param, bool keepAttached) {
    // A pass without a target is skipped and `current` stays, so the following steps carry on from
    // the last good picture.
    MGLImageObject *target = PassTarget(current, destination);
    if (target == nullptr) return false;
    context->AttachTargetImage(target, nullptr, nullptr);
    // The target may still hold the picture of an earlier pass, and a shifted image does not cover
    // all of it; the clear keeps old pixels from showing at the edges.
    context->FillClearTarget(0, 0);
    context->DrawImage(&param, current, nullptr);
    if (!keepAttached) context->DetachTargetImage();
    // Moved on only after the draw, which still reads the old image. With a separate source, an
    // offset, a biaxial blur and a multiply go to destination, work, destination, work, and the
    // work image is returned.
    current = target;
    return true;
  };

  if (OffsetIsSet()) {
    MGLPaintParam param{};
    param.nFlags = 0x150;
    // The position is 16.16 fixed point: 1.5 becomes 98304. The limit of 32767 keeps the product
    // at 2147418112 or less, inside int32_t.
    param.ptPaintX = static_cast<int32_t>(std::llround(std::clamp(offset_[0], -32767.0, 32767.0) * 65536));
    param.ptPaintY = static_cast<int32_t>(std::llround(std::clamp(offset_[1], -32767.0, 32767.0) * 65536));
    pass(param, false);
  }

  S3DRenderDevice *device = context->GetRenderDeviceObject();
  // Without a device only the blur is left out; offset and colours still apply.
  if (device != nullptr && blurType_ != blurNone) {
    S3DCustomShader *shader = nullptr;
    MGLPaintParam param{};
    param.nFlags = 0x10;
    if (blurType_ == blurRadial) {
      if (auto *radial = EffectShaderOf<S3DGaussianRadialBlurShaderInterface>(device, L"GAUSSIAN_RADIAL_BLUR_X9",
                                                                              &shader)) {
        radial->SetDeviation(gauss_);
        radial->SetRadialCenter(center_[0], center_[1]);
        radial->SetWeightScale(brightness_);
        radial->SetSamplingUnit(1.0f);
        radial->SetBlurScale(unit_, power_);
        context->AttachCustomShader(shader);
        pass(param, false);
        // The shader is detached at once, or the colour steps that follow would be drawn through
        // the blur as well.
        context->AttachCustomShader(nullptr);
      }
    } else if (auto *blur = EffectShaderOf<S3DGaussianBlurShaderInterface>(device, L"GAUSSIAN_BLUR_1X9", &shader)) {
      blur->SetDeviation(gauss_);
      blur->SetWeightScale(brightness_);
      context->AttachCustomShader(shader);
      if (blurType_ == blurBiaxial) {
        // A two-dimensional Gaussian splits into two one-dimensional ones: first along y here,
        // then along x in the pass shared with the vector type. One shader serves both, so its
        // direction is changed between the passes.
        blur->SetSamplingDirection(0, unit_);
        pass(param, false);
        blur->SetSamplingDirection(unit_, 0);
      } else {
        const double length = std::hypot(direction_[0], direction_[1]);
        // Brings the direction to the length of the unit: (3, 4) with unit 2 has length 5 and
        // scale 0.4, giving (1.2, 1.6). A zero vector would divide by zero; it stays (0, 0)
        // whatever the scale.
        const double scale = length != 0 ? unit_ / length : unit_;
        blur->SetSamplingDirection(direction_[0] * scale, direction_[1] * scale);
      }
      pass(param, false);
      context->AttachCustomShader(nullptr);
    }
  }

  const bool multiply = colorMul_ != 0xFFFFFF, add = colorAdd_ != 0;
  bool attached = false;
  if (multiply) {
    MGLPaintParam param{};
    param.nFlags = 0x820110;
    param.rgbColorParam = 0xFF000000u | colorMul_;
    // The target stays attached so that the add below can fill it without another pass; false when
    // the pass found no target.
    attached = pass(param, true);
  }
  if (add) {
    // Without a multiply pass the current image is filled in place.
    if (!attached) attached = context->AttachTargetImage(current, nullptr, nullptr) == 0;
    if (attached) {
      MGLImageBufferInfo info{};
      // A failed query makes the rectangle empty, so nothing is added.
      if (current->GetImageInfo(&info) != 0) info = MGLImageBufferInfo{};
      context->FillRectangle(0, 0, static_cast<int32_t>(std::min<uint32_t>(info.width, INT32_MAX)),
                             static_cast<int32_t>(std::min<uint32_t>(info.height, INT32_MAX)), colorAdd_, 0x100, 0.0);
    }
  }
  // One detach serves both colour steps, whichever of them left the target attached.
  if (attached) context->DetachTargetImage();
  return current;
}

}  // namespace MovenaGL
