// Program start and the per-draw set-up of the default shader: matrices, lights, shadow maps,
// fog, environment, effect colour and the outline pass.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/opengl/device/gl_check.h"
#include "common/movenagl/opengl/device/mgl_opengl_context.h"
#include "common/movenagl/opengl/device/opengl_settings.h"
#include "common/movenagl/opengl/shader/default/mgl_opengl_default_shader.h"
#include "common/movenagl/opengl/texture/mgl_opengl_texture_buffer.h"
#include "common/movenagl/render/material/s3d_material_flags.h"

namespace MovenaGL {

namespace {

// The identity is its own transpose, so it serves whichever way round a matrix is uploaded.
constexpr float kSetupIdentity16[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Upper-left 3 x 3 of a row-major 4 x 4.
void UpperLeft3(const float *m, float *out) {
  // The fourth column, m[3], m[7] and m[11], is skipped, so the translation is dropped and only
  // rotation and scale are left for normals: out[3..5] comes from m[4..6].
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) out[r * 3 + c] = m[r * 4 + c];
  }
}

// Red is taken from bits 16 to 23 and the top byte is ignored: 0xFF8000 gives 1.0, about 0.502 and
// 0.0.
void ColorToFloats(uint32_t rgb, float *out) {
  out[0] = static_cast<float>((rgb >> 16) & 0xFF) / 255.0f;
  out[1] = static_cast<float>((rgb >> 8) & 0xFF) / 255.0f;
  out[2] = static_cast<float>(rgb & 0xFF) / 255.0f;
}

}  // namespace

