// The "partial_renderer" controller of a model item: in one more render class its item draws
// only the meshes that carry the chosen mesh flags; in every other class those flags join the
// item's render flags. Each draw's changes are undone after it.
#pragma once

#include <cstdint>

#include "scene3d/composer/controller/s3d_controller.h"

namespace MovenaGL {

class S3DModelPartialRenderController : public S3DSceneComposer::Controller {
  BSL_DECLARE_RUNTIME_CLASS(S3DModelPartialRenderController)

 public:
  enum Index : int64_t {
    indexRenderClass = 0,
    indexRenderPriority,
    indexPartialFlag0,
    indexPartialFlag3 = indexPartialFlag0 + 3,
  };
  static constexpr uint32_t kDefaultRenderClass = 14;  // "effect_item"

  S3DModelPartialRenderController();

  uint32_t GetRenderClass() const { return renderClass_; }
  uint64_t GetTargetFlags() const { return flags_[0] | flags_[1] | flags_[2] | flags_[3]; }

  int32_t GetIntegerValue(int64_t index) override;
  void SetIntegerValue(int64_t index, int32_t value) override;
  const wchar_t *GetStringValue(int64_t index) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override;
  void OnBeforeRenderModel(S3DRenderContextInterface *context, int32_t phase, S3DSceneComposer::ItemSerializer *item,
                           void *x, void *y) override;
  void OnAfterRenderModel(S3DRenderContextInterface *context, int32_t phase, S3DSceneComposer::ItemSerializer *item,
                          void *x, void *y) override;

 private:
  void SetRenderClass(uint32_t renderClass);

  uint32_t renderClass_ = kDefaultRenderClass;
  int32_t renderPriority_ = 5;
  uint64_t flags_[4] = {0, 0, 0, 0};
  uint64_t savedRenderFlags_ = 0;
  uint64_t savedMask_ = 0;
};

}  // namespace MovenaGL
