// The immediate renderer's 2D painting: clears, rectangle and polygon fills, images and image
// meshes, each turned into GL calls at once. Blend, culling and depth states are cached on the
// device so that consecutive draws with the same flags change no state.
#include <GLES3/gl32.h>

#include <algorithm>
#include <cmath>

#include "common/movenagl/opengl/device/gl_check.h"
#include "common/movenagl/opengl/device/mgl_opengl_context.h"
#include "common/movenagl/opengl/fixed/gles1_entry.h"
#include "common/movenagl/opengl/renderer/s3d_opengl_directly_renderer.h"
#include "common/movenagl/opengl/shader/default/mgl_opengl_default_shader.h"
#include "common/movenagl/paint/mgl_paint_types.h"
#include "common/movenagl/render/material/mgl_image_no_shade_material.h"
#include "common/movenagl/render/material/s3d_material_flags.h"

namespace MovenaGL {

namespace {

// Meshes are drawn with 16-bit indices.
constexpr uint64_t kPaintMaxMeshPoints = 65536;

// Answers null for two different cases: no program at all, and a program that is not a default
// shader. Callers tell them apart by testing program_ for null as well, and take the
// fixed-function path only in the first case.
MGLOpenGLDefaultShader *PaintShaderOf(MGLOpenGLShaderProgram *program) {
  return program != nullptr
             ? static_cast<MGLOpenGLDefaultShader *>(program->DynamicCast(BSL_RUNTIME_CLASS(MGLOpenGLDefaultShader)))
             : nullptr;
}

// Fan triangles over n points, as a triangle list.
void PaintFanIndices(std::vector<uint32_t> *out, uint64_t n) {
  // Each triangle joins point 0 to two neighbouring points, so 4 points give 0,1,2 and 0,2,3.
  out->clear();
  // Adding to k instead of subtracting from n keeps the unsigned bound right for n = 0; fewer than
  // three points leave the list empty.
  for (uint64_t k = 1; k + 1 < n; ++k) {
    out->push_back(0);
    out->push_back(static_cast<uint32_t>(k));
    out->push_back(static_cast<uint32_t>(k + 1));
  }
}

}  // namespace

// The fixed-function texture reads normalised coordinates: the image's pixels go through the
// transform of the texture bound for the image.
void S3DOpenGLDirectlyRenderer::ToFixedTextureCoords(float *coords, uint64_t count) const {
  // The six values are two columns and a translation: t[0], t[1] weigh x, t[2], t[3] weigh y, and
  // t[4], t[5] are added.
  const float *t = fixed_.GetTextureTransform();
  for (uint64_t k = 0; k < count; ++k) {
    // Both inputs are copied first because the write to the first coordinate would otherwise spoil
    // the second. The array is converted in place, so a second call on the same coordinates would
    // transform them twice.
    const float x = coords[2 * k], y = coords[2 * k + 1];
    coords[2 * k] = t[0] * x + t[2] * y + t[4];
    coords[2 * k + 1] = t[1] * x + t[3] * y + t[5];
  }
}

// A view without a valid projection counts as orthographic. 2D draws then keep their points in
// target coordinates, put unordered ones at depth 0 and leave out the mirrored model-view.
bool S3DOpenGLDirectlyRenderer::IsOrthographic() const { return !view_.projectionValid || view_.linearProjection; }

// Brings blending, culling and depth to what the paint flags ask, with GL calls only for what
// differs from the device's cache. Code that changes one of these states directly has to update
// the cache too, or a later draw will skip a call it needs.
void S3DOpenGLDirectlyRenderer::ApplyPaintState(uint32_t flags) {
  MGLOpenGLContext *device = FindRenderThreadDevice();
  if (device == nullptr) return;
  MGLOpenGLContext::DrawStateCache &cache = device->GetDrawState();
  // The top byte of the flags chooses how source and target combine, the byte below it how the
  // source's alpha is applied. 0x8888xxxx, for example, has 0x88 in both.
  const uint32_t function = flags >> 24;
  const uint32_t apply = (flags >> 16) & 0xFF;
  // GL_ONE suits colours already multiplied by their alpha; with 0x88 GL does that multiplication
  // while blending.
  const GLenum s = apply == 0x88 ? GL_SRC_ALPHA : GL_ONE;
  GLenum source = s, destination = GL_ONE_MINUS_SRC_ALPHA;
  int32_t mode = s == GL_SRC_ALPHA ? 3 : 2;
  // Replacing the target is done as source * 1 + target * 0 with blending left enabled, and 0x82
  // gives target * source colour. A value not named in this chain keeps the source-over factors
  // set above.
  if (function == 0x88) {
    source = GL_ONE, destination = GL_ZERO, mode = 1;
  } else if (function == 0x82) {
    source = GL_ZERO, destination = GL_SRC_COLOR, mode = 4;
  } else if (function == 0x80) {
    destination = GL_ONE, mode = 0;
  }
  if (cache.blendMode != mode) {
    glEnable(GL_BLEND);
    mglCheckGLError("glEnable(GL_BLEND)");
    glBlendFunc(source, destination);
    mglCheckGLError("glBlendFunc");
    cache.blendMode = mode;
  }
  if (!cache.cullingOff) {
    glDisable(GL_CULL_FACE);
    mglCheckGLError("glDisable(GL_CULL_FACE)");
    cache.cullingOff = true;
  }
  // The cached depth state has three values here: 0x20000 for no test and no writes, 0x40000 for a
  // test without writes, and 0 for a test with writes. FillClearTarget stores the same 0 after it
  // sets that state.
  if ((flags & paintWithZOrder) == 0) {
    if (cache.depthState != 0x20000) {
      glDisable(GL_DEPTH_TEST);
      mglCheckGLError("glDisable(GL_DEPTH_TEST)");
      glDepthMask(GL_FALSE);
      mglCheckGLError("glDepthMask(GL_FALSE)");
      cache.depthState = 0x20000;
    }
  } else {
    const bool noWrite = (flags & paintWithZOrderNoWrite) != 0;
    const int32_t wanted = noWrite ? 0x40000 : 0;
    if (cache.depthState != wanted) {
      glEnable(GL_DEPTH_TEST);
      mglCheckGLError("glEnable(GL_DEPTH_TEST)");
      // A fragment at an equal depth passes, so draws given the same z still cover one another in
      // the order they are issued.
      glDepthFunc(GL_LEQUAL);
      mglCheckGLError("glDepthFunc(GL_LEQUAL)");
      glDepthMask(noWrite ? GL_FALSE : GL_TRUE);
      mglCheckGLError(noWrite ? "glDepthMask(GL_FALSE)" : "glDepthMask(GL_TRUE)");
      cache.depthState = wanted;
    }
  }
}

// Joins a draw's own colour and transparency with those of the current level, if there is one.
// UsePaintMaterial needs the result to choose a program, and ApplyPaintColor computes it again to
// send it, so both must pass the same arguments for one draw.
S3DOpenGLDirectlyRenderer::PaintColours S3DOpenGLDirectlyRenderer::ComputePaintColours(uint32_t argb,
                                                                                      int32_t transparency,
                                                                                      bool textured) const {
  // Transparency runs from 0 (opaque) to 256 (invisible).
  int32_t t = std::clamp(transparency, 0, 256);
  uint32_t effectMul = 0xFFFFFF, effectAdd = 0;
  if (current_ != nullptr) {
    const int32_t te = static_cast<int32_t>(std::min<uint32_t>(current_->transparency, 256));
    // The opacities multiply: a draw at 128 inside a level at 128 gives 256 - 128 * 128 / 256 =
    // 192, which leaves a quarter of the opacity.
    t = t > 255 ? 256 : 256 - (256 - te) * (256 - t) / 256;
    effectMul = current_->rgbMul & 0xFFFFFF;
    effectAdd = current_->rgbAdd & 0xFFFFFF;
  }
  uint32_t mul, add;
  // For an image the colour is a multiplier and its alpha byte is dropped. For a fill the colour
  // is the added term and the multiplier is the inverse of alpha in all three channels: 0xFF00FF00
  // gives multiplier 0 and addition 0x00FF00, 0x80FF0000 gives 0x7F7F7F and 0xFF0000.
  if (textured) {
    mul = argb & 0xFFFFFF;
    add = 0;
  } else {
    mul = (255 - (argb >> 24)) * 0x010101u;
    add = argb & 0xFFFFFF;
  }
  if (effectMul != 0xFFFFFF || effectAdd != 0) {
    uint32_t m2 = 0, a2 = 0;
    for (int shift = 0; shift < 24; shift += 8) {
      const uint32_t m = (mul >> shift) & 0xFF, a = (add >> shift) & 0xFF;
      const uint32_t em = (effectMul >> shift) & 0xFF, ea = (effectAdd >> shift) & 0xFF;
      // The level's effect acts on the source first and the draw's colour on that result, so the
      // level's addition is scaled by the draw's multiplier as well. Using m + 1 with a shift by 8
      // makes 255 exactly neutral: 0x80 * 256 >> 8 is 0x80 again.
      m2 |= ((em * (m + 1)) >> 8) << shift;
      // The limit keeps an overflowing channel from carrying into the next one: 0xF0 + 0x20
      // becomes 0xFF.
      a2 |= std::min<uint32_t>(a + (((m + 1) * ea) >> 8), 255) << shift;
    }
    mul = m2, add = a2;
  }
  PaintColours colours;
  colours.effect = Color3D{mul, add};
  colours.transparency = t;
  colours.textured = textured;
  return colours;
}

// Call this after SetUpImageTexture or after the fill's BeginPaint, since textureBound_ decides
// whether the colour is read as an image's multiplier or as a fill's addition. It sends to the
// program of the draw under way, which may be a plain one.
void S3DOpenGLDirectlyRenderer::ApplyPaintColor(uint32_t argb, int32_t transparency) {
  const PaintColours colours = ComputePaintColours(argb, transparency, textureBound_);
  if (MGLOpenGLDefaultShader *shader = CurrentPaintShader()) {
    shader->SetEffectColor(&colours.effect, colours.transparency);
  } else if (program_ == nullptr) {
    // 65280 is 255 * 256, so one factor scales a channel to 0..1 and applies the opacity. A
    // channel of 255 becomes 1.0 at transparency 0 and 0.5 at 128; alpha is scaled along with the
    // colours.
    const float x = static_cast<float>(256 - colours.transparency) / 65280.0f;
    GLES1::Color4f(static_cast<float>((argb >> 16) & 0xFF) * x, static_cast<float>((argb >> 8) & 0xFF) * x,
                   static_cast<float>(argb & 0xFF) * x, static_cast<float>(argb >> 24) * x);
    mglCheckGLError("glColor4f");
  }
}

// Transforms the points on the CPU into paintVertices_, which the draws then send with an identity
// or y-mirrored model-view. The draw's affine comes first and the current level's second; swapping
// them would move the draw's position out of the level's coordinates.
bool S3DOpenGLDirectlyRenderer::PreparePaintVertices(const float *points, uint64_t count, uint32_t flags,
                                                     const MGLAffine *affine, double z) {
  const bool ortho = IsOrthographic();
  const double distance = screen_[2] * zScale_;
  double depth;
  if ((flags & paintWithZOrder) == 0) {
    // Under perspective an unordered draw lies at the screen distance, where the scale factor
    // below is 1 and one unit matches one pixel.
    depth = ortho ? 0.0 : distance;
  } else {
    depth = z;
    // This leaves before paintVertices_ is touched, so the old vertices are still in it and must
    // not be drawn. The callers treat it as success with nothing to show.
    if (depth < 1.0 && !ortho) return false;
  }
  // The size is rounded up to a multiple of 16, so 17 points make 32 entries. Entries past count
  // are not filled here; draws have to pass the count and not the vector's size.
  paintVertices_.resize((count + 15) / 16 * 16);
  const MGLAffine *view = current_ != nullptr ? &current_->affine : nullptr;
  for (uint64_t i = 0; i < count; ++i) {
    double x = points[2 * i], y = points[2 * i + 1];
    if (affine != nullptr) {
      const double ax = affine->a11 * x + affine->a12 * y + affine->a13;
      const double ay = affine->a21 * x + affine->a22 * y + affine->a23;
      x = ax, y = ay;
    }
    if (view != nullptr) {
      const double vx = view->a11 * x + view->a12 * y + view->a13;
      const double vy = view->a21 * x + view->a22 * y + view->a23;
      x = vx, y = vy;
    }
    if (!ortho) {
      // Moves the point from the screen plane to its depth along the line of sight. With a centre
      // of 320 and a depth twice the screen distance, x = 420 becomes (420 - 320) * 2 = 200, which
      // the perspective division brings back to 100 from the centre. A zero distance falls back to
      // no scaling.
      const double k = distance != 0 ? depth / distance : 1.0;
      x = (x - screen_[0]) * k;
      y = (y - screen_[1]) * k;
    }
    paintVertices_[i] = PaintVertex{static_cast<float>(x), static_cast<float>(y), static_cast<float>(depth), 1.0f};
  }
  return true;
}

// Starts a 2D draw; a draw that has called it must reach EndPaint on its early returns too. The
// program is reacquired first because the tests below read program_, which a device release makes
// stale.
void S3DOpenGLDirectlyRenderer::BeginPaint() {
  ReacquireProgram();
  if (MGLOpenGLDefaultShader *shader = PaintShaderOf(program_)) {
    // The material each draw sets replaces the last one (and its textures); an unchanged one
    // costs no GL call.
    textureBound_ = false;
    shader->DisableVertexAttributes();
  } else if (program_ == nullptr) {
    fixed_.ResetState();
    textureBound_ = false;
  }
}

void S3DOpenGLDirectlyRenderer::EndPaintProgram() {
  // The plain program stays in use after its draw, so that a run of plain draws switches
  // programs only once; whatever else comes first makes the selected one current again.
  if (paintShader_ != nullptr && paintShader_ != PaintShaderOf(program_)) plainInUse_ = paintShader_;
  // Without this, CurrentPaintShader would keep answering the finished draw's program.
  paintShader_ = nullptr;
}

void S3DOpenGLDirectlyRenderer::RestoreSelectedProgram() {
  ReacquireProgram();
  // Waiting lists go out before the switch below, while the plain program they were gathered for
  // can still be the current one.
  DrawPendingLists();
  if (plainInUse_ == nullptr) return;
  MGLOpenGLDefaultShader *plain = plainInUse_;
  plainInUse_ = nullptr;
  // The renderer's other paths send to the program they selected: it is in use again, and
  // binds its material's textures afresh when the plain one applied another.
  MGLOpenGLDefaultShader *shader = PaintShaderOf(program_);
  MGLOpenGLContext *device = FindRenderThreadDevice();
  // The switch happens only while the plain program is still current. If something else has been
  // made current since, the note is dropped and that program is left alone.
  if (shader != nullptr && device != nullptr && device->GetCurrentProgram() == plain) {
    device->SwitchCompanionProgram(program_);
    if (!shader->HoldsMaterialState()) shader->ForgetMaterial();
  }
}

void S3DOpenGLDirectlyRenderer::EndPaint() {
  // The paint program ends first, also for draws that stopped early, so no later call finds a
  // paintShader_ from this one.
  EndPaintProgram();
  MGLOpenGLDefaultShader *shader = PaintShaderOf(program_);
  if (shader != nullptr) {
    shader->DisableVertexAttributes();
  } else if (program_ == nullptr) {
    fixed_.ResetState();
  }
}

// The plain image program writes one colour: it draws only while none of the other draw
// buffers the full program writes (up to six) is bound. Draw buffers are frame-buffer state
// that changes only with the targets: the answer is kept for the frame buffer bound when it was
// asked, until the renderer's targets change.
bool S3DOpenGLDirectlyRenderer::OneDrawBufferBound(MGLOpenGLContext *device) {
  MGLOpenGLFrameBuffer *bound = device->GetCurrentFrameBuffer();
  const uint32_t name = bound != nullptr ? bound->GetName() : 0;
  DrawBufferCheck &check = drawBufferCheck_;
  // The GL name is compared as well as the object, so a frame buffer object that now stands for
  // another GL frame buffer is asked again. Name 0 is the default frame buffer.
  if (check.known && check.device == device && check.frameBuffer == bound && check.name == name) return check.one;
  bool one = true;
  const int32_t buffers = std::min(device->GetLimits().maxDrawBuffers, 6);
  if (buffers >= 2 && device->GetVersionMajor() >= 3) {
    // Buffer 0 is left out because the plain program writes it. With a limit below two buffers, or
    // a context before version 3, nothing is asked and the answer stays true.
    for (int32_t i = 1; i < buffers && one; ++i) {
      GLint drawBuffer = GL_NONE;
      glGetIntegerv(GL_DRAW_BUFFER0 + static_cast<GLenum>(i), &drawBuffer);
      // A query that fails counts as a bound buffer, which leads to the full program instead of a
      // plain one that would leave outputs unwritten.
      one = mglCheckGLError("glGetIntegerv(GL_DRAW_BUFFERi)") && drawBuffer == GL_NONE;
    }
  }
  bool bytes = device->GetVersionMajor() >= 3;
  // GL names the colour buffer differently in the two cases: the default frame buffer is queried
  // as GL_BACK, a frame buffer object by its attachment point.
  const GLenum attachment = name != 0 ? GLenum{GL_COLOR_ATTACHMENT0} : GLenum{GL_BACK};
  const auto ask = [&](GLenum what) {
    // -1 equals no size or constant tested below, so a failed query makes the target count as not
    // 8-bit.
    GLint value = -1;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, what, &value);
    return mglCheckGLError("glGetFramebufferAttachmentParameteriv") ? value : -1;
  };
  if (bytes) {
    bytes = ask(GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE) == 8 && ask(GL_FRAMEBUFFER_ATTACHMENT_GREEN_SIZE) == 8 &&
            ask(GL_FRAMEBUFFER_ATTACHMENT_BLUE_SIZE) == 8;
  }
  if (bytes) {
    const GLint alpha = ask(GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE);
    // An RGB target without alpha passes as well as an RGBA one, while an sRGB target is turned
    // down by its encoding and a signed or float one by its component type. A 5-6-5 target has
    // already failed the size test above.
    bytes = (alpha == 8 || alpha == 0) && ask(GL_FRAMEBUFFER_ATTACHMENT_COMPONENT_TYPE) == GL_UNSIGNED_NORMALIZED &&
            ask(GL_FRAMEBUFFER_ATTACHMENT_COLOR_ENCODING) == GL_LINEAR;
  }
  check = DrawBufferCheck{true, one, bytes, device, bound, name};
  return one;
}

