// The paint context that scripts and sprites create: it owns a paint buffer, forwards every
// operation to it, and hands it the image objects that own the memory of the images it gets.
#pragma once

#include <cstdint>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/image/mgl_image_end_watch.h"
#include "common/movenagl/paint/mgl_paint_context_interface.h"

namespace MovenaGL {

// Holds no drawing state of its own: transformations, flags and view port live in the inner
// context, so changes made through either object are seen by both. What it adds is the translation
// between the caller's image handles and the objects the inner context works on.
class MGLPaintContext : public MGLPaintContextInterface {
 public:
  static const BSLClassRecord kClassRecord;
  const BSLClassRecord *GetRuntimeClass() const override { return &kClassRecord; }
  const char *GetClassName() const override { return kClassRecord.name; }

  MGLPaintContext();
  ~MGLPaintContext() override;

  // The inner context answers for classes the handle is not (a cast to the paint buffer).
  bool IsKindOf(const BSLClassRecord *cls) const override;
  // Returns the wrapper's own address when it matches, otherwise possibly a pointer into the inner
  // context, which becomes invalid once this object is destroyed.
  void *DynamicCast(const BSLClassRecord *cls) override;

  MGLImageObject *GetTargetImage() override;
  MGLImageObject *GetTargetZBuffer() override;
  int32_t GetViewPort(MGLRect *view) override { return inner_->GetViewPort(view); }
  // Both images must be resolved before the inner context sees them, so this is not a plain inline
  // forward.
  int32_t AttachTargetImage(MGLImageObject *target, MGLImageObject *zBuffer,
                            const MGLRect *view) override;
  int32_t DetachTargetImage() override;
  int32_t AppendTransformation(const MGLAffine &a, uint32_t t) override { return inner_->AppendTransformation(a, t); }
  int32_t SetTransformation(const MGLAffine &a, uint32_t t) override { return inner_->SetTransformation(a, t); }
  int32_t CurrentAffine(MGLAffine *a) override { return inner_->CurrentAffine(a); }
  int32_t CurrentTransparency() override { return inner_->CurrentTransparency(); }
  // Push and pop act on the inner context's stack and must be balanced there; popping an empty
  // stack gives 1.
  int32_t PushTransformation() override { return inner_->PushTransformation(); }
  int32_t PopTransformation() override { return inner_->PopTransformation(); }
  int32_t ResetTransformation() override { return inner_->ResetTransformation(); }
  void SetPaintFlags(uint64_t flags) override { inner_->SetPaintFlags(flags); }
  uint64_t GetPaintFlags() override { return inner_->GetPaintFlags(); }
  int32_t FillClearTarget(uint32_t argb, uint32_t flags) override { return inner_->FillClearTarget(argb, flags); }
  int32_t FillRectangle(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t argb, uint32_t flags,
                        double z) override {
    return inner_->FillRectangle(x, y, w, h, argb, flags, z);
  }
  int32_t FillPolygon(const float *points, uint32_t count, uint32_t argb, uint32_t flags, double z) override {
    return inner_->FillPolygon(points, count, argb, flags, z);
  }
  int32_t DrawImage(const MGLPaintParam *param, MGLImageObject *image, const MGLRect *srcClip) override;
  int32_t DrawMesh(const float *dstMesh, const float *srcMesh, uint32_t widthMesh, uint32_t heightMesh,
                   const MGLPaintParam *param, MGLImageObject *image, const MGLRect *srcClip) override;
  int32_t DrawImageList(uint32_t count, const MGLPaintParam *params, MGLImageObject *const *images,
                        const MGLRect *rects) override {
    return inner_->DrawImageList(count, params, images, rects);
  }
  int32_t Flush() override { return inner_->Flush(); }
  int32_t Finish() override { return inner_->Finish(); }

  // Ownership stays here: the destructor deletes the inner context when ownsInner_ is set, so the
  // pointer must not outlive this object.
  MGLPaintContextInterface *GetInnerContext() const { return inner_; }

 private:
  // The inline forwards use it without a null check; the constructor sets it and only the
  // destructor clears it.
  MGLPaintContextInterface *inner_;
  bool ownsInner_;
  // Stands in for the target when the caller's handle is not remembered. GetTargetImage returns
  // its address, so a later call can change what an earlier result refers to.
  MGLImage targetHandle_;
  MGLImage zBufferHandle_;
  // The caller's handles: one that ends detaches the context before its pixels go.
  MGLImageEndWatch target_{this, &MGLImageEndWatch::DetachOwner<MGLPaintContext>};
  // Assigned and compared like a plain pointer, and watched separately from the target: the end of
  // either image detaches the whole context, not just that image.
  MGLImageEndWatch zBuffer_{this, &MGLImageEndWatch::DetachOwner<MGLPaintContext>};
};

}  // namespace MovenaGL
