// The base of the canvas controllers that play time-based media: the parameters every track
// shares (source, playing, pause, start position, loop count), and the media clock that turns
// the composition's frame progression into start, pause, resume, stop and progress calls.
#pragma once

#include <cstdint>

#include "scene3d/items/canvas/s3d_canvas_basic_controller.h"
#include "system/string/s_string.h"

namespace MovenaGL {

class S3DCanvasBasicMediaController : public S3DCanvasBasicController {
  BSL_DECLARE_RUNTIME_CLASS(S3DCanvasBasicMediaController)

 public:
  enum MediaIndex : int64_t {
    indexMediaSource = 6,
    indexPlaying,
    indexPause,
    indexSeekPosition,
    indexLoopCount,
    indexFitViewPosition,
    indexSetPlayRange,
    indexMediaEnd
  };
  // The composition's progress kinds.
  enum ProgressKind : int32_t { seekStream = 0, seekClockOnly = 1, seekJump = 2, seekJumpReset = 3 };

  explicit S3DCanvasBasicMediaController(const wchar_t *tagName);
  ~S3DCanvasBasicMediaController() override;

  double GetRealValue(int64_t index) override;
  void SetRealValue(int64_t index, double value) override;
  int32_t GetIntegerValue(int64_t index) override;
  void SetIntegerValue(int64_t index, int32_t value) override;
  bool GetBooleanValue(int64_t index) override;
  void SetBooleanValue(int64_t index, bool value) override;
  const wchar_t *GetStringValue(int64_t index) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  const wchar_t *GetParameterCategoryName(uint32_t category) override;
  uint32_t CollectSequenceFlags(int32_t frame, BSLObject *item, uint32_t request) override;
  // "StopItem" stops a started track.
  void OnExtendNotify(const wchar_t *notification, void *a, void *b, void *c) override;
  void ProgressFrame(S3DSceneComposer::ItemSerializer *item, int32_t mode, double position) override;

  // The playback operations a track implements; positions are media seconds.
  virtual void OnMediaSourceChanged() {}
  virtual void StartMedia(double /*position*/) {}
  virtual void PauseMedia() {}
  virtual void ResumeMedia() {}
  virtual void StopMedia() {}
  virtual void ProgressMedia(double /*position*/) {}
  // Where the media stands at a media time: looped by the length, resting at the end once the
  // loops are done; the time itself without a length.
  virtual double GetLoopPosition(double mediaTime);
  // 0 when the media has no length.
  virtual double GetMediaLength() { return 0; }

  // The bounds of a track's rate ("pitch", "play_speed").
  static constexpr double kMinRate = 0.125;
  static constexpr double kMaxRate = 8.0;
  // A rate as stored: within kMinRate..kMaxRate, 1 for NaN (a rate of 0 would divide).
  static double ClampRate(double rate);

  bool IsStarted() const { return started_; }
  bool IsInPausedState() const { return pausedState_; }
  double GetMediaTime() const { return mediaTime_; }
  double GetLastFrame() const { return lastFrame_; }

 protected:
  SSystem::SString source_;
  bool playing_ = true;
  bool pause_ = false;
  bool started_ = false;
  bool pausedState_ = false;
  int32_t loopCount_ = 1;
  double seekPosition_ = 0;
  double rate_ = 1.0;  // media seconds per elapsed second
  double lastFrame_ = 0;
  double mediaTime_ = 0;

 private:
  // The frame of the "playing" key in force at frame (0 without one); keyed tells which.
  double PlaySegmentStart(int64_t frame, bool *keyed) const;
};

}  // namespace MovenaGL
