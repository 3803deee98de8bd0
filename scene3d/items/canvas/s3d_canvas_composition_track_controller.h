// A canvas track that plays another composition of the scene file as a moving picture: the
// composition runs in a scene of the track's own, its frames follow the media clock, and the
// scene is rendered into an off-screen image (again only after a frame was applied) that the
// canvas list draws.
#pragma once

#include <cstdint>
#include <memory>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/render/context/s3d_render_context.h"
#include "scene3d/items/canvas/s3d_canvas_basic_media_controller.h"
#include "scene3d/scene/graph/s3d_scene_camera.h"

namespace MovenaGL {

class S3DSceneSprite;

class S3DCanvasCompositionTrackController : public S3DCanvasBasicMediaController {
  BSL_DECLARE_RUNTIME_CLASS(S3DCanvasCompositionTrackController)

 public:
  enum CompositionIndex : int64_t { indexPlaySpeed = 13, indexKeepVisible, indexCompositionEnd };
  // The main target pair, then the five work images the scene's effects draw through.
  enum Target : uint32_t { targetColour = 0, targetWorkFirst = 1, targetWorkCount = 5, targetDepth = 6, targetCount = 7 };

  S3DCanvasCompositionTrackController();
  ~S3DCanvasCompositionTrackController() override;

  double GetRealValue(int64_t index) override;
  void SetRealValue(int64_t index, double value) override;
  bool GetBooleanValue(int64_t index) override;
  void SetBooleanValue(int64_t index, bool value) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override;

  void OnMediaSourceChanged() override;
  void StartMedia(double position) override;
  void PauseMedia() override;
  void ResumeMedia() override;
  void StopMedia() override;
  void ProgressMedia(double position) override;
  double GetMediaLength() override;

  S3DSceneComposer::Composition *GetPlayedComposition() const { return composition_.get(); }
  S3DSceneSprite *GetScene() const { return scene_.get(); }
  MGLImage &GetTarget(uint32_t target) { return targets_[target < targetCount ? target : 0]; }
  double GetCurrentFrame() const { return currentFrame_; }
  bool IsEnded() const { return ended_; }
  bool IsDirty() const { return dirty_; }
  // The composition frame of a media time.
  double FrameAt(double seconds) const;

 protected:
  void DrawContent(MGLDrawImageParamList *list) override;

 private:
  void CloseComposition();
  // Makes the targets when the composition's screen size changed, and sets up the scene.
  void PrepareRenderTargets();
  void RenderScene();
  void SendItemEvent(const wchar_t *event);

  S3DRenderContext context_{nullptr};
  S3DScene::Camera defaultCamera_;
  std::unique_ptr<S3DSceneSprite> scene_;
  MGLImage targets_[targetCount];
  int32_t screenWidth_ = 0;
  int32_t screenHeight_ = 0;
  bool dirty_ = true;
  bool trackStarted_ = false;
  int32_t progressMode_ = seekStream;
  bool ended_ = false;
  bool keepVisible_ = false;
  double currentFrame_ = 0;
  S3DSceneComposer::CompositionInfo *info_ = nullptr;
  std::unique_ptr<S3DSceneComposer::Composition> composition_;
};

}  // namespace MovenaGL
