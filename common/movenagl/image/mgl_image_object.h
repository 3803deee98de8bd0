// The abstract image object: every picture of the system is handled through these slots.
// Results: 0 success, 1 no image or failure, 3 invalid argument, unless a slot says else.
#pragma once

#include <cstdint>

#include "common/movenagl/image/mgl_image_buffer_interface.h"
#include "common/movenagl/image/mgl_image_memory.h"
#include "common/movenagl/image/mgl_image_types.h"
#include "system/object/s_object.h"

namespace MovenaGL {

class MGLImageObject : public SSystem::SObject {
  BSL_DECLARE_RUNTIME_CLASS(MGLImageObject)

 public:
  MGLImageObject() = default;
  ~MGLImageObject() override = default;
  MGLImageObject(const MGLImageObject &) = delete;
  MGLImageObject &operator=(const MGLImageObject &) = delete;

  // Told before the pixels an image object's locks show go or stop being its own: the object
  // dies, its buffer is released or made anew, its pixels are laid out again elsewhere, or the
  // memory copy a buffer without host pixels is locked through is dropped (the script binding
  // cuts the views scripts hold on them). One hook for the process.
  using PixelsGoHook = void (*)(MGLImageObject *image);
  static void SetPixelsGoHook(PixelsGoHook hook);

  virtual uint32_t GetFrameCount() = 0;
  virtual uint32_t GetSequenceLength() = 0;
  // Copies up to capacity entries; answers the number copied.
  virtual uint32_t GetSequenceTable(int32_t *table, uint32_t capacity) = 0;
  virtual uint64_t GetTotalTime() = 0;
  virtual int64_t FrameFromMilliSec(int64_t ms) = 0;
  virtual int32_t SelectFrame(int64_t frame, int32_t side) = 0;
  // The current frame; writes the current side when side is not null.
  virtual int64_t GetSelectedFrame(int32_t *side) = 0;
  virtual int32_t GetImageInfo(MGLImageBufferInfo *info) = 0;
  virtual uint32_t GetPaletteTable(uint32_t *palette, uint32_t count) = 0;
  // The first byte of the locked area or null; fills info.
  virtual void *LockBuffer(MGLImageBufferInfo *info, uint32_t lockFlags, const MGLRect *rect) = 0;
  virtual int32_t FlushBuffer(uint32_t lockFlags) = 0;
  virtual int32_t UnlockBuffer(uint32_t lockFlags) = 0;
  // One more reference on the memory the newest open lock shows (null when that lock holds
  // none), for a holder that must keep the bytes past the lock and the image; given back with
  // MGLImageMemory::ReleasePixelReference.
  virtual void *RetainLockedPixels() { return nullptr; }
  virtual int32_t ReadFrameBuffer(const MGLImageBufferInfo *info, void *pixels, int64_t frame,
                                  int32_t side) = 0;
  // A new image object sharing this memory, clipped to rect; frame -1 = all frames.
  virtual MGLImageObject *NewReference(const MGLRect *rect, int64_t frame, int32_t side) = 0;
  virtual int32_t NormalizeToTexture(uint64_t bufferFlags) = 0;
  virtual int32_t NormalizeToMipmapTexture(uint64_t bufferFlags) = 0;
  virtual int32_t NormalizeToRenderTarget(uint64_t bufferFlags) = 0;
  virtual int32_t DenormalizeForTexture(uint64_t bufferFlags) = 0;
  virtual int32_t CreateBuffer(const MGLImageBufferInfo *info, uint64_t bufferFlags,
                               uint32_t frames, uint64_t durationMs) = 0;
  virtual void ReleaseBuffer() = 0;
  virtual uint64_t GetBufferFlags() = 0;
  virtual uint32_t SetPaletteTable(const uint32_t *palette, uint32_t count) = 0;
  virtual void SetSequenceTable(const int32_t *table, uint32_t count) = 0;
  virtual void SetImageOrigin(int32_t x, int32_t y) = 0;
  virtual void SetAnimationDuration(uint64_t ms) = 0;
  virtual int32_t NormalizeFormat(uint32_t format, uint32_t depth, uint32_t flags,
                                  uint32_t width, uint32_t height) = 0;
  virtual MGLImageObject *NewAnimationReference(MGLRect *rects, uint32_t count) = 0;
  virtual int32_t GetReferenceRectOfAtlas(MGLRect *rect, int64_t frame) = 0;
  virtual MGLImageObject *GetReferenceSource(MGLRect *rect, int64_t frame) = 0;
  virtual int32_t ReferImageMemory(int64_t frame, MGLImageObject *other, const MGLRect *rect) = 0;
  // The listener of that kind on the block (or its parents), synchronised; rect receives the
  // block's place inside the block that carries it.
  virtual MGLImageBufferInterface *FindDeviceBuffer(uint32_t kind, MGLRect *rect,
                                                    bool thisBlockOnly) = 0;
  virtual bool AttachBufferListener(MGLImageBufferInterface *listener, bool onRoot) = 0;
  virtual bool DetachBufferListener(MGLImageBufferInterface *listener) = 0;
  virtual int32_t NotifyBufferUpdate(const MGLRect *rect) = 0;
  // SynchronizeBuffer to every listener of the chain; the last non-zero result.
  virtual int32_t FlushImageObject() = 0;
  virtual int32_t PrepareDeviceBuffer(uint32_t kind) = 0;
  virtual int32_t DetachDeviceBuffer(uint32_t kind) = 0;
  virtual int32_t DetachAllDeviceBuffers() = 0;
  virtual int32_t NotifyBufferEvent(const int32_t *event) = 0;
  // The object that does the work.
  virtual MGLImageObject *GetImageObject() = 0;
  virtual MGLImageMemory *GetImageMemory() = 0;
  // The first name along the block's reference chain, or null.
  virtual const char32_t *GetImageName();
  // Names the block and shares the name with every parent that has none.
  virtual void SetImageName(const char32_t *name);

 protected:
  // Every path that frees or moves the pixels the image's locks show calls this first.
  void NotifyPixelsGo();
  // Each concrete image's destructor calls this before it lets go of anything: the contexts
  // drawing into the image let go of it, then its pixels go.
  void NotifyDestruction();

 private:
  bool destructionTold_ = false;
};

}  // namespace MovenaGL