bool S3DOpenGLDirectlyRenderer::ByteTargetBound(MGLOpenGLContext *device) {
  // Called for its side effect: it fills or confirms drawBufferCheck_, which holds the answer for
  // the frame buffer bound now.
  OneDrawBufferBound(device);
  return drawBufferCheck_.bytes;
}

MGLOpenGLDefaultShader *S3DOpenGLDirectlyRenderer::CurrentPaintShader() const {
  return paintShader_ != nullptr ? paintShader_ : PaintShaderOf(program_);
}

// Picks the narrowest kind from values known before anything is sent. A white-multiplied image
// with a neutral material gets a neutral image kind, while an opaque fill such as 0xFF202020 has
// multiplier 0 and so gets the general one.
int32_t S3DOpenGLDirectlyRenderer::SuggestedPlainKind(const S3DMaterial *material, const PaintColours &colours,
                                                      bool byteTarget) {
  const SurfaceAttribute &a = material->GetFrontSurface().attribute;
  const bool neutralMaterial = (a.colorBase.rgbMul & 0xFFFFFF) == 0xFFFFFF && (a.colorShade.rgbMul & 0xFFFFFF) == 0 &&
                               (a.colorBase.rgbAdd & 0xFFFFFF) == 0 && (a.colorShade.rgbAdd & 0xFFFFFF) == 0 &&
                               a.nTransparency == 0;
  const bool neutralEffect = (colours.effect.rgbMul & 0xFFFFFF) == 0xFFFFFF && (colours.effect.rgbAdd & 0xFFFFFF) == 0;
  if (!neutralMaterial || !neutralEffect) return MGLOpenGLDefaultShader::plainGeneral;
  if (!colours.textured) return MGLOpenGLDefaultShader::plainNeutralFill;
  // The texture's format and filtering are the program's to judge (PlainKindFits).
  return byteTarget ? MGLOpenGLDefaultShader::plainByteTexelImage : MGLOpenGLDefaultShader::plainNeutralImage;
}

