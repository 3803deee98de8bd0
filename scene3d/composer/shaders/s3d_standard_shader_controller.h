// Flat, Gouraud or Phong shading for the items of one render class: the low byte of the render
// context's shading flags, set before each such item draws.
#pragma once

#include <cstdint>

#include "scene3d/composer/shaders/s3d_common_shader_controller.h"

namespace MovenaGL {

class S3DStandardShaderController : public S3DCommonShaderController {
  BSL_DECLARE_RUNTIME_CLASS(S3DStandardShaderController)

 public:
  enum ShadingType : int32_t { shadingNone, shadingGouraud, shadingPhong };
  enum Index : int64_t { indexShadingType, indexTargetClass };

  S3DStandardShaderController();
  ~S3DStandardShaderController() override;

  const wchar_t *GetStringValue(int64_t index) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override;
  const wchar_t *GetParameterCategoryName(uint32_t category) override;

  void ApplyShading(S3DScene *scene, int32_t renderClass, S3DRenderContextInterface *context) override;

  int32_t GetShadingType() const { return shadingType_; }

 private:
  int32_t shadingType_ = shadingPhong;
};

}  // namespace MovenaGL
