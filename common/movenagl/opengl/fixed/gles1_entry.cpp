/*
 * Forwards fixed-function calls to driver entry points that are looked up by name on first use.
 * Each wrapper hands its own atomic slot and the GL name to Gles1Resolve, then calls the result if
 * it is not null. The slots are the only shared state and start empty, so no set-up call is
 * needed, but SDL must have a GL library loaded by the time of the first call. The wrappers
 * themselves report no error.
 */
#include "common/movenagl/opengl/fixed/gles1_entry.h"

#include <SDL3/SDL_video.h>

#include <atomic>

namespace MovenaGL::GLES1 {

namespace {

// Loads the cached pointer and asks SDL only when the slot is empty. Two threads may both find it
// empty and both look the name up; they store the same kind of result, so no lock is needed. A
// failed lookup stores null, which is the empty value, so the next call tries again.
template <class Fn>
Fn Gles1Resolve(std::atomic<Fn> &slot, const char *name) {
  Fn fn = slot.load(std::memory_order_acquire);
  if (fn == nullptr) {
    // SDL returns a generic function pointer. The cast is right only if Fn matches the real
    // signature and calling convention, which is why the aliases below carry GL_APIENTRY.
    fn = reinterpret_cast<Fn>(SDL_GL_GetProcAddress(name));
    slot.store(fn, std::memory_order_release);
  }
  return fn;
}

using LightfvFn = void(GL_APIENTRY *)(GLenum, GLenum, const GLfloat *);
using LightfFn = void(GL_APIENTRY *)(GLenum, GLenum, GLfloat);
using GetLightfvFn = void(GL_APIENTRY *)(GLenum, GLenum, GLfloat *);
using FogxFn = void(GL_APIENTRY *)(GLenum, GLint);
using FogfFn = void(GL_APIENTRY *)(GLenum, GLfloat);
using FogfvFn = void(GL_APIENTRY *)(GLenum, const GLfloat *);
using EnumFn = void(GL_APIENTRY *)(GLenum);
using Color4fFn = void(GL_APIENTRY *)(GLfloat, GLfloat, GLfloat, GLfloat);
using PointerFn = void(GL_APIENTRY *)(GLint, GLenum, GLsizei, const void *);
using NormalPointerFn = void(GL_APIENTRY *)(GLenum, GLsizei, const void *);

// One slot for each entry point. Entry points with the same signature share an alias, so the
// material slots use the light types. Constant initialisation to null makes them usable even from
// other static initialisers.
std::atomic<LightfvFn> gles1Lightfv{nullptr};
std::atomic<LightfFn> gles1Lightf{nullptr};
std::atomic<GetLightfvFn> gles1GetLightfv{nullptr};
std::atomic<LightfvFn> gles1Materialfv{nullptr};
std::atomic<LightfFn> gles1Materialf{nullptr};
std::atomic<GetLightfvFn> gles1GetMaterialfv{nullptr};
std::atomic<FogxFn> gles1Fogx{nullptr};
std::atomic<FogfFn> gles1Fogf{nullptr};
std::atomic<FogfvFn> gles1Fogfv{nullptr};
std::atomic<EnumFn> gles1ShadeModel{nullptr};
std::atomic<Color4fFn> gles1Color4f{nullptr};
std::atomic<EnumFn> gles1EnableClientState{nullptr};
std::atomic<EnumFn> gles1DisableClientState{nullptr};
std::atomic<PointerFn> gles1VertexPointer{nullptr};
std::atomic<NormalPointerFn> gles1NormalPointer{nullptr};
std::atomic<PointerFn> gles1TexCoordPointer{nullptr};
std::atomic<PointerFn> gles1ColorPointer{nullptr};

}  // namespace

void Lightfv(GLenum l, GLenum n, const GLfloat *v) {
  if (auto fn = Gles1Resolve(gles1Lightfv, "glLightfv")) fn(l, n, v);
}
void Lightf(GLenum l, GLenum n, GLfloat v) {
  if (auto fn = Gles1Resolve(gles1Lightf, "glLightf")) fn(l, n, v);
}
// When the entry point is missing, v is left as it was, so a caller that reads it afterwards must
// fill it beforehand.
void GetLightfv(GLenum l, GLenum n, GLfloat *v) {
  if (auto fn = Gles1Resolve(gles1GetLightfv, "glGetLightfv")) fn(l, n, v);
}
void Materialfv(GLenum f, GLenum n, const GLfloat *v) {
  if (auto fn = Gles1Resolve(gles1Materialfv, "glMaterialfv")) fn(f, n, v);
}
void Materialf(GLenum f, GLenum n, GLfloat v) {
  if (auto fn = Gles1Resolve(gles1Materialf, "glMaterialf")) fn(f, n, v);
}
void GetMaterialfv(GLenum f, GLenum n, GLfloat *v) {
  if (auto fn = Gles1Resolve(gles1GetMaterialfv, "glGetMaterialfv")) fn(f, n, v);
}
// The GL parameter is a 32-bit fixed-point value, but an enumerant such as the fog mode is passed
// as a plain integer, without scaling by 65536.
void Fogx(GLenum n, GLint v) {
  if (auto fn = Gles1Resolve(gles1Fogx, "glFogx")) fn(n, v);
}
void Fogf(GLenum n, GLfloat v) {
  if (auto fn = Gles1Resolve(gles1Fogf, "glFogf")) fn(n, v);
}
void Fogfv(GLenum n, const GLfloat *v) {
  if (auto fn = Gles1Resolve(gles1Fogfv, "glFogfv")) fn(n, v);
}
void ShadeModel(GLenum mode) {
  if (auto fn = Gles1Resolve(gles1ShadeModel, "glShadeModel")) fn(mode);
}
void Color4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
  if (auto fn = Gles1Resolve(gles1Color4f, "glColor4f")) fn(r, g, b, a);
}
void EnableClientState(GLenum array) {
  if (auto fn = Gles1Resolve(gles1EnableClientState, "glEnableClientState")) fn(array);
}
void DisableClientState(GLenum array) {
  if (auto fn = Gles1Resolve(gles1DisableClientState, "glDisableClientState")) fn(array);
}
// Only the address is handed over here. With no buffer object bound, GL reads the array at the
// draw call, so the data must stay in place until then.
void VertexPointer(GLint size, GLenum type, GLsizei stride, const void *data) {
  if (auto fn = Gles1Resolve(gles1VertexPointer, "glVertexPointer")) fn(size, type, stride, data);
}
void NormalPointer(GLenum type, GLsizei stride, const void *data) {
  if (auto fn = Gles1Resolve(gles1NormalPointer, "glNormalPointer")) fn(type, stride, data);
}
void TexCoordPointer(GLint size, GLenum type, GLsizei stride, const void *data) {
  if (auto fn = Gles1Resolve(gles1TexCoordPointer, "glTexCoordPointer")) fn(size, type, stride, data);
}
void ColorPointer(GLint size, GLenum type, GLsizei stride, const void *data) {
  if (auto fn = Gles1Resolve(gles1ColorPointer, "glColorPointer")) fn(size, type, stride, data);
}

}  // namespace MovenaGL::GLES1
