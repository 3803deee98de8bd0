/*
 * Resolves an image name to one of the composer's image assets and adds that image to the canvas's
 * draw list with the chosen smoothing and colour effect. SetStringValue stores the name and
 * BindImage looks it up, again whenever CollectSequenceFlags is asked to with bit 0. The result is
 * a pair that has to change together: image_ for drawing and imageHold_ for keeping the asset
 * alive. Without an image, DrawContent and ApplyRefCenter do nothing.
 */
#include "scene3d/items/canvas/s3d_canvas_image_controller.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/image/mgl_image_types.h"
#include "common/movenagl/paint/mgl_draw_image_param_list.h"
#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/resource/s3d_resource_container.h"
#include "scene3d/composer/serializer/s3d_item_serializer.h"
#include "system/string/s_string_array.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;

BSLObject *CreateImageController() {
  return static_cast<C::Controller *>(new S3DCanvasImageController);
}

constexpr uint32_t kC1 = 1u << C::attrCategoryShift;
// Indexed by ColorEffect, so the order has to match that enum.
const wchar_t *const kEffects[3] = {L"no", L"mul", L"add"};

uint32_t ColorComponent(double value) {
  // std::clamp lets NaN through, and converting NaN to an integer is undefined, so it is caught
  // here. Other values are rounded and bounded: 127.6 gives 128, 300 gives 255 and -4 gives 0.
  if (std::isnan(value)) return 0;
  return static_cast<uint32_t>(std::clamp(std::round(value), 0.0, 255.0));
}

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DCanvasImageController, "MovenaGL::S3DCanvasImageController", CreateImageController,
                              S3DCanvasBasicController)

S3DCanvasImageController::S3DCanvasImageController() : S3DCanvasBasicController(L"canvas_image") {
  // The append order has to follow ImageIndex, from image at 6 to cmd_ref_center at 10, because
  // the accessors select parameters by those numbers.
  AppendParameter({L"image", C::typeSelector, C::attrStringEnumeration | kC1, L"画像", nullptr, 0, 0});
  AppendParameter({L"smoothing", C::typeBoolean, kC1, L"ピクセル補完", nullptr, 0, 0});
  AppendParameter({L"color_effect_type", C::typeSelector, C::attrStringEnumeration | kC1, L"色効果タイプ", nullptr, 0, 0});
  AppendParameter({L"effect_color", C::typeColor, kC1, L"効果色", nullptr, 0, 0});
  AppendParameter({L"cmd_ref_center", C::typeBoolean, C::attrConstant | C::attrEditorCommand | kC1,
                   L"基準座標を画像情報から反映", nullptr, 0, 0});
}

S3DCanvasImageController::~S3DCanvasImageController() { imageHold_.Detach(); }

// A missing composer, an empty name, an unknown asset and an asset of another class all end the
// same way, with image_ null and nothing held.
void S3DCanvasImageController::BindImage() {
  C::ItemSerializer *owner = GetOwner();
  S3DSceneComposer *composer = owner != nullptr ? owner->GetComposer() : nullptr;
  C::ResourceContainer *container = composer != nullptr && imageName_.GetLength() != 0
                                        ? composer->GetResourceAssets().FindResource(imageName_.GetWideCharArray())
                                        : nullptr;
  MGLImageObject *image = container != nullptr ? BSLCast<MGLImageObject>(container->GetObject()) : nullptr;
  // This local reference outlasts the switch below, so the old target is not let go until image_
  // has stopped pointing at its image.
  SSystem::SSyncReference previous(imageHold_.GetTarget());
  imageHold_.Attach(image != nullptr ? container->GetTarget() : nullptr);
  image_ = image;
}

S3DSceneComposer::Vector3 S3DCanvasImageController::GetVectorValue(int64_t index) {
  if (index != indexEffectColor) return S3DCanvasBasicController::GetVectorValue(index);
  // Unpacks the colour into components from 0 to 255, highest byte first: 0x204060 gives 32, 64,
  // 96.
  return Vector3{{static_cast<double>((effectColor_ >> 16) & 0xFF), static_cast<double>((effectColor_ >> 8) & 0xFF),
                  static_cast<double>(effectColor_ & 0xFF)}};
}

void S3DCanvasImageController::SetVectorValue(int64_t index, const Vector3 &value) {
  if (index != indexEffectColor) return S3DCanvasBasicController::SetVectorValue(index, value);
  // The reverse of GetVectorValue: (255, 128, 0) is stored as 0xFF8000. Each component is bounded
  // to one byte first, so none can spill into its neighbour.
  effectColor_ = ColorComponent(value.v[0]) << 16 | ColorComponent(value.v[1]) << 8 | ColorComponent(value.v[2]);
}

