// A canvas effector that post-processes the canvas image in up to four passes: a shift by an
// offset, a separable or radial Gaussian blur on the device's effect shaders, a colour multiply
// and a colour add. No pass reads and writes one image: passes alternate between the
// destination and the controller's work image.
#pragma once

#include <cstdint>

#include "common/movenagl/image/mgl_image.h"
#include "scene3d/composer/controller/s3d_controller.h"
#include "scene3d/items/canvas/s3d_canvas_interfaces.h"

namespace MovenaGL {

class S3DCanvasBlurEffectController : public S3DSceneComposer::Controller, public S3DCanvasSerializer::ImageEffector {
  BSL_DECLARE_RUNTIME_CLASS(S3DCanvasBlurEffectController)

 public:
  using Vector3 = S3DSceneComposer::Vector3;

  enum Index : int64_t {
    indexBlurType = 0,
    indexCenter,
    indexDirection,
    indexOffset,
    indexGauss,
    indexUnit,
    indexPower,
    indexBrightness,
    indexColorMul,
    indexColorAdd,
    indexEnd
  };
  enum BlurType : int32_t { blurNone, blurBiaxial, blurVector, blurRadial };

  S3DCanvasBlurEffectController();
  ~S3DCanvasBlurEffectController() override;

  Vector3 GetVectorValue(int64_t index) override;
  double GetRealValue(int64_t index) override;
  const wchar_t *GetStringValue(int64_t index) override;
  uint32_t GetValue(void *buffer, uint32_t size, int64_t index) override;
  void SetVectorValue(int64_t index, const Vector3 &value) override;
  void SetRealValue(int64_t index, double value) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  uint32_t SetValue(int64_t index, const void *buffer, uint32_t size) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override;
  bool IsParameterActive(int64_t index) override;

  bool IsEffective() override;
  MGLImageObject *ApplyEffect(S3DRenderContextInterface *context, MGLImageObject *destination,
                              MGLImageObject *source) override;

  int32_t GetBlurType() const { return blurType_; }
  uint32_t GetMultiplyColor() const { return colorMul_; }
  uint32_t GetAddColor() const { return colorAdd_; }
  MGLImage &GetWorkImage() { return workImage_; }

 private:
  // The image a pass from `current` renders into: the destination, or the work image when the
  // current image is the destination. Null when the work image cannot be made.
  MGLImageObject *PassTarget(MGLImageObject *current, MGLImageObject *destination);
  bool OffsetIsSet() const;

  int32_t blurType_ = blurBiaxial;
  double center_[3] = {0, 0, 0};
  double direction_[2] = {1, 0};
  double offset_[2] = {0, 0};
  double gauss_ = 4.0, unit_ = 1.0, power_ = 0.25, brightness_ = 1.0;
  uint32_t colorMul_ = 0xFFFFFF;
  uint32_t colorAdd_ = 0;
  MGLImage workImage_;
};

}  // namespace MovenaGL
