/*
 * Turns elapsed time into a frame of the attached image and shows it when it changes. Begin checks
 * the range and sets period, loop start and starting time; Animate adds each tick, wraps at the
 * period and counts loops down. A negative loop count runs endlessly, and 0 means stopped.
 */
#include "bindings/lindrel/objects/sprite/legacy_animator.h"

#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "bindings/lindrel/objects/sprite/legacy_animation_flags.h"

namespace BVSSpriteObjects {

BSL_IMPLEMENT_RUNTIME_CLASS(LegacyAnimator, "LegacyAnimator", MovenaGL::MGLSpriteAnimator)

void LegacyAnimator::ShowFrame(MovenaGL::MGLSprite *sprite, uint64_t frame) {
  const std::vector<int32_t> &sequence = GetSequence();
  // Past the end of the sequence, or without one, the frame number is used directly.
  const int64_t imageFrame =
      frame < sequence.size() ? static_cast<int64_t>(static_cast<uint32_t>(sequence[frame])) : static_cast<int64_t>(frame);
  if (MovenaGL::MGLImageObject *image = GetImage()) image->SelectFrame(imageFrame, 0);
  if (sprite != nullptr) sprite->AttachImage(GetImage(), GetLeftImage());
}

void LegacyAnimator::Animate(MovenaGL::MGLSprite *sprite, uint32_t ms) {
  if (loopsRemaining == 0 || GetImage() == nullptr) return;
  if ((LegacyAnimationFlags.load(std::memory_order_relaxed) & 0x01) == 0) {
    // A counted animation ends for good here, while an endless one only pauses until the flag
    // returns.
    if (loopsRemaining > 0) loopsRemaining = 0;
    return;
  }
  elapsedMs += ms;
  uint64_t t = elapsedMs;
  if (elapsedMs >= period) {
    bool last = false;
    if (loopsRemaining > 0) last = --loopsRemaining == 0;
    // With period 1000, 10 frames and loop start 4, the loop starts at 400 ms. An elapsed 1250
    // becomes 400 + 250 % 600 = 650, frame 6. A tick uses up one loop at most, however long it is.
    const uint64_t loopStartTime = frameCount != 0 ? loopStartFrame * period / frameCount : 0;
    if (last) {
      // One below the period keeps the last frame showing; the period itself would give a frame
      // past the end.
      t = period != 0 ? period - 1 : 0;
    } else if (period > loopStartTime) {
      t = loopStartTime + (elapsedMs - period) % (period - loopStartTime);
    } else {
      t = loopStartTime;
    }
    elapsedMs = t;
  }
  const uint64_t frame = period != 0 ? frameCount * t / period : 0;
  if (frame == currentFrame) return;
  currentFrame = frame;
  ShowFrame(sprite, frame);
}

int32_t LegacyAnimator::Begin(MovenaGL::MGLSprite *sprite, int32_t loops, int32_t firstFrame, int32_t durationMs,
                              int32_t loopStart, int32_t lastFrame) {
  MovenaGL::MGLImageObject *image = GetImage();
  if (image == nullptr) return 1;
  const uint64_t sequenceLength = image->GetSequenceLength();
  const uint64_t frames = sequenceLength != 0 ? sequenceLength : image->GetFrameCount();
  if (firstFrame < -1 || lastFrame < -1 || loopStart < 0 || frames == 0) return 3;
  // lastFrame is inclusive: 4 means 5 frames in use, and -1 means all.
  const uint64_t end = lastFrame < 0 ? frames : static_cast<uint64_t>(lastFrame) + 1;
  frameCount = end;
  if (end > frames || end <= static_cast<uint64_t>(loopStart)) return 3;
  // With -1 the current frame is kept, and must still lie below the new end.
  if (firstFrame >= 0) currentFrame = static_cast<uint64_t>(firstFrame);
  if (durationMs < -1 || currentFrame >= end) return 3;
  // The image's own time is scaled to the frames in use: 1000 ms for 10 frames gives 500 for 5.
  period = durationMs == -1 ? image->GetTotalTime() * end / frames : static_cast<uint64_t>(durationMs);
  loopsRemaining = loops < 0 ? -1 : loops;
  loopStartFrame = static_cast<uint64_t>(loopStart);
  elapsedMs = end != 0 ? period * currentFrame / end : 0;
  ShowFrame(sprite, currentFrame);
  return 0;
}

}  // namespace BVSSpriteObjects
