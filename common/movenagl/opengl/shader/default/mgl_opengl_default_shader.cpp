// The default shader object: variants, locations, program binaries and the uniform cache.
#include "common/movenagl/opengl/shader/default/mgl_opengl_default_shader.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "common/movenagl/opengl/device/gl_check.h"
#include "common/movenagl/opengl/device/mgl_opengl_context.h"
#include "common/movenagl/opengl/shader/default/default_shader_limits.h"
#include "common/movenagl/opengl/shader/default/default_shader_sources.h"
#include "common/movenagl/opengl/shader/s3d_shader_binary.h"
#include "system/graphics/graphics_hooks.h"

namespace MovenaGL {

// A variant starts as define lines and the maxBone, morphing and instancing fields, which the
// selection methods cut down together so that the source and the draw code agree. Once the program
// is linked, or restored from a binary that carries the same fields, its names are resolved into
// location tables indexed by the header's enums. Uniform sends then pass through one cache entry
// per uniform, so an unchanged value costs no GL call, and enabled attribute arrays are tracked by
// group so they can be switched off together. The glUniform calls act on the current program, so
// this one must be current whenever a value is sent.
BSL_IMPLEMENT_RUNTIME_CLASS(MGLOpenGLDefaultShader, "MovenaGL::MGLOpenGLDefaultShader", MGLOpenGLShaderProgram)

const char *const MGLOpenGLDefaultShader::kAttributeNames[kAttributeCount] = {
    "a_vVertexPosition", "a_vVertexNormal", "a_vVertexMappingX", "a_vVertexMappingY", "a_vTextureCoord",
    "a_vVertexMulColor", "a_vVertexAddColor", "a_vMorphPosition", "a_vMorphNormal", "a_vMorphMappingX",
    "a_vMorphMappingY", "a_vMorphTextureCoord", "a_vMorphMulColor", "a_vMorphAddColor", "a_vVertexBoneWeight0",
    "a_vVertexBoneWeight4", "a_vVertexBoneWeight8", "a_vVertexBoneWeight12", "a_matInstancingModelView0",
    "a_matInstancingModelView1", "a_matInstancingModelView2", "a_vInstancingMulColor", "a_vInstancingAddColor",
    "a_mat4VertexModelView"};

// The order must match the Uniform enum, because LookUpLocations and the cache use the same index
// for both. The spellings must match the shader source letter for letter, "Triming" and "Maping"
// included: an unknown name yields location -1, and GL then ignores its sends without an error.
const char *const MGLOpenGLDefaultShader::kUniformNames[kUniformCount] = {
    "u_mat4PerspectiveView", "u_mat4CameraView", "u_mat3CameraViewForNormal", "u_mat4ICameraView",
    "u_mat3ICameraViewForNormal", "u_mat4ModelView", "u_mat3ModelViewForNormal", "u_fpInverseNormal",
    "u_fpBorderOffset", "u_fpMorphApplication", "u_nBoneCount", "u_mat3BoneRotation", "u_vBoneTranslate",
    "u_samplerVertex", "u_vVertexTextureScale", "u_bVertexMorphing", "u_bVertexBoneInstance",
    "u_yVertexMorphingFirst", "u_yNormalMorphingFirst", "u_yVertexMorphingStride", "u_yVertexMorphingInstance",
    "u_xVertexMorphingInstanceStride", "u_yVertexBoneWeight", "u_yVertexBoneIndex", "u_yVertexBoneMatrix",
    "u_yVertexBoneMatrixStride", "u_yVertexExAttrElements", "u_xVertexExAttrStride", "u_vLightAmbientColor",
    "u_vLightAmbientColorMul", "u_countLight", "u_typeLighting", "u_vLightColor", "u_fpLightBrightness",
    "u_fpLightAttenuationPower", "u_vLightPosition", "u_vLightDirection", "u_fpLightAngle", "u_fpLightGradation",
    "u_bEnableFog", "u_rgbFogColor", "u_zFogNear", "u_zFogDistance", "u_iEnableShadowmap",
    "u_mat4PerspectiveShadowmap", "u_mat4ModelViewShadowmap", "u_samplerShadowmap", "u_iShadowmapDepthLayer",
    "u_vShadowmapUnit", "u_fpShadowmapFixErrorGap", "u_fpShadowmapVarErrorGap", "u_vEffectMulColor",
    "u_vEffectAddColor", "u_fpEffectAlpha", "u_bMaterialShading", "u_bMaterialToon", "u_bMaterialDoubleSide",
    "u_iMaterialTriming", "u_bMaterialNoFogEffect", "u_bMaterialVertexAlpha", "u_vMaterialMulColor",
    "u_vMaterialAddColor", "u_vMaterialMulShade", "u_vMaterialAddShade", "u_vMaterialSpecularColor",
    "u_fMaterialAmbient", "u_fMaterialDiffusion", "u_fMaterialBackDiffusion", "u_fMaterialSpecular",
    "u_fMaterialSpecularPow", "u_fMaterialAlpha", "u_fMaterialDeepness", "u_fMaterialDeepnessPow",
    "u_fMaterialReflection", "u_fMaterialEmission", "u_vMaterialBackLightMul", "u_vMaterialBackLightAdd",
    "u_cosShadeCoefficient", "u_fpToonShadeThreshold", "u_fpToonShadeBrightness", "u_fMaterialRimLight",
    "u_fMaterialRimDeepness", "u_vMaterialRimColor", "u_bMaterialTexture", "u_samplerMaterialTexture",
    "u_vMaterialTextureScale", "u_vMaterialTextureBase", "u_fpLuminousTexture", "u_samplerLuminousTexture",
    "u_vLuminousTextureScale", "u_vLuminousTextureBase", "u_typeEnvironmentMapping",
    "u_typeEnvironmentRefraction", "u_fpRefractionRatio", "u_fpRefractionParam", "u_samplerEnvironmentCube",
    "u_samplerEnvironmentMapping", "u_samplerViewportMapping", "u_samplerViewportDepth", "u_vViewportUnit",
    "u_mat3EnvironmentMapping", "u_vEnvMapingTextureScale", "u_vEnvMapingTextureBase", "u_fpNormalTexture",
    "u_samplerNormalTexture", "u_vNormalTextureScale", "u_vNormalTextureBase", "u_fpBumpHeight",
    "u_samplerHeightTexture", "u_vHeightTextureScale", "u_vHeightTextureBase", "u_bMaterialAlphaTexture",
    "u_fpAlphaCoefficient", "u_fpAlphaBase", "u_samplerAlphaMapping", "u_vAlphaMapingTextureScale",
    "u_vAlphaMapingTextureBase", "u_bMaterialSpecularTexture", "u_samplerSpecularTexture",
    "u_vSpecularTextureScale", "u_vSpecularTextureBase", "u_bMaterialGlobalAOTexture", "u_samplerGlobalAOTexture"};

namespace {

// The identity is its own transpose, so it can seed the matrices kept by rows and the one kept by
// columns alike.
constexpr float kIdentity16[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

void AppendDefineLine(SSystem::SString *source, const char *line) {
  *source += line;
  *source += "\r\n";
}

}  // namespace

// The tops 16, 4 and 6 are the ones LoadProgramBinary accepts. A setting of 20 bones gives 16, and
// a negative one gives 0.
DefaultShaderLimits mglDefaultShaderLimits() {
  const BVSMovena2::OpenGLSettings &s = BVSMovena2::GetOpenGLSettings();
  // Clamping happens while the value is still signed; cast first, -1 would become a huge count and
  // end up at the top instead of at 0.
  const auto within = [](int64_t value, int64_t top) {
    return static_cast<uint64_t>(std::clamp<int64_t>(value, 0, top));
  };
  return {within(s.limitBone, 16), within(s.limitLight, 4), within(s.limitShadowmap, 6)};
}

namespace {
// Counting from 1 keeps GetVertexArrayKey from returning a null pointer, and the atomic step gives
// shaders constructed on different threads different keys.
std::atomic<uint64_t> nextVertexArrayKey{1};
}  // namespace

MGLOpenGLDefaultShader::MGLOpenGLDefaultShader(MGLOpenGLContext *owner)
    : MGLOpenGLShaderProgram(owner), vertexArrayKey_(nextVertexArrayKey.fetch_add(1)) {
  SetMaxAnisotropy(4.0f);
  // -1 means "not in the program": glUniform calls ignore it and DisableVertexAttributes skips it,
  // so both tables are harmless until LookUpLocations fills them.
  std::fill(std::begin(attributeLocations_), std::end(attributeLocations_), -1);
  std::fill(std::begin(uniformLocations_), std::end(uniformLocations_), -1);
  std::memcpy(perspective_, kIdentity16, sizeof(perspective_));
  std::memcpy(camera_, kIdentity16, sizeof(camera_));
  std::memcpy(modelView_, kIdentity16, sizeof(modelView_));
  std::memcpy(modelViewColumns_, kIdentity16, sizeof(modelViewColumns_));
  // The values the program start sends.
  const float one3[3] = {1, 1, 1};
  // Only the values are set and the entries stay invalid. GetCachedUniform already reads white and
  // opaque, yet the first real send still reaches GL.
  std::memcpy(cache_[u_vEffectMulColor].v, one3, sizeof(one3));
  cache_[u_fpEffectAlpha].v[0] = 1.0f;
  // Without this back pointer the end of a slot's image would go unheard, and the material applied
  // last would still be taken as bound.
  for (TextureSlot &slot : slots_) slot.image.program = this;
}

MGLOpenGLDefaultShader::~MGLOpenGLDefaultShader() = default;

// The downcast holds because only SlotImage's constructor passes this callback. ForgetMaterial
// changes two fields and makes no GL call.
void MGLOpenGLDefaultShader::SlotImage::Ended(void *, MGLImageEndWatch *watch) {
  if (MGLOpenGLDefaultShader *program = static_cast<SlotImage *>(watch)->program) program->ForgetMaterial();
}

// Resets the record only; nothing is unbound in GL here. The image's program pointer is left
// alone, so the slot still reports the end of whatever it binds next.
void MGLOpenGLDefaultShader::TextureSlot::Clear() {
  unit = 0;
  target = GL_TEXTURE_2D;
  image = nullptr;
  texture = nullptr;
  std::fill(std::begin(rect), std::end(rect), 0);
  offset[0] = offset[1] = 0.0f;
  byteTexels = false;
}

// --- Variants ---

void MGLOpenGLDefaultShader::SelectBoneVariant(SSystem::SString *source, uint64_t n) {
  // With a vertex texture the limit is 4 whatever count was requested, and no define is written.
  if (vertexTexture) {
    maxBone = 4;
    return;
  }
  struct BoneStep {
    uint64_t low, high, limit;
    const char *line;
  };
  static const BoneStep kSteps[] = {{0, 0, 0, "#define _DISABLE_BONE_OVER_0 1"},
                                    {1, 4, 4, "#define _DISABLE_BONE_OVER_4 1"},
                                    {5, 8, 8, "#define _DISABLE_BONE_OVER_8 1"},
                                    {9, 12, 12, "#define _DISABLE_BONE_OVER_12 1"}};
  // The limit only ever goes down. A request for 6 bones falls in the 5 to 8 row: with maxBone 16
  // it writes the OVER_8 line and sets 8, while with maxBone already 4 it writes nothing. Requests
  // of 13 or more match no row and leave maxBone as it is.
  for (const BoneStep &step : kSteps) {
    if (n < step.low || n > step.high) continue;
    if (maxBone > step.limit) {
      AppendDefineLine(source, step.line);
      maxBone = step.limit;
    }
    return;
  }
}

void MGLOpenGLDefaultShader::FitVertexAttributeBudget(SSystem::SString *source) {
  MGLOpenGLContext *context = GetOwner();
  // A shader without a context counts as having no attributes at all.
  const int64_t available = context ? context->GetLimits().maxVertexAttributes : 0;
  if (vertexTexture) {
    // Morph attributes are given up in both branches, but only the fallback writes
    // _DISABLE_MORPHING; while the vertex texture stays, morph data can come from there.
    morphing = false;
    if (available > 9) {
      instancing = true;
      AppendDefineLine(source, "#define _ENABLE_INSTANCING 1");
      AppendDefineLine(source, "#define _ENABLE_VT_INSTANCING 1");
    } else {
      vertexTexture = false;
      instancing = false;
      if (maxBone != 0) {
        AppendDefineLine(source, "#define _DISABLE_BONE_OVER_0 1");
        maxBone = 0;
      }
      AppendDefineLine(source, "#define _DISABLE_MORPHING 1");
    }
    return;
  }
  // Each attribute carries four bone weights, rounded up, so 5 bones take two.
  const int64_t bones = static_cast<int64_t>((maxBone + 3) / 4);
  // With everything on and 16 bones this is 5 + 5 + 5 + 4 = 19. On a device with 16 attributes,
  // dropping morphing brings it to 14, which fits, so instancing and all the bones survive.
  int64_t need = 5 + (morphing ? 5 : 0) + (instancing ? 5 : 0) + bones;
  bool fits = need <= available;
  if (!fits && morphing) {
    morphing = false;
    AppendDefineLine(source, "#define _DISABLE_MORPHING 1");
    need -= 5;
    fits = need <= available;
  }
  if (!fits && available <= 9 && instancing) {
    instancing = false;
    need -= 5;
    if (need > available) return;
    fits = true;
  }
  if (!fits) {
    // What is left for bone weights once the other inputs are paid for. With 12 available,
    // instancing on and 16 bones, need is 14 after morphing went, so free is 12 - 10 = 2 and the
    // bones are cut to 8.
    const int64_t free = available - (need - bones);
    struct BoneCut {
      int64_t free;
      uint64_t limit;
      const char *line;
    };
    static const BoneCut kCuts[] = {{1, 4, "#define _DISABLE_BONE_OVER_4 1"},
                                    {2, 8, "#define _DISABLE_BONE_OVER_8 1"},
                                    {3, 12, "#define _DISABLE_BONE_OVER_12 1"}};
    if (free <= 0) {
      if (maxBone != 0) {
        AppendDefineLine(source, "#define _DISABLE_BONE_OVER_0 1");
        maxBone = 0;
      }
    } else {
      // As long as maxBone is at most 16, free can only be 1, 2 or 3 here: bones take at most four
      // attributes, and a free count of four would have fitted.
      for (const BoneCut &cut : kCuts) {
        if (free == cut.free && maxBone > cut.limit) {
          AppendDefineLine(source, cut.line);
          maxBone = cut.limit;
        }
      }
    }
    need = (need - bones) + static_cast<int64_t>((maxBone + 3) / 4);
    if (need > available) {
      instancing = false;
      return;
    }
  }
  // Written last because the steps above may still withdraw instancing, and an appended line is
  // not taken back.
  if (instancing) AppendDefineLine(source, "#define _ENABLE_INSTANCING 1");
}

// Indices 0 and 1 give units 2 and 3, and index 2 gives 5, so units 0, 1 and 4 are never handed
// out for a valid index. That leaves 0 free to answer an index above 31.
uint32_t MGLOpenGLDefaultShader::GetCustomTextureUnit(uint64_t index) const {
  if (index > 31) return 0;
  return static_cast<uint32_t>(index < 2 ? index + 2 : index + 3);
}

// Needs a linked program, and must run again after each link or binary load, since locations
// belong to that link. Each entry is reset first, so without a program the tables hold -1 rather
// than stale locations.
void MGLOpenGLDefaultShader::LookUpLocations() {
  const GLuint program = GetProgramName();
  for (int i = 0; i < kAttributeCount; ++i) {
    attributeLocations_[i] = -1;
    if (program == 0) continue;
    attributeLocations_[i] = glGetAttribLocation(program, kAttributeNames[i]);
    mglCheckGLError("glGetAttribLocation");
  }
  for (int i = 0; i < kUniformCount; ++i) {
    uniformLocations_[i] = -1;
    if (program == 0) continue;
    uniformLocations_[i] = glGetUniformLocation(program, kUniformNames[i]);
    mglCheckGLError("glGetUniformLocation");
  }
  LookUpShadowSampler();
}

// kFirst and kCount run parallel to AttributeGroup and rely on each group's members being adjacent
// in the Attribute enum. Together they cover all 24 entries once, so a new attribute needs its
// group's count or start adjusted.
void MGLOpenGLDefaultShader::DisableVertexAttributes() {
  static const int kFirst[kGroupCount] = {a_vVertexPosition,    a_vMorphPosition,     a_vVertexBoneWeight0,
                                          a_vVertexBoneWeight4, a_vVertexBoneWeight8, a_vVertexBoneWeight12,
                                          a_matInstancingModelView0, a_mat4VertexModelView};
  static const int kCount[kGroupCount] = {7, 7, 1, 1, 1, 1, 5, 1};
  for (int g = 0; g < kGroupCount; ++g) {
    if (!groups_[g]) continue;
    for (int a = kFirst[g]; a < kFirst[g] + kCount[g]; ++a) {
      // Cast to GLuint, -1 would become a huge index and raise a GL error.
      if (attributeLocations_[a] < 0) continue;
      // A matrix input takes one location a column.
      const GLuint columns = a == a_mat4VertexModelView ? 4 : 1;
      for (GLuint k = 0; k < columns; ++k) {
        glDisableVertexAttribArray(static_cast<GLuint>(attributeLocations_[a]) + k);
        mglCheckGLError("glDisableVertexAttribArray");
      }
    }
    // Clearing the flag makes a second call free of GL work until a draw marks the group again.
    groups_[g] = false;
  }
}

// --- Program binary ---

int32_t MGLOpenGLDefaultShader::SaveProgramBinary(S3DShaderBinary *binary) {
  // Any failure of the base class is reported as 1, and no variant property is added to the
  // binary.
  if (MGLOpenGLShaderProgram::SaveProgramBinary(binary) != 0) return 1;
  binary->SetIntegerProperty(L"max_light", static_cast<int64_t>(maxLight));
  binary->SetIntegerProperty(L"max_bone", static_cast<int64_t>(maxBone));
  binary->SetIntegerProperty(L"shadowmapping", static_cast<int64_t>(shadowMapping));
  binary->SetIntegerProperty(L"morphing", morphing ? 1 : 0);
  binary->SetIntegerProperty(L"instancing", instancing ? 1 : 0);
  return 0;
}

int32_t MGLOpenGLDefaultShader::LoadProgramBinary(S3DShaderBinary *binary, MGLCompileListener *listener) {
  if (binary == nullptr) return 1;
  // The cache file is outside input: a variant the program start cannot feed is refused
  // before any GL work, and the caller builds the shader anew.
  const int64_t lights = binary->GetIntegerProperty(L"max_light", 4);
  const int64_t bones = binary->GetIntegerProperty(L"max_bone", 16);
  const int64_t shadows = binary->GetIntegerProperty(L"shadowmapping", 6);
  // The test is made on signed values; after the casts below, a stored -1 would be an enormous
  // count.
  if (lights < 0 || lights > 4 || bones < 0 || bones > 16 || shadows < 0 || shadows > 6) return 1;
  const int32_t result = MGLOpenGLShaderProgram::LoadProgramBinary(binary, listener);
  if (result != 0) return result;
  // The fields change only once the base load has succeeded, so a refused or failed load leaves
  // the variant parameters as they were.
  maxLight = static_cast<uint64_t>(lights);
  maxBone = static_cast<uint64_t>(bones);
  shadowMapping = static_cast<uint64_t>(shadows);
  morphing = binary->GetIntegerProperty(L"morphing", 1) != 0;
  instancing = binary->GetIntegerProperty(L"instancing", 1) != 0;
  LookUpLocations();
  return 0;
}

// --- Program changes ---

void MGLOpenGLDefaultShader::RestoreDrawState() {
  // Only forgets the applied material, so the next one binds its textures again; ReleaseDrawState
  // instead applies a null material.
  materialSurface_ = nullptr;
  materialFlags_ = 0;
  DisableVertexAttributes();
  if (MGLOpenGLContext *context = GetOwner()) context->UnbindVertexBuffer();
  MGLOpenGLShaderProgram::RestoreDrawState();
}

void MGLOpenGLDefaultShader::ReleaseDrawState() {
  DisableVertexAttributes();
  if (MGLOpenGLContext *context = GetOwner()) context->UnbindVertexBuffer();
  SetMaterial(nullptr, false, 0, 0);
}

// --- Uniform cache ---

void MGLOpenGLDefaultShader::SendFloats(int uniform, const float *values, int n, bool always) {
  CacheEntry &entry = cache_[uniform];
  // The comparison is by bytes, so 0.0 and -0.0 count as different and are sent. It covers just
  // the first n floats, so a uniform should be sent with the same n each time, from 1 to 4.
  if (!always && entry.valid && std::memcmp(entry.v, values, sizeof(float) * static_cast<size_t>(n)) == 0) return;
  // The value is stored even when the location is -1, so GetCachedUniform also answers for
  // uniforms this variant compiled out.
  std::memcpy(entry.v, values, sizeof(float) * static_cast<size_t>(n));
  entry.valid = true;
  const GLint location = uniformLocations_[uniform];
  switch (n) {
    case 1:
      glUniform1f(location, values[0]);
      mglCheckGLError("glUniform1f");
      break;
    case 2:
      glUniform2f(location, values[0], values[1]);
      mglCheckGLError("glUniform2f");
      break;
    case 3:
      glUniform3f(location, values[0], values[1], values[2]);
      mglCheckGLError("glUniform3f");
      break;
    default:
      glUniform4f(location, values[0], values[1], values[2], values[3]);
      mglCheckGLError("glUniform4f");
      break;
  }
}

// Integers share the float cache, which is how HasNoFogMaterial can read a flag. Values must stay
// within 16777216 either way, the range where a float tells all integers apart.
void MGLOpenGLDefaultShader::SendInt(int uniform, int32_t value, bool always) {
  CacheEntry &entry = cache_[uniform];
  const float asFloat = static_cast<float>(value);
  if (!always && entry.valid && entry.v[0] == asFloat) return;
  entry.v[0] = asFloat;
  entry.valid = true;
  glUniform1i(uniformLocations_[uniform], value);
  mglCheckGLError("glUniform1i");
}

// Takes 0xRRGGBB and ignores the top byte: 0xFF8000 is sent as 1.0, about 0.502 and 0.0.
void MGLOpenGLDefaultShader::SendColor(int uniform, uint32_t rgb, bool always) {
  const float c[3] = {static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
                      static_cast<float>(rgb & 0xFF) / 255.0f};
  SendFloats(uniform, c, 3, always);
}

void MGLOpenGLDefaultShader::UnbindUnit(uint32_t unit) {
  MGLOpenGLContext *context = GetOwner();
  if (context == nullptr || unit > 31) return;
  MGLOpenGLContext::TextureUnitRecord &record = context->GetTextureUnit(unit);
  glActiveTexture(GL_TEXTURE0 + unit);
  mglCheckGLError("glActiveTexture(GL_TEXTUREx)");
  // GL keeps a separate binding per target on each unit, so the recorded target must be used:
  // unbinding GL_TEXTURE_2D would leave a cube map in place. The record is therefore reset only
  // afterwards.
  glBindTexture(record.target, 0);
  mglCheckGLError("glBindTexture(GL_TEXTURE_2D)");
  record.texture = nullptr;
  record.target = GL_TEXTURE_2D;
}

void MGLOpenGLDefaultShader::ParkCubeSampler() {
  MGLOpenGLContext *context = GetOwner();
  const int32_t units = context ? context->GetLimits().textureImageUnits : 0;
  // 16 units give unit 15, and 48 are capped to give 31, the highest unit UnbindUnit accepts. With
  // one unit or no context the sampler goes to 0.
  SendInt(u_samplerEnvironmentCube, units > 1 ? std::min(units, 32) - 1 : 0);
}

// --- Stage piece orders ---

namespace {
// Rows are chosen by ModeRow. The second member is the number of pieces listed and must change
// along with the list.
constexpr DefaultShaderStagePieces kVertexPieces[3] = {
    {{2, 3, 4, 13}, 4}, {{2, 3, 8, 10, 4, 13}, 6}, {{1, 2, 3, 4, 5}, 5}};
constexpr DefaultShaderStagePieces kFragmentPieces[3] = {
    {{6, 3, 7, 14}, 4}, {{6, 3, 7, 8, 9, 14}, 6}, {{1, 6, 3, 7, 8, 9, 10, 11}, 8}};
// Bit 2 wins over bit 1, so mode 3 takes row 2, and a mode with neither bit, such as 4, takes row
// 0. No mode can index past the three rows.
int32_t ModeRow(int32_t mode) { return (mode & 2) ? 2 : (mode & 1) ? 1 : 0; }
}  // namespace

DefaultShaderStagePieces mglDefaultShaderVertexPieces(int32_t mode) { return kVertexPieces[ModeRow(mode)]; }
DefaultShaderStagePieces mglDefaultShaderFragmentPieces(int32_t mode) { return kFragmentPieces[ModeRow(mode)]; }
// Only row 2 has a geometry piece; the other rows return a count of 0.
DefaultShaderStagePieces mglDefaultShaderGeometryPieces(int32_t mode) {
  return ModeRow(mode) == 2 ? DefaultShaderStagePieces{{12}, 1} : DefaultShaderStagePieces{{}, 0};
}
// The same order as fragment row 0, except that piece 15 takes the place of 14 at the end.
DefaultShaderStagePieces mglDefaultShaderPlainFragmentPieces() { return {{6, 3, 7, 15}, 4}; }

}  // namespace MovenaGL