// Tries a plain program first, widens its kind while the draw does not fit, and falls back to the
// selected program. The returned program is the current paint shader until EndPaintProgram, so the
// caller sends its matrix and vertices to that one.
MGLOpenGLDefaultShader *S3DOpenGLDirectlyRenderer::UsePaintMaterial(const S3DMaterial *material,
                                                                    const PaintColours &colours) {
  MGLOpenGLDefaultShader *shader = PaintShaderOf(program_);
  paintShader_ = shader;
  if (shader == nullptr) return nullptr;
  HearEndsIn(shader);
  MGLOpenGLContext *device = FindRenderThreadDevice();
  MGLOpenGLDefaultShader *plain = nullptr;
  // Plain programs stand in for the device's default program 0 only; with a custom shader attached
  // or another program selected the draw stays with the full one.
  if (plainImageDraws_ && device != nullptr && customShader_ == nullptr && shader == device->GetDefaultShader(0)) {
    plain = device->GetPlainImageShader(SuggestedPlainKind(material, colours, ByteTargetBound(device)));
    // The suggested kind may be unavailable, and the general kind then takes its place.
    if (plain == nullptr) plain = device->GetPlainImageShader(MGLOpenGLDefaultShader::plainGeneral);
  }
  // Only from the selected program (or a plain one, still in use), with one draw buffer bound.
  if (plain != nullptr && device->GetCurrentProgram() != shader &&
      !device->IsPlainImageShader(device->GetCurrentProgram())) {
    plain = nullptr;
  }
  if (plain != nullptr && !OneDrawBufferBound(device)) plain = nullptr;
  // The selected program must be current again before its material is set at the end.
  if (plain == nullptr) RestoreSelectedProgram();
  if (plain != nullptr) {
    // Between the programs the hand-over keeps each program's draw state; each forgets its
    // material once something else changed the material state in GL (the others bind textures
    // on the same units, and blending). The attribute arrays the
    // selected program left enabled (a vertex buffer's) go, as a full hand-over would do.
    if (device->GetCurrentProgram() == shader) {
      shader->DisableVertexAttributes();
      device->UnbindVertexBuffer();
    }
    // The order matters: the program is made current first, a stale material is forgotten before
    // SetMaterial could take it for unchanged, and the view comes from the selected program, which
    // holds the renderer's projection. Material and effect colour are sent last, and PlainKindFits
    // judges them.
    const auto adopt = [&](MGLOpenGLDefaultShader *program) {
      device->SwitchCompanionProgram(program);
      HearEndsIn(program);
      if (!program->HoldsMaterialState()) program->ForgetMaterial();
      program->AdoptViewOf(*shader);
      program->SetMaterial(material, false, 0, 0);
      program->SetEffectColor(&colours.effect, colours.transparency);
    };
    // The plain program is about to become the paint program itself; EndPaintProgram notes it
    // again once the draw is done.
    plainInUse_ = nullptr;
    adopt(plain);
    // Fitting can be judged only after adopt has sent the values, so each step down adopts again:
    // from byte texels to the neutral image, then to the general kind. An image whose texture does
    // not suit the byte kind, for example, may still draw with the neutral one.
    if (plain->GetPlainKind() == MGLOpenGLDefaultShader::plainByteTexelImage &&
        !plain->PlainKindFits(colours.vertexColours, colours.vertexCount)) {
      if (MGLOpenGLDefaultShader *neutral = device->GetPlainImageShader(MGLOpenGLDefaultShader::plainNeutralImage)) {
        plain = neutral;
        adopt(plain);
      }
    }
    if (!plain->PlainKindFits(colours.vertexColours, colours.vertexCount)) {
      MGLOpenGLDefaultShader *general = device->GetPlainImageShader(MGLOpenGLDefaultShader::plainGeneral);
      if (general != nullptr) {
        plain = general;
        adopt(plain);
      }
    }
    // The fit is tested once more because a wider program may have been unavailable, or may not
    // fit either. Fog rules a plain program out unless the material ignores fog.
    if (plain->IsPlainMaterial() && (!FogEnabled() || plain->HasNoFogMaterial()) &&
        plain->PlainKindFits(colours.vertexColours, colours.vertexCount)) {
      paintShader_ = plain;
      return plain;
    }
    // The rejected plain program is current at this point. Noting it here is what makes
    // RestoreSelectedProgram switch back to the selected one.
    plainInUse_ = plain;
    RestoreSelectedProgram();
    paintShader_ = shader;
  }
  // Only the material is set here. The selected program gets its effect colour from the caller's
  // ApplyPaintColor, whereas adopt sends it early for the fit test.
  shader->SetMaterial(material, false, 0, 0);
  return shader;
}

