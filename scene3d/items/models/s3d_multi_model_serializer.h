// The "multi_model" item of a composition: a dynamic model drawn once for every instance of its
// instancing record (the scene file's static instances, its controllers' and those particles,
// bullets and other items push into it), culled, sorted and turned to the camera when asked.
#pragma once

#include <cstdint>
#include <vector>

#include "scene3d/composer/particles/s3d_particle_serializer.h"
#include "scene3d/items/instancing/s3d_item_instancing_serializer.h"
#include "scene3d/items/models/s3d_dynamic_model_serializer.h"

namespace MovenaGL {

class S3DMultiModelSerializer : public S3DDynamicModelSerializer,
                                public S3DParticleSerializer::RenderTarget,
                                public S3DInstancingItemInterface {
  BSL_DECLARE_RUNTIME_CLASS(S3DMultiModelSerializer)

 public:
  enum Index : int64_t {
    indexInstancing = 30,
    indexInstanceRotate,
    indexInstanceZoom,
    indexCollisionAlpha,
    indexFaceMethod,
    indexSortingMethod,
    indexCullingMethod,
    indexCullingNearZ,
    indexCullingFarZ,
    indexCullingOffset,
    indexCullingAngleGap,
  };
  enum FaceMethod : uint32_t { faceNone = 0, faceRotationY = 1, faceBillboard = 2 };
  // What a multi-renderer is offered: the statics, the collected or visible list, the buffer's own.
  enum DrawKind : int32_t { drawStatics = 0, drawInstances = 1, drawOwnInstances = 2 };
  // Instances handed in during one frame at most (particles, bullets, other items).
  static constexpr uint64_t kMaxFrameInstances = uint64_t{1} << 20;

  static const C::ParameterDescriptorTable kMultiModelTable;

  S3DMultiModelSerializer();
  ~S3DMultiModelSerializer() override;

  uint32_t GetFaceMethod() const { return faceMethod_; }
  uint32_t GetCollisionAlpha() const { return collisionAlpha_; }
  double GetCullingOffset() const { return cullingOffset_; }
  double GetCullingAngleGap() const { return cullingAngleGap_; }

  // The item part.
  void PrepareInScene(S3DScene *scene) override;
  void OnRenderPhase(S3DScene *scene, int32_t phase) override;
  void AddToCollision(S3DScene *scene, S3DRenderBufferInterface *buffer) override;
  void Draw(S3DScene *scene, S3DRenderContextInterface *context, uint64_t drawFlags) override;

  // The serializer part.
  C::Matrix3 GetMatrixValue(int64_t index) override;
  void SetMatrixValue(int64_t index, const C::Matrix3 &value) override;
  C::Vector3 GetVectorValue(int64_t index) override;
  void SetVectorValue(int64_t index, const C::Vector3 &value) override;
  double GetRealValue(int64_t index) override;
  void SetRealValue(int64_t index, double value) override;
  int32_t GetIntegerValue(int64_t index) override;
  void SetIntegerValue(int64_t index, int32_t value) override;
  const wchar_t *GetStringValue(int64_t index) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  uint32_t GetValue(void *buffer, uint32_t size, int64_t index) override;
  uint32_t SetValue(int64_t index, const void *buffer, uint32_t size) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override;
  const wchar_t *GetParameterCategoryName(uint32_t category) override;
  bool IsParameterActive(int64_t index) override;
  void ProgressFrame(int32_t mode, double position) override;
  const wchar_t *GetScriptClassName() const override { return L"RuxalTez4.SceneMultiModel"; }

  // The instancing part.
  S3DItemInstancingSerializer *GetInstancingRecord() override { return &instancing_; }
  void AddTemporaryInstances(const S3DInstanceMatrix *matrices, const Color3D *colours, uint64_t count,
                             C::ItemSerializer *source) override;

  // The render-target part: particles and bullets become instances of the model.
  bool GetAnimationDuration(double *seconds) override;
  int32_t GetAnimationFrameCount() override { return 1; }
  void GetInverseTransformation(double matrix[9], double translation[3]) override;
  // positions and orientations: 4 floats an entry (a direction and a roll in radians).
  void AddParticleSprites(uint64_t count, const float *positions, const int64_t *frames, const uint32_t *colours,
                          const float *sizes, const float *orientations, const float *aspects) override;
  bool IsInstanceTarget() override { return true; }
  // Each instance at the first position of its run, turned by its 3 x 4 matrix.
  void AddParticleInstances(uint64_t count, const float *positions,
                            const S3DParticleSerializer::ParticleInstance *instances, const int64_t *frames,
                            const uint32_t *colours, const float *matrices) override;

 private:
  void CollectFrameInstances();
  // Sorting, culling, facing or the buffer's own instances make the visible list the one drawn.
  bool DrawsVisibleList(uint64_t own) const;
  void FillFacingMatrix(S3DScene *scene);
  void DrawRange(S3DRenderContextInterface *context, S3DScene *scene, S3DVertexBufferInterface *buffer, uint64_t flags,
                 uint64_t own, int64_t first, int64_t end, bool wholeForOwn);
  // Appends within kMaxFrameInstances; under the record's lock.
  void AppendFrameInstances(const S3DInstanceMatrix *matrices, const Color3D *colours, uint64_t count,
                            C::ItemSerializer *owner);

  S3DItemInstancingSerializer instancing_;
  uint32_t collisionAlpha_ = 255;
  uint32_t faceMethod_ = faceNone;
  double cullingOffset_ = 0;
  double cullingAngleGap_ = 0;
  std::vector<S3DInstanceMatrix> particleMatrices_;
  std::vector<Color3D> particleColours_;
};

}  // namespace MovenaGL
