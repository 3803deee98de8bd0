// A canvas track that shows a movie asset and plays its sound in step with the timeline: the
// audio track's sound path, plus the movie's frames decoded into one image whenever the media
// position reaches a new frame, drawn cropped on each side.
#pragma once

#include <cstdint>

#include "common/movenagl/image/mgl_image_types.h"
#include "scene3d/items/canvas/s3d_canvas_audio_track_controller.h"
#include "system/object/s_reference.h"

namespace MovenaGL {

class MGLImage;
class MGLMediaPlayerInterface;
class MGLVideoInputStream;

class S3DCanvasMovieTrackController : public S3DCanvasAudioTrackController {
  BSL_DECLARE_RUNTIME_CLASS(S3DCanvasMovieTrackController)

 public:
  enum MovieIndex : int64_t {
    indexCutLeft = 16,
    indexCutTop,
    indexCutRight,
    indexCutBottom,
    indexKeepVisible,
    indexMovieEnd
  };

  S3DCanvasMovieTrackController();
  ~S3DCanvasMovieTrackController() override;

  int32_t GetIntegerValue(int64_t index) override;
  void SetIntegerValue(int64_t index, int32_t value) override;
  bool GetBooleanValue(int64_t index) override;
  void SetBooleanValue(int64_t index, bool value) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override;
  bool IsParameterActive(int64_t) override { return true; }

  void OnMediaSourceChanged() override;
  void StartMedia(double position) override;
  void ProgressMedia(double position) override;
  double GetMediaLength() override;

  MGLImage *GetFrameImage() const { return frameImage_; }
  int64_t GetCurrentFrame() const { return currentFrame_; }
  bool IsFinished() const { return finished_; }
  MGLVideoInputStream *GetVideoStream() const { return videoStream_; }

 protected:
  void DrawContent(MGLDrawImageParamList *list) override;

 private:
  // Decodes the frame of the media position into the image when it is a new one; a jump seeks.
  void ShowFrameAt(double position);
  // Gives every stream back, destroys the clone and the image, closes the output.
  void CloseMovie();
  void ReplaceFrameImage(MGLImage *image);

  BSLObject *currentAsset_ = nullptr;     // identity only
  SSystem::SSyncReference assetHold_;     // keeps that identity from being reused
  MGLMediaPlayerInterface *mediaPlayer_ = nullptr;  // the clone the audio track holds
  MGLVideoInputStream *videoStream_ = nullptr;
  MGLImageBufferInfo frameInfo_{};
  MGLImage *frameImage_ = nullptr;
  int64_t currentFrame_ = -1;
  int32_t cuts_[4] = {0, 0, 0, 0};  // left, top, right, bottom
  bool keepVisible_ = true;
  bool finished_ = false;
};

}  // namespace MovenaGL
