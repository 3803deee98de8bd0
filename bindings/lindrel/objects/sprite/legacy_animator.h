// The frame animator of an image a script sprite attached with all its frames: the frames in
// use spread over a period, a loop-start frame, a last frame and a loop count, obeying the
// process-wide animation flags.
#pragma once

#include <cstdint>

#include "common/movenaglx/sprite/image/mglx_sprite_animator.h"

namespace BVSSpriteObjects {

class LegacyAnimator : public MovenaGL::MGLSpriteAnimator {
  BSL_DECLARE_RUNTIME_CLASS(LegacyAnimator)

 public:
  LegacyAnimator() = default;

  void Animate(MovenaGL::MGLSprite *sprite, uint32_t elapsed) override;
  // Sets up an animation (BeginAnimation); 0, 1 without an image, 3 for values out of range.
  int32_t Begin(MovenaGL::MGLSprite *sprite, int32_t loops, int32_t firstFrame, int32_t durationMs,
                int32_t loopStart, int32_t lastFrame);

  uint64_t elapsedMs = 0;
  uint64_t period = 0;
  uint64_t loopStartFrame = 0;
  uint64_t frameCount = 0;
  uint64_t currentFrame = 0;

 private:
  void ShowFrame(MovenaGL::MGLSprite *sprite, uint64_t frame);
};

}  // namespace BVSSpriteObjects
