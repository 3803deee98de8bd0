// A GL frame buffer object through which the renderers draw into images: attaches the GL
// texture (or render buffer) of a colour and a depth image and binds itself, carries out the
// clears the images asked for, attaches further colour images as render targets, copies its
// colour to another frame buffer, and deletes its GL object on the thread of its context.
#pragma once

#include <GLES3/gl32.h>

#include <cstdint>
#include <vector>

#include "common/movenagl/opengl/texture/mgl_opengl_texture_buffer.h"
#include "common/movenagl/opengl/device/s3d_render_device.h"
#include "system/object/s_smart_reference.h"

namespace MovenaGL {

class MGLOpenGLContext;

class MGLOpenGLFrameBuffer : public S3DRenderDevice::Notify {
 public:
  class FrameBufferDestroyer;

  MGLOpenGLFrameBuffer() = default;
  ~MGLOpenGLFrameBuffer() override;

  // 0 when a GL frame buffer exists or was made; 1 without frame buffers or on failure.
  int32_t CreateBuffer();
  // Binds, attaches colour 0 and depth (null detaches), repairs an incomplete frame buffer and
  // performs the attached images' pending clears.
  void AttachTargets(MGLOpenGLTextureBuffer *color, MGLOpenGLTextureBuffer *depth);
  // Colour attachments 1..n; a null entry leaves a gap (detached, not drawn to).
  void AttachMultiTargets(MGLOpenGLTextureBuffer *const *targets, uint32_t count);
  void DetachExtraTargets();
  void Unbind();
  void BlitTo(GLuint destination, int32_t sx0, int32_t sy0, int32_t sx1, int32_t sy1, int32_t dx0, int32_t dy0,
              int32_t dx1, int32_t dy1);
  void ReleaseBuffer();
  void OnReleaseDevice(S3DRenderDevice *device) override;

  GLuint GetName() const { return frameBuffer_; }
  GLenum GetBindingTarget() const { return bindingTarget_; }
  bool IsMultisample() const { return multisample_; }
  uint32_t GetDrawBufferCount() const { return static_cast<uint32_t>(drawBuffers_.size()); }
  MGLOpenGLContext *GetContext() const { return context_.Get(); }

 private:
  void AttachResource(MGLOpenGLTextureBuffer::GLResource *resource, GLenum attachment, GLenum target, uint32_t layer);
  void DetachColor(uint32_t first, uint32_t last);
  MGLOpenGLContext *BindingContext();

  SSystem::SSmartReference<MGLOpenGLContext> context_;
  GLuint frameBuffer_ = 0;
  GLenum bindingTarget_ = GL_FRAMEBUFFER;
  bool multisample_ = false;
  std::vector<GLenum> drawBuffers_;  // its size is the number of extra colour attachments
};

class MGLOpenGLFrameBuffer::FrameBufferDestroyer : public SSystem::SProcedure {
 public:
  explicit FrameBufferDestroyer(GLuint name) : name_(name) {}
  void Execute() override;
  void OnEnd() override { delete this; }

 private:
  GLuint name_;
};

}  // namespace MovenaGL
