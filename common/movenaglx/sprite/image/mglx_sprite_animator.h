// The imager interface of a sprite and the animator that plays a multi-frame image: frames
// are spread evenly over the image's total time and advanced by elapsed time, within a loop
// range repeated a number of times.
#pragma once

#include <cstdint>
#include <vector>

#include "common/movenaglx/sprite/core/mglx_sprite.h"

namespace MovenaGL {

class MGLSprite::Imager : public MGLObject {
  BSL_DECLARE_RUNTIME_CLASS(Imager)

 public:
  Imager() = default;
  virtual void AttachToSprite(MGLSprite *sprite);
  virtual void Animate(MGLSprite *sprite, uint32_t elapsed);
};

class MGLSpriteAnimator : public MGLSprite::Imager {
  BSL_DECLARE_RUNTIME_CLASS(MGLSpriteAnimator)

 public:
  MGLSpriteAnimator() = default;
  MGLSpriteAnimator(const MGLSpriteAnimator &) = delete;
  MGLSpriteAnimator &operator=(const MGLSpriteAnimator &) = delete;
  ~MGLSpriteAnimator() override;

  MGLObject *Duplicate() override;
  int32_t SaveObject(SSystem::SFileInterface *stream) override;
  int32_t LoadObject(SSystem::SFileInterface *stream) override;
  void AttachToSprite(MGLSprite *sprite) override;
  void Animate(MGLSprite *sprite, uint32_t elapsed) override;

  // Loads a multi-frame image file (through the confined file services); 0 or 1.
  int32_t LoadImageFile(const wchar_t *path);
  // Takes over an image loaded elsewhere (a script's confined opening) as LoadImageFile keeps
  // the one it loads; fileName is what a saved state names it by.
  void AdoptLoadedImage(MGLImageObject *loaded, const wchar_t *fileName);
  // References of an image (null stops the animation and drops the images).
  void AttachImage(MGLImageObject *image, const MGLRect *clip);

  MGLImageObject *GetImage() const { return image_; }
  MGLImageObject *GetLeftImage() const { return leftImage_; }
  const SSystem::SString &GetFileName() const { return fileName_; }
  const std::vector<int32_t> &GetSequence() const { return sequence_; }

  int64_t loopsRemaining = -1;
  uint64_t loopStart = 0;
  uint64_t loopEnd = UINT64_MAX;
  uint64_t totalTime = 0;
  uint64_t accumulatedTime = 0;
  uint64_t position = 0;

 private:
  void FillSequence(MGLImageObject *image);
  void ResetAnimation();
  void ReplaceImages(MGLImageObject *image, MGLImageObject *left);
  // The frame of a position, selected on both images.
  void SelectPositionFrame();

  SSystem::SString fileName_;
  MGLImageObject *image_ = nullptr;
  uint32_t imageSet_ = 0;
  MGLImageObject *leftImage_ = nullptr;
  uint32_t leftImageSet_ = 0;
  std::vector<int32_t> sequence_;
};

}  // namespace MovenaGL
