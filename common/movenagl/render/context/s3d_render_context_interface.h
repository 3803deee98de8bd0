// The 3D render context: the 2D painting interface first, the 3D recording interface second,
// then the operations of its own (projection, camera, lights, fog, optional features, views).
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/movenagl/opengl/view/s3d_matrix.h"
#include "common/movenagl/paint/mgl_paint_context_interface.h"
#include "common/movenagl/render/context/s3d_render_context_types.h"
#include "common/movenagl/render/s3d_render_buffer_interface.h"

namespace SSystem {
class SSignalEvent;
}

namespace MovenaGL {

class S3DRenderDevice;

class S3DRenderContextInterface : public MGLPaintContextInterface, public S3DRenderBufferInterface {
  BSL_DECLARE_RUNTIME_CLASS(S3DRenderContextInterface)

 public:
  // What a renderer can do; scripts read it byte for byte.
  struct RenderingCapacity {
    uint64_t kind;  // 0 direct renderers, 3 buffered contexts
    uint64_t flags1;
    uint32_t flags2;
    uint32_t maxTextureSize;
    uint32_t textureUnits;
    uint32_t maxLights;
    uint32_t maxShadowMaps;
    uint32_t flags3;
    uint8_t reserved[88];
  };

  // A function run where the renderer's device is current.
  using RenderingFunction = intptr_t (*)(void *data);

  using MGLPaintContextInterface::GetRuntimeClass;
  // Operations both interfaces have are one operation.
  int32_t PushTransformation() override = 0;
  int32_t PopTransformation() override = 0;
  int32_t ResetTransformation() override = 0;
  int32_t Flush() override = 0;
  int32_t SetShadingFlag(uint64_t flags) override = 0;
  uint64_t GetShadingFlag() override = 0;
  int32_t AttachCustomShader(S3DCustomShader *shader) override = 0;
  S3DCustomShader *GetCustomShader() override = 0;
  int32_t SetOffsetBorderColor(uint32_t colour) override = 0;
  int32_t SetOffsetBorderCoefficient(float a, float b) override = 0;
  int32_t SetOptionalFeature(int32_t feature, int32_t param1, const void *data, uint64_t size) override = 0;
  int32_t GetOptionalFeature(int32_t feature, int32_t param1, void *out, uint64_t size) override = 0;

  // flags: bit 0 colour, bit 1 depth (0 means both); rect: source rectangle or null.
  virtual int32_t CopyBufferFrom(S3DRenderContextInterface *source, uint32_t flags, int32_t x, int32_t y,
                                 const MGLRect *rect) = 0;
  virtual int32_t AttachMultiTargetImages(MGLImageObject *const *images, uint32_t count) = 0;
  virtual MGLImageObject **GetMultiTargetImages(uint64_t *count) = 0;
  // screen: centre x, centre y and distance of the projection screen.
  virtual int32_t SetProjectionScreen(const float screen[3], double zScale, double pixelAspect) = 0;
  virtual int32_t GetProjectionScreen(float screen[3], double *zScale, double *pixelAspect) = 0;
  // 1 when a stored matrix is in use.
  virtual int32_t GetPerspectiveMatrix(S3DMatrix *matrix) = 0;
  virtual int32_t SetPerspectiveMatrix(uint32_t view, const S3DMatrix *matrix, bool enable) = 0;
  virtual int32_t EnablePerspectiveMatrix(bool enable) = 0;
  // matrix: 3x3 row-major; position: in the camera's rotated frame.
  virtual int32_t SetCamera(const double matrix[9], const double position[3]) = 0;
  virtual int32_t GetCamera(double matrix[9], double position[3]) = 0;
  virtual bool IsSphereIntoView(const double centre[3], double radius) = 0;
  virtual bool GetProjectedPosition(double projected[2], const double point[3], double limit) = 0;
  virtual int32_t SetParallax(double xParallax, double zFocusRate, double xScreenDelta) = 0;
  virtual double GetParallax() = 0;
  virtual int32_t SetZClipRange(double zNear, double zFar) = 0;
  virtual int32_t SetLightEntries(const Light *entries, uint32_t count) = 0;
  // A null depth image removes every shadow map of the light.
  virtual int32_t SetShadowMap(int32_t lightId, MGLImageObject *depth, const ShadowMapInfo *info,
                               MGLImageObject *second) = 0;
  virtual int32_t SetFog(uint32_t colour, double fogNear, double fogFar) = 0;
  virtual int32_t EnableFog(bool enable) = 0;
  // Returns the record's last field.
  virtual uint32_t SetRayTracingParameter(const RayTracingParam *param) = 0;
  virtual int32_t SetEnvironmentMappingImage(MGLImageObject *image, uint32_t flags) = 0;
  // matrix: three rows of four floats, the fourth of each row unused.
  virtual int32_t SetEnvironmentMappingMatrix(const float matrix[12]) = 0;
  virtual int32_t GetRenderingCapacity(RenderingCapacity *capacity) = 0;
  virtual int32_t CurrentParallaxView() = 0;
  virtual int32_t SelectParallaxView(int32_t view) = 0;
  virtual int32_t SetRenderingBufferSize(uint32_t size) = 0;
  virtual int32_t Begin3DRenderer(uint64_t flags) = 0;
  virtual int32_t End3DRenderer(uint64_t flags) = 0;
  // flags bit 0: Finish instead of Flush; event, when given, is signalled afterwards.
  virtual int32_t FlushAndSignal(uint64_t flags, SSystem::SSignalEvent *event) = 0;
  virtual int32_t ReservedOperation() = 0;
  virtual intptr_t CallRenderingFunction(RenderingFunction function, void *data) = 0;
  virtual S3DRenderDevice *GetRenderDeviceObject() = 0;
  virtual int32_t AttachRenderDevice(S3DRenderDevice *device) = 0;

  // Sets the matrix transformation so that coordinates drawn afterwards are view coordinates
  // (the inverse of the camera); colour may be null.
  int32_t SetInverseCameraTransformation(const Color3D *colour, uint32_t transparency);
};
static_assert(sizeof(S3DRenderContextInterface::RenderingCapacity) == 128);
static_assert(offsetof(S3DRenderContextInterface::RenderingCapacity, flags1) == 8);
static_assert(offsetof(S3DRenderContextInterface::RenderingCapacity, flags2) == 16);
static_assert(offsetof(S3DRenderContextInterface::RenderingCapacity, flags3) == 36);

}  // namespace MovenaGL
