// Where the immediate renderer draws: the target and depth images attached through its frame
// buffer, further render targets, the stereo pair per parallax view, flushing, finishing and
// the copy of another renderer's target into this one's.
#include <GLES3/gl32.h>

#include <algorithm>

#include "common/movenagl/image/mgl_image_buffer_interface.h"
#include "common/movenagl/opengl/device/gl_check.h"
#include "common/movenagl/opengl/device/mgl_opengl_context.h"
#include "common/movenagl/opengl/renderer/s3d_opengl_directly_renderer.h"
#include "common/movenagl/opengl/shader/mgl_opengl_shader_program.h"
#include "common/movenagl/opengl/texture/mgl_opengl_texture_buffer.h"

namespace MovenaGL {

namespace {

constexpr uint32_t kTargetTextureKind = 0x1000000;
// Any one of these bits on the target makes AttachTargetImage ignore the place ImageTexture
// reports and start the viewport at the texture's origin.
constexpr uint64_t kTargetPlainPlaceFlags = 0x80 | 0x1000 | 0x2000;

// (width, height) of an image, zeros when it cannot be read.
void TargetImageSize(MGLImageObject *image, int64_t *width, int64_t *height) {
  MGLImageBufferInfo info{};
  // A null image and a failed GetImageInfo both end as 0 x 0, so callers need no separate error
  // path: CopyBufferFrom, for one, then finds an empty area and returns 3.
  if (image == nullptr || image->GetImageInfo(&info) != 0) {
    *width = *height = 0;
    return;
  }
  *width = info.width;
  *height = info.height;
}

}  // namespace

// Points the renderer at a new colour and depth image, or at no texture when none can be had for
// the target. The steps build on each other: the base class settles viewport_, the textures and
// frame buffer follow, and the program, viewport and projection are set last from those results.
// Returns 1 if the frame buffer cannot be created, in which case the program, viewport and
// projection steps are not reached.
int32_t S3DOpenGLDirectlyRenderer::AttachTargetImage(MGLImageObject *target, MGLImageObject *zBuffer,
                                                     const MGLRect *clip) {
  // These targets replace any the device lost.
  targetsLost_ = false;
  RestoreSelectedProgram();
  // The rectangle is kept by value, so the caller's clip only has to live for this call;
  // SelectParallaxView passes a local one.
  attachedWithClip_ = clip != nullptr;
  if (clip != nullptr) attachedClip_ = *clip;
  // Images and viewport (clipped into the image) as the parameter context keeps them.
  S3DRenderParameterContext::AttachTargetImage(target, zBuffer, clip);
  // What was learned about the draw buffers belonged to the former attachments, so it must not
  // outlive them. The other methods that change targets or bindings drop it as well.
  drawBufferCheck_.known = false;
  MGLOpenGLContext *device = FindRenderThreadDevice();
  MGLRect place{0, 0, 0, 0};
  // Without a device on this thread both textures stay null and the code takes the branch without
  // a frame buffer. Only the colour image is asked for its place, since that alone shifts the
  // viewport.
  colorTexture_ = device != nullptr ? ImageTexture(device, target, &place) : nullptr;
  depthTexture_ = device != nullptr ? ImageTexture(device, zBuffer, nullptr) : nullptr;
  ViewRect glViewport{0, 0, 0, 0};
  bool haveViewport = false;
  if (colorTexture_ != nullptr) {
    if (frameBuffer_.CreateBuffer() != 0) return 1;
    frameBuffer_.AttachTargets(colorTexture_, depthTexture_);
    int64_t width = 0, height = 0;
    TargetImageSize(target, &width, &height);
    // The view follows the image's size unless it has been told to keep its own. The 64-bit sizes
    // are capped at INT32_MAX before they are narrowed.
    if (!keepViewSize_) {
      view_.outputWidth = static_cast<int32_t>(std::min<int64_t>(width, INT32_MAX));
      view_.outputHeight = static_cast<int32_t>(std::min<int64_t>(height, INT32_MAX));
      view_.viewWidth = view_.outputWidth;
      view_.viewHeight = view_.outputHeight;
      view_.turnAllowed = false;
      UpdateViewFit(&view_);
    }
    if ((target->GetBufferFlags() & kTargetPlainPlaceFlags) != 0) place.x = place.y = 0;
    glViewport = ViewRect{place.x, place.y, static_cast<int32_t>(width), static_cast<int32_t>(height)};
    // Uses viewport_, the clip already cut to the image, and not the raw clip. With a place of
    // (256, 128) and a viewport_ of (10, 20, 100, 50), the GL viewport becomes (266, 148, 100,
    // 50).
    if (clip != nullptr) {
      glViewport.x += viewport_.x;
      glViewport.y += viewport_.y;
      glViewport.width = viewport_.width;
      glViewport.height = viewport_.height;
    }
    haveViewport = true;
    // Set only while drawing goes into a texture and cleared in the other branch. It has to be
    // settled before the viewport and projection calls below.
    flipY_ = true;
  } else {
    frameBuffer_.ReleaseBuffer();
    frameBuffer_.Unbind();
    // With no colour texture there is no image to clip into, so the clip is used as given; without
    // a clip SetViewport receives a null viewport.
    if (clip != nullptr) {
      glViewport = ViewRect{clip->x, clip->y, clip->width, clip->height};
      haveViewport = true;
    }
    flipY_ = false;
  }
  SelectProgram();
  SetViewport(&view_, haveViewport ? &glViewport : nullptr, nullptr);
  // A view whose sizes are its own (the window's) is not remapped onto the viewport.
  if (keepViewSize_) view_.subViewActive = false;
  if (live_) {
    Apply3DProjection();
  } else {
    Load2DProjection();
  }
  return 0;
}

// Sets the render targets beyond the main one. The base class records the images first, even when
// there is no frame buffer to attach them to yet, and that case still returns 0. A zero count or a
// null array removes the further targets.
int32_t S3DOpenGLDirectlyRenderer::AttachMultiTargetImages(MGLImageObject *const *images, uint32_t count) {
  RestoreSelectedProgram();
  S3DRenderParameterContext::AttachMultiTargetImages(images, count);
  drawBufferCheck_.known = false;
  if (frameBuffer_.GetName() == 0) return 0;
  MGLOpenGLContext *device = FindRenderThreadDevice();
  if (count == 0 || images == nullptr) {
    frameBuffer_.AttachMultiTargets(nullptr, 0);
    return 0;
  }
  // The list is rounded up to a multiple of eight and padded with nulls: 3 images give 8 entries,
  // 9 give 16. The true count is still what is passed on.
  std::vector<MGLOpenGLTextureBuffer *> textures((count + 7) / 8 * 8, nullptr);
  for (uint32_t i = 0; i < count; ++i) textures[i] = device != nullptr ? ImageTexture(device, images[i], nullptr) : nullptr;
  frameBuffer_.AttachMultiTargets(textures.data(), count);
  return 0;
}

// Lets go of the targets in one of two ways, depending on whether this thread has a device. With
// one, drawing is finished and the frame buffer unbound at once; without one, only the renderer's
// own records change.
int32_t S3DOpenGLDirectlyRenderer::DetachTargetImage() {
  targetsLost_ = false;
  if (FindRenderThreadDevice() == nullptr) {
    // A target ending on another thread (its owner keeps frames from running meanwhile): no GL
    // call can be made here. What waited to be drawn into it goes; the frame buffer lets go of
    // its textures when targets are next attached.
    pending_ = PendingLists{};
    drawBufferCheck_ = DrawBufferCheck{};
    colorTexture_ = nullptr;
    depthTexture_ = nullptr;
    targetsLetGoOffThread_ = true;
    S3DRenderParameterContext::DetachTargetImage();
    return 0;
  }
  RestoreSelectedProgram();
  // Must come before the pointers are cleared: Finish reads colorTexture_, target_ and zBuffer_ to
  // prepare the images that were drawn into.
  Finish();
  drawBufferCheck_.known = false;
  frameBuffer_.Unbind();
  colorTexture_ = nullptr;
  depthTexture_ = nullptr;
  stereoTargetsSet_ = false;
  multiTargets_.clear();
  target_ = nullptr;
  zBuffer_ = nullptr;
  DeleteTemporaryObjects();
  return 0;
}

// Only submits the queued GL commands. Unlike Finish it keeps the draw state and leaves drawn_
// set, so the images are not yet prepared for use elsewhere.
int32_t S3DOpenGLDirectlyRenderer::Flush() {
  RestoreSelectedProgram();
  glFlush();
  mglCheckGLError("glFlush");
  return 0;
}

// Ends a run of drawing: releases the draw state, submits the commands and prepares the target
// images. glFlush does not itself wait for the GPU to complete the work.
int32_t S3DOpenGLDirectlyRenderer::Finish() {
  RestoreSelectedProgram();
  if (program_ != nullptr) {
    program_->ReleaseDrawState();
  } else {
    fixed_.ResetState();
    textureBound_ = false;
  }
  glFlush();
  mglCheckGLError("glFlush");
  // The images are prepared once per run of drawing; a second Finish with nothing drawn in between
  // skips this. The flag is cleared even when there is no colour texture.
  if (drawn_) {
    if (colorTexture_ != nullptr) {
      if (target_ != nullptr) target_->PrepareDeviceBuffer(kTargetTextureKind);
      if (zBuffer_ != nullptr) zBuffer_->PrepareDeviceBuffer(kTargetTextureKind);
    }
    drawn_ = false;
  }
  return 0;
}

int32_t S3DOpenGLDirectlyRenderer::SelectParallaxView(int32_t view) {
  RestoreSelectedProgram();
  drawBufferCheck_.known = false;
  int32_t result = 0;
  if (stereoTargetsSet_) {
    // The outgoing view is finished while target_ and zBuffer_ still name its images; after the
    // attach below they would be the new view's.
    if (view != selectedView_) {
      Finish();
      selectedView_ = view;
    }
    // The left view uses entry 1 of the stereo arrays; every other value, the automatic view
    // included, uses entry 0.
    const int eye = view == stereoViewLeft ? 1 : 0;
    // A copy, because AttachTargetImage rewrites viewport_ while it still reads the clip. It
    // carries the current viewport over to the other eye's target.
    const MGLRect keep = viewport_;
    result = AttachTargetImage(stereoTargets_[eye], stereoZBuffers_[eye], &keep);
  } else {
    selectedView_ = view;
  }
  // Evaluated after the attach, so colorTexture_ is already the new one. A left or right view goes
  // to the back buffer when it has no stereo target of its own, the automatic view when there is
  // no colour texture.
  const bool backBuffer =
      (view == stereoViewLeft && !(stereoTargetsSet_ && stereoTargets_[1] != nullptr)) ||
      (view == stereoViewRight && !(stereoTargetsSet_ && stereoTargets_[0] != nullptr)) ||
      (view == stereoViewAuto && colorTexture_ == nullptr);
  if (backBuffer) {
    const GLenum back = GL_BACK;
    glDrawBuffers(1, &back);
    mglCheckGLError(view == stereoViewAuto ? "glDrawBuffer(GL_BACK)" : "glDrawBuffers(GL_BACK)");
  }
  return result;
}

// Copies colour, depth or both from another renderer's target to (x, y) in this one, without
// scaling. Returns 3 for a source of another class, unusable flags or an empty area, and 1 when
// either side lacks a frame buffer or target image.
int32_t S3DOpenGLDirectlyRenderer::CopyBufferFrom(S3DRenderContextInterface *source, uint32_t flags, int32_t x,
                                                  int32_t y, const MGLRect *rect) {
  RestoreSelectedProgram();
  auto *from = source != nullptr
                   ? static_cast<S3DOpenGLDirectlyRenderer *>(
                         source->DynamicCast(BSL_RUNTIME_CLASS(S3DOpenGLDirectlyRenderer)))
                   : nullptr;
  if (from == nullptr) return 3;
  from->ReacquireProgram();
  if (from->frameBuffer_.GetName() == 0 || frameBuffer_.GetName() == 0) return 1;
  drawBufferCheck_.known = false;
  from->drawBufferCheck_.known = false;
  if (from->GetTargetImage() == nullptr || GetTargetImage() == nullptr) return 1;
  GLbitfield mask = 0;
  // Bit 1 asks for colour and bit 2 for depth, so 3 means both, as does 0. A value with neither
  // bit, such as 4, is refused.
  if (flags == 0) {
    mask = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
  } else if ((flags & 2) != 0) {
    mask = GL_DEPTH_BUFFER_BIT | ((flags & 1) != 0 ? GL_COLOR_BUFFER_BIT : 0);
  } else if ((flags & 1) != 0) {
    mask = GL_COLOR_BUFFER_BIT;
  } else {
    return 3;
  }
  // Source area, in 64 bits.
  int64_t sourceWidth = 0, sourceHeight = 0;
  TargetImageSize(from->GetTargetImage(), &sourceWidth, &sourceHeight);
  int64_t sx = 0, sy = 0, width = sourceWidth, height = sourceHeight;
  int64_t dx = x, dy = y;
  if (rect != nullptr) {
    sx = std::max<int64_t>(rect->x, 0);
    sy = std::max<int64_t>(rect->y, 0);
    width = std::min<int64_t>(rect->width, sourceWidth - sx);
    height = std::min<int64_t>(rect->height, sourceHeight - sy);
    dx += sx - rect->x;
    dy += sy - rect->y;
  }
  // A negative destination moves the source start and shrinks the area by the same amount: dx =
  // -20 with sx = 0 and width = 100 becomes dx = 0, sx = 20, width = 80.
  if (dx < 0) {
    sx -= dx;
    width += dx;
    dx = 0;
  }
  if (dy < 0) {
    sy -= dy;
    height += dy;
    dy = 0;
  }
  int64_t destinationWidth = 0, destinationHeight = 0;
  TargetImageSize(GetTargetImage(), &destinationWidth, &destinationHeight);
  // Cuts the area at the destination's far edges: 50 columns at dx = 70 in an image 100 wide leave
  // 30. An area wholly outside comes out zero or negative and is refused below.
  width = std::min(width, destinationWidth - dx);
  height = std::min(height, destinationHeight - dy);
  if (width <= 0 || height <= 0) return 3;
  MGLOpenGLContext *device = FindRenderThreadDevice();
  const bool extras = (mask & GL_COLOR_BUFFER_BIT) != 0 && !multiTargets_.empty() && !from->multiTargets_.empty();
  // A colour blit writes to every enabled draw buffer, so the further targets are taken off first
  // to keep the main image out of them. They are copied one by one afterwards.
  if (extras) {
    if (device != nullptr) device->BindFrameBuffer(&frameBuffer_);
    frameBuffer_.DetachExtraTargets();
    from->frameBuffer_.DetachExtraTargets();
  }
  // Both renderers may share a texture, and GL does not allow a blit from a buffer onto itself. If
  // nothing remains in the mask the main blit is skipped, but further targets are still copied.
  if (colorTexture_ == from->colorTexture_) mask &= ~static_cast<GLbitfield>(GL_COLOR_BUFFER_BIT);
  if (depthTexture_ == from->depthTexture_) mask &= ~static_cast<GLbitfield>(GL_DEPTH_BUFFER_BIT);
  // Captures by reference, so the same clipped area serves the main targets and each further pair.
  // Source and destination sizes are equal, and GL_NEAREST is the only filter GL accepts when
  // depth is included.
  const auto blit = [&](GLbitfield bits) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from->frameBuffer_.GetName());
    mglCheckGLError("GL_READ_FRAMEBUFFER(GL_READ_FRAMEBUFFER)");
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, frameBuffer_.GetName());
    mglCheckGLError("GL_READ_FRAMEBUFFER(GL_DRAW_FRAMEBUFFER)");
    glBlitFramebuffer(static_cast<GLint>(sx), static_cast<GLint>(sy), static_cast<GLint>(sx + width),
                      static_cast<GLint>(sy + height), static_cast<GLint>(dx), static_cast<GLint>(dy),
                      static_cast<GLint>(dx + width), static_cast<GLint>(dy + height), bits, GL_NEAREST);
    mglCheckGLError("glBlitFramebuffer()");
  };
  if (mask != 0) blit(mask);
  if (extras && device != nullptr) {
    const size_t n = std::min(multiTargets_.size(), from->multiTargets_.size());
    for (size_t i = 0; i < n; ++i) {
      // Targets are paired by index up to the shorter list; a pair with a missing image or
      // texture, or with the same texture on both sides, is passed over.
      if (multiTargets_[i] == nullptr || from->multiTargets_[i] == nullptr) continue;
      MGLOpenGLTextureBuffer *mine = ImageTexture(device, multiTargets_[i], nullptr);
      MGLOpenGLTextureBuffer *theirs = ImageTexture(device, from->multiTargets_[i], nullptr);
      if (mine == nullptr || theirs == nullptr || mine == theirs) continue;
      // Each pair takes the main colour place in its frame buffer for one blit, which displaces
      // the real targets until the loop below puts them back.
      from->frameBuffer_.AttachTargets(theirs, nullptr);
      frameBuffer_.AttachTargets(mine, nullptr);
      blit(GL_COLOR_BUFFER_BIT);
    }
    for (S3DOpenGLDirectlyRenderer *renderer : {from, this}) {
      renderer->frameBuffer_.AttachTargets(renderer->colorTexture_, renderer->depthTexture_);
      std::vector<MGLOpenGLTextureBuffer *> own;
      for (MGLImageObject *image : renderer->multiTargets_) own.push_back(ImageTexture(device, image, nullptr));
      renderer->frameBuffer_.AttachMultiTargets(own.data(), static_cast<uint32_t>(own.size()));
    }
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  mglCheckGLError("GL_READ_FRAMEBUFFER(GL_READ_FRAMEBUFFER,0)");
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  mglCheckGLError("GL_READ_FRAMEBUFFER(GL_DRAW_FRAMEBUFFER,0)");
  // The blits bound frame buffers by name, past the device, so this renderer's own is bound again
  // through the device where there is one.
  if (device != nullptr) {
    device->BindFrameBuffer(&frameBuffer_);
  } else {
    glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer_.GetName());
    mglCheckGLError("glBindFramebuffer()");
  }
  // The copy counts as drawing, so the next Finish prepares the target images.
  drawn_ = true;
  return 0;
}

}  // namespace MovenaGL
