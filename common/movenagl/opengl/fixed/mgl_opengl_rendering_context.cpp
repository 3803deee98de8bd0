/*
 * Draws S3D primitives through the fixed-function pipeline of OpenGL ES 1. RenderBuffer is the
 * centre: it applies the material, points the client arrays at the caller's data or at converted
 * copies, draws, and repeats the draw for added colour and for back surfaces. ApplyMaterial calls
 * SelectTexture first, because the texture decides the blending and which colours are used.
 * Material, pass and texture are cached in members, and changes are mirrored in the context's draw
 * state where a context exists. Lights and fog are set separately, before drawing, and depend on
 * the lighting flag.
 */
#include "common/movenagl/opengl/fixed/mgl_opengl_rendering_context.h"

#include <algorithm>
#include <cmath>

#include "common/movenagl/image/mgl_image_buffer_interface.h"
#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/image/mgl_image_types.h"
#include "common/movenagl/opengl/device/gl_check.h"
#include "common/movenagl/opengl/device/mgl_opengl_context.h"
#include "common/movenagl/opengl/fixed/gles1_entry.h"
#include "common/movenagl/opengl/texture/mgl_opengl_texture_buffer.h"
#include "common/movenagl/render/material/s3d_material_flags.h"

namespace MovenaGL {

namespace {

// The table is indexed by primitive type, so 5 gives GL_TRIANGLE_STRIP; a type outside 0 to 5,
// such as -1 or 6, falls back to points.
GLenum FixedPrimitiveMode(int32_t type) {
  static const GLenum kFixedModes[6] = {GL_POINTS, GL_POINTS, GL_LINES, GL_LINE_STRIP, GL_TRIANGLES, GL_TRIANGLE_STRIP};
  return type >= 0 && type < 6 ? kFixedModes[type] : GL_POINTS;
}

// Writes three floats and leaves a fourth alone, so callers set alpha themselves. With scale 0.5,
// 0xFF8000 becomes about 0.5, 0.251 and 0.
void FixedChannels(uint32_t rgb, float scale, float *out) {
  out[0] = static_cast<float>((rgb >> 16) & 0xFF) * scale / 255.0f;
  out[1] = static_cast<float>((rgb >> 8) & 0xFF) * scale / 255.0f;
  out[2] = static_cast<float>(rgb & 0xFF) * scale / 255.0f;
}

// Treats the multiplier as how much of the background shows through, averaged over the channels. 0
// gives alpha 1, 0xFFFFFF gives 0, and 0x808080 gives 1 - 384/765, about 0.498.
float FixedMulAlpha(uint32_t mul) {
  const uint32_t sum = ((mul >> 16) & 0xFF) + ((mul >> 8) & 0xFF) + (mul & 0xFF);
  return 1.0f - static_cast<float>(sum) / 765.0f;
}

}  // namespace

MGLOpenGLContext *MGLOpenGLRenderingContext::RenderThreadContext() { return MGLOpenGLContext::FindCurrentContext(); }

// Assigns up to eight GL lights, the number ES 1 guarantees. Directional, point and spot entries
// take slots in order, while ambient entries are summed into one more light if a slot is left.
// Positions and spot directions are transformed by the modelview matrix current at this call, so
// that matrix must be set beforehand.
void MGLOpenGLRenderingContext::ApplyLights(const Light *entries, uint32_t count) {
  if (!lighting) {
    glDisable(GLES1::kLighting);
    mglCheckGLError("glDisable(GL_LIGHTING)");
    return;
  }
  uint32_t n = 0;
  uint32_t ambient[3] = {0, 0, 0};
  for (uint32_t i = 0; entries != nullptr && i < count && n < 8; ++i) {
    const Light &light = entries[i];
    const uint32_t type = light.typeLight & lightTypeMask;
    if (type == lightTypeAmbient) {
      // Shifts of 16, 8 and 0 pick red, green and blue. The sum saturates, so 200 + 100 is held at
      // 255.
      for (int c = 0; c < 3; ++c) ambient[c] = std::min<uint32_t>(255, ambient[c] + ((light.rgbColor >> (16 - 8 * c)) & 0xFF));
      continue;
    }
    // An unknown type is skipped without using up a slot, so the lights in use stay contiguous
    // from kLight0.
    if (type != lightTypeVector && type != lightTypePoint && type != lightTypeSpot) continue;
    const GLenum id = GLES1::kLight0 + n;
    glEnable(id);
    mglCheckGLError("glEnable(GL_LIGHTn)");
    GLfloat colour[4] = {0, 0, 0, 1};
    FixedChannels(light.rgbColor, 1.0f, colour);
    GLES1::Lightfv(id, GLES1::kAmbient, colour);
    mglCheckGLError("glLightfv");
    GLES1::Lightfv(id, GLES1::kDiffuse, colour);
    mglCheckGLError("glLightfv");
    GLES1::Lightfv(id, GLES1::kSpecular, colour);
    mglCheckGLError("glLightfv(GL_AMBIENT|GL_DIFFUSE|GL_SPECULAR)");
    if (type == lightTypeVector) {
      // The entry stores the direction in which light travels, while GL wants the vector towards
      // the source, hence the negation. The final 0 makes it directional.
      const GLfloat position[4] = {-light.vecDirection[0], -light.vecDirection[1], -light.vecDirection[2], 0.0f};
      GLES1::Lightfv(id, GLES1::kPosition, position);
      mglCheckGLError("glLightfv");
      GLES1::Lightf(id, GLES1::kConstantAttenuation, light.fpBrightness);
      mglCheckGLError("glLightf");
      GLES1::Lightf(id, GLES1::kLinearAttenuation, 0.0f);
      mglCheckGLError("glLightf");
      GLES1::Lightf(id, GLES1::kQuadraticAttenuation, 0.0f);
      mglCheckGLError("glLightf");
    } else {
      const GLfloat position[4] = {light.vecPosition[0], light.vecPosition[1], light.vecPosition[2], 1.0f};
      GLES1::Lightfv(id, GLES1::kPosition, position);
      mglCheckGLError("glLightfv");
      if (type == lightTypeSpot) {
        GLES1::Lightfv(id, GLES1::kSpotDirection, light.vecDirection);
        mglCheckGLError("glLightfv");
        // fpAngle is the cosine of the cone's half angle: 0.5 gives 60 degrees. It must lie
        // between 0 and 1, since GL rejects cutoffs between 90 and 180.
        GLES1::Lightf(id, GLES1::kSpotCutoff,
                      static_cast<GLfloat>(std::acos(static_cast<double>(light.fpAngle)) * 57.29577951308232));
        mglCheckGLError("glLightf");
      } else {
        // A slot keeps its cutoff from earlier use, so a point light has to remove any cone left
        // by a spot light.
        GLES1::Lightf(id, GLES1::kSpotCutoff, 180.0f);
        mglCheckGLError("glLightf");
      }
      GLES1::Lightf(id, GLES1::kLinearAttenuation, light.fpBrightness);
      mglCheckGLError("glLightf");
      // The remaining factors are written even though they are zero, because the slot may still
      // hold values from its last light.
      GLES1::Lightf(id, GLES1::kConstantAttenuation, 0.0f);
      mglCheckGLError("glLightf");
      GLES1::Lightf(id, GLES1::kQuadraticAttenuation, 0.0f);
      mglCheckGLError("glLightf");
    }
    mglCheckGLError("glLightf");
    ++n;
  }
  if (n < 8 && (ambient[0] | ambient[1] | ambient[2]) != 0) {
    const GLenum id = GLES1::kLight0 + n;
    glEnable(id);
    mglCheckGLError("glEnable(GL_LIGHTn)");
    const GLfloat colour[4] = {static_cast<float>(ambient[0]) / 255.0f, static_cast<float>(ambient[1]) / 255.0f,
                               static_cast<float>(ambient[2]) / 255.0f, 1.0f};
    const GLfloat zero[4] = {0, 0, 0, 1};
    GLES1::Lightfv(id, GLES1::kAmbient, colour);
    mglCheckGLError("glLightfv");
    GLES1::Lightfv(id, GLES1::kDiffuse, zero);
    mglCheckGLError("glLightfv");
    GLES1::Lightfv(id, GLES1::kSpecular, zero);
    mglCheckGLError("glLightfv");
    GLES1::Lightfv(id, GLES1::kPosition, zero);
    mglCheckGLError("glLightfv");
    GLES1::Lightf(id, GLES1::kConstantAttenuation, 1.0f);
    mglCheckGLError("glLightf");
    GLES1::Lightf(id, GLES1::kLinearAttenuation, 0.0f);
    mglCheckGLError("glLightf");
    GLES1::Lightf(id, GLES1::kQuadraticAttenuation, 0.0f);
    mglCheckGLError("glLightfv(ambient)");
    ++n;
  }
  // Turns off lights left over from an earlier, longer list. With n at 3, slots 3 to 7 are
  // disabled.
  for (uint32_t k = n; k < 8; ++k) {
    glDisable(GLES1::kLight0 + k);
    mglCheckGLError("glDisable(GL_LIGHTn)");
  }
  // With no light in use, GL lighting would leave only the material's emission, so it is switched
  // off and the current colour is used instead.
  if (n > 0) {
    glEnable(GLES1::kLighting);
    mglCheckGLError("glEnable(GL_LIGHTING)");
  } else {
    glDisable(GLES1::kLighting);
    mglCheckGLError("glDisable(GL_LIGHTING)");
  }
}

// Sets linear fog but does not switch it on; EnableFog does that. The surface keeps (far - z) /
// (far - near) of its colour: with 10 and 50, a point at depth 20 keeps 0.75. The two depths must
// differ.
void MGLOpenGLRenderingContext::ApplyFog(uint32_t colour, float nearDepth, float farDepth) {
  if (!lighting) return;
  GLES1::Fogx(GLES1::kFogMode, static_cast<GLint>(GLES1::kLinear));
  mglCheckGLError("glFogx");
  glHint(GLES1::kFogHint, GL_DONT_CARE);
  mglCheckGLError("glHint");
  GLfloat c[4] = {0, 0, 0, 1};
  FixedChannels(colour, 1.0f, c);
  GLES1::Fogfv(GLES1::kFogColor, c);
  mglCheckGLError("glFogfv");
  // Density matters only to the exponential modes and has no effect on linear fog.
  GLES1::Fogf(GLES1::kFogDensity, 1.0f);
  mglCheckGLError("glFogf");
  GLES1::Fogf(GLES1::kFogStart, nearDepth);
  mglCheckGLError("glFogf");
  GLES1::Fogf(GLES1::kFogEnd, farDepth);
  mglCheckGLError("glFogf");
}

// A request to turn fog on counts as off while lighting is off, in step with ApplyFog, which sets
// no parameters in that case.
void MGLOpenGLRenderingContext::EnableFog(bool on) {
  if (on && lighting) {
    glEnable(GLES1::kFog);
    mglCheckGLError("glEnable(GL_FOG)");
  } else {
    glDisable(GLES1::kFog);
    mglCheckGLError("glDisable(GL_FOG)");
  }
}

// Returns 0 when the material is in force and 3 when there is nothing to draw with. Pass 0 is the
// front surface and pass 1 the back surface.
int32_t MGLOpenGLRenderingContext::ApplyMaterial(MGLOpenGLContext *context, const S3DMaterial *material, uint8_t pass) {
  if (material == nullptr) return 3;
  // The cache compares the material's address, the pass and baseOpacity only. After editing a
  // material in place or changing lighting or smoothingAllowed, call ForgetCached to have it
  // applied again. The opacity is put back because it is a separate member that may have changed
  // since.
  if (material == material_.Get() && pass == pass_ && surface_ != nullptr && baseOpacity == appliedBase_) {
    opacity = appliedOpacity_;
    return 0;
  }
  const S3DMaterial::Surface *surface = &material->GetFrontSurface();
  if (pass == 1) {
    // A back pass makes sense only if the front pass drew one side. Otherwise culling was off and
    // both sides are done already, so this returns before any state is touched.
    if (!material->IsEnabledBackSurfaceAttribute() ||
        (material->GetSurfaceAttribute().flagsShading & shadingSingleSidePlane) == 0) {
      return 3;
    }
    surface = &material->GetBackSurface();
  }
  material_ = const_cast<S3DMaterial *>(material);
  pass_ = pass;
  // Points into the material, so it is usable only as long as that material exists; RenderBuffer
  // reads colours through it.
  surface_ = &surface->attribute;
  const SurfaceAttribute &a = surface->attribute;
  const uint64_t f = a.flagsShading;
  MGLImageObject *image = nullptr;
  if (f & shadingTextureMapping) image = surface->layers[0].image;
  // Must come before the blending choice, since it sets texture_, sourceAlpha_ and opaqueTexture_.
  // A null image switches texturing off.
  SelectTexture(image);
  // Filter and wrap belong to the bound texture object, so they are set only when SelectTexture
  // has left one bound.
  if (texture_ != nullptr) {
    SetTextureFilter(smoothingAllowed && (f & shadingTextureSmoothing) != 0);
    SetTextureWrap((f & shadingTextureTiling) != 0);
  }
  glEnable(GL_BLEND);
  mglCheckGLError("glEnable(GL_BLEND)");
  // Unmultiplied images are weighted by their alpha, images without alpha replace the background,
  // and the rest, untextured surfaces included, count as premultiplied. The number records the
  // choice in the context's draw state.
  int32_t blend = 2;
  if (sourceAlpha_) {
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    blend = 3;
  } else if (opaqueTexture_) {
    glBlendFunc(GL_ONE, GL_ZERO);
    blend = 1;
  } else {
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  }
  mglCheckGLError("glBlendFunc");
  if (context) context->GetDrawState().blendMode = blend;
  if (pass == 1 || (f & shadingSingleSidePlane)) {
    glEnable(GL_CULL_FACE);
    mglCheckGLError("glEnable(GL_CULL_FACE)");
    // The back pass removes front faces, so the two passes never shade the same triangle.
    glCullFace(pass == 1 ? GL_FRONT : GL_BACK);
    mglCheckGLError("glCullFace");
    if (context) {
      context->GetDrawState().cullingOff = false;
      context->GetDrawState().cullBack = pass != 1;
    }
  } else {
    glDisable(GL_CULL_FACE);
    mglCheckGLError("glDisable(GL_CULL_FACE)");
    if (context) context->GetDrawState().cullingOff = true;
  }
  if (f & shadingNoZBuffer) {
    glDisable(GL_DEPTH_TEST);
    mglCheckGLError("glDisable(GL_DEPTH_TEST)");
    glDepthMask(GL_FALSE);
    mglCheckGLError("glDepthMask(GL_FALSE)");
    if (context) context->GetDrawState().depthState = 0x20000;
  } else {
    glEnable(GL_DEPTH_TEST);
    mglCheckGLError("glEnable(GL_DEPTH_TEST)");
    // Equal depth has to pass: the add pass draws the same vertices again, and GL_LESS would
    // reject all of it wherever the first draw wrote depth.
    glDepthFunc(GL_LEQUAL);
    mglCheckGLError("glDepthFunc(GL_LEQUAL)");
    const bool noWrite = (f & shadingZBufferNoWrite) != 0;
    glDepthMask(noWrite ? GL_FALSE : GL_TRUE);
    mglCheckGLError("glDepthMask");
    if (context) context->GetDrawState().depthState = noWrite ? 0x40000 : 0;
  }
  opacity = baseOpacity;
  if (a.nTransparency > 0 && (texture_ != nullptr || lighting)) {
    // Transparency counts in 256ths: 64 with a baseOpacity of 1 gives 192/256, or 0.75, and values
    // above 255 give 0. It is left out for a surface with neither texture nor lighting.
    opacity = a.nTransparency > 255 ? 0.0f : static_cast<float>(256 - a.nTransparency) * baseOpacity / 256.0f;
  }
  // Kept for the cache test above, which restores the opacity without computing it again.
  appliedBase_ = baseOpacity;
  appliedOpacity_ = opacity;
  if (!lighting) {
    GLES1::Color4f(1, 1, 1, 1);
    mglCheckGLError("glColor4f");
    return 0;
  }
  // ES 1 accepts no other face value for materials.
  const GLenum face = GL_FRONT_AND_BACK;
  if ((f & 0xFF) != 0) {
    float c[3], s[3], alpha;
    // With a texture, the lit colour multiplies the texel, so the multipliers are used. Without
    // one, rgbAdd is the colour itself, scaled by opacity to suit premultiplied blending, and
    // alpha comes from rgbMul.
    if (texture_ != nullptr) {
      FixedChannels(a.colorBase.rgbMul, 1.0f, c);
      FixedChannels(a.colorShade.rgbMul, 1.0f, s);
      alpha = 1.0f;
    } else {
      FixedChannels(a.colorBase.rgbAdd, opacity, c);
      FixedChannels(a.colorShade.rgbAdd, opacity, s);
      alpha = opacity * FixedMulAlpha(a.colorBase.rgbMul);
    }
    const GLfloat none[4] = {0, 0, 0, 0};
    GLfloat diffuse[4], specular[4], emission[4];
    for (int k = 0; k < 3; ++k) {
      // Splits the step from shade colour s to base colour c among the GL terms. With c 0.8, s
      // 0.2, nDiffusion 192 and nAmbient 64, diffuse is 0.45 and emission 0.35, so full light adds
      // up to 0.8 and no light leaves 0.35. The ambient share travels in emission, so the
      // material's ambient is zero.
      diffuse[k] = (c[k] - s[k]) * static_cast<float>(a.nDiffusion) / 256.0f;
      specular[k] = (c[k] - s[k]) * static_cast<float>(a.nSpecular) / 256.0f;
      emission[k] = s[k] + (c[k] - s[k]) * static_cast<float>(a.nAmbient) / 256.0f;
    }
    diffuse[3] = specular[3] = emission[3] = alpha;
    GLES1::Materialfv(face, GLES1::kAmbient, none);
    mglCheckGLError("glMaterialfv");
    GLES1::Materialfv(face, GLES1::kDiffuse, diffuse);
    mglCheckGLError("glMaterialfv");
    GLES1::Materialfv(face, GLES1::kSpecular, specular);
    mglCheckGLError("glMaterialfv");
    // Halving maps a size of 0 to 256 onto GL's permitted shininess of 0 to 128.
    GLES1::Materialf(face, GLES1::kShininess, static_cast<float>(a.nSpecularSize) * 0.5f);
    mglCheckGLError("glMaterialf");
    GLES1::Materialfv(face, GLES1::kEmission, emission);
    mglCheckGLError("glMaterialfv");
    GLES1::ShadeModel(GLES1::kSmooth);
    mglCheckGLError("glShadeModel(GL_SMOOTH)");
  } else {
    // With white emission and all else black, the result is full brightness whatever the lights
    // are.
    const GLfloat black[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 1};
    GLES1::Materialfv(face, GLES1::kAmbient, black);
    mglCheckGLError("glMaterialfv");
    GLES1::Materialfv(face, GLES1::kDiffuse, black);
    mglCheckGLError("glMaterialfv");
    GLES1::Materialfv(face, GLES1::kSpecular, black);
    mglCheckGLError("glMaterialfv");
    GLES1::Materialfv(face, GLES1::kEmission, white);
    mglCheckGLError("glMaterialfv");
  }
  return 0;
}

// Sets up adding plain vertex colour to what is already drawn. Texturing is off because the added
// colour must not be multiplied by the texel. Pair it with EndAddPass.
void MGLOpenGLRenderingContext::BeginAddPass(MGLOpenGLContext *context) {
  glBlendFunc(GL_ONE, GL_ONE);
  mglCheckGLError("glBlendFunc(GL_ONE,GL_ONE)");
  glDisable(GLES1::kTexture2D);
  mglCheckGLError("glDisable(GL_TEXTURE_2D)");
  if (context) context->GetDrawState().blendMode = 0;
}

void MGLOpenGLRenderingContext::EndAddPass(MGLOpenGLContext *context) {
  if (sourceAlpha_) {
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  } else {
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  }
  mglCheckGLError("glBlendFunc");
  if (context) context->GetDrawState().blendMode = sourceAlpha_ ? 3 : 2;
  // texture_ still names the selected texture, which BeginAddPass disabled but did not unbind, so
  // enabling is enough.
  if (texture_ != nullptr) {
    glEnable(GLES1::kTexture2D);
    mglCheckGLError("glEnable(GL_TEXTURE_2D)");
  }
}

void MGLOpenGLRenderingContext::SetImageEndScope(const std::shared_ptr<MGLImageEndScope> &scope) {
  image_.SetScope(scope);
  material_.SetScope(scope);
}

// Makes no GL call, so it needs no current context. The GL state stays as it is; the next material
// is applied in full and its texture looked up again.
void MGLOpenGLRenderingContext::ForgetCached() {
  material_ = nullptr;
  surface_ = nullptr;
  image_ = nullptr;
  texture_ = nullptr;
}

void MGLOpenGLRenderingContext::ResetState() {
  glDisable(GLES1::kLighting);
  mglCheckGLError("glDisable(GL_LIGHTING)");
  glDisable(GLES1::kFog);
  mglCheckGLError("glDisable(GL_FOG)");
  if (MGLOpenGLContext *context = RenderThreadContext()) {
    // Binds 0 to the target the unit last used, then brings the record into line. No unit is
    // selected here, so unit 0 must be the active one.
    MGLOpenGLContext::TextureUnitRecord &record = context->GetTextureUnit(0);
    glBindTexture(record.texture ? record.target : GL_TEXTURE_2D, 0);
    record.texture = nullptr;
    record.target = GL_TEXTURE_2D;
  } else {
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  mglCheckGLError("glBindTexture(GL_TEXTURE_2D)");
  glDisable(GLES1::kTexture2D);
  mglCheckGLError("glDisable(GL_TEXTURE_2D)");
  glDisable(GL_DEPTH_TEST);
  mglCheckGLError("glDisable(GL_DEPTH_TEST)");
  material_ = nullptr;
  pass_ = 0;
  sourceAlpha_ = opaqueTexture_ = false;
  surface_ = nullptr;
  image_ = nullptr;
  texture_ = nullptr;
}

// Finds or creates the image's texture for the current context, binds it and prepares the
// coordinate transform and blend flags. Returns the selected resource, or null when texturing is
// off.
const void *MGLOpenGLRenderingContext::SelectTexture(MGLImageObject *image) {
  // A repeated image returns at once, relying on its texture still being bound. Null is excluded
  // so that it always reaches the glDisable at the end.
  if (image == image_.Get() && image != nullptr) return texture_;
  MGLOpenGLContext *context = RenderThreadContext();
  const MGLOpenGLTextureBuffer::GLResource *resource = nullptr;
  MGLRect rect{};
  MGLImageBufferInfo info{};
  if (image != nullptr && context != nullptr) {
    image->NormalizeToTexture(context->GetFeatures().nonPowerOf2 ? uint64_t{bufferNonPowerOf2} : uint64_t{0});
    MGLImageBufferInterface *found = image->FindDeviceBuffer(MGLImageBufferInterface::kindTexture, &rect, false);
    if (found == nullptr) {
      auto *created = new MGLOpenGLTextureBuffer;
      // The buffer is deleted only if attaching fails. After success the lookup runs again, which
      // also fills rect for the new buffer.
      if (image->AttachBufferListener(created, false)) {
        found = image->FindDeviceBuffer(MGLImageBufferInterface::kindTexture, &rect, false);
      } else {
        delete created;
      }
    }
    if (auto *buffer = BSLCast<MGLOpenGLTextureBuffer>(found)) {
      SSystem::SCriticalSection::ScopedLock scoped(&buffer->GetLock());
      MGLOpenGLTextureBuffer::GLResource *r = buffer->GetCurrentResource();
      // Texture names belong to a GL context, so a resource made for another context is not used
      // and one is requested for this context. The lock covers the lookup and the copy of the
      // description.
      if (r == nullptr || r->GetContext() != context) r = buffer->GetGLResource(context);
      resource = r;
      if (r) info = r->description;
    }
  }
  if (resource != nullptr && resource == texture_) {
    image_ = image;
    return texture_;
  }
  if (resource != nullptr && resource->texture != 0) {
    glEnable(GLES1::kTexture2D);
    mglCheckGLError("glEnable(GL_TEXTURE_2D)");
    glBindTexture(GL_TEXTURE_2D, resource->texture);
    mglCheckGLError("glBindTexture(GL_TEXTURE_2D)");
    MGLOpenGLContext::TextureUnitRecord &record = context->GetTextureUnit(0);
    record.texture = resource;
    record.target = GL_TEXTURE_2D;
    // A size of zero is taken as 1 to avoid dividing by zero.
    const float w = info.width ? static_cast<float>(info.width) : 1.0f;
    const float h = info.height ? static_cast<float>(info.height) : 1.0f;
    // Maps pixel coordinates within the image to 0 to 1 across the texture, allowing for the
    // image's place in it. In a 256 by 128 texture with rect at (64, 32), the point (32, 32)
    // becomes (0.375, 0.5).
    transform_[0] = 1.0f / w, transform_[1] = 0, transform_[2] = 0, transform_[3] = 1.0f / h;
    transform_[4] = static_cast<float>(rect.x) / w, transform_[5] = static_cast<float>(rect.y) / h;
    sourceAlpha_ = (info.format & 0x8000000u) != 0;
    opaqueTexture_ = (info.format & formatFlagAlpha) == 0;
    texture_ = resource;
    image_ = image;
    return texture_;
  }
  glDisable(GLES1::kTexture2D);
  mglCheckGLError("glDisable(GL_TEXTURE_2D)");
  sourceAlpha_ = opaqueTexture_ = false;
  texture_ = nullptr;
  image_ = image;
  return nullptr;
}

// Neither filter reads mipmaps, so a texture with only its base level is complete; GL's default
// minifying filter would need the full chain.
void MGLOpenGLRenderingContext::SetTextureFilter(bool smooth) {
  const GLint filter = smooth ? GL_LINEAR : GL_NEAREST;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  mglCheckGLError("glTexParameteri");
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  mglCheckGLError("glTexParameteri(GL_TEXTURE_2D,GL_TEXTURE_MIN_FILTER)");
}

void MGLOpenGLRenderingContext::SetTextureWrap(bool tiling) {
  const GLint wrap = tiling ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  mglCheckGLError("glTexParameteri");
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  mglCheckGLError("glTexParameteri(GL_TEXTURE_2D,GL_TEXTURE_WRAP_S)");
}

// Reads indices_ from client memory, so RenderBuffer must have filled it and no element array
// buffer may be bound.
void MGLOpenGLRenderingContext::DrawOnce(GLenum mode, uint64_t indexCount, uint64_t vertexCount, bool indexed) {
  if (indexed) {
    glDrawElements(mode, static_cast<GLsizei>(indexCount), GL_UNSIGNED_SHORT, indices_.data());
    mglCheckGLError("glDrawElements");
  } else {
    glDrawArrays(mode, 0, static_cast<GLsizei>(vertexCount));
    mglCheckGLError("glDrawArrays");
  }
}

// Draws in up to four steps: front surface, its added colour, back surface, its added colour.
// Arrays are read from client memory at each draw, so the caller's data and the member copies must
// stay unchanged until the last one.
int32_t MGLOpenGLRenderingContext::RenderBuffer(const S3DMaterial *material, int32_t type, uint64_t indexCount,
                                                uint64_t vertexCount, const MGLVector4 *positions,
                                                const MGLVector4 *normals, const float *texCoords,
                                                const Color3D *colours, const uint32_t *indices) {
  // A primitive without a material has no surface to draw with.
  if (material == nullptr || positions == nullptr) return 3;
  MGLOpenGLContext *context = RenderThreadContext();
  // The result can be ignored: pass 0 fails only for a null material, which has been ruled out.
  ApplyMaterial(context, material, 0);
  const GLenum mode = FixedPrimitiveMode(type);
  GLES1::EnableClientState(GLES1::kVertexArray);
  mglCheckGLError("glEnableClientState");
  // The stride of 16 bytes steps over the fourth float of each vector, while the size of 3 leaves
  // it unread.
  GLES1::VertexPointer(3, GL_FLOAT, 16, positions);
  mglCheckGLError("glVertexPointer");
  if (normals != nullptr) {
    // A scaling matrix changes the length of normals and so the lighting; GL restores unit length
    // while this is on.
    glEnable(GLES1::kNormalize);
    mglCheckGLError("glEnable");
    GLES1::EnableClientState(GLES1::kNormalArray);
    mglCheckGLError("glEnableClientState");
    GLES1::NormalPointer(GL_FLOAT, 16, normals);
    mglCheckGLError("glNormalPointer");
  } else {
    GLES1::DisableClientState(GLES1::kNormalArray);
    mglCheckGLError("glDisableClientState");
  }
  mglCheckGLError("glNormalPointer");
  if (texCoords != nullptr && texture_ != nullptr) {
    texCoords_.resize(vertexCount * 2);
    const float *t = transform_;
    // Applies the transform from SelectTexture here, leaving the caller's coordinates untouched.
    for (uint64_t i = 0; i < vertexCount; ++i) {
      const float u = texCoords[i * 2], v = texCoords[i * 2 + 1];
      texCoords_[i * 2] = t[0] * u + t[2] * v + t[4];
      texCoords_[i * 2 + 1] = t[1] * u + t[3] * v + t[5];
    }
    GLES1::EnableClientState(GLES1::kTextureCoordArray);
    mglCheckGLError("glEnableClientState");
    GLES1::TexCoordPointer(2, GL_FLOAT, 0, texCoords_.data());
    mglCheckGLError("glTexCoordPointer");
  } else {
    GLES1::DisableClientState(GLES1::kTextureCoordArray);
    mglCheckGLError("glDisableClientState");
  }
  mglCheckGLError("glTexCoordPointer");
  const float o = opacity;
  bool addPass = false;
  const uint64_t shading = surface_ ? (surface_->flagsShading & 0xFF) : 0;
  if (colours != nullptr) {
    mainColours_.resize(vertexCount * 4);
    // Texel times multiplier plus addition does not fit one vertex colour, so it takes two draws.
    // At opacity 1, a texel of 0.5 with multiplier 0.8 and addition 0.1 gives 0.4 from the first
    // and 0.5 after the second.
    if (texture_ != nullptr) {
      addColours_.resize(vertexCount * 4);
      for (uint64_t i = 0; i < vertexCount; ++i) {
        float m[3], a[3];
        FixedChannels(colours[i].rgbMul, o, m);
        FixedChannels(colours[i].rgbAdd, o, a);
        for (int k = 0; k < 3; ++k) {
          mainColours_[i * 4 + k] = multiplierActive ? m[k] * multiplier[k] : m[k];
          addColours_[i * 4 + k] = (multiplierActive || addendActive) ? a[k] * multiplier[k] + addend[k] : a[k];
        }
        mainColours_[i * 4 + 3] = o;
        addColours_[i * 4 + 3] = 1.0f;
        // The second draw is skipped when no vertex adds anything and no addend is active.
        if ((colours[i].rgbAdd & 0xFFFFFF) != 0) addPass = true;
      }
      if (addendActive) addPass = true;
    } else {
      for (uint64_t i = 0; i < vertexCount; ++i) {
        // Without a texture a single draw is enough, since rgbAdd is the colour itself. The global
        // multiplier and addend are not applied on this path.
        FixedChannels(colours[i].rgbAdd, o, &mainColours_[i * 4]);
        mainColours_[i * 4 + 3] = o * FixedMulAlpha(colours[i].rgbMul);
      }
    }
    GLES1::EnableClientState(GLES1::kColorArray);
    mglCheckGLError("glEnableClientState");
    GLES1::ColorPointer(4, GL_FLOAT, 0, mainColours_.data());
    mglCheckGLError("glColorPointer");
  } else {
    GLES1::DisableClientState(GLES1::kColorArray);
    mglCheckGLError("glDisableClientState");
    if (shading != 0 && surface_ != nullptr) {
      float c[3];
      if (texture_ != nullptr) {
        FixedChannels(surface_->colorBase.rgbMul, o, c);
        if (multiplierActive) {
          for (int k = 0; k < 3; ++k) c[k] *= multiplier[k];
        }
        GLES1::Color4f(c[0], c[1], c[2], o);
        mglCheckGLError("glColor4f");
      } else {
        FixedChannels(surface_->colorBase.rgbAdd, o, c);
        GLES1::Color4f(c[0], c[1], c[2], o * FixedMulAlpha(surface_->colorBase.rgbMul));
        mglCheckGLError("glColor4f");
      }
    } else {
      // White scaled by opacity in all four channels, which is premultiplied form.
      GLES1::Color4f(o, o, o, o);
      mglCheckGLError("glColor4f");
    }
  }
  mglCheckGLError("glColorPointer");
  const bool indexed = indices != nullptr;
  if (indexed) {
    indices_.resize(indexCount);
    // DrawOnce passes 16-bit indices, so vertex numbers must stay below 65536.
    for (uint64_t i = 0; i < indexCount; ++i) indices_[i] = static_cast<uint16_t>(indices[i]);
  }
  DrawOnce(mode, indexCount, vertexCount, indexed);
  const auto runAddPass = [&](GLenum addMode) {
    GLES1::ColorPointer(4, GL_FLOAT, 0, addColours_.data());
    mglCheckGLError("glColorPointer");
    BeginAddPass(context);
    DrawOnce(addMode, indexCount, vertexCount, indexed);
    EndAddPass(context);
  };
  if (addPass) runAddPass(indexed ? GL_TRIANGLES : mode);
  // Returns 3, and the back draw is skipped, unless the material has a back surface to show.
  if (ApplyMaterial(context, material, 1) == 0) {
    // The add pass left the colour pointer on addColours_, so the main colours must be set again
    // first.
    if (addPass) GLES1::ColorPointer(4, GL_FLOAT, 0, mainColours_.data());
    DrawOnce(mode, indexCount, vertexCount, indexed);
    if (addPass) runAddPass(mode);
  }
  glDisable(GLES1::kNormalize);
  mglCheckGLError("glDisable");
  // The arrays point at the caller's memory and at buffers that the next call may resize, so none
  // is left enabled for a later draw to read.
  for (GLenum array : {GLES1::kVertexArray, GLES1::kTextureCoordArray, GLES1::kNormalArray, GLES1::kColorArray}) {
    GLES1::DisableClientState(array);
    mglCheckGLError("glDisableClientState");
  }
  mglCheckGLError("glDisableClientState");
  return 0;
}

}  // namespace MovenaGL