// Returns 0 once the program is in use and set up, 1 if it has no name or glUseProgram reports an
// error. Uniforms and the members that mirror them are set side by side. Later setters compare
// against those members and skip equal values, so a default changed here must be changed in both
// places.
int32_t MGLOpenGLDefaultShader::BeginProgram() {
  if (GetProgramName() == 0) return 1;
  MGLOpenGLContext *context = GetOwner();
  // The program must be current before anything below, because glUniform calls write to the
  // current program.
  if (context != nullptr) {
    context->UseShaderProgram(this);
  } else {
    glUseProgram(GetProgramName());
    if (!mglCheckGLError("glUseProgram")) return 1;
  }
  groups_[groupBase] = groups_[groupMorph] = groups_[groupInstancing] = false;
  // Bone groups and weight attributes run in step, so g - groupBone0 is the offset from
  // a_vVertexBoneWeight0. A location of -1 means the linked program has no such attribute, and
  // cast to unsigned it would be an invalid index.
  for (int g = groupBone0; g <= groupBone12; ++g) {
    const GLint location = attributeLocations_[a_vVertexBoneWeight0 + (g - groupBone0)];
    if (location >= 0) {
      glDisableVertexAttribArray(static_cast<GLuint>(location));
      mglCheckGLError("glDisableVertexAttribArray");
    }
    groups_[g] = false;
  }
  // Going through the setters also fills perspective_, camera_ and modelView_, which AdoptViewOf
  // and others rely on as the values last sent.
  SetPerspectiveViewMatrix(kSetupIdentity16);
  SetCameraViewMatrix(kSetupIdentity16);
  SetModelViewMatrix(kSetupIdentity16, false);

  const float zero3[3] = {0, 0, 0};
  const float one3[3] = {1, 1, 1};
  SendFloat(u_fpBorderOffset, 0.0f, true);
  SendFloat(u_fpMorphApplication, 0.0f, true);
  morphWeight_ = 0.0f;
  SendInt(u_nBoneCount, 0, true);
  boneCount_ = 0;
  // Each bone starts with an identity rotation and no translation. The ones stand at elements 0, 4
  // and 8 of each block of nine, so bone 2 sets 18, 22 and 26.
  if (maxBone > 0) {
    std::vector<float> rotations(static_cast<size_t>(maxBone) * 9, 0.0f);
    for (uint64_t b = 0; b < maxBone; ++b) rotations[b * 9] = rotations[b * 9 + 4] = rotations[b * 9 + 8] = 1.0f;
    UploadUniformMatrix3(uniformLocations_[u_mat3BoneRotation], maxBone, rotations.data());
    const std::vector<float> translations(static_cast<size_t>(maxBone) * 3, 0.0f);
    glUniform3fv(uniformLocations_[u_vBoneTranslate], static_cast<GLsizei>(maxBone), translations.data());
    mglCheckGLError("glUniform3fv");
  }
  if (vertexTexture) {
    SendInt(u_samplerVertex, 0, true);
    SendInt(u_bVertexMorphing, 0, true);
    SendInt(u_bVertexBoneInstance, 0, true);
  }
  // Multiply by one, add zero and alpha one leave a colour unchanged. The three members below hold
  // the same state in the form SetEffectColor compares: 0xFFFFFF, 0 and transparency 0.
  SendFloats(u_vEffectMulColor, one3, 3, true);
  SendFloats(u_vEffectAddColor, zero3, 3, true);
  SendFloat(u_fpEffectAlpha, 1.0f, true);
  effectMul_ = 0xFFFFFF;
  effectAdd_ = 0;
  effectTransparency_ = 0;
  SendFloats(u_vLightAmbientColor, zero3, 3, true);
  SendFloats(u_vLightAmbientColorMul, one3, 3, true);
  SendInt(u_countLight, 0, true);
  // Five entries: slots 0 to 3 are for placed lights and slot 4 is for fog, as SetLightEntries
  // fills them.
  const GLint zeroTypes[5] = {0, 0, 0, 0, 0};
  glUniform1iv(uniformLocations_[u_typeLighting], 5, zeroTypes);
  mglCheckGLError("glUniform1iv");
  SendInt(u_bEnableFog, 0, true);
  // -1 marks a shadow entry as off. The array must be filled before SendShadowEntries, which
  // uploads it as it stands.
  for (int32_t &light : shadowLight_) light = -1;
  shadowCount_ = 0;
  SendShadowEntries();
  for (int u : {u_bMaterialShading, u_bMaterialToon, u_iMaterialTriming, u_bMaterialNoFogEffect,
                u_bMaterialVertexAlpha, u_bMaterialDoubleSide}) {
    SendInt(u, 0, true);
  }
  SendFloats(u_vMaterialMulColor, one3, 3, true);
  SendFloats(u_vMaterialAddColor, zero3, 3, true);
  SendFloats(u_vMaterialMulShade, zero3, 3, true);
  SendFloats(u_vMaterialAddShade, zero3, 3, true);
  SendFloats(u_vMaterialSpecularColor, one3, 3, true);
  const struct {
    int uniform;
    float value;
  } kFactorDefaults[] = {{u_fMaterialAmbient, 0},     {u_fMaterialDiffusion, 1},  {u_fMaterialBackDiffusion, 0},
                         {u_fMaterialSpecular, 0},    {u_fMaterialSpecularPow, 1}, {u_fMaterialAlpha, 1},
                         {u_fMaterialDeepness, 0},    {u_fMaterialDeepnessPow, 1}, {u_fMaterialReflection, 0},
                         {u_fMaterialEmission, 0},    {u_fpToonShadeThreshold, 0.5f},
                         {u_fpToonShadeBrightness, 0.5f}, {u_fMaterialRimLight, 0}, {u_fMaterialRimDeepness, 0.1f},
                         {u_fpLuminousTexture, 0},    {u_fpRefractionRatio, 0},   {u_fpRefractionParam, 1},
                         {u_fpNormalTexture, 0},      {u_fpBumpHeight, 0},        {u_fpAlphaCoefficient, 1},
                         {u_fpAlphaBase, 0}};
  for (const auto &row : kFactorDefaults) SendFloat(row.uniform, row.value, true);
  SendFloats(u_vMaterialBackLightMul, zero3, 3, true);
  SendFloats(u_vMaterialBackLightAdd, zero3, 3, true);
  backLightMul_ = backLightAdd_ = 0;
  const float shade[2] = {1.0f, 0.0f};
  glUniform1fv(uniformLocations_[u_cosShadeCoefficient], 2, shade);
  mglCheckGLError("glUniform1fv");
  shadeThreshold_ = 0.0f;
  SendFloats(u_vMaterialRimColor, one3, 3, true);
  SendInt(u_bMaterialTexture, 0, true);
  ForgetUniform(u_samplerEnvironmentCube);
  ParkCubeSampler();
  ParkShadowSampler();
  UnbindUnit(0);
  for (int u : {u_typeEnvironmentMapping, u_typeEnvironmentRefraction, u_bMaterialAlphaTexture,
                u_bMaterialSpecularTexture, u_bMaterialGlobalAOTexture}) {
    SendInt(u, 0, true);
  }
  const float identity3[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  // This upload bypasses the Send helpers, so the copy of what was sent is updated by hand on the
  // next line.
  UploadUniformMatrix3(uniformLocations_[u_mat3EnvironmentMapping], 1, identity3);
  std::memcpy(environmentMatrixSent_, identity3, sizeof(identity3));
  // Light block, vertex texture and texture slots start empty.
  lightCount_ = 0;
  std::memset(lightTypes_, 0, sizeof(lightTypes_));
  lightIndex_.clear();
  vertexTexture_ = nullptr;
  vertexTextureUnit_ = -1;
  for (TextureSlot &slot : slots_) slot.Clear();
  materialSurface_ = nullptr;
  // All bits set, so the stored word differs from that of a material with no flags at all.
  materialFlags_ = ~uint64_t{0};
  return 0;
}

// --- Matrices ---

void MGLOpenGLDefaultShader::SetPerspectiveViewMatrix(const float *matrix) {
  UploadUniformMatrix4(uniformLocations_[u_mat4PerspectiveView], 1, matrix);
  std::memcpy(perspective_, matrix, sizeof(perspective_));
}

// One call keeps four uniforms in agreement: the view matrix, its inverse, and the 3 x 3 part of
// each for normals. Sending the view matrix by another route would leave the other three
// describing the old camera.
void MGLOpenGLDefaultShader::SetCameraViewMatrix(const float *matrix) {
  float normal[9];
  UploadUniformMatrix4(uniformLocations_[u_mat4CameraView], 1, matrix);
  UpperLeft3(matrix, normal);
  UploadUniformMatrix3(uniformLocations_[u_mat3CameraViewForNormal], 1, normal);
  S3DMatrix source;
  S3DMatrix inverse;
  std::memcpy(source.m, matrix, sizeof(source.m));
  S3DMatrix::Inverse(&inverse, &source);
  UploadUniformMatrix4(uniformLocations_[u_mat4ICameraView], 1, inverse.m);
  UpperLeft3(inverse.m, normal);
  UploadUniformMatrix3(uniformLocations_[u_mat3ICameraViewForNormal], 1, normal);
  std::memcpy(camera_, matrix, sizeof(camera_));
}

void MGLOpenGLDefaultShader::SetModelViewMatrix(const float *matrix, bool flipNormals) {
  float normal[9];
  // A program taking vertex model-views reads no model-view uniform.
  if (uniformLocations_[u_mat4ModelView] >= 0) UploadUniformMatrix4(uniformLocations_[u_mat4ModelView], 1, matrix);
  // Both copies are kept even when the uniform is absent, so they stay valid for a program that
  // takes its model-views from vertices.
  std::memcpy(modelView_, matrix, sizeof(modelView_));
  // This is the transpose of the row-major input: the translation at matrix[3], [7] and [11] lands
  // in modelViewColumns_[12], [13] and [14].
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) modelViewColumns_[c * 4 + r] = matrix[r * 4 + c];
  }
  UpperLeft3(matrix, normal);
  UploadUniformMatrix3(uniformLocations_[u_mat3ModelViewForNormal], 1, normal);
  normalSign_ = flipNormals ? -1.0f : 1.0f;
  SendFloat(u_fpInverseNormal, normalSign_, true);
}

