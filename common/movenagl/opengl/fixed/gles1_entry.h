// OpenGL ES 1 fixed-function entry points, taken from SDL_GL_GetProcAddress (the GLES 3 library
// does not declare them). Each call does nothing when the entry point is missing; the GL error
// check follows as usual.
#pragma once

#include <GLES3/gl32.h>

namespace MovenaGL::GLES1 {

// Enumerants of OpenGL ES 1 that the GLES 3 headers lack.
constexpr GLenum kLighting = 0x0B50;
// Lights are numbered upwards from here: light 3 is kLight0 + 3, or 0x4003.
constexpr GLenum kLight0 = 0x4000;
constexpr GLenum kAmbient = 0x1200;
constexpr GLenum kDiffuse = 0x1201;
constexpr GLenum kSpecular = 0x1202;
// The fourth component selects the kind of light: 0 makes the vector a direction towards the
// light, 1 makes it a point.
constexpr GLenum kPosition = 0x1203;
constexpr GLenum kSpotDirection = 0x1204;
// In degrees. GL accepts 0 to 90, or 180 for a light without a cone.
constexpr GLenum kSpotCutoff = 0x1206;
constexpr GLenum kConstantAttenuation = 0x1207;
constexpr GLenum kLinearAttenuation = 0x1208;
constexpr GLenum kQuadraticAttenuation = 0x1209;
constexpr GLenum kEmission = 0x1600;
// GL accepts 0 to 128 for this one.
constexpr GLenum kShininess = 0x1601;
constexpr GLenum kSmooth = 0x1D01;
constexpr GLenum kFog = 0x0B60;
constexpr GLenum kFogDensity = 0x0B62;
constexpr GLenum kFogStart = 0x0B63;
constexpr GLenum kFogEnd = 0x0B64;
constexpr GLenum kFogMode = 0x0B65;
constexpr GLenum kFogColor = 0x0B66;
constexpr GLenum kFogHint = 0x0C54;
// The same number serves as a texture filter and as a fog mode; here it is used for fog.
constexpr GLenum kLinear = 0x2601;
constexpr GLenum kNormalize = 0x0BA1;
constexpr GLenum kVertexArray = 0x8074;
constexpr GLenum kNormalArray = 0x8075;
constexpr GLenum kColorArray = 0x8076;
constexpr GLenum kTextureCoordArray = 0x8078;
// In ES 1 this is also a capability for glEnable and glDisable, which switch texturing on the
// active unit.
constexpr GLenum kTexture2D = 0x0DE1;
constexpr GLenum kCurrentColor = 0x0B00;

void Lightfv(GLenum light, GLenum name, const GLfloat *values);
void Lightf(GLenum light, GLenum name, GLfloat value);
// Gives no sign of a missing entry point other than leaving values unchanged.
void GetLightfv(GLenum light, GLenum name, GLfloat *values);
void Materialfv(GLenum face, GLenum name, const GLfloat *values);
void Materialf(GLenum face, GLenum name, GLfloat value);
void GetMaterialfv(GLenum face, GLenum name, GLfloat *values);
// Suited to the fog mode, whose enumerant is passed unscaled; use Fogf for distances and density.
void Fogx(GLenum name, GLint value);
void Fogf(GLenum name, GLfloat value);
void Fogfv(GLenum name, const GLfloat *values);
void ShadeModel(GLenum mode);
void Color4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a);
void EnableClientState(GLenum array);
void DisableClientState(GLenum array);
// A stride of 0 means tightly packed elements.
void VertexPointer(GLint size, GLenum type, GLsizei stride, const void *data);
void NormalPointer(GLenum type, GLsizei stride, const void *data);
void TexCoordPointer(GLint size, GLenum type, GLsizei stride, const void *data);
void ColorPointer(GLint size, GLenum type, GLsizei stride, const void *data);

}  // namespace MovenaGL::GLES1
