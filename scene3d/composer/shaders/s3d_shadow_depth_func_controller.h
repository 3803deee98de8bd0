// The depth test its owner's items draw with, chosen per kind of render pass, and the depth
// test of the translucent instances an instancing item draws, split off each batch's opaque
// leading run.
#pragma once

#include <cstdint>
#include <vector>

#include "scene3d/composer/controller/s3d_controller.h"
#include "scene3d/items/instancing/s3d_item_instancing_serializer.h"

namespace MovenaGL {

class S3DShadowDepthFuncController : public S3DSceneComposer::Controller,
                                     public S3DItemInstancingSerializer::MultiRenderer {
  BSL_DECLARE_RUNTIME_CLASS(S3DShadowDepthFuncController)

 public:
  using ItemSerializer = S3DSceneComposer::ItemSerializer;
  enum Index : int64_t {
    indexMainDepth,
    indexShadowDepth,
    indexEnvironmentDepth,
    indexMultiPassDepth,
    indexTransparentDepth,
    kIndexCount
  };
  // The render context's depth modes; 0 leaves the renderer's own choice.
  enum DepthMode : int32_t { depthDefault, depthWrite, depthCompare, depthCompareGreater, depthNoTest };

  S3DShadowDepthFuncController();
  ~S3DShadowDepthFuncController() override;

  const wchar_t *GetStringValue(int64_t index) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override;

  void OnBeforeRenderModel(S3DRenderContextInterface *context, int32_t phase, ItemSerializer *item, void *scene,
                           void *y) override;
  // Draws the translucent tail of every batch itself and leaves the opaque runs to the caller.
  bool PrepareMultiRender(void *argument, S3DRenderContextInterface *context, S3DItemInstancingSerializer &record,
                          int32_t kind, S3DItemInstancingSerializer::DrawRecord &draw) override;

  int32_t GetDepthMode(int64_t index) const { return index >= 0 && index < kIndexCount ? modes_[index] : 0; }
  uint64_t GetCopyCapacity() const { return matrices_.capacity(); }

 private:
  // Room for count instances in both copies; false when it cannot be had.
  bool ReserveCopies(uint64_t count);

  int32_t modes_[kIndexCount] = {};
  std::vector<S3DInstanceMatrix> matrices_;
  std::vector<Color3D> colours_;
};

}  // namespace MovenaGL