// Nothing is sent to GL here. SetBorderPass divides by element 2, so the metrics must be set, with
// a non-zero value there, before an outline is drawn.
void MGLOpenGLDefaultShader::SetViewportMetrics(const float *metrics) {
  std::memcpy(viewportMetrics_, metrics, sizeof(viewportMetrics_));
}

// Takes over the matrices, viewport metrics and render state of another shader, uploading only
// matrices that differ byte for byte. Passing the object itself finds the matrices and state
// equal. This program must be current, since the setters write uniforms.
void MGLOpenGLDefaultShader::AdoptViewOf(const MGLOpenGLDefaultShader &other) {
  if (std::memcmp(perspective_, other.perspective_, sizeof(perspective_)) != 0) {
    SetPerspectiveViewMatrix(other.perspective_);
  }
  if (std::memcmp(camera_, other.camera_, sizeof(camera_)) != 0) SetCameraViewMatrix(other.camera_);
  std::memcpy(viewportMetrics_, other.viewportMetrics_, sizeof(viewportMetrics_));
  const RenderState &s = other.renderState, &r = renderState;
  // The comparison goes field by field, so a field added to RenderState has to be added here too.
  // Otherwise a change in that field alone would count as equal and not be adopted.
  const bool same = r.allowSmoothing == s.allowSmoothing && r.noDepthWrite == s.noDepthWrite &&
                    r.forceToon == s.forceToon && r.forceBorder == s.forceBorder && r.forceEmission == s.forceEmission &&
                    r.meshSurfaceOffset == s.meshSurfaceOffset && r.noDrawBorder == s.noDrawBorder &&
                    r.borderColor == s.borderColor && r.borderThicknessA == s.borderThicknessA &&
                    r.borderThicknessB == s.borderThicknessB && r.cullMode == s.cullMode &&
                    r.depthMode == s.depthMode && r.blendMode == s.blendMode && r.viewportImage == s.viewportImage &&
                    r.viewportDepth == s.viewportDepth && r.refractionType == s.refractionType &&
                    r.refractionRatio == s.refractionRatio;
  if (same) return;
  AdoptRenderState(s);
  // The material applies the render state: the next one is set afresh.
  SetMaterial(nullptr, false, 0, 0);
}

// The answer comes from the cached uniform values, not from the material, so it describes what was
// last sent. Validity is not tested here; BeginProgram sends zero for all four uniforms first.
bool MGLOpenGLDefaultShader::IsPlainMaterial() const {
  // The luminous texture adds nothing at or below 1/256 (the fragment stage's own threshold).
  return cache_[u_bMaterialAlphaTexture].v[0] == 0.0f && cache_[u_fpLuminousTexture].v[0] <= 0.00390625f &&
         cache_[u_iMaterialTriming].v[0] == 0.0f && cache_[u_bMaterialShading].v[0] == 0.0f;
}

// Tells whether the present uniforms, texture and vertex colours allow this program's plainKind_.
// The general kind fits everything; the others are narrowed step by step, cheap uniform checks
// first and the walk over the vertices last.
bool MGLOpenGLDefaultShader::PlainKindFits(const Color3D *vertexColours, uint64_t vertexCount) const {
  if (plainKind_ == plainGeneral) return true;
  // A uniform that has not been recorded counts as a mismatch, so doubt leads to false. Exact
  // float comparison works because the neutral values 0 and 1 are represented exactly.
  const auto holds = [this](int uniform, int n, float value) {
    const CacheEntry &entry = cache_[uniform];
    if (!entry.valid) return false;
    for (int i = 0; i < n; ++i) {
      if (entry.v[i] != value) return false;
    }
    return true;
  };
  // Effect alpha is left out of this common test and is required to be 1 only for
  // plainByteTexelImage further down.
  const bool neutralColour = holds(u_vMaterialMulColor, 3, 1.0f) && holds(u_vMaterialMulShade, 3, 0.0f) &&
                             holds(u_vMaterialAddColor, 3, 0.0f) && holds(u_vMaterialAddShade, 3, 0.0f) &&
                             holds(u_fMaterialAlpha, 1, 1.0f) && holds(u_vEffectMulColor, 3, 1.0f) &&
                             holds(u_vEffectAddColor, 3, 0.0f);
  if (!neutralColour || !cache_[u_bMaterialTexture].valid) return false;
  const bool textured = cache_[u_bMaterialTexture].v[0] != 0.0f;
  // The fill kind is decided by the absence of a texture alone; vertex colours are not examined
  // for it.
  if (plainKind_ == plainNeutralFill) return !textured;
  if (!textured) return false;
  if (plainKind_ == plainByteTexelImage) {
    // Premultiplied texels (flag 1) read from bytes, written unchanged: the renderer has checked
    // that the target holds bytes.
    const TextureSlot &slot = slots_[slotMaterial];
    if (cache_[u_bMaterialTexture].v[0] != 1.0f || slot.image == nullptr || !slot.byteTexels ||
        !holds(u_fpEffectAlpha, 1, 1.0f)) {
      return false;
    }
  }
  // Without vertex colours there is nothing left to rule out. Otherwise one vertex with a non-zero
  // add colour is enough to refuse, and the byte image kind also needs a multiplier with all 32
  // bits set, top byte included. The cost grows with vertexCount.
  if (vertexColours == nullptr) return true;
  for (uint64_t i = 0; i < vertexCount; ++i) {
    if ((vertexColours[i].rgbAdd & 0xFFFFFFu) != 0) return false;
    if (plainKind_ == plainByteTexelImage && vertexColours[i].rgbMul != 0xFFFFFFFFu) return false;
  }
  return true;
}

