// The context's frame-buffer and program bindings (they reach into both classes).
#include <GLES3/gl32.h>

#include "common/movenagl/opengl/device/gl_check.h"
#include "common/movenagl/opengl/device/mgl_opengl_context.h"
#include "common/movenagl/opengl/texture/mgl_opengl_frame_buffer.h"
#include "common/movenagl/opengl/shader/mgl_opengl_shader_program.h"
#include "common/movenagl/opengl/device/opengl_settings.h"

namespace MovenaGL {

void MGLOpenGLContext::BindFrameBuffer(MGLOpenGLFrameBuffer *frameBuffer) {
  if (mglGates().frameBufferObject) {
    if (frameBuffer) {
      glBindFramebuffer(frameBuffer->GetBindingTarget(), frameBuffer->GetName());
      mglCheckGLError("glBindFramebuffer()");
    } else {
      // GL_FRAMEBUFFER covers both the draw and the read binding, so null resets both, whichever
      // target the last frame buffer was bound to.
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      mglCheckGLError("glBindFramebuffer(GL_FRAMEBUFFER,0)");
    }
  }
  // Recorded even with the gate off, when no GL call is made.
  currentFrameBuffer_ = frameBuffer;
}

void MGLOpenGLContext::SwitchCompanionProgram(MGLOpenGLShaderProgram *program) {
  // Null is ignored here; unbinding goes through UseShaderProgram(nullptr).
  if (program == GetCurrentProgram() || program == nullptr) return;
  glUseProgram(program->GetProgramName());
  mglCheckGLError("glUseProgram");
  currentProgram_.store(program, std::memory_order_relaxed);
}

void MGLOpenGLContext::ForgetProgram(const MGLOpenGLShaderProgram *program) {
  auto *expected = const_cast<MGLOpenGLShaderProgram *>(program);
  // Clears the record only while it still names this program; if another is in use, the exchange
  // fails and merely overwrites the local copy.
  currentProgram_.compare_exchange_strong(expected, nullptr, std::memory_order_relaxed);
}

void MGLOpenGLContext::UseShaderProgram(MGLOpenGLShaderProgram *program) {
  AdvanceMaterialEpoch();
  if (mglGates().glsl) {
    MGLOpenGLShaderProgram *previous = GetCurrentProgram();
    // Runs while the outgoing program is still bound and recorded. Passing the same program again
    // skips both EndUse and RestoreDrawState, yet still advances the epoch.
    if (previous && previous != program) previous->EndUse(program);
    glUseProgram(program ? program->GetProgramName() : 0);
    mglCheckGLError(program ? "glUseProgram" : "glUseProgram(0)");
    currentProgram_.store(program, std::memory_order_relaxed);
    // Comes after the bind and the store, so GetCurrentProgram already answers the new program
    // during the restore.
    if (program && program != previous) program->RestoreDrawState();
  }
  currentProgram_.store(program, std::memory_order_relaxed);
}

}  // namespace MovenaGL
