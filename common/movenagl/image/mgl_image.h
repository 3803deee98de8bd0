// The image handle most code holds: it owns an inner image object (a multi-frame image made
// on first CreateBuffer) and forwards every slot to it.
#pragma once

#include <cstdint>

#include "common/movenagl/image/mgl_image_object.h"

namespace MovenaGL {

class MGLAreaAllocator;

class MGLImage : public MGLImageObject {
  BSL_DECLARE_RUNTIME_CLASS(MGLImage)

 public:
  MGLImage() = default;
  // Shows inner; owns it when owning is true.
  MGLImage(MGLImageObject *inner, bool owning) : inner_(inner), ownsInner_(owning) {}
  ~MGLImage() override;

  // Replaces the inner object (deleting an owned previous one).
  void Attach(MGLImageObject *inner, bool owning);

  uint32_t GetFrameCount() override;
  uint32_t GetSequenceLength() override;
  uint32_t GetSequenceTable(int32_t *table, uint32_t capacity) override;
  uint64_t GetTotalTime() override;
  int64_t FrameFromMilliSec(int64_t ms) override;
  int32_t SelectFrame(int64_t frame, int32_t side) override;
  int64_t GetSelectedFrame(int32_t *side) override;
  int32_t GetImageInfo(MGLImageBufferInfo *info) override;
  uint32_t GetPaletteTable(uint32_t *palette, uint32_t count) override;
  void *LockBuffer(MGLImageBufferInfo *info, uint32_t lockFlags, const MGLRect *rect) override;
  int32_t FlushBuffer(uint32_t lockFlags) override;
  int32_t UnlockBuffer(uint32_t lockFlags) override;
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
  void SetSequenceTable(const int32_t *table, uint32_t count) override;
  void SetImageOrigin(int32_t x, int32_t y) override;
  void SetAnimationDuration(uint64_t ms) override;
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
  MGLImageObject *GetImageObject() override { return inner_; }
  MGLImageMemory *GetImageMemory() override;

  // Atlas building (parameters: the script structure "Image.BuildAtlasParam").
  struct BuildAtlasParam {
    uint32_t nFlags;   // atlasFlagExpandPOT
    int32_t nMargin;
    int32_t sizeAtlasMinWidth, sizeAtlasMinHeight;
    int32_t sizeAtlasMaxWidth, sizeAtlasMaxHeight;
  };
  static_assert(sizeof(BuildAtlasParam) == 24);
  // Copies every frame of the images into one new ARGB image (owned by the caller) and turns
  // each placed frame into a view of its place there.
  static MGLImage *BuildAtlas(MGLImageObject *const *images, uint32_t count,
                              const BuildAtlasParam &param, uint32_t *placed, int64_t *used);
  // The same placement without copying; answers the number of items placed.
  static uint32_t EstimateAtlasSize(int32_t size[2], MGLImageObject *const *images,
                                    uint32_t count, bool makePowerOfTwo, int32_t margin,
                                    int32_t limit, int64_t *used);

 private:
  MGLImageObject *inner_ = nullptr;
  bool ownsInner_ = false;
};

}  // namespace MovenaGL