// --- Lights ---

void MGLOpenGLDefaultShader::SetLightEntries(const Light *entries, uint32_t count) {
  // The sum starts from 0 and the product from 1, so a list without ambient entries sends neutral
  // values.
  float ambient[3] = {0, 0, 0};
  float ambientMul[3] = {1, 1, 1};
  int32_t types[5] = {};
  float colors[15] = {}, brightness[5] = {}, attenuation[5] = {}, positions[15] = {}, directions[15] = {};
  float angles[5] = {}, gradations[5] = {};
  // One element for each input entry, not for each slot. SetShadowMaps uses it to translate an
  // entry's position in the list into its slot; a null list leaves it empty, which rejects any
  // index.
  lightIndex_.assign(entries ? count : 0, -1);
  const auto fill = [&](uint32_t n, const Light &light, int32_t type) {
    types[n] = type;
    ColorToFloats(light.rgbColor, colors + n * 3);
    brightness[n] = light.fpBrightness;
    attenuation[n] = light.fpAttenuationPower;
    std::memcpy(positions + n * 3, light.vecPosition, sizeof(float) * 3);
    const float *d = light.vecDirection;
    // Directions are sent with unit length: (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8). A
    // zero vector is divided by 1 instead, so it stays zero rather than turning into NaN.
    float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (length == 0.0f) length = 1.0f;
    for (int k = 0; k < 3; ++k) directions[n * 3 + k] = d[k] / length;
    angles[n] = light.fpAngle;
    gradations[n] = light.fpGradation;
  };
  uint32_t n = 0;
  // The loop ends when four placed lights are stored, so list order matters: further placed
  // lights, and ambient terms behind the fourth one, are not taken in.
  for (uint32_t i = 0; entries != nullptr && i < count && n < 4; ++i) {
    const Light &light = entries[i];
    float c[3];
    switch (light.typeLight & lightTypeMask) {
      case lightTypeAmbient:
        ColorToFloats(light.rgbColor, c);
        for (int k = 0; k < 3; ++k) ambient[k] += c[k];
        break;
      case lightTypeVector:
      case lightTypePoint:
      case lightTypeSpot:
        fill(n, light, static_cast<int32_t>(light.typeLight & lightTypeMask));
        lightIndex_[i] = static_cast<int32_t>(n);
        ++n;
        break;
      case lightTypeAmbientMul:
        ColorToFloats(light.rgbColor, c);
        for (int k = 0; k < 3; ++k) ambientMul[k] *= c[k];
        break;
      default:
        break;
    }
  }
  lightCount_ = n;
  // Fog gets its own pass over the whole list, because the loop above may have stopped before
  // reaching it. The first fog entry wins, and it is not included in lightCount_.
  for (uint32_t i = 0; entries != nullptr && i < count; ++i) {
    if ((entries[i].typeLight & lightTypeMask) == lightTypeFog) {
      fill(4, entries[i], lightTypeFog);
      break;
    }
  }
  std::memcpy(lightTypes_, types, sizeof(types));
  SendFloats(u_vLightAmbientColor, ambient, 3, true);
  SendFloats(u_vLightAmbientColorMul, ambientMul, 3, true);
  SendInt(u_countLight, static_cast<int32_t>(n), true);
  // All five elements of each array are sent whatever the count is, so zeros overwrite values left
  // in unused slots by an earlier list.
  glUniform1iv(uniformLocations_[u_typeLighting], 5, types);
  mglCheckGLError("glUniform1iv");
  glUniform3fv(uniformLocations_[u_vLightColor], 5, colors);
  mglCheckGLError("glUniform3fv");
  glUniform1fv(uniformLocations_[u_fpLightBrightness], 5, brightness);
  mglCheckGLError("glUniform1fv");
  glUniform1fv(uniformLocations_[u_fpLightAttenuationPower], 5, attenuation);
  mglCheckGLError("glUniform1fv");
  glUniform3fv(uniformLocations_[u_vLightPosition], 5, positions);
  mglCheckGLError("glUniform3fv");
  glUniform3fv(uniformLocations_[u_vLightDirection], 5, directions);
  mglCheckGLError("glUniform3fv");
  glUniform1fv(uniformLocations_[u_fpLightAngle], 5, angles);
  mglCheckGLError("glUniform1fv");
  glUniform1fv(uniformLocations_[u_fpLightGradation], 5, gradations);
  mglCheckGLError("glUniform1fv");
  // Shadow entries name light slots, and those have just been reassigned. Left on, an old entry
  // could shadow the wrong light.
  for (int32_t &light : shadowLight_) light = -1;
  shadowCount_ = 0;
  SendShadowEntries();
  MGLOpenGLContext *context = GetOwner();
  // Units 1 and 4 are the two that SetShadowMaps binds to. Unit 4 exists only where there are at
  // least five units; without a context the count is 0 and neither is touched.
  const int32_t units = context ? context->GetLimits().textureImageUnits : 0;
  if (units > 1) UnbindUnit(1);
  if (units >= 5) UnbindUnit(4);
  glActiveTexture(GL_TEXTURE0);
  mglCheckGLError("glActiveTexture(GL_TEXTURE0)");
}

