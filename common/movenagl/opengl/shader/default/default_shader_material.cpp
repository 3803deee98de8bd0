// Material set-up of the default shader: shading bits, colours and factors, culling, depth,
// blending and the ten texture slots.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/movenagl/image/mgl_image_buffer_interface.h"
#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/image/mgl_image_types.h"
#include "common/movenagl/opengl/device/gl_check.h"
#include "common/movenagl/opengl/device/mgl_opengl_context.h"
#include "common/movenagl/opengl/shader/default/mgl_opengl_default_shader.h"
#include "common/movenagl/opengl/texture/mgl_opengl_texture_buffer.h"
#include "common/movenagl/render/material/s3d_material_flags.h"

#ifndef GL_TEXTURE_MAX_ANISOTROPY_EXT
// Headers without the anisotropy extension lack this name. Whether it is used is decided at run
// time by the feature test in SetTextureFiltering.
#define GL_TEXTURE_MAX_ANISOTROPY_EXT 0x84FE
#endif

namespace MovenaGL {

namespace {

// Depth states of the context's record.
constexpr int32_t kMaterialDepthTestWrite = 0;
// These values are compared with and stored in the context's depthState, so other code that writes
// the record has to use the same ones.
constexpr int32_t kMaterialDepthNone = 0x20000;
constexpr int32_t kMaterialDepthTest = 0x40000;
constexpr int32_t kMaterialDepthReversed = 0x60000;

struct MaterialBlendPair {
  GLenum source, destination;
};
// The context's blend record is the index into this table.
constexpr MaterialBlendPair kMaterialBlendPairs[6] = {{GL_ONE, GL_ONE},
                                                      {GL_ONE, GL_ZERO},
                                                      {GL_ONE, GL_ONE_MINUS_SRC_ALPHA},
                                                      {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
                                                      {GL_ZERO, GL_SRC_COLOR},
                                                      {GL_DST_ALPHA, GL_ONE_MINUS_SRC_ALPHA}};

// The first layer of that kind that has an image.
MGLImageObject *LayerImage(const S3DMaterial::Surface &surface, uint32_t kind, const S3DMaterial::TextureLayer **out) {
  // The first match wins and later layers of the same kind are ignored. On a miss the out pointer
  // is cleared, so a caller that reuses one variable for several kinds does not keep the previous
  // layer.
  for (const S3DMaterial::TextureLayer &layer : surface.layers) {
    if (layer.image != nullptr && (layer.typeFlags & textureTypeMask) == kind) {
      if (out) *out = &layer;
      return layer.image;
    }
  }
  if (out) *out = nullptr;
  return nullptr;
}

// The channels are made signed before subtracting, so the result runs from -1 to 1: 0x40 against
// 0x80 gives -64 / 255, about -0.25.
float ChannelDifference(uint32_t a, uint32_t b, int shift) {
  return static_cast<float>(static_cast<int32_t>((a >> shift) & 0xFF) - static_cast<int32_t>((b >> shift) & 0xFF)) /
         255.0f;
}

// The weight runs from 0 to 256, with 256 leaving a channel unchanged: 0xFF at weight 128 gives
// 127. Bits above the low 24 are dropped.
uint32_t ScaleColor(uint32_t rgb, uint32_t w) {
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) out |= ((((rgb >> shift) & 0xFF) * w) >> 8) << shift;
  return out;
}

}  // namespace

// Finds this context's GL texture for an image and fills the slot's texture, rectangle and texel
// kind. On failure it returns null before touching the slot. The image, unit and target are left
// to BindSlot, which sets them once this has succeeded.
const void *MGLOpenGLDefaultShader::AcquireTexture(TextureSlot &slot, MGLImageObject *image, uint32_t *width,
                                                   uint32_t *height, bool *smooth, bool *mipmapped, bool *tiling,
                                                   bool *cube) {
  MGLOpenGLContext *context = GetOwner();
  MGLRect rect{};
  MGLOpenGLTextureBuffer *buffer = MGLOpenGLTextureBuffer::AttachToImage(context, image, &rect);
  if (buffer == nullptr) return nullptr;
  // Held until the return, so that choosing the resource and reading its description happen under
  // one lock.
  SSystem::SCriticalSection::ScopedLock scoped(&buffer->GetLock());
  MGLOpenGLTextureBuffer::GLResource *resource = buffer->GetCurrentResource();
  // A resource made for another context is not used here; the buffer is asked for the one that
  // belongs to this context.
  if (resource == nullptr || resource->GetContext() != context) resource = buffer->GetGLResource(context);
  if (resource == nullptr || resource->texture == 0) return nullptr;
  slot.texture = resource;
  // The image may be only a part of the buffer's texture. BindSlot turns this origin into the
  // texture base it sends.
  slot.rect[0] = rect.x;
  slot.rect[1] = rect.y;
  slot.rect[2] = rect.width;
  slot.rect[3] = rect.height;
  MGLImageBufferInfo info{};
  image->GetImageInfo(&info);
  *width = info.width ? info.width : 1;
  *height = info.height ? info.height : 1;
  *smooth = resource->smooth;
  MGLOpenGLTextureFormat format{};
  // Without a memory block the format stays zeroed, which matches no byte format, so byteTexels
  // ends up false.
  if (MGLImageMemory *block = buffer->GetImageMemory()) mglGetOpenGLTextureFormat(&format, block);
  const bool byteFormat = format.internalFormat == GL_RGBA || format.internalFormat == GL_RGBA8 ||
                          format.internalFormat == GL_BGRA_EXT;
  // True only for a 2D texture without mipmaps whose texels are four unsigned bytes in RGBA or
  // BGRA order.
  slot.byteTexels = resource->target == GL_TEXTURE_2D && !resource->mipmapsMade && byteFormat &&
                    resource->description.depth == 32 &&
                    format.type == GL_UNSIGNED_BYTE && (format.format == GL_RGBA || format.format == GL_BGRA_EXT);
  *mipmapped = buffer->IsMipmapEnabled() && resource->mipmapsMade;
  *tiling = resource->tiling;
  *cube = resource->target == GL_TEXTURE_CUBE_MAP;
  return resource;
}

// Sets parameters of the texture bound on the active unit, so the caller has to select the unit
// first. Nearest filtering ignores the mipmaps.
void MGLOpenGLDefaultShader::SetTextureFiltering(bool linear, bool mipmapped, bool repeat, GLenum target) {
  MGLOpenGLContext *context = GetOwner();
  if (linear) {
    if (mipmapped && context && context->GetFeatures().anisotropic) {
      const float own = 4.0f;
      const float device = context->GetMaxAnisotropy();
      // The lower of 4 and the device's maximum is used: a device limit of 16 gives 4, a limit of
      // 2 gives 2. An unknown limit, reported as NaN, also gives 4.
      glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::isnan(device) ? own : std::min(own, device));
      mglCheckGLError("glTexParameterf(GL_TEXTURE_2D,GL_TEXTURE_MAX_ANISOTROPY_EXT)");
    }
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, mipmapped ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    mglCheckGLError("glTexParameteri(GL_TEXTURE_MIN_FILTER)");
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    mglCheckGLError("glTexParameteri(GL_TEXTURE_MAG_FILTER)");
  } else {
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    mglCheckGLError("glTexParameteri(GL_TEXTURE_MIN_FILTER)");
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    mglCheckGLError("glTexParameteri(GL_TEXTURE_MAG_FILTER)");
  }
  const GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(target, GL_TEXTURE_WRAP_S, wrap);
  mglCheckGLError("glTexParameteri(GL_TEXTURE_WRAP_S)");
  glTexParameteri(target, GL_TEXTURE_WRAP_T, wrap);
  mglCheckGLError("glTexParameteri(GL_TEXTURE_WRAP_T)");
}

