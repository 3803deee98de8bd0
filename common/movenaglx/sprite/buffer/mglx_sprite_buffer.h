// A sprite's off-screen buffer: the image its subtree is rendered into (a second image for
// the left eye, an optional depth image), the render context that renders it, the fill
// colour, and for multisampled or device render buffers an intermediate target copied into
// the image through a second context.
#pragma once

#include <cstdint>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"

namespace MovenaGL {

// The render contexts the sprite core makes for its buffers (by render mode), owned by the
// caller: mglCreateRenderContext's unless another factory is installed (tests, tools).
using MGLSpriteRenderContextFactory = S3DRenderContextInterface *(*)(int32_t mode);
void mglxSetSpriteRenderContextFactory(MGLSpriteRenderContextFactory factory);
S3DRenderContextInterface *mglxCreateSpriteRenderContext(int32_t mode);

// The most bytes a buffer read from a saved game may take with all its images (stereo, depth
// and intermediate ones included); 64 MiB unless set.
void mglxSetSpriteBufferLoadLimit(uint64_t bytes);
uint64_t mglxGetSpriteBufferLoadLimit();

class MGLSprite::Buffer : public MGLObject {
  BSL_DECLARE_RUNTIME_CLASS(Buffer)

 public:
  enum : uint32_t {
    streamStereo = 0x1,
    streamDepth = 0x2,
    streamFill = 0x4,
    streamWideFlags = 0x10,
  };

  explicit Buffer(uint32_t option = 1);
  Buffer(const Buffer &) = delete;
  Buffer &operator=(const Buffer &) = delete;
  ~Buffer() override;

  MGLObject *Duplicate() override;
  int32_t SaveObject(SSystem::SFileInterface *stream) override;
  int32_t LoadObject(SSystem::SFileInterface *stream) override;

  int32_t Create(uint32_t width, uint32_t height, uint32_t format, uint32_t depth, uint64_t flags, bool wantDepth,
                 bool wantStereo);
  // Makes the intermediate images; false, with none kept, when one cannot be made.
  bool PrepareIntermediateTarget();
  // Ends a rendering pass; the image that holds the view's result.
  MGLImage *FinishRender(int32_t view);
  // Replaces the context's renderer (owned or borrowed).
  void ReplaceContext(S3DRenderContextInterface *inner, bool owned);
  void MakeSecondContext();

  // The context that renders into the buffer, made for `option` on first use: read it
  // through Context().
  S3DRenderContext *Context();

  S3DRenderContext *context = nullptr;
  uint32_t option = 1;
  bool stereo = false;
  bool depth = false;
  bool intermediate = false;
  bool fill = true;
  uint32_t fillColor = 0;
  uint64_t imageFlags = 0;
  MGLImage image;
  MGLImage secondImage;
  MGLImage depthImage;
  // Made with the first intermediate target.
  S3DRenderContext *secondContext = nullptr;
  MGLImage intermediateImage;
  MGLImage intermediateSecondImage;
  MGLImage intermediateDepthImage;
};

}  // namespace MovenaGL
