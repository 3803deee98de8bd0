// The image object over exactly one image memory block, and the holder listener that keeps
// a block's wrapper object alive as long as the block.
#pragma once

#include <cstdint>

#include "common/movenagl/image/mgl_image_object.h"
#include "system/object/s_smart_reference.h"

namespace MovenaGL {

class MGLSmartImage : public MGLImageObject {
  BSL_DECLARE_RUNTIME_CLASS(MGLSmartImage)

 public:
  MGLSmartImage() = default;
  // Over a block: owning holds one reference the caller hands over; a wrapper does not own.
  MGLSmartImage(MGLImageMemory *block, bool owning) : block_(block), ownsBlock_(owning) {}
  ~MGLSmartImage() override;

  uint32_t GetFrameCount() override { return 0; }
  uint32_t GetSequenceLength() override { return 0; }
  uint32_t GetSequenceTable(int32_t *, uint32_t) override { return 0; }
  uint64_t GetTotalTime() override { return 0; }
  int64_t FrameFromMilliSec(int64_t) override { return 0; }
  int32_t SelectFrame(int64_t frame, int32_t side) override;
  int64_t GetSelectedFrame(int32_t *side) override;
  int32_t GetImageInfo(MGLImageBufferInfo *info) override;
  uint32_t GetPaletteTable(uint32_t *palette, uint32_t count) override;
  void *LockBuffer(MGLImageBufferInfo *info, uint32_t lockFlags, const MGLRect *rect) override;
  int32_t FlushBuffer(uint32_t lockFlags) override;
  int32_t UnlockBuffer(uint32_t lockFlags) override;
  void *RetainLockedPixels() override;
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
  uint64_t GetBufferFlags() override;
  uint32_t SetPaletteTable(const uint32_t *palette, uint32_t count) override;
  void SetSequenceTable(const int32_t *, uint32_t) override {}
  void SetImageOrigin(int32_t x, int32_t y) override;
  void SetAnimationDuration(uint64_t) override {}
  int32_t NormalizeFormat(uint32_t format, uint32_t depth, uint32_t flags, uint32_t width,
                          uint32_t height) override;
  MGLImageObject *NewAnimationReference(MGLRect *rects, uint32_t count) override;
  int32_t GetReferenceRectOfAtlas(MGLRect *rect, int64_t frame) override;
  MGLImageObject *GetReferenceSource(MGLRect *rect, int64_t frame) override;
  int32_t ReferImageMemory(int64_t frame, MGLImageObject *other, const MGLRect *rect) override;
  MGLImageBufferInterface *FindDeviceBuffer(uint32_t kind, MGLRect *rect,
                                            bool thisBlockOnly) override;
  bool AttachBufferListener(MGLImageBufferInterface *listener, bool onRoot) override;
  bool DetachBufferListener(MGLImageBufferInterface *listener) override;
  int32_t NotifyBufferUpdate(const MGLRect *rect) override;
  int32_t FlushImageObject() override;
  int32_t PrepareDeviceBuffer(uint32_t kind) override;
  int32_t DetachDeviceBuffer(uint32_t kind) override;
  int32_t DetachAllDeviceBuffers() override;
  int32_t NotifyBufferEvent(const int32_t *event) override;
  MGLImageObject *GetImageObject() override { return this; }
  MGLImageMemory *GetImageMemory() override { return block_; }

  // The number of LockBuffer calls not yet matched by UnlockBuffer.
  int32_t GetLockCount() const { return lockCount_; }

  // The image object that stands for a root block: the holder's wrapper, made when missing.
  static MGLImageObject *ImageObjectOfBlock(MGLImageMemory *root);
  // Format normalisation of one block; answers the result block (the block itself when
  // nothing changed; a new block with one reference otherwise, or null on failure).
  static MGLImageMemory *NormalizeBlockFormat(MGLImageMemory *block, uint32_t format,
                                              uint32_t depth, uint32_t flags, uint32_t width,
                                              uint32_t height);

 protected:
  // Holds block (owned), releasing the previous one if owned.
  void HoldBlock(MGLImageMemory *block);
  // Unlinks and deletes the block's listeners that are bound to this object.
  void DeleteBoundListeners(MGLImageMemory *block);
  // The first pixel a lock of the selected block shows now: the block's own, or those of the
  // memory copy a block without host pixels is locked through.
  uint8_t *ShownPixels();
  // After a step that may lay the pixels out again: the views of the old ones are cut.
  void NotifyIfPixelsMoved(const uint8_t *before);
  // Before the block's listeners go: without host pixels its locks show a copy among them.
  void NotifyIfCopyShown();

  MGLImageMemory *block_ = nullptr;
  bool ownsBlock_ = false;
  int32_t lockCount_ = 0;
  MGLRect lockRect_{};
  // Every open lock holds its own reference on the pixel memory it locked.
  void **lockPixelReferences_ = nullptr;
  uint32_t lockPixelCapacity_ = 0;
};

// Keeps the wrapper image object of a block alive as long as the block's listener list.
class MGLImageObjectBufferInterface : public MGLImageBufferInterface {
  BSL_DECLARE_RUNTIME_CLASS(MGLImageObjectBufferInterface)

 public:
  MGLImageObjectBufferInterface() : MGLImageBufferInterface(kindImageObjectHolder) {}
  ~MGLImageObjectBufferInterface() override = default;

  int32_t OnBufferEvent(MGLImageMemory *block, int32_t *) override {
    return OnBufferUpdate(block, nullptr);
  }
  int32_t OnBufferUpdate(MGLImageMemory *, const MGLRect *) override { return 0; }
  int32_t SynchronizeBuffer(MGLImageMemory *) override { return 0; }
  int32_t RebuildBuffer(MGLImageMemory *, int32_t) override { return 0; }
  int32_t InvalidateBuffer() override { return 0; }
  bool IsDeviceBuffer() override { return false; }
  bool IsBoundTo(MGLImageObject *) override { return false; }

  SSystem::SSmartReference<MGLImageObject> image;
};

}  // namespace MovenaGL