// Empties a slot and prepares newUnit for its next texture. The result tells whether a texture was
// unbound on the way.
bool MGLOpenGLDefaultShader::ReleaseTextureSlot(int index, int32_t newUnit) {
  TextureSlot &slot = slots_[index];
  MGLOpenGLContext *context = GetOwner();
  bool released = false;
  // SetMaterial hands out units in rising order, so a unit below newUnit may already hold the
  // texture of a slot bound earlier in the same pass. Unbinding there would take that texture
  // away.
  if (slot.image != nullptr && slot.unit >= newUnit) {
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(slot.unit));
    mglCheckGLError("glActiveTexture(GL_TEXTUREx)");
    glBindTexture(slot.target, 0);
    mglCheckGLError("glBindTexture(GL_TEXTURE_2D)");
    // The context keeps records for units 0 to 31 only, so higher units are unbound in GL without
    // a record to update.
    if (context && slot.unit <= 31) {
      context->GetTextureUnit(static_cast<uint32_t>(slot.unit)).texture = nullptr;
      context->GetTextureUnit(static_cast<uint32_t>(slot.unit)).target = GL_TEXTURE_2D;
    }
    released = true;
  }
  if (context && newUnit >= 0 && newUnit <= 31) {
    MGLOpenGLContext::TextureUnitRecord &record = context->GetTextureUnit(static_cast<uint32_t>(newUnit));
    // GL keeps a separate binding for each target of a unit. A texture left on another target
    // would stay bound beside the new one, while the record can name only one of them.
    if (record.texture != nullptr && record.target != slot.target) {
      glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(newUnit));
      mglCheckGLError("glActiveTexture(GL_TEXTUREx)");
      glBindTexture(record.target, 0);
      mglCheckGLError("glBindTexture(GL_TEXTURE_2D)");
      record.texture = nullptr;
      record.target = GL_TEXTURE_2D;
      released = true;
    }
  }
  // Letting go takes the reference lock: an empty slot has nothing to let go of.
  if (slot.image != nullptr) slot.image = nullptr;
  return released;
}

