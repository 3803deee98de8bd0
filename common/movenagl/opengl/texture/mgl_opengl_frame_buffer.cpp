/*
 * Manages one OpenGL frame buffer object: creates it on demand, attaches colour and depth buffers,
 * performs their pending clears, copies its colour and hands its deletion to a context.
 * AttachTargets is the main entry; it binds the object, sets colour 0 and depth and drops extra
 * colours, so AttachMultiTargets has to come after it. The list of draw buffers remembers how many
 * extra colours a later call must detach. The object remembers the context that was current at
 * creation, and releasing it runs a procedure there or, without one, on another context.
 */
#include "common/movenagl/opengl/texture/mgl_opengl_frame_buffer.h"

#include "common/movenagl/opengl/device/gl_check.h"
#include "common/movenagl/opengl/device/mgl_opengl_context.h"
#include "common/movenagl/opengl/device/opengl_settings.h"
#include "system/platform/trace.h"
#include "system/thread/system_locks.h"

namespace MovenaGL {

using ScopedLock = SSystem::SCriticalSection::ScopedLock;

// Works from the stored name alone, so it can run after the frame buffer object that queued it is
// gone.
void MGLOpenGLFrameBuffer::FrameBufferDestroyer::Execute() {
  glDeleteFramebuffers(1, &name_);
  mglCheckGLError("glDeleteFramebuffers(1)");
}

MGLOpenGLFrameBuffer::~MGLOpenGLFrameBuffer() {
  if (frameBuffer_) ReleaseBuffer();
  UnlinkNotify();
  ScopedLock scoped(SSystem::ReferenceLock);
  context_.Detach();
}

// Falls back to the current context while none is remembered; the result can still be null.
MGLOpenGLContext *MGLOpenGLFrameBuffer::BindingContext() {
  MGLOpenGLContext *context = context_.Get();
  return context ? context : MGLOpenGLContext::FindCurrentContext();
}

// Does nothing when a name already exists. The name doubles as the "created" mark, which is why it
// is set back to 0 after a GL error.
int32_t MGLOpenGLFrameBuffer::CreateBuffer() {
  if (frameBuffer_) return 0;
  if (!mglGates().frameBufferObject) return 1;
  glGenFramebuffers(1, &frameBuffer_);
  if (!mglCheckGLError("glGenFramebuffers(1)")) {
    frameBuffer_ = 0;
    return 1;
  }
  MGLOpenGLContext *current = MGLOpenGLContext::FindCurrentContext();
  {
    // The lock covers just the change of the reference, as in ReleaseBuffer and the destructor,
    // and is released before the notification link is made.
    ScopedLock scoped(SSystem::ReferenceLock);
    if (current != context_.Get()) context_ = current;
  }
  if (current) LinkNotify(current);
  return 0;
}

void MGLOpenGLFrameBuffer::AttachResource(MGLOpenGLTextureBuffer::GLResource *r, GLenum attachment, GLenum target,
                                          uint32_t layer) {
  // A texture is preferred when the resource has both names. 3D and array textures need the layer
  // call, since glFramebufferTexture2D has no layer argument; mip level 0 is used throughout.
  if (r && r->texture) {
    if (target == GL_TEXTURE_3D || target == GL_TEXTURE_2D_ARRAY) {
      glFramebufferTextureLayer(bindingTarget_, attachment, r->texture, 0, static_cast<GLint>(layer));
      mglCheckGLError(target == GL_TEXTURE_3D ? "glFramebufferTexture3D()" : "glFramebufferTextureLayer()");
    } else {
      glFramebufferTexture2D(bindingTarget_, attachment, target, r->texture, 0);
      mglCheckGLError("glFramebufferTexture2D()");
    }
  } else if (r && r->renderBuffer) {
    glFramebufferRenderbuffer(bindingTarget_, attachment, GL_RENDERBUFFER, r->renderBuffer);
    mglCheckGLError("glFramebufferRenderbuffer(,,GL_RENDERBUFFER)");
  } else {
    // With nothing to attach, the point is emptied through both the texture and the renderbuffer
    // call. A multisample target is replaced by the plain 2D one for this.
    glFramebufferTexture2D(bindingTarget_, attachment, target == GL_TEXTURE_2D_MULTISAMPLE ? GL_TEXTURE_2D : target, 0, 0);
    mglCheckGLError("glFramebufferTexture2D(,,,0)");
    glFramebufferRenderbuffer(bindingTarget_, attachment, GL_RENDERBUFFER, 0);
    mglCheckGLError("glFramebufferRenderbuffer(,,GL_RENDERBUFFER,0)");
  }
}

// Both ends are included: 1 to 3 empties colours 1, 2 and 3. Colour 0 belongs to AttachTargets.
void MGLOpenGLFrameBuffer::DetachColor(uint32_t first, uint32_t last) {
  for (uint32_t i = first; i <= last; ++i) AttachResource(nullptr, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, 0);
}

// Null arguments detach that side, which is how Unbind empties the object. Returns silently when
// frame buffer objects are not available or none can be created.
void MGLOpenGLFrameBuffer::AttachTargets(MGLOpenGLTextureBuffer *color, MGLOpenGLTextureBuffer *depth) {
  if (!mglGates().frameBufferObject) return;
  if (frameBuffer_ == 0 && CreateBuffer() != 0) return;
  MGLOpenGLContext *x = BindingContext();
  if (x) {
    x->BindFrameBuffer(this);
  } else {
    glBindFramebuffer(bindingTarget_, frameBuffer_);
    mglCheckGLError("glBindFramebuffer()");
  }
  multisample_ = false;
  MGLOpenGLTextureBuffer::GLResource *rc = color ? color->GetGLResource(x) : nullptr;
  MGLOpenGLTextureBuffer::GLResource *rd = depth ? depth->GetGLResource(x) : nullptr;
  // A plain 2D target and layer 0 stand in when a buffer or its image is missing, so the attach
  // call below has valid arguments for detaching.
  MGLOpenGLTextureFormat fc{GL_TEXTURE_2D, 0, 0, 0, 0};
  MGLOpenGLTextureFormat fd{GL_TEXTURE_2D, 0, 0, 0, 0};
  if (color && color->GetImageMemory()) {
    mglGetOpenGLTextureFormat(&fc, color->GetImageMemory());
    multisample_ |= fc.target == GL_TEXTURE_2D_MULTISAMPLE;
  }
  AttachResource(rc, GL_COLOR_ATTACHMENT0, fc.target, fc.layer);
  if (depth && depth->GetImageMemory()) {
    mglGetOpenGLTextureFormat(&fd, depth->GetImageMemory());
    multisample_ |= fd.target == GL_TEXTURE_2D_MULTISAMPLE;
  }
  AttachResource(rd, GL_DEPTH_ATTACHMENT, fd.target, fd.layer);
  const GLenum first = GL_COLOR_ATTACHMENT0;
  // Goes back to a single output before the extra colours of an earlier AttachMultiTargets are
  // detached, so no draw buffer names an emptied attachment.
  glDrawBuffers(1, &first);
  mglCheckGLError("glDrawBuffers(1)");
  if (!drawBuffers_.empty()) DetachColor(1, static_cast<uint32_t>(drawBuffers_.size()));
  drawBuffers_.clear();
  // An object with nothing attached is normally incomplete in OpenGL, so the check is skipped for
  // a plain detach.
  if (rc || rd) {
    GLenum status = glCheckFramebufferStatus(bindingTarget_);
    mglCheckGLError("glCheckFramebufferStatus");
    if (status != GL_FRAMEBUFFER_COMPLETE) {
      SSystem::Trace("glCheckFramebufferStatus() => %08X\n", status);
      bool repaired = false;
      // An incomplete object is retried with renderbuffers, depth first. Colour is replaced only
      // if depth did not cure it, and a side that already has a renderbuffer is not tried again.
      if (rd && rd->renderBuffer == 0 && depth->GetImageMemory()) {
        SSystem::Trace("re-create OpenGL renderbuffer for depth.\n");
        rd->CreateRenderBuffer(x, depth->GetImageMemory()->Root());
        AttachResource(rd, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, fd.layer);
        status = glCheckFramebufferStatus(bindingTarget_);
        mglCheckGLError("glCheckFramebufferStatus");
        repaired = status == GL_FRAMEBUFFER_COMPLETE;
        if (!repaired) SSystem::Trace("glCheckFramebufferStatus() => %08X\n", status);
      }
      if (!repaired && rc && rc->renderBuffer == 0 && color->GetImageMemory()) {
        SSystem::Trace("re-create OpenGL renderbuffer for color.\n");
        rc->CreateRenderBuffer(x, color->GetImageMemory()->Root());
        AttachResource(rc, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, fc.layer);
        status = glCheckFramebufferStatus(bindingTarget_);
        mglCheckGLError("glCheckFramebufferStatus");
        if (status != GL_FRAMEBUFFER_COMPLETE) SSystem::Trace("glCheckFramebufferStatus() => %08X\n", status);
      }
    }
  }
  if (x && x->GetDrawState().multisampledTarget != multisample_) x->GetDrawState().multisampledTarget = multisample_;
  GLbitfield mask = 0;
  // Clears requested earlier are carried out now, because the buffer has to be attached for
  // glClear to reach it. The mark is dropped first, so each request is done once.
  if (rc && rc->clearPending) {
    rc->clearPending = false;
    const uint32_t argb = rc->clearColor;
    const float k = 1.0f / 255.0f;
    // The colour is packed as ARGB while OpenGL wants RGBA from 0 to 1: 0xFF804000 gives red
    // 128/255, about 0.5, green 64/255, about 0.25, blue 0 and alpha 1.
    glClearColor(((argb >> 16) & 0xFF) * k, ((argb >> 8) & 0xFF) * k, (argb & 0xFF) * k, ((argb >> 24) & 0xFF) * k);
    mglCheckGLError("glClearColor");
    mask = GL_COLOR_BUFFER_BIT;
  }
  if (rd && rd->clearPending) {
    // glClear leaves depth untouched while depth writes are masked off, so they are switched on
    // first. These calls bypass the draw state, whose depthState is therefore set to 0 as well.
    glDepthMask(GL_TRUE);
    mglCheckGLError("glDepthMask(GL_TRUE)");
    glEnable(GL_DEPTH_TEST);
    mglCheckGLError("glEnable(GL_DEPTH_TEST)");
    glDepthFunc(GL_LEQUAL);
    mglCheckGLError("glDepthFunc(GL_LEQUAL)");
    if (x) x->GetDrawState().depthState = 0;
    rd->clearPending = false;
    mask |= GL_DEPTH_BUFFER_BIT;
  }
  // Colour and depth are cleared in one call when both are pending.
  if (mask) {
    glClear(mask);
    mglCheckGLError("glClear");
  }
}

// Binds nothing itself, so it relies on this object still being bound by AttachTargets. targets[i]
// goes to colour i + 1; for A, null, C the draw buffers become colour 0, colour 1, none, colour 3.
// A null array makes each of the n slots a gap.
void MGLOpenGLFrameBuffer::AttachMultiTargets(MGLOpenGLTextureBuffer *const *targets, uint32_t n) {
  MGLOpenGLContext *x = context_.Get();
  if (x == nullptr) return;
  const uint32_t oldCount = static_cast<uint32_t>(drawBuffers_.size());
  std::vector<GLenum> list{GL_COLOR_ATTACHMENT0};
  list.reserve(8);
  for (uint32_t i = 0; i < n; ++i) {
    const GLenum attachment = GL_COLOR_ATTACHMENT1 + i;
    MGLOpenGLTextureBuffer::GLResource *r = targets && targets[i] ? targets[i]->GetGLResource(x) : nullptr;
    if (r == nullptr || (r->texture == 0 && r->renderBuffer == 0)) {
      // A gap: OpenGL ES wants draw buffer i to name attachment i or nothing, so the gap's
      // slot names nothing (a shorter list would make glDrawBuffers fail).
      AttachResource(nullptr, attachment, GL_TEXTURE_2D, 0);
      list.push_back(GL_NONE);
      continue;
    }
    MGLOpenGLTextureFormat f{GL_TEXTURE_2D, 0, 0, 0, 0};
    if (targets[i]->GetImageMemory()) mglGetOpenGLTextureFormat(&f, targets[i]->GetImageMemory());
    AttachResource(r, attachment, f.target, f.layer);
    list.push_back(attachment);
  }
  // Extra colours that an earlier, longer list used are emptied here, as the loop above only
  // reached the first n.
  for (uint32_t i = n; i + 1 <= oldCount; ++i) AttachResource(nullptr, GL_COLOR_ATTACHMENT1 + i, GL_TEXTURE_2D, 0);
  glDrawBuffers(static_cast<GLsizei>(list.size()), list.data());
  mglCheckGLError("glDrawBuffers");
  // Its count (colour 0 included) is what the next AttachTargets or Unbind detaches.
  drawBuffers_ = list;
  const GLenum status = glCheckFramebufferStatus(bindingTarget_);
  mglCheckGLError("glCheckFramebufferStatus");
  if (status != GL_FRAMEBUFFER_COMPLETE) SSystem::Trace("glCheckFramebufferStatus() => %08X\n", status);
}

void MGLOpenGLFrameBuffer::DetachExtraTargets() {
  if (!drawBuffers_.empty()) DetachColor(1, static_cast<uint32_t>(drawBuffers_.size()));
  drawBuffers_.clear();
}

void MGLOpenGLFrameBuffer::Unbind() {
  if (!mglGates().frameBufferObject || !mglGates().multipleRenderTarget) return;
  if (!drawBuffers_.empty()) {
    const GLenum first = GL_COLOR_ATTACHMENT0;
    glDrawBuffers(1, &first);
    mglCheckGLError("glDrawBuffers(1)");
    DetachExtraTargets();
  }
  if (frameBuffer_) AttachTargets(nullptr, nullptr);
  // Done last, because AttachTargets binds this object again in order to empty it.
  if (MGLOpenGLContext *current = MGLOpenGLContext::FindCurrentContext()) current->BindFrameBuffer(nullptr);
}

// Copies colour only. On return this object is bound to its own target again, whatever was bound
// before the call.
void MGLOpenGLFrameBuffer::BlitTo(GLuint destination, int32_t sx0, int32_t sy0, int32_t sx1, int32_t sy1, int32_t dx0,
                                  int32_t dy0, int32_t dx1, int32_t dy1) {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, frameBuffer_);
  mglCheckGLError("GL_READ_FRAMEBUFFER(GL_READ_FRAMEBUFFER)");
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, destination);
  mglCheckGLError("GL_READ_FRAMEBUFFER(GL_DRAW_FRAMEBUFFER)");
  // Equal sizes copy texel for texel; a scaled copy is filtered.
  const bool sameSize = (sx1 - sx0) == (dx1 - dx0) && (sy1 - sy0) == (dy1 - dy0);
  glBlitFramebuffer(sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1, GL_COLOR_BUFFER_BIT, sameSize ? GL_NEAREST : GL_LINEAR);
  mglCheckGLError("glBlitFramebuffer");
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  mglCheckGLError("GL_READ_FRAMEBUFFER(GL_READ_FRAMEBUFFER,0)");
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  mglCheckGLError("GL_READ_FRAMEBUFFER(GL_DRAW_FRAMEBUFFER,0)");
  glBindFramebuffer(bindingTarget_, frameBuffer_);
  mglCheckGLError("glBindFramebuffer()");
}

