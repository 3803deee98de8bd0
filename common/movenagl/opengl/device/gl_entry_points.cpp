/*
 * Reaches GL functions through pointers looked up by name at run time. The matrix calls share one
 * lookup that keeps each pointer in an atomic slot, while the shader source call looks its pointer
 * up every time.
 */
#include "common/movenagl/opengl/device/gl_entry_points.h"

#include <SDL3/SDL_video.h>

#include <atomic>

namespace MovenaGL::GLEntry {

namespace {

// A null slot means not found yet, so a missing name is looked up again at every call until it
// turns up. Threads that meet an empty slot together each do the lookup and store their answer, so
// no lock is needed.
template <class Fn>
Fn Resolve(std::atomic<Fn> &slot, const char *name) {
  Fn fn = slot.load(std::memory_order_acquire);
  if (fn == nullptr) {
    fn = reinterpret_cast<Fn>(SDL_GL_GetProcAddress(name));
    slot.store(fn, std::memory_order_release);
  }
  return fn;
}

using ShaderSourceFn = void(GL_APIENTRY *)(GLuint, GLsizei, const GLchar *const *, const GLint *);
using MatrixModeFn = void(GL_APIENTRY *)(GLenum);
using LoadIdentityFn = void(GL_APIENTRY *)();
using MultMatrixfFn = void(GL_APIENTRY *)(const GLfloat *);
using ScalefFn = void(GL_APIENTRY *)(GLfloat, GLfloat, GLfloat);

std::atomic<MatrixModeFn> g_matrix_mode{nullptr};
std::atomic<LoadIdentityFn> g_load_identity{nullptr};
std::atomic<MultMatrixfFn> g_mult_matrix{nullptr};
std::atomic<ScalefFn> g_scale{nullptr};

}  // namespace

void ShaderSource(GLuint shader, GLsizei count, const GLchar *const *strings, const GLint *lengths) {
  auto fn = reinterpret_cast<ShaderSourceFn>(SDL_GL_GetProcAddress("glShaderSource"));
  if (fn == nullptr) fn = glShaderSource;
  fn(shader, count, strings, lengths);
}

void MatrixMode(GLenum mode) {
  if (auto fn = Resolve(g_matrix_mode, "glMatrixMode")) fn(mode);
}
void LoadIdentity() {
  if (auto fn = Resolve(g_load_identity, "glLoadIdentity")) fn();
}
void MultMatrixf(const GLfloat *matrix) {
  if (auto fn = Resolve(g_mult_matrix, "glMultMatrixf")) fn(matrix);
}
void Scalef(GLfloat x, GLfloat y, GLfloat z) {
  if (auto fn = Resolve(g_scale, "glScalef")) fn(x, y, z);
}

}  // namespace MovenaGL::GLEntry
