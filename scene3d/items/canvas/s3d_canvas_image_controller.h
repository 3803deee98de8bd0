// A canvas controller that draws one image asset of the composer at its placement, smoothed or
// not, optionally multiplied by or added to a colour.
#pragma once

#include <cstdint>

#include "scene3d/items/canvas/s3d_canvas_basic_controller.h"
#include "system/object/s_reference.h"
#include "system/string/s_string.h"

namespace MovenaGL {

class MGLImageObject;

class S3DCanvasImageController : public S3DCanvasBasicController {
  BSL_DECLARE_RUNTIME_CLASS(S3DCanvasImageController)

 public:
  enum ImageIndex : int64_t {
    indexImage = 6,
    indexSmoothing,
    indexColorEffectType,
    indexEffectColor,
    indexRefCenter,
    indexImageEnd
  };
  enum ColorEffect : int32_t { effectNone, effectMultiply, effectAdd };

  S3DCanvasImageController();
  ~S3DCanvasImageController() override;

  Vector3 GetVectorValue(int64_t index) override;
  bool GetBooleanValue(int64_t index) override;
  const wchar_t *GetStringValue(int64_t index) override;
  void SetVectorValue(int64_t index, const Vector3 &value) override;
  void SetBooleanValue(int64_t index, bool value) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override;
  const wchar_t *GetParameterCategoryName(uint32_t category) override;
  uint32_t CollectSequenceFlags(int32_t frame, BSLObject *item, uint32_t request) override;

  MGLImageObject *GetImage() const { return image_; }
  uint32_t GetEffectColor() const { return effectColor_; }

 protected:
  void DrawContent(MGLDrawImageParamList *list) override;

 private:
  void BindImage();
  void ApplyRefCenter();

  SSystem::SString imageName_;
  MGLImageObject *image_ = nullptr;
  // The asset's holder, so that a replaced table entry does not free the image under us.
  SSystem::SSyncReference imageHold_;
  bool smoothing_ = true;
  int32_t colorEffect_ = effectNone;
  uint32_t effectColor_ = 0x808080;
};

}  // namespace MovenaGL
