// The common parameter part of paint contexts (target pointers, view port, transformation
// stack, flags) and the drawings that reduce to DrawImage: meshes, lists, textured triangles.
#pragma once

#include <cstdint>

#include "common/movenagl/image/mgl_image_end_watch.h"
#include "common/movenagl/paint/mgl_paint_context_interface.h"

namespace MovenaGL {

class MGLPaintParameterContext : public MGLPaintContextInterface {
  BSL_DECLARE_RUNTIME_CLASS(MGLPaintParameterContext)

 public:
  struct Transformation {
    Transformation *below;
    MGLAffine affine;
    int32_t transparency;  // 0 ... 256
  };

  MGLPaintParameterContext() = default;
  ~MGLPaintParameterContext() override;

  MGLImageObject *GetTargetImage() override { return target_; }
  MGLImageObject *GetTargetZBuffer() override { return zBuffer_; }
  int32_t GetViewPort(MGLRect *view) override;
  // Stores both and sets the view port; locks nothing.
  int32_t AttachTargetImage(MGLImageObject *target, MGLImageObject *zBuffer,
                            const MGLRect *view) override;
  int32_t DetachTargetImage() override;
  int32_t AppendTransformation(const MGLAffine &affine, uint32_t transparency) override;
  int32_t SetTransformation(const MGLAffine &affine, uint32_t transparency) override;
  int32_t CurrentAffine(MGLAffine *affine) override;
  int32_t CurrentTransparency() override;
  int32_t PushTransformation() override;
  int32_t PopTransformation() override;
  int32_t ResetTransformation() override;
  void SetPaintFlags(uint64_t flags) override { flags_ = flags; }
  uint64_t GetPaintFlags() override { return flags_; }
  int32_t DrawMesh(const float *dstMesh, const float *srcMesh, uint32_t widthMesh,
                   uint32_t heightMesh, const MGLPaintParam *param, MGLImageObject *image,
                   const MGLRect *srcClip) override;
  int32_t DrawImageList(uint32_t count, const MGLPaintParam *params, MGLImageObject *const *images,
                        const MGLRect *rects) override;
  // dst and src: three (x, y) pairs each.
  virtual int32_t DrawImageTriangle(const float *dst, const float *src, const MGLPaintParam *param,
                                    MGLImageObject *image);

  // The affine A with A(src[i]) = dst[i] for a triangle; a degenerate source scales by det.
  static MGLAffine MapTriangle(const float *dst, const float *src);

 protected:
  // The intersection of view with a width x height target; false when empty or too large.
  static bool IntersectView(const MGLRect *view, uint32_t width, uint32_t height, MGLRect *out);
  Transformation *Top() const { return top_; }

  // The caller's images: one that ends detaches the context (DetachTargetImage, the most
  // derived one) before its pixels go.
  MGLImageEndWatch target_{this, &MGLImageEndWatch::DetachOwner<MGLPaintParameterContext>};
  MGLImageEndWatch zBuffer_{this, &MGLImageEndWatch::DetachOwner<MGLPaintParameterContext>};
  MGLRect viewPort_{};
  Transformation *top_ = nullptr;
  uint64_t flags_ = paintSmoothStretch;
};

}  // namespace MovenaGL
