// A sprite drawn into one off-screen buffer per view source: a window with secondary views
// paints its tree once per view in a frame, and one buffer would be overwritten by each. The
// sprite changes to the view's buffer whenever it is asked to draw (the view being painted is
// the drawing thread's "MGLSecondaryViewProducer::Current" value), keeps a pending-update region
// per view, and can give each view its own transparency and 2D affine. Between frames it shows
// the main view's buffer (its own buffer).
#pragma once

#include <cstdint>
#include <vector>

#include "common/movenaglx/sprite/buffer/mglx_sprite_buffer.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"

namespace MovenaGL {

class MGLSecondaryViewProducer;

class MGLSpriteMultiView : public MGLSprite {
  BSL_DECLARE_RUNTIME_CLASS(MGLSpriteMultiView)

 public:
  struct ViewSize {
    uint32_t width;
    uint32_t height;
  };

  class SecondaryBuffer : public MGLSprite::Buffer {
    BSL_DECLARE_RUNTIME_CLASS(SecondaryBuffer)

   public:
    // Six floats a, b, c, d, x, y: x' = a x + c y + x, y' = b x + d y + y.
    struct ViewAffine {
      float a = 1, b = 0, c = 0, d = 1, x = 0, y = 0;
    };

    explicit SecondaryBuffer(uint32_t option = 1) : Buffer(option) {}
    ~SecondaryBuffer() override;

    MGLObject *Duplicate() override;
    int32_t SaveObject(SSystem::SFileInterface *stream) override;
    int32_t LoadObject(SSystem::SFileInterface *stream) override;

    bool hasImages = false;
    bool viewEnabled = true;
    int32_t updateState = 0;  // 0 nothing pending, 1 a region, 2 the whole sprite
    MGLSpriteRect updateRegion = {0, 0, -1, -1};
    int32_t viewTransparency = 0;
    ViewAffine firstAffine;   // every view code but 1
    ViewAffine secondAffine;  // view code 1
    BSLObject *extension = nullptr;  // owned; attached by derived sprites
  };

  MGLSpriteMultiView() = default;
  // The copy starts with no view buffers.
  MGLSpriteMultiView(const MGLSpriteMultiView &source);
  MGLSpriteMultiView &operator=(const MGLSpriteMultiView &) = delete;
  ~MGLSpriteMultiView() override;

  MGLObject *Duplicate() override;
  int32_t LoadObject(SSystem::SFileInterface *stream) override;
  void UpdateBufferImage(int32_t view) override;
  void UpdateContent(int32_t view) override;
  void PostUpdate(const MGLSpriteRect *rect) override;
  bool ComputeTransform(MGLPaintParam *param, MGLAffine *affine, const Virtual3DParam *camera, int32_t view) override;
  int32_t CreateBuffer(uint32_t width, uint32_t height, uint32_t format, uint32_t depth, uint64_t imageFlags,
                       bool zBuffer, bool stereo, uint32_t bufferOption) override;
  void ReleaseBuffer() override;
  void SetRenderDevice(S3DRenderDevice *device) override;
  Buffer *GetBuffer() override;

 protected:
  void DiscardBuffer() override;

 public:

  // Makes the view source current (null: the main view).
  virtual void SetViewSource(MGLSecondaryViewProducer *source);
  // Buffers of two target sizes (the second for view 1); false on success, true when the first
  // target cannot be made.
  virtual bool CreateMultiTargetBuffer(ViewSize first, ViewSize second, uint32_t format, uint32_t depth,
                                       uint64_t flags, bool withDepth, uint32_t renderMode);
  virtual void OnSecondaryBufferCreated(SecondaryBuffer *buffer, ViewSize first, ViewSize second, uint32_t format,
                                        uint32_t depth, uint64_t flags, bool withDepth, bool withSecond);
  virtual void OnSecondaryBufferReleased(BSLObject *extension);

  // The buffer of the current view source, made (and filed) when there is none.
  SecondaryBuffer *GetCurrentBuffer(uint32_t renderMode);
  MGLSecondaryViewProducer *GetViewSource() const { return source_; }
  // The filed buffer of the current view source (the own buffer for the main view), or null.
  SecondaryBuffer *GetCurrentViewBuffer() const;
  // The buffer filed for a view source, or null.
  SecondaryBuffer *FindViewBuffer(const MGLSecondaryViewProducer *source) const;
  // The sprite's own (main view) buffer.
  Buffer *GetOwnBuffer() const { return swapped_ ? savedOwn_ : buffer_; }
  size_t GetViewBufferCount() const { return views_.size(); }

 private:
  struct ViewEntry {
    uintptr_t key;
    SecondaryBuffer *buffer;
  };

  // The entry of the key, or where it would be inserted.
  std::vector<ViewEntry>::iterator LowerBound(uintptr_t key);
  std::vector<ViewEntry>::const_iterator LowerBound(uintptr_t key) const;
  // Puts the sprite's own buffer back in place of a view buffer.
  void RestoreOwnBuffer();
  // Points the sprite's images (and the buffer it renders) at a buffer's targets.
  void ShowBufferTargets(Buffer *buffer, bool isViewBuffer);
  // The buffer of the view the calling thread draws, or null.
  SecondaryBuffer *ThreadViewBuffer() const;

  std::vector<ViewEntry> views_;  // sorted by key
  // The current view's buffer is looked up from its owners each time, never kept: a kept pointer
  // outlives the buffer whenever a path of the base sprite deletes it.
  MGLSecondaryViewProducer *source_ = nullptr;
  // While a view buffer renders in place of the own buffer, the own buffer waits here.
  bool swapped_ = false;
  Buffer *savedOwn_ = nullptr;
};

}  // namespace MovenaGL
