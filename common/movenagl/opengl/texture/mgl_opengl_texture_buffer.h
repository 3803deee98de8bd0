// The OpenGL copy of one image memory block: a listener of the block (kind 0x1000000) that
// keeps one GL resource per OpenGL context. It learns of changed pixels (a dirty rectangle),
// of a clear colour and of wanted mipmaps; it uploads incrementally when the image is
// committed to a context (bands of full rows straight from the image, small rectangles through
// the context's scratch buffer, large uploads split by a texel budget), reads the GL content
// back on request and deletes its GL names on the thread of their context.
#pragma once

#include <GLES3/gl32.h>

#include <cstdint>

#include "common/movenagl/image/mgl_image_buffer_interface.h"
#include "common/movenagl/image/mgl_image_memory.h"
#include "common/movenagl/image/mgl_image_memory_charge.h"
#include "common/movenagl/opengl/device/s3d_render_device.h"
#include "system/object/s_object.h"
#include "system/object/s_smart_reference.h"
#include "system/thread/s_critical_section.h"

namespace MovenaGL {

class MGLOpenGLContext;

#ifndef GL_BGRA_EXT
#define GL_BGRA_EXT 0x80E1
#endif
#ifndef GL_COMPRESSED_RGB_S3TC_DXT1_EXT
#define GL_COMPRESSED_RGB_S3TC_DXT1_EXT 0x83F0
#define GL_COMPRESSED_RGBA_S3TC_DXT1_EXT 0x83F1
#endif

// The GL description of an image memory block.
struct MGLOpenGLTextureFormat {
  GLenum target;
  GLenum internalFormat;
  GLenum format;
  GLenum type;
  uint32_t layer;
};
void mglGetOpenGLTextureFormat(MGLOpenGLTextureFormat *out, const MGLImageMemory *block);

// What one uncompressed 2D update sends: a band of full rows straight from the image, or a
// rectangle through the scratch buffer; rows (from y0) for a budgeted step.
struct TextureUpdatePlan {
  bool band = false;
  int32_t x0 = 0, y0 = 0, width = 0, height = 0;  // clipped dirty rectangle (empty: 0 x 0)
  int32_t rows = 0;                                // rows sent now (bands)
  bool partial = false;                            // rows are left for the next commit
};
TextureUpdatePlan PlanTextureUpdate(int32_t imageWidth, int32_t imageHeight, const int32_t dirty[4], uint64_t budget,
                                    bool convert, bool dxt1);

// Storage size of a texture for the context: powers of two without non-power-of-two support,
// square below GL 2.
void TextureStorageSize(const MGLOpenGLContext *context, uint32_t width, uint32_t height, uint32_t *outWidth,
                        uint32_t *outHeight);

class MGLOpenGLTextureBuffer : public MGLImageBufferInterface {
  BSL_DECLARE_RUNTIME_CLASS(MGLOpenGLTextureBuffer)

 public:
  class GLResource;
  class TextureDestroyer;

  MGLOpenGLTextureBuffer();
  ~MGLOpenGLTextureBuffer() override;

  // The block's listener operations.
  int32_t OnBufferEvent(MGLImageMemory *block, int32_t *clearColor) override;
  int32_t OnBufferUpdate(MGLImageMemory *block, const MGLRect *rect) override;
  // Commit to the context current on the calling thread.
  int32_t SynchronizeBuffer(MGLImageMemory *block) override;
  // Read the GL content back into the block (1 without a block or a current context).
  int32_t RebuildBuffer(MGLImageMemory *block, int32_t reserved) override;
  // Mipmaps are wanted from now on; everything is sent again.
  int32_t InvalidateBuffer() override;
  bool IsDeviceBuffer() override { return true; }
  bool IsBoundTo(MGLImageObject *) override { return false; }

  // 0 done, 1 failed, 6 partly done (call again). The budget is texels per call, 0 = all.
  int32_t CommitBuffer(MGLOpenGLContext *context, MGLImageMemory *block, uint64_t budget);
  // The context's resource, made on first request; null for a null context.
  GLResource *GetGLResource(MGLOpenGLContext *context);
  GLResource *GetCurrentResource() const { return currentResource_; }
  MGLImageMemory *GetImageMemory() const { return imageMemory_; }
  SSystem::SCriticalSection &GetLock() { return lock_; }
  bool IsMipmapEnabled() const { return mipmap_; }