// Binds the image for the path in use and then applies the blend, culling and depth state. On
// false nothing may be drawn, and the callers end the paint and return 3.
bool S3DOpenGLDirectlyRenderer::SetUpImageTexture(uint32_t *flags, MGLImageObject *image, const MGLRect *,
                                                  const PaintColours &colours) {
  if (image == nullptr) return false;
  const uint64_t all = *flags | paintFlags_;
  if (MGLOpenGLDefaultShader *shader = PaintShaderOf(program_)) {
    bool smoothing = false;
    S3DMaterial *material = MGLImageNoShadeMaterialInterface::SelectImageMaterial(image, all, 0, &smoothing);
    if (material == nullptr) return false;
    // This may select another program, so the shader found above is replaced by the answer of
    // UsePaintMaterial and not used again.
    UseDrawVariant(material);
    shader = UsePaintMaterial(material, colours);
    // An empty material slot means that no texture was bound for the image.
    if (shader->GetTextureSlot(MGLOpenGLDefaultShader::slotMaterial).image == nullptr) return false;
  } else if (program_ == nullptr) {
    if (fixed_.SelectTexture(image) == nullptr) return false;
    fixed_.SetTextureFilter((all & 0x30) == paintSmoothStretch);
    fixed_.SetTextureWrap(false);
    MGLImageBufferInfo info{};
    if (image->GetImageInfo(&info) == 0) {
      // Without programs, a flag byte the caller left at zero is completed from the image's
      // format. The result goes into the caller's copy of the flags, and ApplyPaintState below
      // reads it from there.
      if (((*flags >> 16) & 0xFF) == 0 && (info.format & 0x8000000) != 0) *flags |= paintNoProductOfAlpha;
      if ((*flags >> 24) == 0 && (info.format & 0x4000000) == 0) *flags |= paintNoBlendAlpha;
    }
  } else {
    return false;
  }
  // ApplyPaintColor reads this next and would otherwise treat the image's colour as a fill.
  textureBound_ = true;
  ApplyPaintState(*flags);
  return true;
}

