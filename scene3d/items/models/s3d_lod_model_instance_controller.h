// The "lod_instance_renderer" controller of a multi-model item: of each instanced draw it keeps
// the near instances for the item's own model and draws the far ones with a cheaper model of
// the composition's resources, both in a band past the change-over distance; a billboard model
// is turned about its up axis towards the camera.
#pragma once

#include <cstdint>
#include <vector>

#include "scene3d/composer/controller/s3d_controller.h"
#include "scene3d/items/instancing/s3d_item_instancing_serializer.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "system/object/s_reference.h"
#include "system/string/s_string.h"

namespace MovenaGL {

class S3DLODModelInstanceController : public S3DSceneComposer::Controller,
                                      public S3DItemInstancingSerializer::MultiRenderer {
  BSL_DECLARE_RUNTIME_CLASS(S3DLODModelInstanceController)

 public:
  enum Index : int64_t {
    indexModel = 0,
    indexScale,
    indexDistance,
    indexBothBand,
    indexBillboard,
    indexRotationToAlpha,
    indexBillboardTop,
    indexBillboardFront,
    indexBillboardDip,
  };

  S3DLODModelInstanceController();
  ~S3DLODModelInstanceController() override;
  // A derived controller is written under its own tag.
  explicit S3DLODModelInstanceController(const wchar_t *tagName);

  S3DModelBuffer &GetLODModel() { return model_; }
  uint64_t GetFarCount() const { return farMatrices_.size(); }
  const S3DInstanceMatrix *GetFarMatrices() const { return farMatrices_.data(); }
  const Color3D *GetFarColours() const { return farColours_.data(); }

  S3DSceneComposer::Vector3 GetVectorValue(int64_t index) override;
  double GetRealValue(int64_t index) override;
  bool GetBooleanValue(int64_t index) override;
  const wchar_t *GetStringValue(int64_t index) override;
  void SetVectorValue(int64_t index, const S3DSceneComposer::Vector3 &value) override;
  void SetRealValue(int64_t index, double value) override;
  void SetBooleanValue(int64_t index, bool value) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override;
  uint32_t CollectSequenceFlags(int32_t frame, BSLObject *item, uint32_t request) override;

  // Splits the draw: the far instances drawn here, the near ones left in the record; false
  // when none is left.
  bool PrepareMultiRender(void *argument, S3DRenderContextInterface *context, S3DItemInstancingSerializer &record,
                          int32_t kind, S3DItemInstancingSerializer::DrawRecord &draw) override;
  // The far instances with the level-of-detail model; the buffer passed in is not drawn.
  virtual void DrawLODInstances(void *argument, S3DRenderContextInterface *context, S3DVertexBufferInterface *buffer,
                                uint64_t flags, int64_t first, int64_t end, uint64_t count,
                                const S3DInstanceMatrix *matrices, const Color3D *colours);

 protected:
  void LoadLODModel();

 private:
  void RewriteFarMatrices(const double g[9], const double t[3], const double camera[3], const double up[3]);

  SSystem::SString modelID_;
  S3DModelBuffer model_;
  SSystem::SSyncReference modelHold_;
  double scale_[3] = {1, 1, 1};
  double distance_ = 100;
  double band_ = 0;
  bool billboard_ = false;
  bool rotationToAlpha_ = false;
  double top_[3] = {0, -1, 0};
  double front_[3] = {0, 0, -1};
  double dip_ = 45;
  std::vector<S3DInstanceMatrix> farMatrices_;
  std::vector<Color3D> farColours_;
  std::vector<S3DInstanceMatrix> nearMatrices_;
  std::vector<Color3D> nearColours_;
  std::vector<uint64_t> nearValues_;
};

}  // namespace MovenaGL
