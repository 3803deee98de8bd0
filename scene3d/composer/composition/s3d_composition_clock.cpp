/*
 * Turns elapsed milliseconds into a frame position and has the Frames callbacks apply it. Update
 * drives a tick: it works out the next frame, GoTo applies it, and the tree's own update follows
 * unless the clock is externally driven. Play, Stop, Pause and PostTimelineFrame just set state
 * that a later tick reads.
 */
#include "scene3d/composer/composition/s3d_composition_clock.h"

#include <cmath>

namespace MovenaGL {

namespace {
constexpr int kMaxChainedJumps = 64;
}  // namespace

void S3DSceneComposer::CompositionClock::Play() {
  finished_ = false;
  playing_ = true;
  paused_ = false;
  pauseCount_ = 0;
}

void S3DSceneComposer::CompositionClock::Stop() {
  playing_ = false;
  paused_ = false;
  pauseCount_ = 0;
}

void S3DSceneComposer::CompositionClock::Finish() {
  finished_ = true;
  Stop();
}

void S3DSceneComposer::CompositionClock::Pause() {
  pauseCount_.fetch_add(1, std::memory_order_relaxed);
  paused_ = true;
}

void S3DSceneComposer::CompositionClock::Restart() {
  // fetch_sub returns the count before the decrement, hence the extra 1. After two pauses the
  // first restart leaves 1 and changes nothing; the second leaves 0 and resumes.
  if (pauseCount_.fetch_sub(1, std::memory_order_relaxed) - 1 <= 0) {
    playing_ = true;
    paused_ = false;
  }
}

void S3DSceneComposer::CompositionClock::PostTimelineFrame(double frame) {
  seekTarget_ = frame;
  seekPending_ = true;
  if (playing_) {
    paused_ = false;
    pauseCount_ = 0;
  }
}

void S3DSceneComposer::CompositionClock::GoTo(double next, bool fromSeek, const Timing &timing, Frames &frames) {
  const double last = static_cast<double>(timing.totalFrames > 0 ? timing.totalFrames : 0);
  // Reaching the last frame does not stop playback, stepping past it does. With 100 total frames,
  // 100 is applied; the next step gives 101, stops, is clamped to 100 and returns below as
  // unchanged.
  if (next > last) {
    playing_ = false;
    next = last;
  }
  if (next == currentFrame_) return;
  frames.ApplyFrame(fromSeek ? 2 : 0, next);
  currentFrame_ = next;
  // The frame's scripts may have posted another jump. A script that jumps on every frame it
  // lands on would chain without end: past the bound, the jump waits for the next tick.
  for (int chained = 0; seekPending_ && chained < kMaxChainedJumps; ++chained) {
    seekPending_ = false;
    frames.ApplyFrame(2, seekTarget_);
    currentFrame_ = seekTarget_;
  }
  frames.FrameChanged();
}

void S3DSceneComposer::CompositionClock::Update(uint32_t elapsedMs, const Timing &timing, Frames &frames) {
  const int64_t interval = frameInterval_;
  if (fixedInterval_ && interval != 0) {
    const int64_t sum = static_cast<int64_t>(elapsedMs) + remainder_;
    const int64_t whole = sum / interval;
    // With a 16 ms interval and 50 ms gathered, whole is 3, so two frames run and 18 ms stay for
    // the next tick.
    const int64_t runs = whole < 0 ? 0 : (whole >= 2 ? whole - 1 : whole);
    remainder_ = sum - runs * interval;
    for (int64_t i = 0; i < runs; ++i) {
      if (timing.present && Advancing()) {
        double next = stepMode_ ? currentFrame_ + frameStep_ : std::floor(currentFrame_) + 1;
        const bool fromSeek = seekPending_;
        if (fromSeek) {
          next = seekTarget_;
          // Cleared before GoTo, so that a jump posted by the frame's own scripts survives for the
          // loop there.
          seekPending_ = false;
        }
        GoTo(next, fromSeek, timing, frames);
      } else if (progressEnabled_) {
        frames.ProgressFrame(1, currentFrame_);
      }
      if (!externallyDriven_) frames.UpdateSpace(static_cast<uint32_t>(interval));
    }
    return;
  }
  if (Advancing()) {
    if (timing.present) {
      // 100 ms at 60 frames per second and a scale of 2 advance 3 frames.
      const double step = timing.frameScale == 0
                              ? 0.0
                              : static_cast<double>(elapsedMs) / 1000.0 * timing.framesPerSecond / timing.frameScale;
      const bool fromSeek = seekPending_;
      double next = currentFrame_ + step;
      if (fromSeek) {
        next = seekTarget_;
        seekPending_ = false;
      }
      GoTo(next, fromSeek, timing, frames);
    }
  } else if (progressEnabled_) {
    frames.ProgressFrame(1, currentFrame_);
  }
  if (!externallyDriven_) frames.UpdateSpace(elapsedMs);
}

}  // namespace MovenaGL
