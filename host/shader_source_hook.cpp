/*
 * Sits between the program's shader uploads and the driver's glShaderSource. ShaderSourceHook
 * passes other shader types through unchanged, but joins the pieces of a fragment shader into one
 * string, puts it through RewriteFragmentShader and gives the result to the function that
 * RealShaderSource looked up once.
 */
#include "host/shader_source_hook.h"

#include <EGL/egl.h>
#include <dlfcn.h>

#include <mutex>

namespace PDRuxalTez {

namespace {

using ShaderSourceFn = void(GL_APIENTRY *)(GLuint, GLsizei, const GLchar *const *, const GLint *);

ShaderSourceFn RealShaderSource() {
  static ShaderSourceFn real = nullptr;
  static std::once_flag once;
  std::call_once(once, [] {
    const auto self = reinterpret_cast<void *>(&ShaderSourceHook);
    void *next = dlsym(RTLD_NEXT, "glShaderSource");
    // Either lookup can yield this hook itself, and calling that as the real function would
    // recurse without end.
    if (next == nullptr || next == self) {
      next = reinterpret_cast<void *>(eglGetProcAddress("glShaderSource"));
      if (next == self) next = nullptr;
    }
    real = reinterpret_cast<ShaderSourceFn>(next);
  });
  return real;
}

void ReplaceAll(std::string &text, const std::string &from, const std::string &to) {
  std::size_t pos = 0;
  while ((pos = text.find(from, pos)) != std::string::npos) {
    text.replace(pos, from.size(), to);
    pos += to.size();
  }
}

}  // namespace

std::string RewriteFragmentShader(const std::string &source) {
  std::string text = source;
  // The shader's own statements follow the inserted block and would override its highp, so they
  // are raised too.
  ReplaceAll(text, "precision mediump float", "precision highp float");
  ReplaceAll(text, "precision lowp float", "precision highp float");
  ReplaceAll(text, "precision mediump int", "precision highp int");
  ReplaceAll(text, "precision lowp int", "precision highp int");
  // GLSL wants #version ahead of other statements, so the block goes below that line: for
  // "#version 300 es" the newline is at 15 and insert_at becomes 16. Without #version it stays 0.
  std::size_t insert_at = 0;
  const std::size_t version = text.find("#version");
  if (version != std::string::npos) {
    const std::size_t newline = text.find('\n', version);
    insert_at = newline == std::string::npos ? text.size() : newline + 1;
  }
  text.insert(insert_at, "#ifdef GL_ES\nprecision highp float;\nprecision highp int;\n#endif\n");
  return text;
}

void GL_APIENTRY ShaderSourceHook(GLuint shader, GLsizei count, const GLchar *const *strings,
                                  const GLint *lengths) {
  ShaderSourceFn real = RealShaderSource();
  if (real == nullptr) return;
  GLint type = 0;
  glGetShaderiv(shader, GL_SHADER_TYPE, &type);
  if (strings == nullptr || count <= 0 || type != GL_FRAGMENT_SHADER) {
    real(shader, count, strings, lengths);
    return;
  }
  // Joined before the rewrite, so that a precision statement split across two strings is still
  // found.
  std::string joined;
  for (GLsizei i = 0; i < count; ++i) {
    if (strings[i] == nullptr) continue;
    // A negative length, like a null lengths array, marks a null-terminated string.
    if (lengths != nullptr && lengths[i] >= 0) {
      joined.append(strings[i], static_cast<std::size_t>(lengths[i]));
    } else {
      joined.append(strings[i]);
    }
  }
  const std::string text = RewriteFragmentShader(joined);
  // A pointer into the local string is enough, since glShaderSource copies the source before
  // returning.
  const GLchar *one = text.c_str();
  real(shader, 1, &one, nullptr);
}

void *GetShaderSourceHook() { return reinterpret_cast<void *>(&ShaderSourceHook); }

}  // namespace PDRuxalTez