// Picks an index into the blend table. Mode 0 follows the material: pair 0 adds when the additive
// flag is set, otherwise pair 2 blends as source + destination * (1 - source alpha), the form for
// premultiplied colours. The other modes ignore the flags.
void MGLOpenGLDefaultShader::SetBlendFunction(uint64_t flags) {
  int pair = 2;
  switch (renderState.blendMode) {
    case 0: pair = (flags & shadingMakeBlendAdd) ? 0 : 2; break;
    case 2: pair = 0; break;
    case 3: pair = 3; break;
    case 4: pair = 1; break;
    case 5: pair = 5; break;
    case 6: pair = 4; break;
    default: pair = 2; break;
  }
  MGLOpenGLContext *context = GetOwner();
  // The record spares a GL call when the pair is already set; without a context there is no record
  // and the function is sent each time.
  if (context && context->GetDrawState().blendMode == pair) return;
  glBlendFunc(kMaterialBlendPairs[pair].source, kMaterialBlendPairs[pair].destination);
  mglCheckGLError("glBlendFunc");
  if (context) context->GetDrawState().blendMode = pair;
}

// Uniforms of each slot: sampler, flag or strength, scale, base.
namespace {
// An index of -1 marks a uniform the slot does not have. flagIsInt decides whether the flag is
// cleared as an integer or, for strengths, as a float.
struct MaterialSlotUniforms {
  int sampler, flag, scale, base;
  bool flagIsInt;
};
// The rows are looked up by slot index, so their order has to follow the slot constants.
constexpr MaterialSlotUniforms kMaterialSlotUniforms[MGLOpenGLDefaultShader::kTextureSlotCount] = {
    {MGLOpenGLDefaultShader::u_samplerMaterialTexture, MGLOpenGLDefaultShader::u_bMaterialTexture,
     MGLOpenGLDefaultShader::u_vMaterialTextureScale, MGLOpenGLDefaultShader::u_vMaterialTextureBase, true},
    {MGLOpenGLDefaultShader::u_samplerEnvironmentMapping, MGLOpenGLDefaultShader::u_typeEnvironmentMapping,
     MGLOpenGLDefaultShader::u_vEnvMapingTextureScale, MGLOpenGLDefaultShader::u_vEnvMapingTextureBase, true},
    {MGLOpenGLDefaultShader::u_samplerEnvironmentMapping, MGLOpenGLDefaultShader::u_typeEnvironmentRefraction,
     MGLOpenGLDefaultShader::u_vEnvMapingTextureScale, MGLOpenGLDefaultShader::u_vEnvMapingTextureBase, true},
    {MGLOpenGLDefaultShader::u_samplerViewportDepth, -1, -1, -1, true},
    {MGLOpenGLDefaultShader::u_samplerLuminousTexture, MGLOpenGLDefaultShader::u_fpLuminousTexture,
     MGLOpenGLDefaultShader::u_vLuminousTextureScale, MGLOpenGLDefaultShader::u_vLuminousTextureBase, false},
    {MGLOpenGLDefaultShader::u_samplerAlphaMapping, MGLOpenGLDefaultShader::u_bMaterialAlphaTexture,
     MGLOpenGLDefaultShader::u_vAlphaMapingTextureScale, MGLOpenGLDefaultShader::u_vAlphaMapingTextureBase, true},
    {MGLOpenGLDefaultShader::u_samplerNormalTexture, MGLOpenGLDefaultShader::u_fpNormalTexture,
     MGLOpenGLDefaultShader::u_vNormalTextureScale, MGLOpenGLDefaultShader::u_vNormalTextureBase, false},
    {MGLOpenGLDefaultShader::u_samplerHeightTexture, MGLOpenGLDefaultShader::u_fpBumpHeight,
     MGLOpenGLDefaultShader::u_vHeightTextureScale, MGLOpenGLDefaultShader::u_vHeightTextureBase, false},
    {MGLOpenGLDefaultShader::u_samplerSpecularTexture, MGLOpenGLDefaultShader::u_bMaterialSpecularTexture,
     MGLOpenGLDefaultShader::u_vSpecularTextureScale, MGLOpenGLDefaultShader::u_vSpecularTextureBase, true},
    {MGLOpenGLDefaultShader::u_samplerGlobalAOTexture, MGLOpenGLDefaultShader::u_bMaterialGlobalAOTexture, -1, -1,
     true}};
}  // namespace

