/*
 * Turns a requested mode into a new renderer, answering null when memory runs out and letting
 * other exceptions through. The OpenGL-backed renderers are bound to the first OpenGL context,
 * while the software one takes no context.
 */
#include "common/movenagl/render/context/mgl_render_context_factory.h"

#include <new>

#include "common/movenagl/opengl/device/mgl_opengl_context.h"
#include "common/movenagl/paint/mgl_paint_buffer.h"
#include "common/movenagl/render/context/mgl_render_mode.h"
#include "common/movenagl/render/context/mgl_standard_render_context.h"
#include "common/movenagl/render/context/s3d_hybrid_render_context.h"
#include "common/movenagl/render/software/s3d_software_buffered_renderer.h"

namespace MovenaGL {

namespace {

S3DRenderContextInterface *MakeFactoryHybrid() {
  auto *inner = new MGLStandardRenderContext(MGLOpenGLContext::GetFirstContext());
  // Starts as null so that the handler can delete it even when making the paint buffer is what
  // failed.
  MGLPaintBuffer *paintBuffer = nullptr;
  try {
    paintBuffer = new MGLPaintBuffer;
    return new S3DHybridRenderContext(inner, true, paintBuffer);
  } catch (...) {
    delete paintBuffer;
    delete inner;
    // Passed on after the tidying, so that mglCreateRenderContext can turn std::bad_alloc into
    // null.
    throw;
  }
}

}  // namespace

S3DRenderContextInterface *mglCreateRenderContext(int32_t mode) {
  try {
    switch (mglResolveRenderMode(mode)) {
      case renderModeHybrid:
        return MakeFactoryHybrid();
      case renderModeSoftware:
        return new S3DSoftwareBufferedRenderer;
      case renderModeOpenGL:
        return new S3DOpenGLBufferedRenderer(MGLOpenGLContext::GetFirstContext());
      // In practice renderModeStandard, since mglResolveRenderMode never returns
      // renderModeDefault.
      default:
        return new MGLStandardRenderContext(MGLOpenGLContext::GetFirstContext());
    }
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}

}  // namespace MovenaGL