  // Process-wide: uploads that fell back to plain GL_RGBA storage.
  static bool IsRGBAFallbackOn();
  // The image's texture buffer, made and attached to its root block when it has none (the
  // image is first normalised for the context's textures); rect receives the image's place in
  // that block (rect may be null). Null when either is null or the buffer cannot be attached.
  static MGLOpenGLTextureBuffer *AttachToImage(MGLOpenGLContext *context, MGLImageObject *image, MGLRect *rect);

 private:
  friend class GLResource;
  int32_t Upload(MGLOpenGLContext *context, GLResource *r, MGLImageMemory *p, MGLImageMemory *s, uint64_t budget);
  int32_t Update2D(MGLOpenGLContext *context, GLResource *r, MGLImageMemory *s, uint64_t budget);
  int32_t UpdateLayers(MGLOpenGLContext *context, GLResource *r, MGLImageMemory *s, uint64_t budget);
  int32_t UpdateCubeFaces(MGLOpenGLContext *context, GLResource *r, MGLImageMemory *p, MGLImageMemory *s);
  int32_t WholeImage(MGLOpenGLContext *context, GLResource *r, MGLImageMemory *s);
  void RGBAFallback(GLResource *r, MGLImageMemory *p, MGLImageMemory *s);
  void GenerateMipmaps(GLResource *r, GLenum target);
  void CreateTexture(MGLOpenGLContext *context, GLResource *r, MGLImageMemory *s);
  void Unlink(GLResource *resource);

  SSystem::SCriticalSection lock_;
  GLResource *resources_ = nullptr;
  MGLImageMemory *imageMemory_ = nullptr;
  GLResource *currentResource_ = nullptr;
  bool mipmap_ = false;
};

class MGLOpenGLTextureBuffer::GLResource : public SSystem::SObject, public S3DRenderDevice::Notify {
  BSL_DECLARE_RUNTIME_CLASS(GLResource)

 public:
  GLResource(MGLOpenGLTextureBuffer *owner, MGLOpenGLContext *context);
  // Unlinks, hands the GL names to a destroyer on the context's thread and deletes the next
  // resource of the owner's list.
  ~GLResource() override;

  // Leaves the owner's list (under its lock) and deletes itself.
  virtual void ReleaseResource();
  void OnReleaseDevice(S3DRenderDevice *device) override;

  // A render buffer for the block (also used by the frame buffer to repair an attachment).
  void CreateRenderBuffer(MGLOpenGLContext *context, MGLImageMemory *s);
  MGLOpenGLContext *GetContext() const { return context.Get(); }

  MGLOpenGLTextureBuffer *owner;
  GLResource *next = nullptr;
  SSystem::SSmartReference<MGLOpenGLContext> context;
  bool ownsNames = false;
  bool clearPending = false;
  bool needsUpload = true;
  bool mipmapsMade = false;
  bool multisample = false;
  bool smooth = true;
  bool tiling = false;
  int32_t dirty[4] = {0, 0, 0, 0};
  int64_t layersDone = 0;
  int64_t layerStepLimit = -1;
  uint32_t clearColor = 0;
  GLuint texture = 0;
  GLuint renderBuffer = 0;
  GLenum target = GL_TEXTURE_2D;
  GLenum filter = GL_LINEAR;
  GLenum wrap = GL_CLAMP_TO_EDGE;
  uint32_t conversionFormat = 0;
  MGLImageBufferInfo description{};  // of the root block, with the allocated size
  int64_t layers = 0;
  uint64_t deviceBytes = 0;
  // The device copies count against the image memory budget until their names are deleted.
  MGLImageMemoryCharge textureCharge, renderBufferCharge;
  bool budgetRefused = false;  // the budget's refusal was logged
  bool sideRefused = false;    // a side past the context's was logged
};

// Deletes GL names on the thread of their context and takes their bytes off its count.
class MGLOpenGLTextureBuffer::TextureDestroyer : public SSystem::SProcedure {
 public:
  TextureDestroyer(MGLOpenGLContext *context, GLuint texture, GLuint renderBuffer, uint64_t deviceBytes,
                   MGLImageMemoryCharge textureCharge, MGLImageMemoryCharge renderBufferCharge);
  void Execute() override;
  void OnEnd() override { delete this; }

 private:
  SSystem::SSmartReference<MGLOpenGLContext> context_;
  GLuint texture_;
  GLuint renderBuffer_;
  uint64_t deviceBytes_;
  MGLImageMemoryCharge textureCharge_, renderBufferCharge_;
};

}  // namespace MovenaGL