int32_t S3DOpenGLDirectlyRenderer::FillClearTarget(uint32_t argb, uint32_t flags) {
  ReacquireProgram();
  // Lists still waiting were issued before the clear; sent after it, they would show on the
  // cleared target.
  DrawPendingLists();
  GLbitfield mask = 0;
  // Flags of 0 clear colour and depth, the colour flag alone leaves depth as it is, and the depth
  // flag alone leaves colour. Flags with neither return 0 without a clear.
  if (flags == 0 || (flags & clearTargetColor) != 0) {
    glClearColor(static_cast<float>((argb >> 16) & 0xFF) / 255.0f, static_cast<float>((argb >> 8) & 0xFF) / 255.0f,
                 static_cast<float>(argb & 0xFF) / 255.0f, static_cast<float>(argb >> 24) / 255.0f);
    mglCheckGLError("glClearColor");
    mask = GL_COLOR_BUFFER_BIT;
    if (flags == 0 || (flags & clearTargetZBuffer) != 0) mask |= GL_DEPTH_BUFFER_BIT;
  } else if ((flags & clearTargetZBuffer) != 0) {
    mask = GL_DEPTH_BUFFER_BIT;
  } else {
    return 0;
  }
  if ((mask & GL_DEPTH_BUFFER_BIT) != 0) {
    // glClear obeys the depth mask, and an unordered 2D draw leaves that mask off, so without this
    // the depth buffer would keep its old values.
    glDepthMask(GL_TRUE);
    mglCheckGLError("glDepthMask(GL_TRUE)");
    glEnable(GL_DEPTH_TEST);
    mglCheckGLError("glEnable(GL_DEPTH_TEST)");
    glDepthFunc(GL_LEQUAL);
    mglCheckGLError("glDepthFunc(GL_LEQUAL)");
    // Records the state just set, so that the next ordered draw skips its calls and an unordered
    // one knows that it has to turn the test off.
    if (MGLOpenGLContext *device = FindRenderThreadDevice()) device->GetDrawState().depthState = 0;
  }
  glClear(mask);
  if (!mglCheckGLError("glClear")) return 1;
  drawn_ = true;
  if (program_ == nullptr) fixed_.ResetState();
  return 0;
}

