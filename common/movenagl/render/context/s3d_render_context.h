// The render context sprites, forms, scenes and scripts hold: a handle that forwards every
// operation to an inner context (usually one it owns), so that the inner renderer can be
// exchanged while the holder keeps the handle, and that turns image handles into the image
// objects the renderers draw. A handle without an inner context refuses every call.
#pragma once

#include <cstdint>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/image/mgl_image_end_watch.h"
#include "common/movenagl/render/context/s3d_render_context_interface.h"

namespace MovenaGL {

class S3DRenderContext : public S3DRenderContextInterface {
  BSL_DECLARE_RUNTIME_CLASS(S3DRenderContext)

 public:
  // Owns a new context of the default render mode (null when none can be made).
  S3DRenderContext();
  // Borrows inner: the handle gives an existing context its image-handle interface.
  explicit S3DRenderContext(S3DRenderContextInterface *inner) : inner_(inner), ownsInner_(false) {}
  ~S3DRenderContext() override;
  S3DRenderContext(const S3DRenderContext &) = delete;
  S3DRenderContext &operator=(const S3DRenderContext &) = delete;

  // Deletes an owned inner context and takes this one, owned.
  void AttachContext(S3DRenderContextInterface *inner);
  S3DRenderContextInterface *GetInnerContext() const { return inner_; }

  MGLImageObject *GetTargetImage() override;
  MGLImageObject *GetTargetZBuffer() override;
  int32_t GetViewPort(MGLRect *view) override;
  int32_t AttachTargetImage(MGLImageObject *target, MGLImageObject *zBuffer, const MGLRect *view) override;
  int32_t DetachTargetImage() override;
  int32_t AppendTransformation(const MGLAffine &affine, uint32_t transparency) override;
  int32_t SetTransformation(const MGLAffine &affine, uint32_t transparency) override;
  int32_t CurrentAffine(MGLAffine *affine) override;
  int32_t CurrentTransparency() override;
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

  int32_t CopyBufferFrom(S3DRenderContextInterface *source, uint32_t flags, int32_t x, int32_t y,
                         const MGLRect *rect) override;
  int32_t AttachMultiTargetImages(MGLImageObject *const *images, uint32_t count) override;
  MGLImageObject **GetMultiTargetImages(uint64_t *count) override;
  int32_t AttachCustomShader(S3DCustomShader *shader) override;
  S3DCustomShader *GetCustomShader() override;
  int32_t SetProjectionScreen(const float screen[3], double zScale, double pixelAspect) override;
  int32_t GetProjectionScreen(float screen[3], double *zScale, double *pixelAspect) override;
  int32_t GetPerspectiveMatrix(S3DMatrix *matrix) override;
  int32_t SetPerspectiveMatrix(uint32_t view, const S3DMatrix *matrix, bool enable) override;
  int32_t EnablePerspectiveMatrix(bool enable) override;
  int32_t SetCamera(const double matrix[9], const double position[3]) override;
  int32_t GetCamera(double matrix[9], double position[3]) override;
  bool IsSphereIntoView(const double centre[3], double radius) override;
  bool GetProjectedPosition(double projected[2], const double point[3], double limit) override;
  int32_t SetParallax(double xParallax, double zFocusRate, double xScreenDelta) override;
  double GetParallax() override;
  int32_t SetZClipRange(double zNear, double zFar) override;
  int32_t SetLightEntries(const Light *entries, uint32_t count) override;
  int32_t SetShadowMap(int32_t lightId, MGLImageObject *depth, const ShadowMapInfo *info,
                       MGLImageObject *second) override;
  int32_t SetFog(uint32_t colour, double fogNear, double fogFar) override;
  int32_t EnableFog(bool enable) override;
  int32_t SetShadingFlag(uint64_t flags) override;
  uint64_t GetShadingFlag() override;
  uint32_t SetRayTracingParameter(const RayTracingParam *param) override;
  int32_t SetEnvironmentMappingImage(MGLImageObject *image, uint32_t flags) override;
  int32_t SetEnvironmentMappingMatrix(const float matrix[12]) override;
  int32_t SetOffsetBorderColor(uint32_t colour) override;
  int32_t SetOffsetBorderCoefficient(float a, float b) override;
  int32_t SetOptionalFeature(int32_t feature, int32_t param1, const void *data, uint64_t size) override;
  int32_t GetOptionalFeature(int32_t feature, int32_t param1, void *out, uint64_t size) override;
  int32_t GetRenderingCapacity(RenderingCapacity *capacity) override;
  int32_t CurrentParallaxView() override;
  int32_t SelectParallaxView(int32_t view) override;
  int32_t SetRenderingBufferSize(uint32_t size) override;
  int32_t Begin3DRenderer(uint64_t flags) override;
  int32_t End3DRenderer(uint64_t flags) override;
  int32_t FlushAndSignal(uint64_t flags, SSystem::SSignalEvent *event) override;
  int32_t ReservedOperation() override;
  intptr_t CallRenderingFunction(RenderingFunction function, void *data) override;
  S3DRenderDevice *GetRenderDeviceObject() override;
  int32_t AttachRenderDevice(S3DRenderDevice *device) override;