// Finds out whether the linked program declares its shadow sampler as an array texture.
// SetShadowMaps accepts only images of the matching kind. Every early return leaves the answer at
// false, meaning a plain 2D sampler.
void MGLOpenGLDefaultShader::LookUpShadowSampler() {
  shadowSamplerLayered_ = false;
  const GLuint program = GetProgramName();
  MGLOpenGLContext *context = GetOwner();
  if (program == 0 || uniformLocations_[u_samplerShadowmap] < 0 || context == nullptr ||
      context->GetVersionMajor() < 3) {
    return;
  }
  const GLchar *name = "u_samplerShadowmap";
  GLuint index = GL_INVALID_INDEX;
  glGetUniformIndices(program, 1, &name, &index);
  // An unknown name raises no GL error but yields GL_INVALID_INDEX, so both have to be tested.
  if (!mglCheckGLError("glGetUniformIndices") || index == GL_INVALID_INDEX) return;
  GLint type = 0;
  glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_TYPE, &type);
  if (!mglCheckGLError("glGetActiveUniformsiv")) return;
  shadowSamplerLayered_ = type == GL_SAMPLER_2D_ARRAY;
}

// Sampler uniforms start at unit 0. GL refuses a draw in which samplers of different types share a
// unit, so an array shadow sampler must not stay there beside a 2D one, even while shadows are
// off.
void MGLOpenGLDefaultShader::ParkShadowSampler() {
  MGLOpenGLContext *context = GetOwner();
  if (uniformLocations_[u_samplerShadowmap] < 0 || context == nullptr || context->GetLimits().textureImageUnits <= 1) {
    return;
  }
  glUniform1i(uniformLocations_[u_samplerShadowmap], 1);
  mglCheckGLError("glUniform1i");
}

// Uploads all six entries, not just shadowCount_ of them, so that entries used earlier are
// switched off too.
void MGLOpenGLDefaultShader::SendShadowEntries() {
  glUniform1iv(uniformLocations_[u_iEnableShadowmap], 6, shadowLight_);
  mglCheckGLError("glUniform1iv");
  shadowEntriesSent_ = true;
}

// --- Shadow maps ---

