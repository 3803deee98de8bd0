// The root of every 2D and 3D drawing context: target image and z-buffer, view port, a stack
// of affine transformations with transparency, paint flags and the drawing operations.
// Codes: 0 success, 1 failure, 3 bad argument.
#pragma once

#include <cstdint>

#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/paint/mgl_paint_types.h"
#include "system/object/s_object.h"

namespace MovenaGL {

class MGLPaintContextInterface : public SSystem::SObject {
  BSL_DECLARE_RUNTIME_CLASS(MGLPaintContextInterface)

 public:
  MGLPaintContextInterface() = default;
  ~MGLPaintContextInterface() override = default;
  MGLPaintContextInterface(const MGLPaintContextInterface &) = delete;
  MGLPaintContextInterface &operator=(const MGLPaintContextInterface &) = delete;

  virtual MGLImageObject *GetTargetImage() = 0;
  virtual MGLImageObject *GetTargetZBuffer() = 0;
  virtual int32_t GetViewPort(MGLRect *view) = 0;
  virtual int32_t AttachTargetImage(MGLImageObject *target, MGLImageObject *zBuffer,
                                    const MGLRect *view) = 0;
  virtual int32_t DetachTargetImage() = 0;
  virtual int32_t AppendTransformation(const MGLAffine &affine, uint32_t transparency) = 0;
  virtual int32_t SetTransformation(const MGLAffine &affine, uint32_t transparency) = 0;
  virtual int32_t CurrentAffine(MGLAffine *affine) = 0;
  virtual int32_t CurrentTransparency() = 0;
  virtual int32_t PushTransformation() = 0;
  virtual int32_t PopTransformation() = 0;
  virtual int32_t ResetTransformation() = 0;
  virtual void SetPaintFlags(uint64_t flags) = 0;
  virtual uint64_t GetPaintFlags() = 0;
  // 0, or 1 when the clear cannot be made (no view to record it in, a failed device clear).
  virtual int32_t FillClearTarget(uint32_t argb, uint32_t flags) = 0;
  // z: the depth the fill is placed at by 3D contexts.
  virtual int32_t FillRectangle(int32_t x, int32_t y, int32_t width, int32_t height,
                                uint32_t argb, uint32_t flags, double z) = 0;
  virtual int32_t FillPolygon(const float *points, uint32_t count, uint32_t argb,
                              uint32_t flags, double z) = 0;
  virtual int32_t DrawImage(const MGLPaintParam *param, MGLImageObject *image,
                            const MGLRect *srcClip) = 0;
  virtual int32_t DrawMesh(const float *dstMesh, const float *srcMesh, uint32_t widthMesh,
                           uint32_t heightMesh, const MGLPaintParam *param, MGLImageObject *image,
                           const MGLRect *srcClip) = 0;
  virtual int32_t DrawImageList(uint32_t count, const MGLPaintParam *params,
                                MGLImageObject *const *images, const MGLRect *rects) = 0;
  virtual int32_t Flush() = 0;
  virtual int32_t Finish() = 0;
};

}  // namespace MovenaGL