int32_t S3DOpenGLDirectlyRenderer::FillRectangle(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t argb,
                                                 uint32_t flags, double z) {
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  // The sum is made in 64 bits because x + width can pass the 32-bit range: 2147483647 + 1 would
  // overflow.
  const float fr = static_cast<float>(static_cast<int64_t>(x) + width);
  const float fb = static_cast<float>(static_cast<int64_t>(y) + height);
  // The corners go round the outline, as the fan in FillPolygon needs. A negative width or height
  // reverses the direction, which does no harm with culling off.
  const float corners[8] = {fx, fy, fx, fb, fr, fb, fr, fy};
  return FillPolygon(corners, 4, argb, flags, z);
}

// Draws the points as a fan around the first one, so the fill matches the outline when the whole
// shape can be seen from that point, as in a convex polygon. A concave outline may be filled
// beyond its edges.
int32_t S3DOpenGLDirectlyRenderer::FillPolygon(const float *points, uint32_t count, uint32_t argb, uint32_t flags,
                                               double z) {
  DrawPendingLists();
  if (points == nullptr || count < 3) return 3;
  BeginPaint();
  // This comes before the program is looked up, because choosing a variant may change program_.
  UseDrawVariant(&fillMaterial_);
  MGLOpenGLDefaultShader *shader =
      PaintShaderOf(program_) != nullptr ? UsePaintMaterial(&fillMaterial_, ComputePaintColours(argb, 0, false))
                                         : nullptr;
  ApplyPaintState(flags);
  ApplyPaintColor(argb, 0);
  if (!PreparePaintVertices(points, count, flags, nullptr, z)) {
    EndPaint();
    return 0;
  }
  if (shader != nullptr) {
    float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The vertices are already transformed, so the model-view only mirrors y. That works about 0
    // because PreparePaintVertices has made perspective points relative to the screen centre.
    if (flipY_ && !IsOrthographic()) identity[5] = -1;
    shader->SetModelViewMatrix(identity, false);
    colours_.assign(count, Color3D{0xFFFFFFFFu, 0});
    std::vector<uint32_t> fan;
    PaintFanIndices(&fan, count);
    // The cast relies on PaintVertex having the same layout as MGLVector4, so its four floats must
    // not be reordered or extended.
    shader->DrawClientPrimitives(0, primitiveTriangle, static_cast<uint32_t>(fan.size()), count,
                                 reinterpret_cast<const MGLVector4 *>(paintVertices_.data()), nullptr, nullptr,
                                 colours_.data(), fan.data());
  } else if (program_ == nullptr) {
    GLES1::EnableClientState(GLES1::kVertexArray);
    mglCheckGLError("glEnableClientState(GL_VERTEX_ARRAY)");
    // The stride of 16 bytes is one PaintVertex; three of its floats are read and w is skipped.
    GLES1::VertexPointer(3, GL_FLOAT, 16, paintVertices_.data());
    mglCheckGLError("glVertexPointer");
    glDrawArrays(GL_TRIANGLE_FAN, 0, static_cast<GLsizei>(count));
    mglCheckGLError("glDrawArrays(GL_TRIANGLE_FAN)");
  }
  EndPaint();
  drawn_ = true;
  return 0;
}