void MGLOpenGLDefaultShader::SetShadowMaps(uint32_t count, const S3DMatrix *views, const int32_t *lights,
                                           const ShadowMapInfo *records, MGLImageObject *const *images) {
  MGLOpenGLContext *context = GetOwner();
  if (context == nullptr || !mglGates().activeTexture || context->GetLimits().textureImageUnits <= 1 || count == 0) {
    return;
  }
  count = count > 6 ? 6 : count;
  uint32_t width = 1, height = 1;
  bool smooth = false, mipmapped = false, tiling = false, cube = false;
  TextureSlot probe;
  // The first image is tried out before anything is sent. If it gives no texture, both shadow
  // units are emptied and the call ends.
  if (images == nullptr || images[0] == nullptr ||
      AcquireTexture(probe, images[0], &width, &height, &smooth, &mipmapped, &tiling, &cube) == nullptr) {
    UnbindUnit(1);
    UnbindUnit(4);
    glActiveTexture(GL_TEXTURE0);
    mglCheckGLError("glActiveTexture(GL_TEXTURE0)");
    return;
  }
  float perspective[6][16] = {};
  float lightSpace[6][16] = {};
  float units[12] = {};
  float fixGap[6] = {}, varGap[6] = {};
  MGLImageObject *lastImage = nullptr;
  const void *lastTexture = nullptr;
  int32_t lastUnit = 0, lastLayer = 0;
  uint32_t lastWidth = 1, lastHeight = 1, distinct = 0;
  for (uint32_t i = 0; i < count; ++i) {
    // Each entry starts as off, so every continue below leaves it off without further work.
    shadowLight_[i] = -1;
    shadowUnit_[i] = 0;
    shadowLayer_[i] = 0;
    const int32_t light = lights ? lights[i] : -1;
    if (light < 0 || static_cast<size_t>(light) >= lightIndex_.size()) continue;
    MGLImageObject *image = images[i];
    // Consecutive entries with the same image are successive layers of it. Images A, A, A, B, B
    // give units 1, 1, 1, 4, 4 and layers 0, 1, 2, 0, 1. What is counted is runs, so A, B, A has
    // three, and entries of a third run stay off.
    if (image != nullptr && image == lastImage && i > 0) {
      lastLayer += 1;
    } else {
      ++distinct;
      lastImage = image;
      lastLayer = 0;
      // Cleared before the image is tried, so that if it fails, later entries repeating the same
      // image are also skipped by the null test after this branch.
      lastTexture = nullptr;
      if (distinct > 2) continue;
      lastUnit = distinct == 1 ? 1 : 4;
      if (image == nullptr) continue;
      TextureSlot slot;
      glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(lastUnit));
      mglCheckGLError("glActiveTexture(GL_TEXTUREx)");
      lastTexture = AcquireTexture(slot, image, &lastWidth, &lastHeight, &smooth, &mipmapped, &tiling, &cube);
      if (lastTexture == nullptr) continue;
      const auto *resource = static_cast<const MGLOpenGLTextureBuffer::GLResource *>(lastTexture);
      // The program reads either the layers of an array texture or one 2D texture: an image of
      // the other kind would read as depth 0, all in shadow, so its entries stay off.
      if ((resource->target == GL_TEXTURE_2D_ARRAY) != shadowSamplerLayered_) {
        lastTexture = nullptr;
        continue;
      }
      // The unit is selected again so that the bind and the parameters below land on it, whichever
      // unit is active after AcquireTexture.
      glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(lastUnit));
      mglCheckGLError("glActiveTexture(GL_TEXTUREx)");
      glBindTexture(resource->target, resource->texture);
      mglCheckGLError("glBindTexture(GL_TEXTURE_2D)");
      glTexParameteri(resource->target, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(resource->filter));
      mglCheckGLError("glTexParameteri(GL_TEXTURE_MIN_FILTER)");
      glTexParameteri(resource->target, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(resource->filter));
      mglCheckGLError("glTexParameteri(GL_TEXTURE_MAG_FILTER)");
      glTexParameteri(resource->target, GL_TEXTURE_WRAP_S, static_cast<GLint>(resource->wrap));
      mglCheckGLError("glTexParameteri(GL_TEXTURE_WRAP_S)");
      glTexParameteri(resource->target, GL_TEXTURE_WRAP_T, static_cast<GLint>(resource->wrap));
      mglCheckGLError("glTexParameteri(GL_TEXTURE_WRAP_T)");
      // The bind was made directly, so the context's record of this unit is brought into line by
      // hand. ResetVertexTexture, for one, reads such records to decide whether a unit needs
      // unbinding.
      MGLOpenGLContext::TextureUnitRecord &record = context->GetTextureUnit(static_cast<uint32_t>(lastUnit));
      record.texture = resource;
      record.target = resource->target;
      width = lastWidth;
      height = lastHeight;
    }
    if (lastTexture == nullptr || distinct > 2) continue;
    const auto *resource = static_cast<const MGLOpenGLTextureBuffer::GLResource *>(lastTexture);
    // A list entry that is not a placed light, such as an ambient one, maps to -1, which leaves
    // this shadow entry off as well.
    shadowLight_[i] = lightIndex_[static_cast<size_t>(light)];
    shadowUnit_[i] = lastUnit;
    shadowLayer_[i] = lastLayer;
    const float textureWidth = resource->description.width ? static_cast<float>(resource->description.width) : 1.0f;
    const float textureHeight = resource->description.height ? static_cast<float>(resource->description.height) : 1.0f;
    // The size of one texel in texture coordinates, 1/1024 for a width of 1024. It is taken from
    // the texture's own description, while the projection below uses the size reported by
    // AcquireTexture. A zero size counts as 1 in both.
    units[i * 2] = 1.0f / textureWidth;
    units[i * 2 + 1] = 1.0f / textureHeight;
    const ShadowMapInfo &info = records[i];
    fixGap[i] = 1.0f - info.fpFixErrorGap;
    varGap[i] = info.fpVarErrorGap;
    const float s = info.zPersScale, n = info.zPersNear, f = info.zPersFar;
    const float w = static_cast<float>(lastWidth ? lastWidth : 1), h = static_cast<float>(lastHeight ? lastHeight : 1);
    float *p = perspective[i];
    // A zero screen distance selects a parallel projection. With s = 2 and w = 1024 the x factor
    // is 4/1024, so x = 256 reaches the edge at 1. Depth n maps to -1 and f to 1, which requires
    // that the two differ.
    if (info.zPersScreen == 0.0f) {
      const float rows[16] = {2 * s / w, 0, 0, 0, 0, -2 * s / h, 0, 0, 0, 0, 2 / (f - n), (n + f) / (n - f), 0, 0, 0, 1};
      std::memcpy(p, rows, sizeof(rows));
    } else {
      // In the perspective case the last row copies z into w. At z = n the third row gives -n,
      // which divided by w = n is -1; at z = f it gives f, hence 1.
      const float k = info.zPersScreen * s;
      const float rows[16] = {2 * k / w, 0, 0, 0, 0, 2 * k / h, 0, 0,
                              0, 0, (f + n) / (f - n), -2 * n * f / (f - n), 0, 0, 1, 0};
      std::memcpy(p, rows, sizeof(rows));
    }
    // Light space: the inverse of the axes (X, Y, ray) around the light's origin, y mirrored.
    const float *X = info.vAxisX, *Y = info.vAxisY, *R = info.vRay;
    // These cross products, divided by the determinant, are the rows of the inverse of a matrix
    // whose columns are X, Y and R. The axes therefore need not be of unit length or at right
    // angles.
    const float yr[3] = {Y[1] * R[2] - Y[2] * R[1], Y[2] * R[0] - Y[0] * R[2], Y[0] * R[1] - Y[1] * R[0]};
    const float rx[3] = {R[1] * X[2] - R[2] * X[1], R[2] * X[0] - R[0] * X[2], R[0] * X[1] - R[1] * X[0]};
    const float xy[3] = {X[1] * Y[2] - X[2] * Y[1], X[2] * Y[0] - X[0] * Y[2], X[0] * Y[1] - X[1] * Y[0]};
    const float d = X[0] * yr[0] + X[1] * yr[1] + X[2] * yr[2];
    // Axes lying in one plane have no inverse. A factor of 0 then collapses the rotation and
    // translation to zero instead of sending infinities or NaN.
    const float r = (d == 0.0f || !std::isfinite(d)) ? 0.0f : 1.0f / d;
    const float *axes[3] = {yr, rx, xy};
    S3DMatrix space{};
    for (int row = 0; row < 3; ++row) {
      const float sign = row == 1 ? -1.0f : 1.0f;
      float t = 0;
      // t is the light's position along this axis, and subtracting it puts the light at the
      // origin. With X = (2, 0, 0), unit Y and R on the other axes and the light at (4, 0, 0), the
      // row is (0.5, 0, 0), t is 2, and the light maps to 0.5 * 4 - 2 = 0. Row 1 negates both
      // parts, so the mirroring happens about the light.
      for (int c = 0; c < 3; ++c) {
        space.m[row * 4 + c] = axes[row][c] * r * sign;
        t += axes[row][c] * r * info.vLight[c];
      }
      space.m[row * 4 + 3] = -t * sign;
    }
    space.m[15] = 1.0f;
    if (views != nullptr) space.Multiply(&views[i]);
    std::memcpy(lightSpace[i], space.m, sizeof(space.m));
  }
  // Entries that ended up off are counted as well, since the arrays are sent by position. Elements
  // from count upwards are not written here; SetLightEntries is what resets all six.
  shadowCount_ = count;
  const GLsizei n = static_cast<GLsizei>(count);
  glUniform1iv(uniformLocations_[u_iEnableShadowmap], n, shadowLight_);
  mglCheckGLError("glUniform1iv");
  shadowEntriesSent_ = true;
  glUniform1iv(uniformLocations_[u_iShadowmapDepthLayer], n, shadowLayer_);
  mglCheckGLError("glUniform1iv");
  // With entry 0 off no unit is recorded for it; the sampler stays parked on the first shadow unit.
  glUniform1i(uniformLocations_[u_samplerShadowmap], shadowUnit_[0] != 0 ? shadowUnit_[0] : 1);
  mglCheckGLError("glUniform1i");
  UploadUniformMatrix4(uniformLocations_[u_mat4PerspectiveShadowmap], count, &perspective[0][0]);
  UploadUniformMatrix4(uniformLocations_[u_mat4ModelViewShadowmap], count, &lightSpace[0][0]);
  glUniform2fv(uniformLocations_[u_vShadowmapUnit], n, units);
  mglCheckGLError("glUniform2fv");
  glUniform1fv(uniformLocations_[u_fpShadowmapFixErrorGap], n, fixGap);
  mglCheckGLError("glUniform1fv");
  glUniform1fv(uniformLocations_[u_fpShadowmapVarErrorGap], n, varGap);
  mglCheckGLError("glUniform1fv");
  glActiveTexture(GL_TEXTURE0);
  mglCheckGLError("glActiveTexture(GL_TEXTURE0)");
}

