// The image object behind every handle: one memory block per frame, a frame-order table and
// a total animation time; also stereo, cube-map, 3D, layered and multisample layouts.
#pragma once

#include <cstdint>

#include "common/movenagl/image/mgl_smart_image.h"

namespace MovenaGL {

class MGLMultiImage : public MGLSmartImage {
  BSL_DECLARE_RUNTIME_CLASS(MGLMultiImage)

 public:
  // Pixel bytes one CreateBuffer may ask for over all its frames.
  static constexpr uint64_t kMaxCreateBytes = 0x100000000ull;

  MGLMultiImage() = default;
  ~MGLMultiImage() override;

  uint32_t GetFrameCount() override { return frameCount_; }
  uint32_t GetSequenceLength() override { return sequenceLength_; }
  uint32_t GetSequenceTable(int32_t *table, uint32_t capacity) override;
  uint64_t GetTotalTime() override { return duration_; }
  int64_t FrameFromMilliSec(int64_t ms) override;
  int32_t SelectFrame(int64_t frame, int32_t side) override;
  int64_t GetSelectedFrame(int32_t *side) override;
  int32_t ReadFrameBuffer(const MGLImageBufferInfo *info, void *pixels, int64_t frame,
                          int32_t side) override;
  MGLImageObject *NewReference(const MGLRect *rect, int64_t frame, int32_t side) override;
  int32_t NormalizeToTexture(uint64_t bufferFlags) override;
  int32_t NormalizeToMipmapTexture(uint64_t bufferFlags) override;
  int32_t NormalizeToRenderTarget(uint64_t bufferFlags) override;
  int32_t DenormalizeForTexture(uint64_t bufferFlags) override;
  int32_t CreateBuffer(const MGLImageBufferInfo *info, uint64_t bufferFlags, uint32_t frames,
                       uint64_t durationMs) override;
  void ReleaseBuffer() override;
  void SetSequenceTable(const int32_t *table, uint32_t count) override;
  void SetAnimationDuration(uint64_t ms) override { duration_ = ms; }
  int32_t NormalizeFormat(uint32_t format, uint32_t depth, uint32_t flags, uint32_t width,
                          uint32_t height) override;
  MGLImageObject *NewAnimationReference(MGLRect *rects, uint32_t count) override;
  int32_t GetReferenceRectOfAtlas(MGLRect *rect, int64_t frame) override;
  MGLImageObject *GetReferenceSource(MGLRect *rect, int64_t frame) override;
  int32_t ReferImageMemory(int64_t frame, MGLImageObject *other, const MGLRect *rect) override;

  // The block of frame i (null when out of range).
  MGLImageMemory *GetFrameMemory(uint32_t frame) const {
    return frame < frameCount_ ? frames_[frame] : nullptr;
  }

  // How many frame-sized pictures CreateBuffer makes for `frames` under the buffer flags: a
  // cube map has six faces at least, a multisampled buffer one block whatever its layers.
  static uint32_t PicturesMade(uint64_t bufferFlags, uint32_t frames);
  // Whether a buffer kept on the device only could be held there: the bytes its pictures (and
  // samples) take meet the limits host pixels meet and fit the image memory budget now. The
  // device storage is counted when it is made; this refuses at once what never could be.
  static bool DeviceBufferFits(const MGLImageBufferInfo &info, uint64_t bufferFlags, uint32_t frames);

 protected:
  // Drops this image's frames and refers to every frame of source instead, clipped to rect
  // (null: whole) for the side; the selection follows source's frame. False when it cannot.
  bool ReferToFramesOf(const MGLMultiImage &source, const MGLRect *rect, int32_t side);
  // Drops this image's frames and takes source's (frames, order, time, selection), leaving
  // source empty: an image decoded on its own replaces this one's pixels in one step.
  void TakeFramesOf(MGLMultiImage &source);

 private:
  bool GrowFrames(uint32_t count);
  // Waits while a frame replaying without the lock draws from the selected block or a frame.
  void WaitUntilFramesUndrawn();
  // Frames become views of one tall block (cube, 3D, layered).
  int32_t CreateStackedLayout(const MGLImageBufferInfo &info, uint64_t memoryFlags,
                              uint32_t frames, bool cube, uint64_t layerFlag);
  void MergeIntoStack(uint64_t memoryFlags, uint32_t frames, uint32_t kind);
  void PackIntoSheets(uint32_t format, uint32_t depth, uint32_t width, uint32_t height);

  MGLImageMemory **frames_ = nullptr;
  uint32_t frameCount_ = 0;
  uint32_t frameCapacity_ = 0;
  uint32_t *sequence_ = nullptr;
  uint32_t sequenceLength_ = 0;
  uint32_t sequenceCapacity_ = 0;
  uint64_t duration_ = 0;
  int64_t selectedFrame_ = -1;
  int32_t selectedSide_ = -1;
};

}  // namespace MovenaGL
