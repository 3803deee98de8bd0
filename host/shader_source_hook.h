// A stand-in for glShaderSource that lets desktop-style fragment shaders compile on GLES.
#pragma once

#include <GLES3/gl3.h>

#include <string>

namespace PDRuxalTez {

void GL_APIENTRY ShaderSourceHook(GLuint shader, GLsizei count, const GLchar *const *strings,
                                  const GLint *lengths);
void *GetShaderSourceHook();

// The fragment-shader rewrite: precisions raised to highp and the GL_ES block inserted after
// the #version line (or at the start).
std::string RewriteFragmentShader(const std::string &source);

}  // namespace PDRuxalTez