// --- Fog, environment, effect colour, outline ---

void MGLOpenGLDefaultShader::SetFog(uint32_t color, double nearDepth, double farDepth) {
  SendColor(u_rgbFogColor, color, true);
  SendFloat(u_zFogNear, static_cast<float>(nearDepth), true);
  SendFloat(u_zFogDistance, static_cast<float>(1.0 / (farDepth - nearDepth)), true);
}

void MGLOpenGLDefaultShader::AddImageEndScope(const std::shared_ptr<MGLImageEndScope> &scope) {
  // Every draw of a renderer names its scope: the one named last passes at once, and one of
  // the list only reaches it.
  if (scope == nullptr || scope == lastEndScope_) return;
  lastEndScope_ = scope;
  // Neither pointer ordering before the other means that both share one owner. This works on
  // expired entries without locking them, and a new scope at a reused address is not mistaken for
  // an old one.
  const auto same = [&](const std::weak_ptr<MGLImageEndScope> &known) {
    return !known.owner_before(scope) && !scope.owner_before(known);
  };
  if (std::any_of(endScopes_.begin(), endScopes_.end(), same)) return;
  // Dead entries are dropped only when a new scope is about to be added, which keeps the list from
  // growing over a long run.
  std::erase_if(endScopes_, [](const std::weak_ptr<MGLImageEndScope> &known) { return known.expired(); });
  endScopes_.push_back(scope);
  // Every image holder of the shader has to learn of the scope, so a new member that holds an
  // image belongs in this list as well.
  environmentImage_.AddScope(scope);
  material_.AddScope(scope);
  for (TextureSlot &slot : slots_) slot.image.AddScope(scope);
  renderState.viewportImage.AddScope(scope);
  renderState.viewportDepth.AddScope(scope);
}