// Binds one slot's image on its unit (active = the slot's flag or type allows it); answers the
// GL resource, or null when the slot ends up holding nothing.
const void *MGLOpenGLDefaultShader::BindSlot(int index, int32_t unit, MGLImageObject *image, uint64_t flags,
                                             bool active) {
  TextureSlot &slot = slots_[index];
  MGLOpenGLContext *context = GetOwner();
  const MaterialSlotUniforms &names = kMaterialSlotUniforms[index];
  // Without a context the unit limit is 0, which sends every slot down the release path.
  const int32_t units = context ? context->GetLimits().textureImageUnits : 0;
  if (!active || image == nullptr || unit >= units) {
    // A slot that was empty already costs no GL call, which keeps materials with few layers cheap.
    if (slot.image == nullptr) return nullptr;
    ReleaseTextureSlot(index, unit);
    // Releasing clears the image but not the target, so this test still sees what kind of texture
    // the slot held.
    if (slot.target == GL_TEXTURE_CUBE_MAP) ParkCubeSampler();
    // The flag goes to 0 together with the texture, so that the program is not told to use a layer
    // that is no longer bound.
    if (names.flag >= 0) {
      if (names.flagIsInt) SendInt(names.flag, 0, true);
      else SendFloat(names.flag, 0.0f, true);
    }
    glActiveTexture(GL_TEXTURE0);
    mglCheckGLError("glActiveTexture(GL_TEXTURE0)");
    return nullptr;
  }
  ReleaseTextureSlot(index, unit);
  glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
  mglCheckGLError("glActiveTexture(GL_TEXTUREx)");
  // Set before AcquireTexture, which may upload, so that an upload is directed to this slot's
  // unit.
  if (context) context->SetUploadTextureUnit(static_cast<uint32_t>(unit));
  uint32_t width = 1, height = 1;
  bool smooth = false, mipmapped = false, tiling = false, cube = false;
  const void *texture = AcquireTexture(slot, image, &width, &height, &smooth, &mipmapped, &tiling, &cube);
  // The release above has already cleared the slot's image, so after a failure the slot counts as
  // empty and takes no unit.
  if (texture == nullptr) {
    glActiveTexture(GL_TEXTURE0);
    mglCheckGLError("glActiveTexture(GL_TEXTURE0)");
    return nullptr;
  }
  // Set only now that a texture exists: the loops over the slots take a non-null image to mean
  // that unit, target and texture are valid.
  slot.image = image;
  const auto *resource = static_cast<const MGLOpenGLTextureBuffer::GLResource *>(texture);
  // The upload may have moved the active unit: bind on the slot's own.
  glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
  mglCheckGLError("glActiveTexture(GL_TEXTUREx)");
  slot.unit = unit;
  slot.target = resource->target;
  glBindTexture(resource->target, resource->texture);
  mglCheckGLError("glBindTexture(GL_TEXTURE_2D)");
  if (context && unit <= 31) {
    context->GetTextureUnit(static_cast<uint32_t>(unit)).texture = resource;
    context->GetTextureUnit(static_cast<uint32_t>(unit)).target = resource->target;
  }
  int sampler = names.sampler;
  // A cube texture needs a sampler of its own type, so it replaces the one in the table.
  // Refraction type 4 with a flat texture reads the viewport sampler instead.
  if (cube && (index == slotEnvironment || index == slotRefraction)) sampler = u_samplerEnvironmentCube;
  if (index == slotRefraction && renderState.refractionType == 4 && !cube) sampler = u_samplerViewportMapping;
  SendInt(sampler, unit, true);
  const float textureWidth = resource->description.width ? static_cast<float>(resource->description.width) : 1.0f;
  const float textureHeight = resource->description.height ? static_cast<float>(resource->description.height) : 1.0f;
  // The flags of the environment and refraction slots carry a mapping type rather than on or off;
  // SetMaterial sends those after the bind.
  if (names.flagIsInt && names.flag >= 0 && index != slotEnvironment && index != slotRefraction) {
    // The material texture's flag also tells the fragment stage whether the texels it holds are
    // premultiplied (1) or straight (2), as the uploaded memory describes them.
    const bool straight = (resource->description.format & formatFlagNoProductOfAlpha) != 0;
    SendInt(names.flag, index == slotMaterial && straight ? 2 : 1, true);
  }
  if (names.scale >= 0) {
    // By default the scale takes texel coordinates to the 0 to 1 range, so a 256-wide texture
    // gives 1 / 256. Environment slots get the share of the texture that the image covers: an
    // image 96 wide in a 128-wide texture gives 0.75. Coordinates that are already normalised keep
    // a scale of 1.
    float scale[2] = {1.0f / textureWidth, 1.0f / textureHeight};
    if (index == slotEnvironment || index == slotRefraction) {
      scale[0] = static_cast<float>(width) / textureWidth;
      scale[1] = static_cast<float>(height) / textureHeight;
    } else if (flags & shadingNormalizedUVScale) {
      scale[0] = scale[1] = 1.0f;
    }
    if (!cube) SendFloats(names.scale, scale, 2);
  }
  // The base is the image's origin as a fraction of the texture: x = 64 in a 256-wide texture
  // gives 0.25. The slot keeps the same origin in texels.
  if (names.base >= 0) {
    const float offset[2] = {static_cast<float>(slot.rect[0]), static_cast<float>(slot.rect[1])};
    const float base[2] = {offset[0] / textureWidth, offset[1] / textureHeight};
    SendFloats(names.base, base, 2, true);
    slot.offset[0] = offset[0];
    slot.offset[1] = offset[1];
  }
  // The slot's own unit stays active after a successful bind; SetMaterial goes back to unit 0 once
  // all slots are done.
  return texture;
}

void MGLOpenGLDefaultShader::ReleaseAllSlots() {
  for (int i = 0; i < kTextureSlotCount; ++i) {
    if (slots_[i].image == nullptr) continue;
    if (i == slotEnvironment) SendInt(u_typeEnvironmentMapping, 0, true);
    // Passing the slot's own unit satisfies the unit test in ReleaseTextureSlot, so the texture
    // really is unbound. The null image takes BindSlot's release path, which also clears the
    // slot's flag uniform.
    BindSlot(i, slots_[i].unit, nullptr, 0, false);
  }
  glActiveTexture(GL_TEXTURE0);
  mglCheckGLError("glActiveTexture(GL_TEXTURE0)");
}

