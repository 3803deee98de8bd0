// The canvas item of a composition: a sprite placed in the scene whose content its controllers
// draw, directly or through an off-screen frame buffer that effector controllers post-process.
// It stands as a flat rectangle in its own 3D frame or as a 2D layer facing the viewer, and
// offers pointer input to its drawers, the first controller first.
#pragma once

#include <cstdint>

#include "common/movenagl/image/mgl_image.h"
#include "scene3d/sprites/mglx3d_scene_item_sprite.h"
#include "scene3d/composer/serializer/s3d_item_common_serializer.h"
#include "system/thread/s_critical_section.h"

namespace MovenaGL {

class S3DCanvasSerializer : public S3DSceneItemSprite, public S3DSceneComposer::ItemCommonSerializer {
  BSL_DECLARE_RUNTIME_CLASS(S3DCanvasSerializer)

 public:
  class ImageDrawer;
  class ImageEffector;

  using Vector3 = S3DSceneComposer::Vector3;
  using Matrix3 = S3DSceneComposer::Matrix3;
  using ParameterDescriptorTable = S3DSceneComposer::ParameterDescriptorTable;

  enum Index : int64_t {
    indexCanvasWidth = 19,
    indexCanvasHeight,
    indexFrameBuffer,
    indexBackAlpha,
    indexCanvasCenter,
    indexCoordsMode,
    indexDepthMaskOp,
    indexView3DScale,
    indexView2DAngle,
    indexFitViewAngle,
    indexFitViewPos,
    indexEnd
  };
  enum DepthMaskOperation : int32_t { depthDefault, depthWrite, depthNoWrite, depthNoWriteGreater, depthNoTest };
  // A canvas or work-image side past this makes no buffer.
  static constexpr int32_t kMaxSide = 8192;

  static const ParameterDescriptorTable kCanvasTable;

  S3DCanvasSerializer();
  ~S3DCanvasSerializer() override;

  // Sprite side.
  MGLImageObject *AdjustRenderParam(S3DRenderContextInterface *context, MGLImageObject *current,
                                    MGLImageObject *bufferImage) override;
  MGLSprite *GetHitSpriteAt(double point[2]) override;
  bool IsHitSprite(double x, double y) override;
  bool OnMouseMove(double x, double y, uint64_t flags) override;
  void OnMouseLeave(uint64_t flags) override;
  bool OnMouseWheel(double x, double y, int32_t delta, uint64_t flags) override;
  bool OnButtonDown(double x, double y, uint64_t flags) override;
  bool OnButtonUp(double x, double y, uint64_t flags) override;
  // The drawers draw here in place of form items, the last controller first.
  void BuildFormDrawList(MGLDrawImageParamList *list) override;
  void PrepareItemDraw(S3DScene *scene) override;

  // Controllers are destroyed with the scene lock taken before the serializer lock, the order
  // of the scene's passes: a text, movie or composition track lets its image go under the
  // scene lock.
  uint32_t RemoveControllerAt(int64_t index) override;
  uint32_t RemoveControllerAs(const wchar_t *id) override;

  // Scene-item side.
  void UpdateInScene(S3DScene *scene, double elapsed) override { PrepareFrameControllers(scene, elapsed); }

  // Serializer side.
  double GetRealValue(int64_t index) override;
  void SetRealValue(int64_t index, double value) override;
  int32_t GetIntegerValue(int64_t index) override;
  void SetIntegerValue(int64_t index, int32_t value) override;
  bool GetBooleanValue(int64_t index) override;
  void SetBooleanValue(int64_t index, bool value) override;
  const wchar_t *GetStringValue(int64_t index) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  uint32_t GetValue(void *buffer, uint32_t size, int64_t index) override;
  uint32_t SetValue(int64_t index, const void *buffer, uint32_t size) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override;
  bool IsParameterActive(int64_t index) override;
  const wchar_t *GetParameterCategoryName(uint32_t category) override;
  void OnAttachRenderDevice(S3DRenderDevice *device) override;
  void DecomposeMatrix(const Matrix3 &matrix) override;
  void CommitTransformation() override;

  uint32_t GetItemFlags() override { return S3DScene::Item::GetItemFlags(); }
  void SetItemFlags(uint32_t flags) override { S3DScene::Item::SetItemFlags(flags); }
  using ItemCommonSerializer::GetGlobalTransformation;
  using S3DScene::Item::GetGlobalTransformation;
  using ItemCommonSerializer::GetViewTransformation;
  using S3DScene::Item::GetViewTransformation;
  using ItemCommonSerializer::GetGlobalColorEffect;
  using S3DScene::Item::GetGlobalColorEffect;
  using ItemCommonSerializer::OnRenderPhase;
  using S3DSceneItemSprite::Draw;
  using S3DSceneItemSprite::IsVisible;
  using S3DSceneItemSprite::SetVisible;
  using S3DSceneItemSprite::PostUpdate;

  const wchar_t *GetScriptClassName() const override { return L"RuxalTez4.SceneCommon"; }

  int32_t GetCanvasWidth() const { return canvasWidth_; }
  int32_t GetCanvasHeight() const { return canvasHeight_; }
  bool IsFrameBuffered() const { return frameBuffer_; }
  int32_t GetBackAlpha() const { return backAlpha_; }
  const double *GetCanvasCenter() const { return canvasCenter_; }
  double GetView3DScale() const { return view3DScale_; }
  MGLImage &GetEffectWorkImage() { return workImage_; }
  SSystem::SCriticalSection &GetCanvasLock() { return canvasLock_; }

 private:
  void ApplyFitViewAngle();
  void ApplyFitViewPosition();
  // Keeps the sprite's buffer at the canvas size, or drops it in direct mode; a new buffer
  // draws with the scene's render device.
  void PrepareFrameBuffer(S3DScene *scene);
  // The enabled drawers, in list order, or the first whose call answers true.
  template <class Call>
  bool FirstDrawer(Call call);
  bool AnyDrawerHit(double x, double y);

  int32_t canvasWidth_ = 1280;
  int32_t canvasHeight_ = 720;
  bool frameBuffer_ = true;
  bool bufferDepth_ = false;
  int32_t backAlpha_ = 0;
  double canvasCenter_[2] = {0, 0};
  double view3DScale_ = 100.0;
  double view2DAngle_ = 60.0;
  SSystem::SCriticalSection canvasLock_;
  MGLImage workImage_;
};

}  // namespace MovenaGL
