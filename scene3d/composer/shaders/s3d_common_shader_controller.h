// The base of the controllers that change how the items of one render class are drawn: the
// target class, the skip of the shadow-depth pass, and the before-draw hook that applies it.
#pragma once

#include <cstdint>

#include "scene3d/composer/controller/s3d_controller.h"

namespace SSystem {
class SStringArray;
}

namespace MovenaGL {

class S3DCommonShaderController : public S3DSceneComposer::Controller {
  BSL_DECLARE_RUNTIME_CLASS(S3DCommonShaderController)

 public:
  using ItemSerializer = S3DSceneComposer::ItemSerializer;
  // The render classes a target may name; -1 is every class.
  static constexpr uint32_t kTargetCount = 15;
  static const wchar_t *const kTargetNames[kTargetCount];
  static const int32_t kTargetClasses[kTargetCount];
  // The "target_class" descriptor every derived class appends.
  static const S3DSceneComposer::ParameterDescriptor kTargetDescriptor;

  explicit S3DCommonShaderController(const wchar_t *tagName);
  ~S3DCommonShaderController() override;

  void OnBeforeRenderModel(S3DRenderContextInterface *context, int32_t phase, ItemSerializer *item, void *scene,
                           void *y) override;
  virtual void ApplyShading(S3DScene *scene, int32_t renderClass, S3DRenderContextInterface *context) = 0;

  int32_t GetTargetClass() const { return targetClass_; }
  bool SkipsShadowPass() const { return skipInShadowPass_; }

 protected:
  // Appends the "target_class" descriptor and remembers where it stands.
  void AppendTargetParameter();
  bool IsTargetIndex(int64_t index) const { return targetIndex_ >= 0 && index == targetIndex_; }
  // The name of the current target, or null for a number the table lacks.
  const wchar_t *GetTargetName() const;
  // An exact name stores its class; anything else keeps the target.
  void SetTargetName(const wchar_t *text);
  static void ListTargetNames(SSystem::SStringArray &choices);

  bool skipInShadowPass_ = true;
  int32_t targetIndex_ = -1;
  int32_t targetClass_ = -1;
};

}  // namespace MovenaGL
