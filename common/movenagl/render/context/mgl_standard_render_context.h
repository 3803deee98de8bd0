// The standard render context: the OpenGL buffered renderer under a run-time class of its own,
// the one the standard render mode and the hybrid context's 3D side get. Nothing else differs.
#pragma once

#include "common/movenagl/opengl/renderer/s3d_opengl_buffered_renderer.h"

namespace MovenaGL {

class MGLStandardRenderContext : public S3DOpenGLBufferedRenderer {
  BSL_DECLARE_RUNTIME_CLASS(MGLStandardRenderContext)

 public:
  explicit MGLStandardRenderContext(MGLOpenGLContext *device) : S3DOpenGLBufferedRenderer(device) {}
  ~MGLStandardRenderContext() override = default;
};

}  // namespace MovenaGL
