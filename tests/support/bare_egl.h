// A bare OpenGL ES 2 or ES 3 context on an EGL pbuffer, for tests and benchmarks that check the
// engine against what Mesa itself draws or decodes (outside the engine's own GL layer).
#pragma once

#include <EGL/egl.h>
#include <GLES2/gl2.h>

namespace bare_egl {

struct Context {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLSurface surface = EGL_NO_SURFACE;
  EGLContext context = EGL_NO_CONTEXT;

  Context() = default;
  Context(const Context &) = delete;
  Context &operator=(const Context &) = delete;

  // Makes a width x height pbuffer with an ES 2 context (ES 3 when clientVersion is 3) current
  // on this thread.
  bool Open(EGLint width, EGLint height, EGLint clientVersion = 2) {
    if (clientVersion != 2 && clientVersion != 3) return false;
    display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) return false;
    const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                 clientVersion == 3 ? EGL_OPENGL_ES3_BIT : EGL_OPENGL_ES2_BIT,
                                 EGL_RED_SIZE, 8, EGL_ALPHA_SIZE, 8, EGL_NONE};
    EGLConfig config;
    EGLint count = 0;
    if (!eglChooseConfig(display, attributes, &config, 1, &count) || count == 0) return false;
    const EGLint size[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    surface = eglCreatePbufferSurface(display, config, size);
    const EGLint version[] = {EGL_CONTEXT_CLIENT_VERSION, clientVersion, EGL_NONE};
    eglBindAPI(EGL_OPENGL_ES_API);
    context = eglCreateContext(display, config, EGL_NO_CONTEXT, version);
    return surface != EGL_NO_SURFACE && context != EGL_NO_CONTEXT && eglMakeCurrent(display, surface, surface, context);
  }

  // Leaves the display initialised: it is the process's one surfaceless display, which the SDL
  // layer's windows share and keep initialised, so terminating it here would end it under them
  // (their next surface fails with EGL_NOT_INITIALIZED) and unload the driver, whose allocations
  // for this thread then look leaked. The thread's own EGL state is released.
  ~Context() {
    if (display == EGL_NO_DISPLAY) return;
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
    if (surface != EGL_NO_SURFACE) eglDestroySurface(display, surface);
    eglReleaseThread();
  }
};

// A compiled shader, or 0 when it does not compile.
inline GLuint CompileShader(GLenum type, const char *source) {
  const GLuint shader = glCreateShader(type);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  return ok ? shader : 0;
}

}  // namespace bare_egl
