// A sprite that is a whole 3D scene: the scene is drawn into the sprite's view buffers where
// the sprite stands in the tree. Item sprites drawn in the scene list themselves here every
// frame, so that pointer hits reach them on their planes in 3D space. Scene and sprite share
// one lock.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenaglx/sprite/multiview/mglx_sprite_multi_view.h"
#include "scene3d/scene/s3d_scene.h"
#include "system/object/s_reference.h"
#include "system/thread/s_critical_section.h"

namespace MovenaGL {

class S3DSceneSprite : public MGLSpriteMultiView, public S3DScene {
  BSL_DECLARE_RUNTIME_CLASS(S3DSceneSprite)

 public:
  class InternalBuffer;

  static constexpr uint32_t kViewCount = 8;
  // The source tag the sprite locks itself with.
  static constexpr const char *kLockSource = "scene3d/sprites/mglx3d_scene_sprite";

  // A sprite drawn on a plane of the scene: its frame in scene space, refreshed after each draw.
  struct InteractiveEntry {
    SSystem::SSyncReference sprite;
    double matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double position[3] = {0, 0, 0};
  };

  struct HitResult {
    MGLSprite *sprite = nullptr;
    double point[2] = {0, 0};  // in the found sprite's coordinates
    double depth = 0;          // ray parameter
  };

  S3DSceneSprite();
  ~S3DSceneSprite() override;
  S3DSceneSprite(const S3DSceneSprite &) = delete;
  S3DSceneSprite &operator=(const S3DSceneSprite &) = delete;

  // A scene cannot be copied.
  MGLObject *Duplicate() override { return nullptr; }

  using MGLSprite::Draw;
  using S3DScene::Draw;
  using S3DScene::Render;

  // Sprite side.
  void OnTimer(uint32_t elapsed) override;
  void PrepareFrame() override;
  void UpdateBufferImage(int32_t view) override;
  void UpdateContent(int32_t view) override;
  void DrawSpriteImage(MGLPaintContextInterface *context, const MGLPaintParam &param, MGLImageObject *image) override;
  void Render(MGLPaintContextInterface *context, int32_t view) override;
  MGLSprite *GetHitSpriteAt(double point[2]) override;
  void SetRenderDevice(S3DRenderDevice *device) override;
  bool GetFillBackColor(uint32_t *argb) override;
  int32_t SetFillBackColor(uint32_t argb, bool fill) override;
  void SetProjectionScreen(const float screen[3], double zScale, double pixelAspect) override;
  // Both the scene's eye setting and the sprite's 3D view record.
  void SetParallax(double separation, double convergence, double shift) override;
  void SetViewSource(MGLSecondaryViewProducer *source) override;
  void OnSecondaryBufferCreated(SecondaryBuffer *buffer, ViewSize first, ViewSize second, uint32_t format,
                                uint32_t depth, uint64_t flags, bool withDepth, bool withSecond) override;
  void OnSecondaryBufferReleased(BSLObject *extension) override;
  const wchar_t *GetSerialClassName() override { return L"RuxalTez4.SceneSprite"; }

  // One lock for both parts.
  int32_t Lock(int64_t timeout) override;
  int32_t Unlock() override;
  int32_t GetLockCount() override;

  // Scene side.
  int32_t AttachRenderDevice(S3DRenderDevice *device) override;
  void SetProjectionScreen(const ProjectionScreen &screen) override;
  int32_t QueryProjectionScreen(ProjectionScreen *screen, int32_t flag) override;
  void OnSpaceTimers() override { NotifyLayoutChanged(); }
  const wchar_t *GetScriptClassName() override { return L"RuxalTez4.SceneSprite"; }

  // The scene's screen; 3 when an object was given, 0 when none was.
  int32_t GetProjectionScreenOf(ProjectionScreen *screen, SSystem::SObject *object);
  // Rebuilds the interactive list around the scene's Draw; Draw's answer.
  int32_t DrawScene(Camera *camera, uint32_t flags);
  void ResetRenderPhase() { passCamera_.Detach(); }
  void NotifyLayoutChanged() { layoutDirty_.store(true, std::memory_order_relaxed); }
  bool IsLayoutDirty() const { return layoutDirty_.load(std::memory_order_relaxed); }

  // The object the scene is viewed from (a camera).
  void AttachTargetObject(SSystem::SObject *object);
  void DetachTargetObject(SSystem::SObject *object);
  // Without a view source as AttachTargetObject; with one nothing changes.
  void SetTargetImage(SSystem::SObject *object, MGLSecondaryViewProducer *source);
  Camera *GetTargetCamera() const;
  // The pass's explicit camera, else the target object.
  Camera *GetPassCamera() const;
  void SetPassCamera(Camera *camera);

  // Mode 1: the pointer (the found child is the result); mode 0: a ray that hits an entry's
  // sprite itself. Screen-space item sprites take part only with the window point the ray
  // was made from. False when nothing counts.
  bool HitTestInteractiveSprites(const double origin[3], const double direction[3], int32_t mode, HitResult *result,
                                 const double *windowPoint = nullptr);

  // An item sprite drawn in this frame lists itself.
  void AddInteractiveSprite(MGLSprite *sprite);
  // Drops the entries of an item sprite that ends, and the empty ones.
  void RemoveEntriesOf(MGLSprite *sprite);
  size_t GetInteractiveCount();
  // The sprites of the entries, copied under the list lock.
  std::vector<SSystem::SSyncReference> CopyInteractiveSprites();

  uint32_t GetViewMask() const { return viewMask_; }
  void SetViewMask(uint32_t mask) { viewMask_ = mask; }
  int32_t GetSelectedView() const { return selectedView_; }
  void SetSelectedView(int32_t view) { selectedView_ = view; }

  // The sprite part as the one SObject references take.
  SSystem::SObject *AsSpriteObject() { return static_cast<MGLSprite *>(this); }

 protected:
  // Makes one view image (tests watch the flags).
  virtual int32_t CreateViewImage(MGLImage *image, uint32_t width, uint32_t height, uint32_t format, uint32_t depth,
                                  uint64_t flags);

 private:
  InternalBuffer *TakeInternalBuffer(SecondaryBuffer *buffer);
  void RefreshEntries();

  std::vector<std::unique_ptr<InteractiveEntry>> interactive_;
  SSystem::SCriticalSection interactiveLock_;
  uint32_t viewMask_ = 127;
  int32_t selectedView_ = 0;
  std::atomic<bool> layoutDirty_{false};
  SSystem::SSyncReference targetObject_;
  SSystem::SSyncReference passCamera_;
};

// The per-buffer store of the view targets, the extension of a sprite buffer.
class S3DSceneSprite::InternalBuffer : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(InternalBuffer)

 public:
  InternalBuffer() = default;
  ~InternalBuffer() override;
  InternalBuffer(const InternalBuffer &) = delete;
  InternalBuffer &operator=(const InternalBuffer &) = delete;

  // Two contexts on the device (made again when it changed); false when none can be made.
  bool PrepareContexts(S3DRenderDevice *device);

  MGLImage colour[kViewCount];
  MGLImage depth[kViewCount];
  MGLImage auxiliaryColour;
  MGLImage auxiliaryDepth;
  S3DRenderContext *contexts[2] = {nullptr, nullptr};
  S3DRenderDevice *device = nullptr;
  // Set when the rendered buffer is to be copied into the selected view's images.
  bool copyRequested = false;
};

}  // namespace MovenaGL
