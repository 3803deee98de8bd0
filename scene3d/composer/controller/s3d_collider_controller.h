// Adds the markers of its item's model to the scene's collision whenever the item is added to
// one: markers chosen by kind and by the beginning of their id, with collider flags of their own.
#pragma once

#include <cstdint>

#include "scene3d/composer/controller/s3d_controller.h"
#include "system/string/s_string.h"

namespace MovenaGL {

class S3DSceneComposer::ColliderController : public S3DSceneComposer::Controller {
  BSL_DECLARE_RUNTIME_CLASS(ColliderController)

 public:
  enum Index : int64_t { indexMarkerType = 0, indexLeadID = 1, indexColliderFlags = 2 };
  static constexpr int32_t kMarkerKindCount = 5;
  // The collider word's bits from here up are the collider flags.
  static constexpr uint32_t kFlagShift = 22;

  ColliderController();
  ~ColliderController() override;

  int32_t GetIntegerValue(int64_t index) override;
  const wchar_t *GetStringValue(int64_t index) override;
  void SetIntegerValue(int64_t index, int32_t value) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override;

  void OnRenderCollision(void *x, ItemSerializer *item, S3DRenderBufferInterface *collision) override;

  int32_t GetMarkerKind() const { return markerKind_; }

 private:
  int32_t markerKind_ = -1;
  SSystem::SString leadID_;
  int32_t colliderFlags_ = 0x10;
};

}  // namespace MovenaGL