int32_t S3DOpenGLDirectlyRenderer::DrawImage(const MGLPaintParam *param, MGLImageObject *image,
                                             const MGLRect *srcClip) {
  DrawPendingLists();
  if (param == nullptr || image == nullptr) return 3;
  BeginPaint();
  MGLRect place{0, 0, 0, 0};
  // When the image is a part of another, the larger source is bound as the texture and place gives
  // the part's position in it. That offset is added to the texture coordinates later.
  MGLImageObject *source = image->GetReferenceSource(&place, -1);
  if (source == nullptr) source = image;
  uint32_t flags = param->nFlags;
  // The parameter colour tints the image only when the alpha byte of the flags is 0x82. Alpha is
  // forced to 255 because the fixed-function colour uses all four channels.
  const uint32_t colour = ((param->nFlags >> 16) & 0xFF) == 0x82 ? (param->rgbColorParam | 0xFF000000u) : 0xFFFFFFFFu;
  if (!SetUpImageTexture(&flags, source, srcClip, ComputePaintColours(colour, param->nTransparency, true))) {
    EndPaint();
    return 3;
  }
  ApplyPaintColor(colour, param->nTransparency);
  MGLAffine affine = param->pAffine != nullptr ? *param->pAffine : MGLAffine{1, 0, 0, 1, 0, 0};
  const bool fixedPosition = (param->nFlags & paintFixedPosition) != 0;
  // Fixed positions carry 16 fraction bits: 98304 is 1.5 pixels. Adding to the translation leaves
  // the position itself unaffected by the affine's scale or rotation.
  affine.a13 += fixedPosition ? static_cast<float>(param->ptPaintX / 65536.0) : static_cast<float>(param->ptPaintX);
  affine.a23 += fixedPosition ? static_cast<float>(param->ptPaintY / 65536.0) : static_cast<float>(param->ptPaintY);
  std::vector<float> shape;
  // Where the texture coordinates start: a polygon's points count from the source rectangle's
  // corner, as the software painter reads them; the quad below already holds that corner.
  float sampleX = static_cast<float>(place.x), sampleY = static_cast<float>(place.y);
  if ((param->nFlags & paintPolygonShaped) != 0) {
    if (param->pVertices == nullptr || param->countVertex < 3) {
      EndPaint();
      return 3;
    }
    shape.assign(param->pVertices, param->pVertices + 2 * static_cast<uint64_t>(param->countVertex));
    if (srcClip != nullptr) {
      // With the part at x = 100 in its source and a clip at x = 10, polygon point 5 samples 115.
      // The quad's corner is already 10 and samples 110.
      sampleX += static_cast<float>(srcClip->x);
      sampleY += static_cast<float>(srcClip->y);
    }
  } else {
    float w = 0, h = 0;
    if (srcClip != nullptr) {
      w = static_cast<float>(srcClip->width), h = static_cast<float>(srcClip->height);
    } else {
      MGLImageBufferInfo info{};
      // The size is asked of the image itself, not of its source, so a part is drawn at its own
      // size. If the query fails, the quad has no area and shows nothing.
      if (image->GetImageInfo(&info) == 0) w = static_cast<float>(info.width), h = static_cast<float>(info.height);
    }
    const float x0 = srcClip != nullptr ? static_cast<float>(srcClip->x) : 0.0f;
    const float y0 = srcClip != nullptr ? static_cast<float>(srcClip->y) : 0.0f;
    // The shape stays in source pixels and serves for both position and texture. With x0 = 10,
    // width 20, scale 2 and position 100, the translation becomes 80, so the edges land at 2 * 10
    // + 80 = 100 and 2 * 30 + 80 = 140.
    shape = {x0, y0, x0, y0 + h, x0 + w, y0 + h, x0 + w, y0};
    // The quad is placed at the position, the source rectangle's origin at its corner.
    affine.a13 -= affine.a11 * x0 + affine.a12 * y0;
    affine.a23 -= affine.a21 * x0 + affine.a22 * y0;
  }
  const uint64_t n = shape.size() / 2;
  if (!PreparePaintVertices(shape.data(), n, param->nFlags, &affine, param->zOrder)) {
    EndPaint();
    return 0;
  }
  paintTexCoords_.resize((n + 15) / 16 * 16 * 2);
  for (uint64_t k = 0; k < n; ++k) {
    // Taken from the shape before any transform, so the picture turns and scales with the quad.
    paintTexCoords_[2 * k] = shape[2 * k] + sampleX;
    paintTexCoords_[2 * k + 1] = shape[2 * k + 1] + sampleY;
  }
  // The other branch means that there is no program at all, since SetUpImageTexture has already
  // refused a program that is not a default shader.
  if (MGLOpenGLDefaultShader *shader = CurrentPaintShader()) {
    float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    if (flipY_ && !IsOrthographic()) identity[5] = -1;
    shader->SetModelViewMatrix(identity, false);
    colours_.assign(n, Color3D{0xFFFFFFFFu, 0});
    std::vector<uint32_t> fan;
    PaintFanIndices(&fan, n);
    shader->DrawClientPrimitives(0, primitiveTriangle, static_cast<uint32_t>(fan.size()), static_cast<uint32_t>(n),
                                 reinterpret_cast<const MGLVector4 *>(paintVertices_.data()), nullptr,
                                 paintTexCoords_.data(), colours_.data(), fan.data());
  } else {
    GLES1::EnableClientState(GLES1::kVertexArray);
    mglCheckGLError("glEnableClientState(GL_VERTEX_ARRAY)");
    GLES1::VertexPointer(3, GL_FLOAT, 16, paintVertices_.data());
    mglCheckGLError("glVertexPointer");
    // The conversion runs once, just before the draw, because it overwrites the pixel coordinates.
    ToFixedTextureCoords(paintTexCoords_.data(), n);
    GLES1::EnableClientState(GLES1::kTextureCoordArray);
    mglCheckGLError("glEnableClientState(GL_TEXTURE_COORD_ARRAY)");
    GLES1::TexCoordPointer(2, GL_FLOAT, 0, paintTexCoords_.data());
    mglCheckGLError("glTexCoordPointer");
    glDrawArrays(GL_TRIANGLE_FAN, 0, static_cast<GLsizei>(n));
    mglCheckGLError("glDrawArrays(GL_TRIANGLE_FAN)");
  }
  EndPaint();
  drawn_ = true;
  return 0;
}

