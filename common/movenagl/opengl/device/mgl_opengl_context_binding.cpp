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
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      mglCheckGLError("glBindFramebuffer(GL_FRAMEBUFFER,0)");
    }
  }
  currentFrameBuffer_ = frameBuffer;
}

void MGLOpenGLContext::SwitchCompanionProgram(MGLOpenGLShaderProgram *program) {
  if (program == currentProgram_ || program == nullptr) return;
  glUseProgram(program->GetProgramName());
  mglCheckGLError("glUseProgram");
  currentProgram_ = program;
}

void MGLOpenGLContext::UseShaderProgram(MGLOpenGLShaderProgram *program) {
  AdvanceMaterialEpoch();
  if (mglGates().glsl) {
    MGLOpenGLShaderProgram *previous = currentProgram_;
    if (previous && previous != program) previous->EndUse(program);
    glUseProgram(program ? program->GetProgramName() : 0);
    mglCheckGLError(program ? "glUseProgram" : "glUseProgram(0)");
    currentProgram_ = program;
    if (program && program != previous) program->RestoreDrawState();
  }
  currentProgram_ = program;
}

}  // namespace MovenaGL
