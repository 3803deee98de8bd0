// The image handle most code holds: it owns an inner image object (a multi-frame image made
// on first CreateBuffer) and forwards every slot to it.
#pragma once

#include <cstdint>

#include "common/movenagl/image/mgl_image_object.h"

namespace SSystem {
class SFileInterface;
}

namespace MovenaGL {

class MGLAreaAllocator;
struct MGLImageEncodeOptions;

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

  // Codec lists (imageio/): the standard decoders and encoders, and encoding by MIME type
  // (null: "image/x-olb").
  static void RegisterStandardDecoders();
  static void ReleaseStandardDecoders();
  static void RegisterStandardEncoders();
  static void ReleaseStandardEncoders();
  static int32_t WriteImage(SSystem::SFileInterface *output, MGLImageObject *image, const char32_t *mime,
                            const MGLImageEncodeOptions *options);

  // Whole-image operations (mgl_image_operations.cpp, mgl_image_load_save.cpp). Paths and
  // MIME types are zero-terminated UTF-32; the destination comes first.
  static int32_t LoadImage(MGLImageObject *image, const char32_t *path, const char32_t *mime, uint32_t maxFrames);
  // Decodes into this handle (its inner multi-frame image made when missing).
  int32_t ReadImage(SSystem::SFileInterface *file, const char32_t *mime, uint32_t maxFrames);
  static int32_t SaveImage(MGLImageObject *image, const char32_t *path, const char32_t *mime,
                           const MGLImageEncodeOptions *options);
  static int32_t GetPixel(MGLImageObject *image, uint32_t *value, int32_t x, int32_t y);
  static int32_t GetPixelARGB(MGLImageObject *image, uint32_t *argb, int32_t x, int32_t y);
  static int32_t CreateCloneBuffer(MGLImageObject *destination, const MGLImageMemory *source, uint64_t bufferFlags);
  static int32_t DuplicateImage(MGLImageObject *destination, MGLImageObject *source, uint64_t bufferFlags);
  static int32_t CopyImage(MGLImageObject *dst, MGLImageObject *src, int32_t x, int32_t y, const MGLRect *rect);
  static int32_t BlendImage(MGLImageObject *dst, MGLImageObject *src, int32_t x, int32_t y, const MGLRect *rect);
  static int32_t BlendBackImage(MGLImageObject *dst, MGLImageObject *src, int32_t x, int32_t y, const MGLRect *rect);
  static int32_t BlendAddImage(MGLImageObject *dst, MGLImageObject *src, int32_t x, int32_t y, const MGLRect *rect);
  static int32_t BlendMulImage(MGLImageObject *dst, MGLImageObject *src, int32_t x, int32_t y, const MGLRect *rect);
  static int32_t ConvertImage(MGLImageObject *dst, MGLImageObject *src, int32_t x, int32_t y, const MGLRect *rect);
  static int32_t BlendWithAlphaChannel(MGLImageObject *dst, MGLImageObject *alpha, int32_t coefficient,
                                       int32_t intercept, int32_t x, int32_t y, const MGLRect *rect);
  static int32_t EnlargeHalfImage(MGLImageObject *dst, MGLImageObject *src);
  static int32_t OrthogonalRotate(MGLImageObject *dst, MGLImageObject *src, int32_t angle);
  static int32_t HalfBlendImage(MGLImageObject *dst, MGLImageObject *src, int32_t x, int32_t y, const MGLRect *rect);
  static int32_t PutImageChannelTo(MGLImageObject *dst, int32_t dstChannel, MGLImageObject *src,
                                   int32_t srcChannel, int32_t x, int32_t y, const MGLRect *rect);
  static int32_t PutImageMAddChannelTo(MGLImageObject *dst, int32_t dstChannel, MGLImageObject *src,
                                       uint32_t coefficients, int32_t x, int32_t y, const MGLRect *rect);
  static int32_t MultiplyImageRGBAlpha(MGLImageObject *image);
  static int32_t CreateColorImageFromGrayscale(MGLImageObject *destination, MGLImageObject *gray, uint32_t argb);
  // points: (x, y) float pairs; origin receives the mask's top-left corner on the grid.
  static int32_t CreateFilledPolygonShape(MGLImageObject *destination, float origin[2], const float *points,
                                          uint32_t count, float gridStep);
  static int32_t CreateFilledBezierShape(MGLImageObject *destination, float origin[2], const float *points,
                                         uint32_t count, float gridStep);

 private:
  MGLImageObject *inner_ = nullptr;
  bool ownsInner_ = false;
};

// Decodes an open stream: the decoder of the MIME type first, then by content.
int32_t mglReadImage(MGLImageObject *image, SSystem::SFileInterface *file, const char32_t *mime, uint32_t maxFrames);

}  // namespace MovenaGL