  int32_t SetCustomShaderUniform(const wchar_t *name, uint32_t kind, const void *data, uint64_t count) override;
  int32_t ResetCustomShaderUniform() override;
  int32_t AppendMatrixTransformation(const double *matrix, const double *position, const Color3D *colour,
                                     uint32_t transparency) override;
  int32_t SetMatrixTransformation(const double *matrix, const double *position, const Color3D *colour,
                                  uint32_t transparency) override;
  int32_t GetMatrixTransformation(double *matrix, double *position, Color3D *colour, uint32_t *transparency) override;
  int32_t AddIndexedTriangleList(S3DMaterial *material, uint32_t flags, uint32_t triangleCount, uint32_t vertexCount,
                                 const float *positions, const float *normals, const float *texCoords,
                                 const uint32_t *colours, const uint32_t *indices) override;
  int32_t AddTriangleStrip(S3DMaterial *material, uint32_t flags, uint32_t triangleCount, const float *positions,
                           const float *normals, const float *texCoords, const uint32_t *colours) override;
  int32_t AddIndexedPrimitiveList(S3DMaterial *material, uint32_t flags, int32_t type, uint64_t indexCount,
                                  uint64_t vertexCount, const float *positions, const float *normals,
                                  const float *texCoords, const uint32_t *colours, const uint32_t *indices) override;
  int32_t AddVertexBuffer(S3DMaterial *material, uint32_t flags, S3DVertexBufferInterface *buffer, int64_t firstMesh,
                          int64_t endMesh, uint64_t instanceCount, const float *instanceMatrices,
                          const Color3D *instanceColours) override;
  int32_t AddTemporaryObject(BSLObject *object) override;

 protected:
  S3DRenderContext(S3DRenderContextInterface *inner, bool owns) : inner_(inner), ownsInner_(owns) {}
  // The object of an image handle, null for null; traces message when the handle has none.
  static MGLImageObject *ImageObjectOf(MGLImageObject *handle, const char *message, bool *failed);
  // Puts object into handle, unowned, and answers the handle; the handle is left empty when the
  // object ends (`shown` watches it), so that a caller keeping the handle reaches nothing freed.
  static MGLImageObject *ShowInHandle(MGLImage *handle, MGLImageEndWatch *shown, MGLImageObject *object);

  S3DRenderContextInterface *inner_;
  bool ownsInner_;
  MGLImage targetHandle_;
  MGLImage zBufferHandle_;
  // The caller's handles: one that ends detaches the context before its pixels go.
  MGLImageEndWatch attachedTarget_{this, &MGLImageEndWatch::DetachOwner<S3DRenderContext>};
  MGLImageEndWatch attachedZBuffer_{this, &MGLImageEndWatch::DetachOwner<S3DRenderContext>};
  // The objects targetHandle_ and zBufferHandle_ show.
  MGLImageEndWatch shownTarget_{this, &EmptyShowingHandle};
  MGLImageEndWatch shownZBuffer_{this, &EmptyShowingHandle};

 private:
  static void EmptyShowingHandle(void *owner, MGLImageEndWatch *shown);
};

}  // namespace MovenaGL
