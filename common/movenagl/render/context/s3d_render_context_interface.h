// The 3D render context: the 2D painting interface first, the 3D recording interface second.
// Only the projection and camera operations the render buffers and the shadow-map set-up use
// are declared so far.
#pragma once

#include <cstdint>

#include "common/movenagl/paint/mgl_paint_context_interface.h"
#include "common/movenagl/render/s3d_render_buffer_interface.h"

namespace MovenaGL {

class S3DRenderContextInterface : public MGLPaintContextInterface, public S3DRenderBufferInterface {
  BSL_DECLARE_RUNTIME_CLASS(S3DRenderContextInterface)

 public:
  using MGLPaintContextInterface::GetRuntimeClass;
  // Operations both interfaces have are one operation.
  int32_t PushTransformation() override = 0;
  int32_t PopTransformation() override = 0;
  int32_t ResetTransformation() override = 0;
  int32_t Flush() override = 0;

  // screen: half width, half height and distance of the projection screen.
  virtual int32_t SetProjectionScreen(const float screen[3], double zScale, double pixelAspect) = 0;
  virtual int32_t SetZClipRange(double zNear, double zFar) = 0;
  // matrix: 3x3 row-major; position: in the camera's rotated frame.
  virtual int32_t SetCamera(const double matrix[9], const double position[3]) = 0;
  virtual bool IsSphereIntoView(const float centre[3], double radius) = 0;
};

}  // namespace MovenaGL
