// Textures and images of the sampler and image uniforms: each element is an image object whose
// GL texture is bound to the uniform's texture or image unit.
#include "common/movenagl/opengl/gl_check.h"
#include "common/movenagl/opengl/mgl_opengl_context.h"
#include "common/movenagl/opengl/mgl_opengl_shader_program.h"
#include "common/movenagl/opengl/opengl_settings.h"

namespace MovenaGL {

void MGLOpenGLShaderProgram::ApplySampler(UniformValue *value) {
  const GLint l = value->location;
  if (value->count == 1) {
    const uint32_t unit = GetCustomTextureUnit(value->firstTextureIndex);
    glUniform1i(l, static_cast<GLint>(unit));
    mglCheckGLError("glUniform1i");
    return;
  }
  std::vector<GLint> units(static_cast<size_t>(value->count));
  for (uint64_t i = 0; i < value->count; ++i) units[i] = static_cast<GLint>(GetCustomTextureUnit(value->firstTextureIndex + i));
  glUniform1iv(l, static_cast<GLsizei>(units.size()), units.data());
  mglCheckGLError("glUniform1iv");
}

void MGLOpenGLShaderProgram::ApplyImages(UniformValue *) {}

}  // namespace MovenaGL