// The double-side uniform belongs to the program and goes through SendInt, whereas the culling
// state belongs to the context and is changed only where its record differs.
void MGLOpenGLDefaultShader::ApplyCulling(uint64_t flags, bool backWanted) {
  MGLOpenGLContext *context = GetOwner();
  MGLOpenGLContext::DrawStateCache *state = context ? &context->GetDrawState() : nullptr;
  const int32_t mode = renderState.cullMode;
  // Mode 3 turns culling off. So does mode 0 for a material that is not single-sided, unless the
  // back faces are being drawn as a pass of their own.
  if (mode == 3 || (mode == 0 && !(flags & shadingSingleSidePlane) && !backWanted)) {
    SendInt(u_bMaterialDoubleSide, 1);
    if (state == nullptr || !state->cullingOff) {
      glDisable(GL_CULL_FACE);
      mglCheckGLError("glDisable(GL_CULL_FACE)");
      if (state) state->cullingOff = true;
    }
    return;
  }
  // Mode 1 culls back faces, and mode 0 does so on the front pass. Mode 0 on the back pass, like
  // the remaining modes, culls front faces.
  const bool cullBack = mode == 1 || (mode == 0 && !backWanted);
  SendInt(u_bMaterialDoubleSide, 0);
  if (state == nullptr || state->cullingOff) {
    glEnable(GL_CULL_FACE);
    mglCheckGLError("glEnable(GL_CULL_FACE)");
    if (state) state->cullingOff = false;
  }
  if (state == nullptr || state->cullBack != cullBack) {
    glCullFace(cullBack ? GL_BACK : GL_FRONT);
    mglCheckGLError(cullBack ? "glCullFace(GL_BACK)" : "glCullFace(GL_FRONT)");
    if (state) state->cullBack = cullBack;
  }
}

// Mode 0 takes the depth state from the material's flags, where switching depth off wins over
// switching writes off. Modes 1 to 3 override the material, and any other mode disables depth.
void MGLOpenGLDefaultShader::ApplyDepth(uint64_t flags) {
  int32_t wanted = kMaterialDepthNone;
  switch (renderState.depthMode) {
    case 0:
      if (flags & shadingNoZBuffer) wanted = kMaterialDepthNone;
      else if ((flags & shadingZBufferNoWrite) || renderState.noDepthWrite) wanted = kMaterialDepthTest;
      else wanted = kMaterialDepthTestWrite;
      break;
    case 1: wanted = kMaterialDepthTestWrite; break;
    case 2: wanted = kMaterialDepthTest; break;
    case 3: wanted = kMaterialDepthReversed; break;
    default: wanted = kMaterialDepthNone; break;
  }
  MGLOpenGLContext *context = GetOwner();
  if (context && context->GetDrawState().depthState == wanted) return;
  if (wanted == kMaterialDepthNone) {
    glDisable(GL_DEPTH_TEST);
    mglCheckGLError("glDisable(GL_DEPTH_TEST)");
    // The mask goes off as well as the test. In GL the mask also governs depth clears, so code
    // that clears depth has to turn it on again.
    glDepthMask(GL_FALSE);
    mglCheckGLError("glDepthMask(GL_FALSE)");
  } else {
    glEnable(GL_DEPTH_TEST);
    mglCheckGLError("glEnable(GL_DEPTH_TEST)");
    // Less-or-equal lets a surface drawn again at the same depth pass the test. The reversed state
    // passes only what lies behind the stored depth, and it does not write.
    glDepthFunc(wanted == kMaterialDepthReversed ? GL_GREATER : GL_LEQUAL);
    mglCheckGLError("glDepthFunc");
    glDepthMask(wanted == kMaterialDepthTestWrite ? GL_TRUE : GL_FALSE);
    mglCheckGLError("glDepthMask");
  }
  if (context) context->GetDrawState().depthState = wanted;
}

namespace {
// One more change of the material state in GL, made by the program keeping `epoch`.
void AdvanceEpochFor(MGLOpenGLContext *context, uint64_t *epoch) {
  // With no context there is no shared counter, so the program's own epoch stays as it was.
  if (context == nullptr) return;
  context->AdvanceMaterialEpoch();
  *epoch = context->GetMaterialEpoch();
}
}  // namespace

// True as long as the context's epoch is the one this program stored after its latest change.
// Another program that advances the epoch makes this false, because the textures and states in GL
// are then no longer the ones set here.
bool MGLOpenGLDefaultShader::HoldsMaterialState() const {
  const MGLOpenGLContext *context = GetOwner();
  return context != nullptr && materialEpoch_ == context->GetMaterialEpoch();
}

