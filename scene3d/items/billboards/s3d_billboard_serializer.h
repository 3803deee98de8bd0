// The billboard item of a composition: one image drawn as camera-facing sprites, its own and
// those that particle emitters and bullet drawers queue into it each frame.
#pragma once

#include <cstdint>
#include <vector>

#include "common/movenagl/image/mgl_image_types.h"
#include "scene3d/composer/particles/s3d_particle_serializer.h"
#include "scene3d/composer/serializer/s3d_item_common_serializer.h"
#include "scene3d/scene/items/s3d_billboard_item.h"
#include "system/object/s_reference.h"
#include "system/string/s_string.h"
#include "system/thread/s_critical_section.h"

namespace MovenaGL {

class S3DBillboardSerializer : public S3DScene::BillboardItem,
                               public S3DSceneComposer::ItemCommonSerializer,
                               public S3DParticleSerializer::RenderTarget {
  BSL_DECLARE_RUNTIME_CLASS(S3DBillboardSerializer)

 public:
  using Vector3 = S3DSceneComposer::Vector3;
  using ParameterDescriptorTable = S3DSceneComposer::ParameterDescriptorTable;

  enum Index : int64_t {
    indexImage = 19,
    indexMeshTarget,
    indexCenterX,
    indexCenterY,
    indexZoomX,
    indexZoomY,
    indexAngle,
    indexZBias,
    indexZOperation,
    indexAlphaDithering,
    indexVisible,
    indexAutoDirection,
    indexNormal,
    indexEnd
  };
  enum RenderFlag : uint64_t { flagDithering = 0x800, flagNoZOperation = 0x20000, flagNoZWrite = 0x40000 };
  // One queue call adds at most this many sprites, and a frame holds at most this many.
  static constexpr uint64_t kMaxSprites = uint64_t{1} << 20;

  static const ParameterDescriptorTable kBillboardTable;

  S3DBillboardSerializer();
  ~S3DBillboardSerializer() override;

  // Scene side.
  void UpdateInScene(S3DScene *scene, double elapsed) override;
  // Empties the sprite lists and queues the item's own sprite.
  void PrepareInScene(S3DScene *scene) override;
  void Draw(S3DScene *scene, S3DRenderContextInterface *context, uint64_t drawFlags) override;
  // In the "prerender2" phase the sprites go into a dynamic mesh buffer named as mesh target.
  void OnRenderPhase(S3DScene *scene, int32_t phase) override;

  // Parameters.
  bool IsParameterActive(int64_t index) override;
  Vector3 GetVectorValue(int64_t index) override;
  double GetRealValue(int64_t index) override;
  bool GetBooleanValue(int64_t index) override;
  const wchar_t *GetStringValue(int64_t index) override;
  void SetVectorValue(int64_t index, const Vector3 &value) override;
  void SetRealValue(int64_t index, double value) override;
  void SetBooleanValue(int64_t index, bool value) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override;
  const wchar_t *GetParameterCategoryName(uint32_t category) override;
  uint32_t CollectSequenceFlags(int32_t frame, uint32_t mask) override;

  // Render target.
  bool GetAnimationDuration(double *seconds) override;
  int32_t GetAnimationFrameCount() override;
  void GetInverseTransformation(double matrix[9], double translation[3]) override;
  void AddParticleSprites(uint64_t count, const float *positions, const int64_t *frames, const uint32_t *colours,
                          const float *sizes, const float *orientations, const float *aspects) override;
  bool IsInstanceTarget() override { return false; }
  void AddParticleInstances(uint64_t, const float *, const S3DParticleSerializer::ParticleInstance *,
                            const int64_t *, const uint32_t *, const float *) override {}

  MGLImageObject *GetImage() const { return billboard_.image; }
  SSystem::SObject *GetMeshTarget() const { return meshTarget_.GetTarget(); }
  SSystem::SCriticalSection &GetSpriteLock() { return spriteLock_; }
  // Sets the anchor and pixel scale from the image's size, as a draw does; false without a
  // drawable image.
  bool PrepareImageScale();

  uint32_t GetItemFlags() override { return S3DScene::Item::GetItemFlags(); }
  void SetItemFlags(uint32_t flags) override { S3DScene::Item::SetItemFlags(flags); }
  using ItemCommonSerializer::GetGlobalTransformation;
  using S3DScene::Item::GetGlobalTransformation;
  using ItemCommonSerializer::GetViewTransformation;
  using S3DScene::Item::GetViewTransformation;
  using ItemCommonSerializer::GetGlobalColorEffect;
  using S3DScene::Item::GetGlobalColorEffect;

  const wchar_t *GetScriptClassName() const override { return L"RuxalTez4.SceneCommon"; }

 private:
  S3DSceneComposer::Composition *HoldingComposition();
  void BindImage(S3DSceneComposer::Composition *composition);
  // False when the path does not lead to an item (the link stays as it was).
  bool ResolveMeshTarget(S3DSceneComposer::Composition *composition);
  void DropMeshTarget();
  // The facing direction of sprites given none, in the item's space.
  void DefaultDirection(float out[4]);
  void WriteIntoMeshTarget(S3DScene *scene);

  SSystem::SString imageId_;
  SSystem::SString meshTargetId_;
  SSystem::SSyncReference meshTarget_;
  SSystem::SSyncReference imageHold_;
  double centerX_ = 0.5, centerY_ = 0.5;
  double zoomX_ = 1, zoomY_ = 1;
  bool spriteVisible_ = true;
  bool autoDirection_ = true;
  double normal_[3] = {0, 0, -1};
  SSystem::SCriticalSection spriteLock_;
  std::vector<MGLRect> frameRects_;
};

}  // namespace MovenaGL