int32_t S3DOpenGLDirectlyRenderer::DrawMesh(const float *dstMesh, const float *srcMesh, uint32_t widthMesh,
                                            uint32_t heightMesh, const MGLPaintParam *param, MGLImageObject *image,
                                            const MGLRect *srcClip) {
  DrawPendingLists();
  const uint64_t columns = widthMesh, rows = heightMesh;
  if (dstMesh == nullptr || columns * rows == 0 || param == nullptr || image == nullptr) return 3;
  // W by H cells have one more point than cells in each direction. 255 by 255 cells need 65536
  // points and just fit 16-bit indices; 256 by 255 need 65792 and are refused.
  const uint64_t points = (columns + 1) * (rows + 1);
  if (points > kPaintMaxMeshPoints) return 3;
  BeginPaint();
  MGLRect place{0, 0, 0, 0};
  MGLImageObject *source = image->GetReferenceSource(&place, -1);
  if (source == nullptr) source = image;
  uint32_t flags = param->nFlags;
  const uint32_t colour = ((param->nFlags >> 16) & 0xFF) == 0x82 ? (param->rgbColorParam | 0xFF000000u) : 0xFFFFFFFFu;
  if (!SetUpImageTexture(&flags, source, srcClip, ComputePaintColours(colour, param->nTransparency, true))) {
    EndPaint();
    return 3;
  }
  ApplyPaintColor(colour, param->nTransparency);
  MGLAffine affine = param->pAffine != nullptr ? *param->pAffine : MGLAffine{1, 0, 0, 1, 0, 0};
  const bool fixedPosition = (param->nFlags & paintFixedPosition) != 0;
  affine.a13 += fixedPosition ? static_cast<float>(param->ptPaintX / 65536.0) : static_cast<float>(param->ptPaintX);
  affine.a23 += fixedPosition ? static_cast<float>(param->ptPaintY / 65536.0) : static_cast<float>(param->ptPaintY);
  // The destination mesh goes through the same affine and level transform as an image's quad, so
  // its points count from the paint position.
  if (!PreparePaintVertices(dstMesh, points, param->nFlags, &affine, param->zOrder)) {
    EndPaint();
    return 0;
  }
  float x0 = 0, y0 = 0, w = 0, h = 0;
  if (srcClip != nullptr) {
    x0 = static_cast<float>(srcClip->x), y0 = static_cast<float>(srcClip->y);
    w = static_cast<float>(srcClip->width), h = static_cast<float>(srcClip->height);
  } else {
    MGLImageBufferInfo info{};
    if (image->GetImageInfo(&info) == 0) w = static_cast<float>(info.width), h = static_cast<float>(info.height);
  }
  paintTexCoords_.resize((points + 255) / 256 * 256 * 2);
  for (uint64_t i = 0; i <= rows; ++i) {
    for (uint64_t j = 0; j <= columns; ++j) {
      const uint64_t k = i * (columns + 1) + j;
      // Without a source mesh the clip or image is divided evenly: a width of 100 over 4 columns
      // puts j = 1 at x0 + 25. A given source mesh is read as pixels of the image, and the clip
      // rectangle then has no influence.
      const float u = srcMesh != nullptr ? srcMesh[2 * k] : x0 + static_cast<float>(j) * w / static_cast<float>(columns);
      const float v = srcMesh != nullptr ? srcMesh[2 * k + 1] : y0 + static_cast<float>(i) * h / static_cast<float>(rows);
      paintTexCoords_[2 * k] = u + static_cast<float>(place.x);
      paintTexCoords_[2 * k + 1] = v + static_cast<float>(place.y);
    }
  }
  meshIndices_.clear();
  for (uint64_t r = 0; r < rows; ++r) {
    for (uint64_t c = 0; c < columns; ++c) {
      const uint64_t k = r * (columns + 1) + c, b = k + columns + 1;
      // Each cell makes two triangles that share the diagonal from k to b + 1. With 2 columns the
      // first cell has k = 0 and b = 3, giving 0,3,4 and 0,4,1. The narrowing loses nothing, since
      // the point limit keeps indices at or below 65535.
      for (uint64_t index : {k, b, b + 1, k, b + 1, k + 1}) meshIndices_.push_back(static_cast<uint16_t>(index));
    }
  }
  if (MGLOpenGLDefaultShader *shader = CurrentPaintShader()) {
    float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    if (flipY_ && !IsOrthographic()) identity[5] = -1;
    shader->SetModelViewMatrix(identity, false);
    colours_.assign(points, Color3D{0xFFFFFFFFu, 0});
    // DrawClientPrimitives takes 32-bit indices, so the list is widened for it; the path without
    // programs sends the 16-bit ones as they are.
    const std::vector<uint32_t> wide(meshIndices_.begin(), meshIndices_.end());
    shader->DrawClientPrimitives(0, primitiveTriangle, static_cast<uint32_t>(wide.size()), static_cast<uint32_t>(points),
                                 reinterpret_cast<const MGLVector4 *>(paintVertices_.data()), nullptr,
                                 paintTexCoords_.data(), colours_.data(), wide.data());
  } else {
    GLES1::EnableClientState(GLES1::kVertexArray);
    mglCheckGLError("glEnableClientState(GL_VERTEX_ARRAY)");
    // GL keeps the address and reads the data at the draw call, so the vertex and coordinate
    // vectors must not be resized between here and there.
    GLES1::VertexPointer(3, GL_FLOAT, 16, paintVertices_.data());
    mglCheckGLError("glVertexPointer");
    ToFixedTextureCoords(paintTexCoords_.data(), points);
    GLES1::EnableClientState(GLES1::kTextureCoordArray);
    mglCheckGLError("glEnableClientState(GL_TEXTURE_COORD_ARRAY)");
    GLES1::TexCoordPointer(2, GL_FLOAT, 0, paintTexCoords_.data());
    mglCheckGLError("glTexCoordPointer");
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(meshIndices_.size()), GL_UNSIGNED_SHORT, meshIndices_.data());
    mglCheckGLError("glDrawElements(GL_TRIANGLES)");
  }
  EndPaint();
  drawn_ = true;
  return 0;
}

}  // namespace MovenaGL