// Applies one surface of a material in a fixed order: the states and uniforms first, then the
// texture slots on rising units, and last the filters of the textures bound. Calling it with null
// releases the textures instead.
void MGLOpenGLDefaultShader::SetMaterial(const S3DMaterial *material, bool backWanted, uint64_t mask,
                                         uint64_t extraFlags) {
  MGLOpenGLContext *context = GetOwner();
  if (material == nullptr) {
    // A null surface together with all flag bits set marks that no material is held, so repeated
    // null calls end here without touching GL.
    if (materialSurface_ == nullptr && materialFlags_ == ~uint64_t{0}) return;
    ReleaseAllSlots();
    if (context) context->SetUploadTextureUnit(0);
    materialSurface_ = nullptr;
    materialFlags_ = ~uint64_t{0};
    AdvanceEpochFor(context, &materialEpoch_);
    return;
  }
  // The back surface is used only where the material enables it. Otherwise the back pass draws
  // with the front surface's values, while ApplyCulling below still receives backWanted.
  const bool back = backWanted && material->IsEnabledBackSurfaceAttribute();
  const S3DMaterial::Surface &surface = back ? material->GetBackSurface() : material->GetFrontSurface();
  const SurfaceAttribute &a = surface.attribute;
  // The mask is removed first and the extra flags are added after it, so an extra flag wins over
  // the mask: 0x3 with mask 0x1 and extra 0x4 gives 0x6.
  const uint64_t f = (a.flagsShading & ~mask) | extraFlags;
  // The surface is compared by address and flags, not by content, so attributes edited in place
  // are not picked up on this path.
  if (materialSurface_ == &surface && materialFlags_ == f) {
    // The same material again: its uniforms and textures are in place, but a depth clear turns
    // the depth test on with writes behind it (the device's record says so, and keeps an
    // unchanged state from reaching GL).
    ApplyDepth(f);
    return;
  }
  material_ = const_cast<S3DMaterial *>(material);
  materialSurface_ = &surface;
  materialFlags_ = f;
  if (context) context->AddCounter(counterMaterialChanges, 1);
  // Advanced before the first GL change, so that other programs stop counting on their own
  // material state.
  AdvanceEpochFor(context, &materialEpoch_);

  // A nonzero low byte of the flags means a lit surface, the same test as in mglDrawFeaturesOf.
  SendInt(u_bMaterialShading, (f & 0xFF) != 0 ? 1 : 0);
  SendInt(u_bMaterialToon, ((f & shadingMethodToon) || renderState.forceToon) ? 1 : 0);
  // The 0x800 bit counts only when trimming is on: the value is 0 without trimming, 1 with it and
  // 2 with both.
  SendInt(u_iMaterialTriming, !(f & shadingTextureTriming) ? 0 : (f & 0x800) ? 2 : 1);
  SendInt(u_bMaterialNoFogEffect, (f & shadingNoFogEffect) ? 1 : 0);
  SendInt(u_bMaterialVertexAlpha, (f & shadingVertexAlpha) ? 1 : 0);
  glEnable(GL_BLEND);
  mglCheckGLError("glEnable(GL_BLEND)");
  ApplyCulling(f, backWanted);
  ApplyDepth(f);

  const uint32_t colorMul = a.colorBase.rgbMul, colorAdd = a.colorBase.rgbAdd;
  const uint32_t shadeMul = a.colorShade.rgbMul, shadeAdd = a.colorShade.rgbAdd;
  // Sent as base minus shade, with the shade sent on its own below. Their sum restores the base:
  // 0xFF over a shade of 0x80 gives 127 / 255, and adding 128 / 255 makes 1.0.
  const float mulColor[3] = {ChannelDifference(colorMul, shadeMul, 16), ChannelDifference(colorMul, shadeMul, 8),
                             ChannelDifference(colorMul, shadeMul, 0)};
  const float addColor[3] = {ChannelDifference(colorAdd, shadeAdd, 16), ChannelDifference(colorAdd, shadeAdd, 8),
                             ChannelDifference(colorAdd, shadeAdd, 0)};
  SendFloats(u_vMaterialMulColor, mulColor, 3);
  SendFloats(u_vMaterialAddColor, addColor, 3);
  SendColor(u_vMaterialMulShade, shadeMul);
  SendColor(u_vMaterialAddShade, shadeAdd);
  SendColor(u_vMaterialSpecularColor, (a.nExFlags & shadingExSpecularColor) ? a.rgbSpecularColor : 0xFFFFFF);

  // The integer attributes use 256 for 1.0. The 64-bit parameter lets ambient and emission be
  // added without overflowing before the conversion.
  const auto factor = [](int64_t value) { return static_cast<float>(value) / 256.0f; };
  SendFloat(u_fMaterialAmbient, factor(int64_t{a.nAmbient} + a.nEmission));
  SendFloat(u_fMaterialDiffusion, factor(a.nDiffusion));
  SendFloat(u_fMaterialBackDiffusion, factor((a.nExFlags & shadingExBackDiffusion) ? a.nBackDiffusion : 0));
  SendFloat(u_fMaterialSpecular, factor(a.nSpecular));
  // The exponent is 256 / size itself (size 16 gives 16), not a factor in 1/256 units.
  SendFloat(u_fMaterialSpecularPow, static_cast<float>(256 / (a.nSpecularSize < 2 ? 1 : a.nSpecularSize)));
  // Transparency is turned into opacity: 64 gives 0.75 and 256 gives 0.
  SendFloat(u_fMaterialAlpha, 1.0f - factor(a.nTransparency));
  SendFloat(u_fMaterialDeepness, factor(a.nDeepness));
  SendFloat(u_fMaterialDeepnessPow, factor(a.nDeepnessPower));
  SendFloat(u_fMaterialReflection, factor(static_cast<uint32_t>(a.nReflection)));
  SendFloat(u_fMaterialEmission,
            (renderState.forceEmission || (f & shadingEmisiveTarget)) ? 1.0f : factor(a.nEmission));

  const bool variety = (a.nExFlags & shadingExVarietyShade) != 0;
  const float t = variety ? a.cosShadeThreshold : 0.0f;
  if (t != shadeThreshold_) {
    // The pair is 1 / (1 - t) and t / (1 - t). For t = 0.5 that is 2 and 1, and x * 2 - 1 takes
    // 0.5 to 1 onto 0 to 1. From t = 1 upwards the division would fail or change sign, so both
    // become 1.
    const float coefficient[2] = {t < 1.0f ? 1.0f / (1.0f - t) : 1.0f, t < 1.0f ? t / (1.0f - t) : 1.0f};
    glUniform1fv(uniformLocations_[u_cosShadeCoefficient], 2, coefficient);
    mglCheckGLError("glUniform1fv");
    // This array goes to GL directly, so shadeThreshold_ is what remembers the last value sent.
    shadeThreshold_ = t;
  }
  SendFloat(u_fpToonShadeThreshold, variety ? a.fpToonShadeThreshold : 0.5f);
  SendFloat(u_fpToonShadeBrightness, variety ? a.fpToonShadeBrightness : 0.5f);

  uint32_t backMul = 0, backAdd = 0;
  if (a.nExFlags & shadingExBackLight) {
    const float w = std::round(a.fpBackLight * 256.0f);
    // A strength of 0.5 becomes weight 128, and values outside 0 to 1 are clamped. NaN is replaced
    // first because clamp would let it through, and converting it to an integer is undefined.
    const uint32_t weight = static_cast<uint32_t>(std::clamp(std::isnan(w) ? 0.0f : w, 0.0f, 256.0f));
    backMul = ScaleColor(a.colorBackLight.rgbMul, weight);
    backAdd = ScaleColor(a.colorBackLight.rgbAdd, weight);
  }
  // Both colours are sent when either one changes, and the remembered values are updated with
  // them, so the pair stays consistent.
  if (backMul != backLightMul_ || backAdd != backLightAdd_) {
    SendColor(u_vMaterialBackLightMul, backMul, true);
    SendColor(u_vMaterialBackLightAdd, backAdd, true);
    backLightMul_ = backMul;
    backLightAdd_ = backAdd;
  }
  const bool rim = (a.nExFlags & shadingExRimLight) != 0;
  SendFloat(u_fMaterialRimLight, rim ? a.fpRimLight : 0.0f);
  SendFloat(u_fMaterialRimDeepness, rim ? a.fpRimLightDeepness : 0.1f);
  SendColor(u_vMaterialRimColor, rim ? a.rgbRimLightColor : 0xFFFFFF);

  // A surface without drop shadows overwrites all six entries with -1. shadowEntriesSent_ records
  // this, so the next surface that takes shadows sends the real entries again, and neighbours of
  // the same kind send nothing.
  if (f & shadingNoDropShadow) {
    if (shadowEntriesSent_) {
      const GLint none[6] = {-1, -1, -1, -1, -1, -1};
      glUniform1iv(uniformLocations_[u_iEnableShadowmap], 6, none);
      mglCheckGLError("glUniform1iv");
      shadowEntriesSent_ = false;
    }
  } else if (!shadowEntriesSent_) {
    SendShadowEntries();
  }

  // Texture slots on the units after the custom textures.
  uint64_t entry = GetTextureCount() + (vertexTexture ? 1 : 0);
  // The unit is worked out anew at each call, and entry advances only after a slot has bound a
  // texture. An empty slot therefore leaves its unit to the next one.
  const auto nextUnit = [&]() { return static_cast<int32_t>(GetCustomTextureUnit(entry)); };
  const S3DMaterial::TextureLayer *layer = nullptr;

  // The main texture has unit 0 to itself and does not advance entry.
  MGLImageObject *mainImage = (f & shadingTextureMapping) ? LayerImage(surface, textureDiffusion, &layer) : nullptr;
  BindSlot(slotMaterial, 0, mainImage, f, (f & shadingTextureMapping) != 0);
  SetBlendFunction(f);

  MGLImageObject *environment = nullptr;
  uint32_t environmentType = 0;
  // The shared environment image takes precedence over the surface's own layer. With neither flag
  // set the type stays 0, and the slot is released.
  if (f & shadingGEnvironmentMapping) {
    environment = environmentImage_;
    environmentType = environmentType_;
  } else if (f & shadingEnvironmentMapping) {
    environment = LayerImage(surface, textureEnvironment, nullptr);
    environmentType = 2;
  }
  if (BindSlot(slotEnvironment, nextUnit(), environment, f, environmentType != 0)) {
    const bool cube = slots_[slotEnvironment].target == GL_TEXTURE_CUBE_MAP;
    SendInt(u_typeEnvironmentMapping, cube ? 3 : static_cast<int32_t>(environmentType), true);
    ++entry;
  }
  // The matrix is compared with the last one sent and uploaded only while an environment is bound.
  // A change made without one stays pending until a later material binds an environment.
  if (slots_[slotEnvironment].image != nullptr &&
      std::memcmp(environmentMatrix_, environmentMatrixSent_, sizeof(environmentMatrix_)) != 0) {
    UploadUniformMatrix3(uniformLocations_[u_mat3EnvironmentMapping], 1, environmentMatrix_);
    std::memcpy(environmentMatrixSent_, environmentMatrix_, sizeof(environmentMatrix_));
  }
  // The render state has to offer a refraction type as well; with type 0 the material's flag alone
  // binds nothing.
  const bool refraction = (f & shadingRefractEnvMapping) && renderState.refractionType != 0;
  if (BindSlot(slotRefraction, nextUnit(), refraction ? renderState.viewportImage : nullptr, f, refraction)) {
    SendInt(u_typeEnvironmentRefraction, static_cast<int32_t>(renderState.refractionType), true);
    SendFloat(u_fpRefractionRatio, a.fpRefraction);
    SendFloat(u_fpRefractionParam, renderState.refractionRatio);
    ++entry;
  }
  const bool viewportDepth = refraction && renderState.refractionType == 4;
  if (const void *depth = BindSlot(slotViewportDepth, nextUnit(), viewportDepth ? renderState.viewportDepth : nullptr,
                                   f, viewportDepth)) {
    const auto *resource = static_cast<const MGLOpenGLTextureBuffer::GLResource *>(depth);
    // The size of one texel in texture coordinates. A width or height of 0 counts as 1 to keep the
    // division defined.
    const float unitSize[2] = {1.0f / static_cast<float>(resource->description.width ? resource->description.width : 1),
                               1.0f / static_cast<float>(resource->description.height ? resource->description.height : 1)};
    SendFloats(u_vViewportUnit, unitSize, 2);
    ++entry;
  }
  struct LayerSlot {
    int slot;
    uint64_t flag;
    uint32_t kind;
  };
  // The order of the rows is the order in which units are handed out.
  static const LayerSlot kLayerSlots[] = {{slotLuminous, shadingLuminousTexture, textureLuminous},
                                          {slotAlpha, shadingAlphaTexture, textureAlpha},
                                          {slotNormal, shadingNormalTexture, textureNormal},
                                          {slotHeight, shadingHeightTexture, textureHeight},
                                          {slotSpecular, shadingSpecularMapping, textureSpecular},
                                          {slotGlobalAO, shadingGlobalAOLightmap, textureGlobalAO}};
  for (const LayerSlot &row : kLayerSlots) {
    const bool on = (f & row.flag) != 0;
    MGLImageObject *image = on ? LayerImage(surface, row.kind, &layer) : nullptr;
    if (!BindSlot(row.slot, nextUnit(), image, f, on)) {
      // With the alpha layer switched off, coefficient 1 and base 0 are the neutral pair for a
      // scale and an offset.
      if (row.slot == slotAlpha && !on) {
        SendFloat(u_fpAlphaCoefficient, 1.0f);
        SendFloat(u_fpAlphaBase, 0.0f);
      }
      continue;
    }
    ++entry;
    switch (row.slot) {
      case slotLuminous:
        // Compared with the cached strength so that changes below 0.01 are not sent. Releasing the
        // slot sends 0, so a layer that comes back is measured against that.
        if (std::fabs(cache_[u_fpLuminousTexture].v[0] - layer->apply) >= 0.01f) SendFloat(u_fpLuminousTexture, layer->apply, true);
        break;
      case slotAlpha:
        SendFloat(u_fpAlphaCoefficient, layer->apply);
        SendFloat(u_fpAlphaBase, layer->param1);
        break;
      case slotNormal:
        if (std::fabs(cache_[u_fpNormalTexture].v[0] - layer->apply) >= 0.01f) SendFloat(u_fpNormalTexture, layer->apply, true);
        break;
      // The height uniform combines two layer values: an apply of 0.5 and a param1 of 4 give 2.
      case slotHeight: SendFloat(u_fpBumpHeight, layer->apply * layer->param1); break;
      default: break;
    }
  }
  // Filtering and wrapping are stored in the texture object, and another material may have set
  // them differently for the same texture. They are therefore set again here for each slot in use.
  for (int i = 0; i < kTextureSlotCount; ++i) {
    if (slots_[i].image == nullptr) continue;
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(slots_[i].unit));
    mglCheckGLError("glActiveTexture(GL_TEXTUREx)");
    const auto *resource = static_cast<const MGLOpenGLTextureBuffer::GLResource *>(slots_[i].texture);
    // The environment, refraction and depth slots ignore the material's smoothing and tiling
    // flags: they follow the resource's smooth setting and clamp at the edge.
    const bool fixed = i == slotEnvironment || i == slotRefraction || i == slotViewportDepth;
    const bool linear = renderState.allowSmoothing && resource->smooth &&
                        (fixed || (f & shadingTextureSmoothing) != 0);
    const bool repeat = !fixed && ((f & shadingTextureTiling) != 0 || resource->tiling);
    SetTextureFiltering(linear, i != slotRefraction && resource->mipmapsMade, repeat, slots_[i].target);
  }
  glActiveTexture(GL_TEXTURE0);
  mglCheckGLError("glActiveTexture(GL_TEXTURE0)");
  // The next unit that no slot has taken is named for later uploads, so that they do not displace
  // a texture bound above.
  if (context) context->SetUploadTextureUnit(static_cast<uint32_t>(nextUnit()));
}

}  // namespace MovenaGL