// The name moves into the destroyer and the field becomes 0 at once, so a second release queues
// nothing. A nonzero answer means that the procedure was not accepted and still belongs to this
// method, which deletes it.
void MGLOpenGLFrameBuffer::ReleaseBuffer() {
  if (frameBuffer_ && mglGates().frameBufferObject) {
    auto *destroyer = new FrameBufferDestroyer(frameBuffer_);
    frameBuffer_ = 0;
    if (MGLOpenGLContext *x = context_.Get()) {
      UnlinkNotify();
      if (x->Procedure(destroyer, procedureDelayable) != 0) delete destroyer;
    } else if (MGLOpenGLContext::RunProcedureOnAnyContext(destroyer, procedureDelayable) != 0) {
      delete destroyer;
    }
  }
  multisample_ = false;
  ScopedLock scoped(SSystem::ReferenceLock);
  context_.Detach();
}

// A null device addresses the frame buffers that have no context; otherwise only the one tied to
// that device reacts.
void MGLOpenGLFrameBuffer::OnReleaseDevice(S3DRenderDevice *device) {
  MGLOpenGLContext *x = context_.Get();
  const bool mine = device ? static_cast<S3DRenderDevice *>(x) == device : x == nullptr;
  if (!mine) return;
  ReleaseBuffer();
  // ReleaseBuffer unlinks only when it had a name to delete and a context, so the link is also
  // dropped here for the other cases.
  UnlinkNotify();
}

}  // namespace MovenaGL
