// GL entry points taken from SDL_GL_GetProcAddress instead of the GLES library: glShaderSource
// (the engine session may route it through its fragment-shader rewrite) and the OpenGL ES 1
// matrix calls, which the GLES 3 library does not export.
#pragma once

#include <GLES3/gl32.h>

namespace MovenaGL::GLEntry {

// Asked anew each time, so a hook installed later is seen; falls back to the library's own.
void ShaderSource(GLuint shader, GLsizei count, const GLchar *const *strings, const GLint *lengths);

// GL_PROJECTION / GL_MODELVIEW of OpenGL ES 1.
constexpr GLenum kModelView = 0x1700;
constexpr GLenum kProjection = 0x1701;
constexpr GLenum kProjectionMatrix = 0x0BA7;

// Each does nothing when the entry point is missing; the GL error check follows as usual.
void MatrixMode(GLenum mode);
void LoadIdentity();
void MultMatrixf(const GLfloat *matrix);
void Scalef(GLfloat x, GLfloat y, GLfloat z);

}  // namespace MovenaGL::GLEntry
