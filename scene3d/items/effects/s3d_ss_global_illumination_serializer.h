// Screen-space ambient occlusion and indirect light: a sampling pass into the scene's first
// work image, possibly at a reduced size, then a pass that blends it over the frame. It can
// first render three 120-degree views around the camera, so that the sampling also sees what
// lies off screen.
#pragma once

#include <cstdint>
#include <memory>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/opengl/view/s3d_matrix.h"
#include "scene3d/items/effects/s3d_common_effector_item_serializer.h"
#include "scene3d/scene/graph/s3d_scene_camera.h"

namespace MovenaGL {

class S3DSSGlobalIlluminationSerializer : public S3DCommonEffectorItemSerializer, public S3DScene::Effector {
  BSL_DECLARE_RUNTIME_CLASS(S3DSSGlobalIlluminationSerializer)

 public:
  enum Index : int64_t {
    indexWriteEmission = 21,
    indexAOReach = 22,
    indexAOSamplingCount = 23,
    indexGISamplingCount = 24,
    indexSamplingScale = 25,
    indexGILuminousness = 26,
    indexAOBlendRatio = 27,
    indexAOShadeColor = 28,
    indexGIBlendRatio = 29,
    indexMakePanorama = 30,
    indexPanoramaSize = 31,
    indexFirstPanoramaClass = 32,  // "panorama_ref_backscape" .. "panorama_ref_layered2"
    indexLastPanoramaClass = 43,
  };
  static constexpr int32_t kPanoramaPhase = 4;
  static constexpr int64_t kMaxSamplingCount = 200;
  // The panorama is three views side by side: no side may pass a scene file's bound.
  static constexpr int32_t kMaxPanoramaSize = 8192 / 3;
  static constexpr uint64_t kPanoramaImageFlags = 0x148;

  static const ParameterDescriptorTable kGlobalIlluminationTable;
  // Makes the context the panorama is drawn through when there is none; tests replace it.
  static S3DRenderContextInterface *(*panoramaContextFactory)();

  S3DSSGlobalIlluminationSerializer();
  ~S3DSSGlobalIlluminationSerializer() override;

  double GetRealValue(int64_t index) override;
  void SetRealValue(int64_t index, double value) override;
  int32_t GetIntegerValue(int64_t index) override;
  void SetIntegerValue(int64_t index, int32_t value) override;
  bool GetBooleanValue(int64_t index) override;
  void SetBooleanValue(int64_t index, bool value) override;
  Vector3 GetVectorValue(int64_t index) override;
  void SetVectorValue(int64_t index, const Vector3 &value) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override;
  const wchar_t *GetParameterCategoryName(uint32_t category) override;

  // Phase 4 draws the panorama, phase 2 registers; neither while both blends are faint.
  void OnRenderPhase(S3DScene *scene, int32_t phase) override;

  uint32_t GetLayerMask() override;
  int32_t Apply(S3DScene *scene, S3DRenderContextInterface *context, MGLImageObject *const *images, uint32_t count,
                MGLImageObject *depth) override;

  // Whether either blend is strong enough to be worth a pass.
  bool IsActive() const { return aoBlend_ > 0.004 || giBlend_ > 0.004; }
  uint32_t GetPanoramaClasses() const { return panoramaClasses_; }
  MGLImage &GetPanoramaColor() { return panoramaColor_; }
  MGLImage &GetPanoramaEmission() { return panoramaEmission_; }
  MGLImage &GetPanoramaDepth() { return panoramaDepth_; }
  S3DScene::Camera &GetPanoramaCamera() { return panoramaCamera_; }
  S3DRenderContextInterface *GetPrivateContext() const { return context_.get(); }

 private:
  void RenderPanorama(S3DScene *scene);

  double aoReach_ = 200.0;
  int64_t aoSamplingCount_ = 32;
  int64_t giSamplingCount_ = 16;
  int64_t samplingScale_ = 1;
  double giLuminousness_ = 0.1;
  double aoBlend_ = 0.5;
  double giBlend_ = 0.5;
  uint32_t aoShadeColor_ = 0;
  bool writeEmission_ = false;
  bool makePanorama_ = false;
  uint32_t panoramaClasses_ = 0x3FFC0;
  S3DMatrix panoramaPerspective_ = {};
  int32_t panoramaSize_ = 256;
  MGLImage panoramaColor_;
  MGLImage panoramaEmission_;
  MGLImage panoramaDepth_;
  S3DScene::Camera panoramaCamera_;
  S3DRenderDevice *device_ = nullptr;
  std::unique_ptr<S3DRenderContextInterface> context_;
};

}  // namespace MovenaGL
