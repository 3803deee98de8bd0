/*
 * Routes each drawing call either to a software paint buffer or to the inner 3D context. Route2D
 * makes the choice: the paint buffer is used when it exists, no 3D scope is open and the target is
 * not device-only. Attachments and the view are remembered here, so that Begin3DRenderer and
 * End3DRenderer can move the target between the engines, the one giving it up finishing its work
 * and detaching first. Transformations and paint flags are set on both engines, so that either can
 * take over with the same state.
 */
#include "common/movenagl/render/context/s3d_hybrid_render_context.h"

#include "common/movenagl/image/mgl_image_types.h"
#include "common/movenagl/opengl/device/mgl_opengl_context.h"
#include "common/movenagl/render/context/mgl_render_context_factory.h"
#include "common/movenagl/render/context/mgl_render_mode.h"
#include "common/movenagl/render/context/mgl_standard_render_context.h"
#include "system/platform/trace.h"

namespace MovenaGL {

const BSLClassRecord S3DHybridRenderContext::kClassRecord{"MovenaGL::S3DHybridRenderContext",
                                                          &S3DRenderContext::kClassRecord, nullptr};
const BSLClassRecord *S3DHybridRenderContext::GetRuntimeClass() const { return &kClassRecord; }
const char *S3DHybridRenderContext::GetClassName() const { return kClassRecord.name; }

// With a paint buffer, the handle also answers for the classes of that object, in the same order
// in which DynamicCast searches.
bool S3DHybridRenderContext::IsKindOf(const BSLClassRecord *cls) const {
  if (cls == &kClassRecord || S3DRenderContext::IsKindOf(cls)) return true;
  return paintBuffer_ != nullptr && paintBuffer_->IsKindOf(cls);
}

void *S3DHybridRenderContext::DynamicCast(const BSLClassRecord *cls) {
  if (cls == &kClassRecord) return this;
  if (void *found = S3DRenderContext::DynamicCast(cls)) return found;
  // The pointer found here belongs to the paint buffer, not to this object. The destructor deletes
  // the buffer, so the result must not outlive the handle.
  return paintBuffer_ != nullptr ? paintBuffer_->DynamicCast(cls) : nullptr;
}

S3DHybridRenderContext::S3DHybridRenderContext(S3DRenderContextInterface *inner, bool ownsInner,
                                               MGLPaintBuffer *paintBuffer)
    : S3DRenderContext(inner, ownsInner), paintBuffer_(paintBuffer) {}

S3DHybridRenderContext::S3DHybridRenderContext(int32_t mode) : S3DRenderContext(nullptr, true), paintBuffer_(nullptr) {
  // The default is resolved before the test below, so a default of renderModeHybrid builds both
  // engines just as asking for that mode does.
  if (mode == renderModeDefault) mode = mglDefaultRenderMode.load(std::memory_order_relaxed);
  if (mode == renderModeHybrid) {
    inner_ = new MGLStandardRenderContext(MGLOpenGLContext::GetFirstContext());
    paintBuffer_ = new MGLPaintBuffer;
  } else {
    inner_ = mglCreateRenderContext(mode);
  }
}

S3DHybridRenderContext::~S3DHybridRenderContext() {
  delete paintBuffer_;
  paintBuffer_ = nullptr;
}

// An attached target comes back exactly as the caller gave it. Otherwise the active engine's
// target is shown through this object's own handle; the paint buffer answers with a handle, so
// that one is unwrapped to its image object first.
MGLImageObject *S3DHybridRenderContext::GetTargetImage() {
  if (attachedTarget_ != nullptr) return attachedTarget_;
  MGLImageObject *object = nullptr;
  if (Route2D()) {
    MGLImageObject *handle = paintBuffer_->GetTargetImage();
    object = handle != nullptr ? handle->GetImageObject() : nullptr;
  } else if (inner_ != nullptr) {
    object = inner_->GetTargetImage();
  }
  return ShowInHandle(&targetHandle_, &shownTarget_, object);
}

MGLImageObject *S3DHybridRenderContext::GetTargetZBuffer() {
  if (attachedZBuffer_ != nullptr) return attachedZBuffer_;
  MGLImageObject *object = nullptr;
  if (Route2D()) {
    MGLImageObject *handle = paintBuffer_->GetTargetZBuffer();
    object = handle != nullptr ? handle->GetImageObject() : nullptr;
  } else if (inner_ != nullptr) {
    object = inner_->GetTargetZBuffer();
  }
  return ShowInHandle(&zBufferHandle_, &shownZBuffer_, object);
}

int32_t S3DHybridRenderContext::GetViewPort(MGLRect *view) {
  return Route2D() ? paintBuffer_->GetViewPort(view) : S3DRenderContext::GetViewPort(view);
}

// Gives the inner context the remembered attachment, with handles unwrapped to image objects. The
// view goes as null when the caller gave none. Without an inner context the result is 1.
int32_t S3DHybridRenderContext::AttachToInner() {
  MGLImageObject *t = ImageObjectOf(attachedTarget_,
                                    "failed to GetImageObject for target at MGLRenderContext::AttachTargetImage\n", nullptr);
  MGLImageObject *z = ImageObjectOf(attachedZBuffer_,
                                    "failed to GetImageObject for z buffer at MGLRenderContext::AttachTargetImage\n",
                                    nullptr);
  return inner_ != nullptr ? inner_->AttachTargetImage(t, z, hasViewport_ ? &viewport_ : nullptr) : 1;
}

int32_t S3DHybridRenderContext::AttachTargetImage(MGLImageObject *target, MGLImageObject *zBuffer,
                                                  const MGLRect *view) {
  attachedTarget_ = target;
  attachedZBuffer_ = zBuffer;
  hasViewport_ = view != nullptr;
  if (view != nullptr) viewport_ = *view;
  // The route counts as device-only when the target is, and the z buffer too if there is one. A
  // device-only target with a z buffer in memory therefore still goes to the paint buffer. This
  // must be settled before the choice below, which reads it.
  deviceTarget_ = target != nullptr && (target->GetBufferFlags() & bufferOnDeviceOnly) != 0 &&
                  (zBuffer == nullptr || (zBuffer->GetBufferFlags() & bufferOnDeviceOnly) != 0);
  if (in3D_ || paintBuffer_ == nullptr || deviceTarget_) return AttachToInner();
  return paintBuffer_->AttachTargetImage(target, zBuffer, view);
}

int32_t S3DHybridRenderContext::DetachTargetImage() {
  hasViewport_ = false;
  attachedTarget_ = nullptr;
  attachedZBuffer_ = nullptr;
  // deviceTarget_ keeps its value here, because Route2D needs it to send the detach to the engine
  // that holds the target.
  if (Route2D()) return paintBuffer_->DetachTargetImage();
  return inner_ != nullptr ? inner_->DetachTargetImage() : 1;
}

// The paint buffer gets every transformation call even while 3D is active. If it missed a push or
// a pop, its stack would no longer match the base's when 2D painting resumes. The result is the
// base's.
int32_t S3DHybridRenderContext::AppendTransformation(const MGLAffine &affine, uint32_t transparency) {
  if (paintBuffer_ != nullptr) paintBuffer_->AppendTransformation(affine, transparency);
  return S3DRenderContext::AppendTransformation(affine, transparency);
}

int32_t S3DHybridRenderContext::SetTransformation(const MGLAffine &affine, uint32_t transparency) {
  if (paintBuffer_ != nullptr) paintBuffer_->SetTransformation(affine, transparency);
  return S3DRenderContext::SetTransformation(affine, transparency);
}

int32_t S3DHybridRenderContext::PushTransformation() {
  if (paintBuffer_ != nullptr) paintBuffer_->PushTransformation();
  return S3DRenderContext::PushTransformation();
}

int32_t S3DHybridRenderContext::PopTransformation() {
  if (paintBuffer_ != nullptr) paintBuffer_->PopTransformation();
  return S3DRenderContext::PopTransformation();
}

int32_t S3DHybridRenderContext::ResetTransformation() {
  if (paintBuffer_ != nullptr) paintBuffer_->ResetTransformation();
  return S3DRenderContext::ResetTransformation();
}

void S3DHybridRenderContext::SetPaintFlags(uint64_t flags) {
  if (paintBuffer_ != nullptr) paintBuffer_->SetPaintFlags(flags);
  S3DRenderContext::SetPaintFlags(flags);
}

uint64_t S3DHybridRenderContext::GetPaintFlags() {
  return Route2D() ? paintBuffer_->GetPaintFlags() : S3DRenderContext::GetPaintFlags();
}

int32_t S3DHybridRenderContext::FillClearTarget(uint32_t argb, uint32_t flags) {
  return Route2D() ? paintBuffer_->FillClearTarget(argb, flags) : S3DRenderContext::FillClearTarget(argb, flags);
}

int32_t S3DHybridRenderContext::FillRectangle(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t argb,
                                              uint32_t flags, double z) {
  return Route2D() ? paintBuffer_->FillRectangle(x, y, width, height, argb, flags, z)
                   : S3DRenderContext::FillRectangle(x, y, width, height, argb, flags, z);
}

int32_t S3DHybridRenderContext::FillPolygon(const float *points, uint32_t count, uint32_t argb, uint32_t flags,
                                            double z) {
  return Route2D() ? paintBuffer_->FillPolygon(points, count, argb, flags, z)
                   : S3DRenderContext::FillPolygon(points, count, argb, flags, z);
}

int32_t S3DHybridRenderContext::DrawImage(const MGLPaintParam *param, MGLImageObject *image,
                                          const MGLRect *srcClip) {
  if (Route2D()) return paintBuffer_->DrawImage(param, image, srcClip);
  // The separate flag tells a failed lookup from a null object, which is why the result alone is
  // not tested.
  bool failed = false;
  MGLImageObject *object = ImageObjectOf(image, "failed to GetImageObject at MGLRenderContext::DrawImage\n", &failed);
  if (failed || inner_ == nullptr) return 1;
  return inner_->DrawImage(param, object, srcClip);
}

int32_t S3DHybridRenderContext::DrawMesh(const float *dstMesh, const float *srcMesh, uint32_t widthMesh,
                                         uint32_t heightMesh, const MGLPaintParam *param, MGLImageObject *image,
                                         const MGLRect *srcClip) {
  if (Route2D()) return paintBuffer_->DrawMesh(dstMesh, srcMesh, widthMesh, heightMesh, param, image, srcClip);
  return S3DRenderContext::DrawMesh(dstMesh, srcMesh, widthMesh, heightMesh, param, image, srcClip);
}

int32_t S3DHybridRenderContext::DrawImageList(uint32_t count, const MGLPaintParam *params,
                                              MGLImageObject *const *images, const MGLRect *rects) {
  return Route2D() ? paintBuffer_->DrawImageList(count, params, images, rects)
                   : S3DRenderContext::DrawImageList(count, params, images, rects);
}

int32_t S3DHybridRenderContext::Flush() { return Route2D() ? paintBuffer_->Flush() : S3DRenderContext::Flush(); }

int32_t S3DHybridRenderContext::Finish() { return Route2D() ? paintBuffer_->Finish() : S3DRenderContext::Finish(); }

int32_t S3DHybridRenderContext::Begin3DRenderer(uint64_t flags) {
  if (!in3D_ && paintBuffer_ != nullptr && !deviceTarget_) {
    // Painting still in progress has to reach the image before the 3D context draws over it, so
    // the paint buffer finishes first and only then lets go. A second Begin while in3D_ is set
    // skips this handover.
    paintBuffer_->Finish();
    paintBuffer_->DetachTargetImage();
    in3D_ = true;
    AttachToInner();
  }
  return S3DRenderContext::Begin3DRenderer(flags);
}

int32_t S3DHybridRenderContext::End3DRenderer(uint64_t flags) {
  // The 3D scope closes before the target moves, since the inner context needs its target until
  // then. Its result is what the caller gets; results of the handover are dropped.
  const int32_t result = S3DRenderContext::End3DRenderer(flags);
  if (in3D_ && paintBuffer_ != nullptr && !deviceTarget_) {
    if (inner_ != nullptr) {
      inner_->Finish();
      inner_->DetachTargetImage();
    }
    // With nothing attached, for example after a detach inside the 3D scope, there is no target to
    // give back, but the route still returns to 2D below.
    if (attachedTarget_ != nullptr) {
      paintBuffer_->AttachTargetImage(attachedTarget_, attachedZBuffer_, hasViewport_ ? &viewport_ : nullptr);
    }
    in3D_ = false;
  }
  return result;
}

}  // namespace MovenaGL
