/*
 * Passes painting calls on to an inner context, a paint buffer created by the constructor, and
 * keeps only the image handles itself. AttachTargetImage, DrawImage and DrawMesh first replace a
 * caller's image by what its GetImageObject answers; a null answer is traced and passed on, so the
 * inner context's code becomes the result. The attached handles are remembered, so the getters can
 * return the caller's own objects instead of the resolved ones. Class queries that the wrapper
 * cannot answer also go to the inner context.
 */
#include "common/movenagl/paint/mgl_paint_context.h"

#include "common/movenagl/paint/mgl_paint_buffer.h"
#include "system/platform/trace.h"

namespace MovenaGL {

const BSLClassRecord MGLPaintContext::kClassRecord{"MovenaGL::MGLPaintContext",
                                                  &MGLPaintContextInterface::kClassRecord, nullptr};

MGLPaintContext::MGLPaintContext() : inner_(new MGLPaintBuffer()), ownsInner_(true) {}

MGLPaintContext::~MGLPaintContext() {
  // The watches are cleared first and both handles let go of the inner context's images before
  // that context is deleted.
  target_ = nullptr;
  zBuffer_ = nullptr;
  targetHandle_.Attach(nullptr, false);
  zBufferHandle_.Attach(nullptr, false);
  if (ownsInner_) delete inner_;
  inner_ = nullptr;
}

bool MGLPaintContext::IsKindOf(const BSLClassRecord *cls) const {
  if (cls == &kClassRecord || MGLPaintContextInterface::IsKindOf(cls)) return true;
  // Comparing with this prevents endless recursion should the inner context be the wrapper itself;
  // DynamicCast has the same guard.
  return inner_ != nullptr && inner_ != this && inner_->IsKindOf(cls);
}

void *MGLPaintContext::DynamicCast(const BSLClassRecord *cls) {
  if (cls == &kClassRecord) return this;
  if (void *own = MGLPaintContextInterface::DynamicCast(cls)) return own;
  return inner_ != nullptr && inner_ != this ? inner_->DynamicCast(cls) : nullptr;
}

MGLImageObject *MGLPaintContext::GetTargetImage() {
  // With no remembered target, the inner context's current one is wrapped anew at each call,
  // always in the same member handle.
  if (target_ != nullptr) return target_;
  targetHandle_.Attach(inner_->GetTargetImage(), false);
  return &targetHandle_;
}

MGLImageObject *MGLPaintContext::GetTargetZBuffer() {
  if (zBuffer_ != nullptr) return zBuffer_;
  zBufferHandle_.Attach(inner_->GetTargetZBuffer(), false);
  return &zBufferHandle_;
}

int32_t MGLPaintContext::AttachTargetImage(MGLImageObject *target, MGLImageObject *zBuffer,
                                           const MGLRect *view) {
  // Remembered before the inner attach and kept whatever code that returns, until
  // DetachTargetImage or another attach replaces them.
  target_ = target;
  zBuffer_ = zBuffer;
  MGLImageObject *innerTarget = target != nullptr ? target->GetImageObject() : nullptr;
  if (target != nullptr && innerTarget == nullptr) {
    SSystem::Trace("failed to GetImageObject for target at MGLPaintContext::AttachTargetImage\n");
  }
  MGLImageObject *innerZ = zBuffer != nullptr ? zBuffer->GetImageObject() : nullptr;
  if (zBuffer != nullptr && innerZ == nullptr) {
    SSystem::Trace("failed to GetImageObject for z buffer at MGLPaintContext::AttachTargetImage\n");
  }
  return inner_->AttachTargetImage(innerTarget, innerZ, view);
}

int32_t MGLPaintContext::DetachTargetImage() {
  target_ = nullptr;
  zBuffer_ = nullptr;
  return inner_->DetachTargetImage();
}

int32_t MGLPaintContext::DrawImage(const MGLPaintParam *param, MGLImageObject *image,
                                   const MGLRect *srcClip) {
  // A null image is passed on without a trace; the paint buffer answers 3 for it.
  MGLImageObject *resolved = image != nullptr ? image->GetImageObject() : nullptr;
  if (image != nullptr && resolved == nullptr) {
    SSystem::Trace("failed to GetImageObjectat MGLPaintContext::DrawImage\n");
  }
  return inner_->DrawImage(param, resolved, srcClip);
}

int32_t MGLPaintContext::DrawMesh(const float *dstMesh, const float *srcMesh, uint32_t widthMesh,
                                  uint32_t heightMesh, const MGLPaintParam *param,
                                  MGLImageObject *image, const MGLRect *srcClip) {
  MGLImageObject *resolved = image != nullptr ? image->GetImageObject() : nullptr;
  if (image != nullptr && resolved == nullptr) {
    SSystem::Trace("failed to GetImageObjectat MGLPaintContext::DrawImage\n");
  }
  return inner_->DrawMesh(dstMesh, srcMesh, widthMesh, heightMesh, param, resolved, srcClip);
}

}  // namespace MovenaGL
