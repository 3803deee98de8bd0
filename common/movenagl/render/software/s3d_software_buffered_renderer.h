// The render context of the software mode: 3D primitives are recorded by the buffered-context
// base and replayed into the embedded software rasteriser whenever something has to appear on
// the target; 2D operations are painted at once on the rasteriser's paint buffer, after any
// pending 3D, so everything lands in the order it was drawn.
#pragma once

#include <cstdint>

#include "common/movenagl/render/context/s3d_render_buffered_context.h"
#include "common/movenagl/render/software/s3d_software_renderer.h"

namespace MovenaGL {

class S3DSoftwareBufferedRenderer : public S3DRenderBufferedContext {
  BSL_DECLARE_RUNTIME_CLASS(S3DSoftwareBufferedRenderer)

 public:
  // The renderer of render mode 2 (and of the software device's NewRenderer).
  S3DSoftwareBufferedRenderer();
  ~S3DSoftwareBufferedRenderer() override;

  int32_t AttachTargetImage(MGLImageObject *target, MGLImageObject *zBuffer, const MGLRect *clip) override;
  int32_t DetachTargetImage() override;
  void SetPaintFlags(uint64_t flags) override;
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
  int32_t DrawPoints(const float *points, uint32_t count, uint32_t argb, uint32_t flags, double z) override;
  int32_t DrawThinLines(const float *points, uint32_t segments, uint32_t argb, uint32_t flags, double z) override;
  void FreeGradation() override;
  int32_t SetLinearGradation(const uint32_t *colours, uint32_t count, float x0, float y0, float x1,
                             float y1) override;
  int32_t SetRingedGradation(const uint32_t *colours, uint32_t count, float xCenter, float yCenter,
                             float startAngle) override;

  int32_t CopyBufferFrom(S3DRenderContextInterface *source, uint32_t flags, int32_t x, int32_t y,
                         const MGLRect *rect) override;
  int32_t SetProjectionScreen(const float screen[3], double zScale, double pixelAspect) override;
  int32_t SetCamera(const double matrix[9], const double position[3]) override;
  int32_t SetParallax(double xParallax, double zFocusRate, double xScreenDelta) override;
  int32_t SetZClipRange(double zNear, double zFar) override;
  int32_t SetLightEntries(const Light *entries, uint32_t count) override;
  int32_t SetShadowMap(int32_t lightId, MGLImageObject *depth, const ShadowMapInfo *info,
                       MGLImageObject *second) override;
  int32_t SetFog(uint32_t colour, double fogNear, double fogFar) override;
  int32_t EnableFog(bool enable) override;
  int32_t SetShadingFlag(uint64_t flags) override;
  uint32_t SetRayTracingParameter(const RayTracingParam *param) override;
  int32_t SetEnvironmentMappingImage(MGLImageObject *image, uint32_t flags) override;
  int32_t SetEnvironmentMappingMatrix(const float matrix[12]) override;
  int32_t SetOffsetBorderColor(uint32_t colour) override;
  int32_t SetOffsetBorderCoefficient(float a, float b) override;
  int32_t GetRenderingCapacity(RenderingCapacity *capacity) override;
  int32_t SetRenderingBufferSize(uint32_t size) override;
  int32_t Begin3DRenderer(uint64_t flags) override;
  int32_t End3DRenderer(uint64_t flags) override;
  S3DRenderDevice *GetRenderDeviceObject() override;
  int32_t AddIndexedPrimitiveList(S3DMaterial *material, uint32_t flags, int32_t type, uint64_t indexCount,
                                  uint64_t vertexCount, const float *positions, const float *normals,
                                  const float *texCoords, const uint32_t *colours, const uint32_t *indices) override;
  int32_t AddVertexBuffer(S3DMaterial *material, uint32_t flags, S3DVertexBufferInterface *buffer, int64_t firstMesh,
                          int64_t endMesh, uint64_t instanceCount, const float *instanceMatrices,
                          const Color3D *instanceColours) override;

  S3DSoftwareRenderer &Renderer() { return renderer_; }
  bool Pending3D() const { return pending3D_; }
  // How many replays found something recorded (tests).
  uint64_t ReplayCount() const { return replays_; }

 private:
  // Replays the recordings into the inner renderer; flushBuffer also flushes the render buffer.
  void Replay(bool flushBuffer);
  // Replays pending 3D, then hands the outer transformation to the inner renderer.
  void Begin2D();

  S3DSoftwareRenderer renderer_;
  bool pending3D_ = false;
  uint64_t replays_ = 0;
};

}  // namespace MovenaGL
