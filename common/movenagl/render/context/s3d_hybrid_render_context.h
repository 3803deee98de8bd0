// A render-context handle with two engines: a software paint buffer for 2D painting into an
// image in memory, and the inner 3D context. 2D goes to the paint buffer; between
// Begin3DRenderer and End3DRenderer the target is handed to the 3D context; a target that
// exists only on the device is drawn entirely by the 3D context.
#pragma once

#include <cstdint>

#include "common/movenagl/paint/mgl_paint_buffer.h"
#include "common/movenagl/render/context/s3d_render_context.h"

namespace MovenaGL {

class S3DHybridRenderContext : public S3DRenderContext {
  BSL_DECLARE_RUNTIME_CLASS(S3DHybridRenderContext)

 public:
  // Routes between paintBuffer (owned; null makes a plain handle) and inner (owned when
  // ownsInner).
  S3DHybridRenderContext(S3DRenderContextInterface *inner, bool ownsInner, MGLPaintBuffer *paintBuffer);
  // For a render mode (0: the default mode). Mode 1 gets a standard OpenGL context and a paint
  // buffer, even when the default mode is the software one; any other mode gets the factory's
  // context and no paint buffer (a plain handle).
  explicit S3DHybridRenderContext(int32_t mode);
  ~S3DHybridRenderContext() override;

  MGLPaintBuffer *GetPaintBuffer() const { return paintBuffer_; }
  bool IsIn3D() const { return in3D_; }
  bool IsDeviceTarget() const { return deviceTarget_; }

  MGLImageObject *GetTargetImage() override;
  MGLImageObject *GetTargetZBuffer() override;
  int32_t GetViewPort(MGLRect *view) override;
  int32_t AttachTargetImage(MGLImageObject *target, MGLImageObject *zBuffer, const MGLRect *view) override;
  int32_t DetachTargetImage() override;
  int32_t AppendTransformation(const MGLAffine &affine, uint32_t transparency) override;
  int32_t SetTransformation(const MGLAffine &affine, uint32_t transparency) override;
  int32_t PushTransformation() override;
  int32_t PopTransformation() override;
  int32_t ResetTransformation() override;
  void SetPaintFlags(uint64_t flags) override;
  uint64_t GetPaintFlags() override;
  int32_t FillClearTarget(uint32_t argb, uint32_t flags) override;
  int32_t FillRectangle(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t argb, uint32_t flags,
                        double z) override;
  int32_t FillPolygon(const float *points, uint32_t count, uint32_t argb, uint32_t flags, double z) override;
  int32_t DrawImage(const MGLPaintParam *param, MGLImageObject *image, const MGLRect *srcClip) override;
  int32_t DrawMesh(const float *dstMesh, const float *srcMesh, uint32_t widthMesh, uint32_t heightMesh,
                   const MGLPaintParam *param, MGLImageObject *image, const MGLRect *srcClip) override;
  int32_t DrawImageList(uint32_t count, const MGLPaintParam *params, MGLImageObject *const *images,
                        const MGLRect *rects) override;
  int32_t Flush() override;
  int32_t Finish() override;
  int32_t Begin3DRenderer(uint64_t flags) override;
  int32_t End3DRenderer(uint64_t flags) override;

 private:
  // True when 2D goes to the paint buffer.
  bool Route2D() const { return !in3D_ && paintBuffer_ != nullptr && !deviceTarget_; }
  int32_t AttachToInner();

  bool in3D_ = false;
  bool deviceTarget_ = false;
  bool hasViewport_ = false;
  MGLPaintBuffer *paintBuffer_;
  MGLRect viewport_{0, 0, 0, 0};
};

}  // namespace MovenaGL
