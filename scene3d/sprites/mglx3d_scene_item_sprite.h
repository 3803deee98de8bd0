// A 2D sprite tree that is also an item of a 3D scene: the scene places and draws it as a
// textured plane (mode 0) or as a screen-space overlay scaled for the perspective (mode 1), and
// pointer input from the hosting scene sprite is mapped from window points onto that plane.
// Every frame it lists itself in the hosting scene sprite, which hit-tests the listed planes.
#pragma once

#include <cstdint>

#include "common/movenaglx/sprite/formed/mglx_sprite_formed.h"
#include "scene3d/scene/graph/s3d_scene_item.h"

namespace MovenaGL {

class S3DSceneSprite;

class S3DSceneItemSprite : public MGLSpriteFormed, public S3DScene::Item {
  BSL_DECLARE_RUNTIME_CLASS(S3DSceneItemSprite)

 public:
  enum ProjectionMode : int32_t { modeFrame3D = 0, modeView2D = 1 };

  static constexpr const char *kLockSource = "scene3d/sprites/mglx3d_scene_sprite";
  static constexpr int32_t kLockLine = 36;

  S3DSceneItemSprite() = default;
  ~S3DSceneItemSprite() override;
  S3DSceneItemSprite(const S3DSceneItemSprite &) = delete;
  S3DSceneItemSprite &operator=(const S3DSceneItemSprite &) = delete;

  // An item of a scene is not copied as a sprite.
  MGLObject *Duplicate() override { return nullptr; }
  int32_t SaveObject(SSystem::SFileInterface *stream) override { return MGLSpriteFormed::SaveObject(stream); }
  int32_t LoadObject(SSystem::SFileInterface *stream) override { return MGLSpriteFormed::LoadObject(stream); }

  using MGLSprite::SetPosition;
  using S3DScene::Item::SetPosition;
  using MGLSprite::Render;
  using S3DScene::Item::Render;

  // Reached from the scene's per-frame walk (item flag 8) and from the item's Render.
  virtual void PrepareItemDraw(S3DScene *scene);
  virtual void RenderItemSprite(S3DScene *scene, S3DRenderContextInterface *context, uint64_t drawFlags);

  // Sprite side.
  void PostUpdate(const MGLSpriteRect *rect) override;
  bool LocalToGlobal(double point[2]) override;
  bool GlobalToLocal(double point[2]) override;
  MGLSprite *GetParent() override;
  bool PostCommand(const wchar_t *command, int64_t param, int64_t code, int32_t priority, bool overwritable) override;
  int32_t Lock(int64_t timeout) override;
  int32_t Unlock() override;
  int32_t GetLockCount() override;

  // Item side.
  int32_t LockScene(int64_t timeout_ms) override { return Lock(timeout_ms); }
  int32_t UnlockScene() override { return Unlock(); }
  int32_t GetSceneLockCount() override { return GetLockCount(); }
  void PrepareInScene(S3DScene *scene) override { PrepareItemDraw(scene); }
  void Render(S3DScene *scene, S3DRenderContextInterface *context, uint64_t drawFlags) override {
    RenderItemSprite(scene, context, drawFlags);
  }
  // The sprite on its plane (mode 0), inside the item's placement; the screen-space overlay
  // (mode 1) is drawn by RenderItemSprite outside it.
  void Draw(S3DScene *scene, S3DRenderContextInterface *context, uint64_t drawFlags) override;
  using MGLSprite::Draw;

  // The scene that holds the item (through its space), or null.
  S3DScene *GetHostScene() const;
  // The camera points are mapped through: the scene sprite's pass camera, the scene's view
  // camera, else its main camera.
  static S3DScene::Camera *SceneCameraOf(S3DScene *scene);
  // Mode 1's perspective scale for the scene's screen.
  float PerspectiveScale(const S3DScene::ProjectionScreen &screen) const;

  int32_t GetProjectionMode() const { return projectionMode_; }
  void SetProjectionMode(int32_t mode) { projectionMode_ = mode; }
  double GetViewTangent() const { return viewTangent_; }
  void SetViewTangent(double tangent) { viewTangent_ = tangent; }
  int32_t GetReferenceHeight() const { return referenceHeight_; }
  void SetReferenceHeight(int32_t height) { referenceHeight_ = height; }
  int32_t GetDepthMode() const { return depthMode_; }
  void SetDepthMode(int32_t mode) { depthMode_ = mode; }

  // The sprite part as the one SObject references take.
  SSystem::SObject *AsSpriteObject() { return static_cast<MGLSprite *>(this); }

 protected:
  // The sprite's own one-level mapping, without the scene.
  bool SpriteGlobalToLocal(double point[2]) { return MGLSpriteFormed::GlobalToLocal(point); }
  void DrawImagePlane(S3DScene *scene, S3DRenderContextInterface *context, MGLImageObject *image);

  int32_t projectionMode_ = modeFrame3D;
  double viewTangent_ = 0.5;
  int32_t referenceHeight_ = 1280;
  int32_t depthMode_ = 0;
};

// The scene's current stereo view as a sprite view index: 0, 1, or -1 for both.
int32_t mglxSceneSpriteView(const S3DScene *scene);

}  // namespace MovenaGL
