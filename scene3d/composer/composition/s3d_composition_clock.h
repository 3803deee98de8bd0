// The frame clock of a composition: the current frame, playback, seeking, and the turning of
// elapsed milliseconds into frames, which it asks its owner to run.
#pragma once

#include <atomic>
#include <cstdint>

#include "scene3d/composer/s3d_scene_composer.h"

namespace MovenaGL {

class S3DSceneComposer::CompositionClock {
 public:
  // What a clock tick runs; the composition answers these.
  class Frames {
   public:
    // Sets the tracks for the frame (mode 0 advance, 1 again, 2 jump, 3 frame 0 anew).
    virtual void ApplyFrame(int32_t mode, double frame) = 0;
    virtual void ProgressFrame(int32_t mode, double frame) = 0;
    // The scene's hook after a frame changed.
    virtual void FrameChanged() = 0;
    // The tree's own per-frame update over the milliseconds (not called when externally
    // driven).
    virtual void UpdateSpace(uint32_t elapsedMs) = 0;

   protected:
    ~Frames() = default;
  };

  // The timing of the descriptor, or none (nothing advances then).
  struct Timing {
    bool present = false;
    int64_t totalFrames = 0;
    uint32_t framesPerSecond = 0;
    uint32_t frameScale = 0;
  };

  // One tick of `elapsedMs`: whole intervals become frames (a burst of two or more runs one
  // fewer and keeps the rest), or, without a fixed interval, the time scales the frame.
  void Update(uint32_t elapsedMs, const Timing &timing, Frames &frames);

  // Playback; the item events of Play, Stop and Finish are the composition's.
  void Play();
  void Stop();
  void Finish();
  // Counted: as many restarts as pauses resume.
  void Pause();
  void Restart();
  // The next tick jumps to the frame.
  void PostTimelineFrame(double frame);

  bool IsPlaying() const { return playing_; }
  bool IsPaused() const { return playing_ && paused_; }
  // Paused, whether or not it plays (an owner that drives the frames holds them then).
  bool IsPauseSet() const { return paused_; }
  bool IsFinished() const { return finished_; }
  double GetCurrentFrame() const { return currentFrame_; }
  void SetCurrentFrame(double frame) { currentFrame_ = frame; }
  bool IsSeekPending() const { return seekPending_; }
  // Drops a posted jump (an owner that drives the frames follows it itself).
  void ClearSeek() { seekPending_ = false; }
  double GetSeekTarget() const { return seekTarget_; }
  int32_t GetPauseCount() const { return pauseCount_.load(std::memory_order_relaxed); }
  int64_t GetElapsedRemainder() const { return remainder_; }

  uint32_t GetFrameInterval() const { return frameInterval_; }
  void SetFrameInterval(uint32_t ms) { frameInterval_ = ms; }
  double GetFrameStep() const { return frameStep_; }
  void SetFrameStep(double step) { frameStep_ = step; }
  bool IsFixedInterval() const { return fixedInterval_; }
  void SetFixedInterval(bool on) { fixedInterval_ = on; }
  bool IsStepMode() const { return stepMode_; }
  void SetStepMode(bool on) { stepMode_ = on; }
  bool IsProgressEnabled() const { return progressEnabled_; }
  void SetProgressEnabled(bool on) { progressEnabled_ = on; }
  bool IsExternallyDriven() const { return externallyDriven_; }
  void SetExternallyDriven(bool on) { externallyDriven_ = on; }
  bool IsUpdateOnFrameChange() const { return updateOnFrameChange_; }
  void SetUpdateOnFrameChange(bool on) { updateOnFrameChange_ = on; }

 private:
  bool Advancing() const { return playing_ && !paused_ && progressEnabled_; }
  // Moves to the next frame when it differs, clamped to the end (which stops playback).
  void GoTo(double next, bool fromSeek, const Timing &timing, Frames &frames);

  double currentFrame_ = 0;
  double seekTarget_ = 0;
  double frameStep_ = 1.0;
  bool finished_ = false;
  // Scripts pause and restart from their own threads.
  std::atomic<bool> playing_{false};
  std::atomic<bool> paused_{false};
  bool externallyDriven_ = false;
  bool updateOnFrameChange_ = false;
  bool progressEnabled_ = true;
  bool stepMode_ = false;
  bool seekPending_ = false;
  bool fixedInterval_ = true;
  std::atomic<int32_t> pauseCount_{0};
  uint32_t frameInterval_ = 16;
  int64_t remainder_ = 0;  // below two intervals, which may pass 32 bits
};

}  // namespace MovenaGL