bool S3DCanvasImageController::GetBooleanValue(int64_t index) {
  return index == indexSmoothing ? smoothing_ : S3DCanvasBasicController::GetBooleanValue(index);
}

void S3DCanvasImageController::SetBooleanValue(int64_t index, bool value) {
  switch (index) {
    case indexSmoothing: smoothing_ = value; break;
    // A command that runs whatever value is passed; nothing is stored for it.
    case indexRefCenter: ApplyRefCenter(); break;
    default: S3DCanvasBasicController::SetBooleanValue(index, value); break;
  }
}

const wchar_t *S3DCanvasImageController::GetStringValue(int64_t index) {
  switch (index) {
    case indexImage: return imageName_.GetLength() != 0 ? imageName_.GetWideCharArray() : nullptr;
    case indexColorEffectType:
      // The range check protects the array access; a value outside the enum reads as null.
      return colorEffect_ >= effectNone && colorEffect_ <= effectAdd ? kEffects[colorEffect_] : nullptr;
    default: return HasSequencer(index) ? Controller::GetStringValue(index) : nullptr;
  }
}

void S3DCanvasImageController::SetStringValue(int64_t index, const wchar_t *text) {
  switch (index) {
    case indexImage:
      // An unchanged name skips the lookup; CollectSequenceFlags is the way to repeat it for the
      // same name.
      if (imageName_.Compare(text != nullptr ? text : L"") == 0) return;
      imageName_.AssignWide(text != nullptr ? text : L"");
      BindImage();
      return;
    case indexColorEffectType:
      for (int32_t i = 0; i < 3; ++i) {
        // Null or unknown text matches no name and leaves the current effect in place.
        if (text != nullptr && std::wcscmp(text, kEffects[i]) == 0) colorEffect_ = i;
      }
      return;
    default:
      if (HasSequencer(index)) Controller::SetStringValue(index, text);
      return;
  }
}

bool S3DCanvasImageController::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  switch (index) {
    case indexImage: {
      C::ItemSerializer *owner = GetOwner();
      S3DSceneComposer *composer = owner != nullptr ? owner->GetComposer() : nullptr;
      if (composer == nullptr) return true;
      S3DSceneComposer::ListResourceIDsOfClass(composer->GetResourceAssets(), choices,
                                               &MGLImageObject::kClassRecord, true);
      // The asset names are sorted for the selector, while the effect names below keep the order
      // of the enum.
      S3DSceneComposer::SortStringList(choices);
      return true;
    }
    case indexColorEffectType:
      for (const wchar_t *name : kEffects) choices.AddCopy(SSystem::SString(name));
      return true;
    default: return false;
  }
}

const wchar_t *S3DCanvasImageController::GetParameterCategoryName(uint32_t category) {
  switch (category) {
    case 0: return L"基本設定";
    case 1: return L"画像設定";
    default: return nullptr;
  }
}

// The base class's flags are returned as they are; binding the image does not add to them.
uint32_t S3DCanvasImageController::CollectSequenceFlags(int32_t frame, BSLObject *item, uint32_t request) {
  const uint32_t flags = S3DCanvasBasicController::CollectSequenceFlags(frame, item, request);
  // A controller read before its assets were loaded finds its image now.
  if ((request & 1) != 0) BindImage();
  return flags;
}

void S3DCanvasImageController::DrawContent(MGLDrawImageParamList *list) {
  if (image_ == nullptr) return;
  MGLPaintParam param{};
  // The two colour effects exclude each other, so at most one of the colour flags joins these, and
  // the colour is filled in only along with its flag.
  param.nFlags = paintDelayable | (smoothing_ ? paintSmoothStretch : 0u);
  if (colorEffect_ == effectMultiply) param.nFlags |= paintApplyColorMul;
  if (colorEffect_ == effectAdd) param.nFlags |= paintApplyColorAdd;
  if (colorEffect_ == effectMultiply || colorEffect_ == effectAdd) param.rgbColorParam = effectColor_;
  // Null stands where a source rectangle could go, so no part of the image is singled out.
  list->AddImage(param, image_, nullptr);
}

void S3DCanvasImageController::ApplyRefCenter() {
  if (image_ == nullptr) return;
  MGLImageBufferInfo info{};
  // Zero means success; on failure both the position and the centre stay untouched.
  if (image_->GetImageInfo(&info) != 0) return;
  const double x0 = info.ptOriginX, y0 = info.ptOriginY;
  // The image keeps its place on the canvas.
  position_[0] = x0 - center_[0] + position_[0];
  // The position must be moved before center_ is overwritten, because the shift is the new centre
  // minus the old one. With centre 0, position 100 and an image origin of 32, the position becomes
  // 132 and the centre 32, so position minus centre is still 100.
  position_[1] = y0 - center_[1] + position_[1];
  center_[0] = x0;
  center_[1] = y0;
}

}  // namespace MovenaGL