// The assignment replaces the two viewport image holders, so the scopes known to this shader are
// added after it; done before, they would go to the holders being overwritten. Expired scopes fail
// to lock and are passed over.
void MGLOpenGLDefaultShader::AdoptRenderState(const RenderState &state) {
  renderState = state;
  for (const std::weak_ptr<MGLImageEndScope> &known : endScopes_) {
    if (std::shared_ptr<MGLImageEndScope> scope = known.lock()) {
      renderState.viewportImage.AddScope(scope);
      renderState.viewportDepth.AddScope(scope);
    }
  }
}

// Only stores the settings; no uniform is sent here. The type is shifted up by one so that 0 can
// mean no image: type 0 is kept as 1.
void MGLOpenGLDefaultShader::SetEnvironmentMapping(MGLImageObject *image, uint32_t type, const float *matrix) {
  environmentImage_ = image;
  environmentType_ = image ? ((type + 1) & 0xFF) : 0;
  // Negates the elements where row plus column is odd, which equals mirroring the y axis both
  // before and after the matrix. The input is read with four floats to a row; a null matrix gives
  // the identity.
  static const float kSigns[9] = {1, -1, 1, -1, 1, -1, 1, -1, 1};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      environmentMatrix_[r * 3 + c] = matrix ? matrix[r * 4 + c] * kSigns[r * 3 + c] : (r == c ? 1.0f : 0.0f);
    }
  }
}

// A null colour stands for the neutral one. Uniforms are sent only when they differ from the
// remembered values, so any other code writing them must update effectMul_ and effectAdd_, as
// SetBorderPass does.
void MGLOpenGLDefaultShader::SetEffectColor(const Color3D *color, int32_t transparency) {
  const uint32_t mul = color ? (color->rgbMul & 0xFFFFFF) : 0xFFFFFF;
  const uint32_t add = color ? (color->rgbAdd & 0xFFFFFF) : 0;
  if (mul != effectMul_) {
    SendColor(u_vEffectMulColor, mul, true);
    effectMul_ = mul;
  }
  if (add != effectAdd_) {
    SendColor(u_vEffectAddColor, add, true);
    effectAdd_ = add;
  }
  // This early return has to stay behind the two colour checks, or a colour change at equal
  // transparency would be lost.
  if (transparency == effectTransparency_) return;
  // Transparency runs from 0, opaque, to 256, invisible: 64 gives 192/256 = 0.75. Negative values
  // are treated as invisible too.
  const float alpha = (transparency >= 256 || transparency < 0) ? 0.0f
                      : transparency == 0 ? 1.0f
                                          : static_cast<float>(256 - transparency) / 256.0f;
  SendFloat(u_fpEffectAlpha, alpha, true);
  effectTransparency_ = transparency;
}

void MGLOpenGLDefaultShader::SetBorderPass(bool on, const SurfaceAttribute *surface, float factor) {
  // Ending the pass does not restore the effect colour. The remembered values still name the
  // outline's colour, so the next SetEffectColor sees the difference and sends its own.
  if (!on) {
    SendFloat(u_fpInverseNormal, 1.0f, true);
    SendFloat(u_fpBorderOffset, 0.0f, true);
    return;
  }
  uint32_t color = renderState.borderColor;
  float a = renderState.borderThicknessA, b = renderState.borderThicknessB;
  // A surface with its own border parameters overrides the colour and both thicknesses together;
  // otherwise all three come from the render state.
  if (surface != nullptr && (surface->nExFlags & shadingExBorderParam)) {
    color = surface->rgbBorderColor;
    a = surface->fpBorderThicknessA;
    b = surface->fpBorderThicknessB;
  }
  // Multiplying by zero and adding the border colour gives a flat outline that no longer depends
  // on the surface colour. The remembered values must follow, or SetEffectColor could skip an
  // update it needs.
  const float zero3[3] = {0, 0, 0};
  SendFloats(u_vEffectMulColor, zero3, 3, true);
  effectMul_ = 0;
  SendColor(u_vEffectAddColor, color & 0xFFFFFF, true);
  effectAdd_ = color & 0xFFFFFF;
  SendFloat(u_fpInverseNormal, -1.0f, true);
  // Only the first thickness is scaled by the viewport metric and the factor; the second is added
  // as it is. With a = 2, scale = 4, factor = 3 and b = 0.5 the offset is -(1.5 + 0.5) = -2.
  const float scale = viewportMetrics_[2];
  SendFloat(u_fpBorderOffset, -(a / scale * factor + b), true);
}

void MGLOpenGLDefaultShader::ResetVertexTexture() {
  if (vertexTexture_ == nullptr) return;
  MGLOpenGLContext *context = GetOwner();
  // The unit is unbound only if its number is in range and the context still records a texture on
  // it, so a unit that has already been emptied is left alone.
  if (context && vertexTextureUnit_ >= 0 && vertexTextureUnit_ <= 31 &&
      context->GetTextureUnit(static_cast<uint32_t>(vertexTextureUnit_)).texture != nullptr) {
    UnbindUnit(static_cast<uint32_t>(vertexTextureUnit_));
    glActiveTexture(GL_TEXTURE0);
    mglCheckGLError("glActiveTexture(GL_TEXTURE0)");
  }
  // Back to the empty state BeginProgram sets up. With the pointer null, a second call returns at
  // once; the two flags below go to the current program, which must be this one.
  vertexTexture_ = nullptr;
  vertexTextureUnit_ = -1;
  SendInt(u_bVertexMorphing, 0, true);
  SendInt(u_bVertexBoneInstance, 0, true);
}

}  // namespace MovenaGL
