// The default material shader: the program that draws every lit, textured 3D surface. It keeps
// its variant parameters (how many lights, bones and shadow maps it evaluates, whether morph and
// instance attributes exist, whether morph and bone data come from a vertex texture), the
// locations of its 23 attributes and 123 uniforms, a cache of every uniform and state it sent,
// its ten texture slots, and the work arrays of the client-array draw. Custom and effect
// shaders derive from it.
#pragma once

#include <GLES3/gl32.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "common/movenagl/opengl/shader/mgl_opengl_shader_program.h"
#include "common/movenagl/pixel/mgl_vertex_functions.h"
#include "common/movenagl/render/context/s3d_held_image.h"
#include "common/movenagl/render/context/s3d_render_context_types.h"
#include "common/movenagl/render/geometry/mgl_vertex_geometry.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "common/movenagl/render/material/s3d_material_end_watch.h"
#include "common/movenagl/opengl/view/s3d_matrix.h"
#include "system/object/s_smart_reference.h"

namespace MovenaGL {

class MGLImageObject;
class S3DVertexBufferInterface;
class S3DVertexVariantBuffer;

class MGLOpenGLDefaultShader : public MGLOpenGLShaderProgram {
  BSL_DECLARE_RUNTIME_CLASS(MGLOpenGLDefaultShader)

 public:
  enum Attribute : int {
    a_vVertexPosition, a_vVertexNormal, a_vVertexMappingX, a_vVertexMappingY, a_vTextureCoord,
    a_vVertexMulColor, a_vVertexAddColor, a_vMorphPosition, a_vMorphNormal, a_vMorphMappingX,
    a_vMorphMappingY, a_vMorphTextureCoord, a_vMorphMulColor, a_vMorphAddColor, a_vVertexBoneWeight0,
    a_vVertexBoneWeight4, a_vVertexBoneWeight8, a_vVertexBoneWeight12, a_matInstancingModelView0,
    a_matInstancingModelView1, a_matInstancingModelView2, a_vInstancingMulColor, a_vInstancingAddColor,
    a_mat4VertexModelView,  // plain programs only: four locations, one column each
    kAttributeCount
  };
  enum Uniform : int {
    u_mat4PerspectiveView, u_mat4CameraView, u_mat3CameraViewForNormal, u_mat4ICameraView,
    u_mat3ICameraViewForNormal, u_mat4ModelView, u_mat3ModelViewForNormal, u_fpInverseNormal,
    u_fpBorderOffset, u_fpMorphApplication, u_nBoneCount, u_mat3BoneRotation, u_vBoneTranslate,
    u_samplerVertex, u_vVertexTextureScale, u_bVertexMorphing, u_bVertexBoneInstance,
    u_yVertexMorphingFirst, u_yNormalMorphingFirst, u_yVertexMorphingStride, u_yVertexMorphingInstance,
    u_xVertexMorphingInstanceStride, u_yVertexBoneWeight, u_yVertexBoneIndex, u_yVertexBoneMatrix,
    u_yVertexBoneMatrixStride, u_yVertexExAttrElements, u_xVertexExAttrStride, u_vLightAmbientColor,
    u_vLightAmbientColorMul, u_countLight, u_typeLighting, u_vLightColor, u_fpLightBrightness,
    u_fpLightAttenuationPower, u_vLightPosition, u_vLightDirection, u_fpLightAngle, u_fpLightGradation,
    u_bEnableFog, u_rgbFogColor, u_zFogNear, u_zFogDistance, u_iEnableShadowmap,
    u_mat4PerspectiveShadowmap, u_mat4ModelViewShadowmap, u_samplerShadowmap, u_iShadowmapDepthLayer,
    u_vShadowmapUnit, u_fpShadowmapFixErrorGap, u_fpShadowmapVarErrorGap, u_vEffectMulColor,
    u_vEffectAddColor, u_fpEffectAlpha, u_bMaterialShading, u_bMaterialToon, u_bMaterialDoubleSide,
    u_iMaterialTriming, u_bMaterialNoFogEffect, u_bMaterialVertexAlpha, u_vMaterialMulColor,
    u_vMaterialAddColor, u_vMaterialMulShade, u_vMaterialAddShade, u_vMaterialSpecularColor,
    u_fMaterialAmbient, u_fMaterialDiffusion, u_fMaterialBackDiffusion, u_fMaterialSpecular,
    u_fMaterialSpecularPow, u_fMaterialAlpha, u_fMaterialDeepness, u_fMaterialDeepnessPow,
    u_fMaterialReflection, u_fMaterialEmission, u_vMaterialBackLightMul, u_vMaterialBackLightAdd,
    u_cosShadeCoefficient, u_fpToonShadeThreshold, u_fpToonShadeBrightness, u_fMaterialRimLight,
    u_fMaterialRimDeepness, u_vMaterialRimColor, u_bMaterialTexture, u_samplerMaterialTexture,
    u_vMaterialTextureScale, u_vMaterialTextureBase, u_fpLuminousTexture, u_samplerLuminousTexture,
    u_vLuminousTextureScale, u_vLuminousTextureBase, u_typeEnvironmentMapping,
    u_typeEnvironmentRefraction, u_fpRefractionRatio, u_fpRefractionParam, u_samplerEnvironmentCube,
    u_samplerEnvironmentMapping, u_samplerViewportMapping, u_samplerViewportDepth, u_vViewportUnit,
    u_mat3EnvironmentMapping, u_vEnvMapingTextureScale, u_vEnvMapingTextureBase, u_fpNormalTexture,
    u_samplerNormalTexture, u_vNormalTextureScale, u_vNormalTextureBase, u_fpBumpHeight,
    u_samplerHeightTexture, u_vHeightTextureScale, u_vHeightTextureBase, u_bMaterialAlphaTexture,
    u_fpAlphaCoefficient, u_fpAlphaBase, u_samplerAlphaMapping, u_vAlphaMapingTextureScale,
    u_vAlphaMapingTextureBase, u_bMaterialSpecularTexture, u_samplerSpecularTexture,
    u_vSpecularTextureScale, u_vSpecularTextureBase, u_bMaterialGlobalAOTexture, u_samplerGlobalAOTexture,
    kUniformCount
  };
  static const char *const kAttributeNames[kAttributeCount];
  static const char *const kUniformNames[kUniformCount];

  // Attribute groups enabled and disabled together.
  enum AttributeGroup : int {
    groupBase, groupMorph, groupBone0, groupBone4, groupBone8, groupBone12, groupInstancing, groupVertexModelView,
    kGroupCount
  };

  enum TextureSlotIndex : int {
    slotMaterial, slotEnvironment, slotRefraction, slotViewportDepth, slotLuminous, slotAlpha, slotNormal,
    slotHeight, slotSpecular, slotGlobalAO, kTextureSlotCount
  };
  // The image a slot bound last: it reads null once the image ends, and its end makes the
  // program forget the material applied last, so that an image made where the ended one was is
  // bound afresh rather than taken for the texture still named.
  class SlotImage : public MGLImageEndWatch {
   public:
    SlotImage() : MGLImageEndWatch(nullptr, &Ended) {}
    SlotImage &operator=(MGLImageObject *image) {
      MGLImageEndWatch::operator=(image);
      return *this;
    }
    MGLOpenGLDefaultShader *program = nullptr;  // told of the end; none for a probe

   private:
    static void Ended(void *, MGLImageEndWatch *watch);
  };
  struct TextureSlot {
    int32_t unit = 0;
    GLenum target = GL_TEXTURE_2D;
    SlotImage image;                  // last bound, not owned; null = the slot holds nothing
    const void *texture = nullptr;    // the GL resource last bound
    int32_t rect[4] = {0, 0, 0, 0};   // the image's place in its texture
    float offset[2] = {0, 0};         // texture-coordinate offset last sent
    bool byteTexels = false;          // one 8-bit-a-channel RGBA 2D level, uncompressed
    // Back to the empty slot of a program start (the image let go of).
    void Clear();
  };

  // The render-context state the renderers copy in before a draw.
  struct RenderState {
    bool allowSmoothing = true;
    bool noDepthWrite = false;
    bool forceToon = false;
    bool forceBorder = false;
    bool forceEmission = false;
    bool meshSurfaceOffset = false;
    bool noDrawBorder = false;
    uint32_t borderColor = 0;
    float borderThicknessA = 0.0f;
    float featureValue = 0.0f;  // set through the render context's optional features; no use here yet
    float borderThicknessB = 1.0f;
    int32_t cullMode = 0;   // faceCullingDefault
    int32_t depthMode = 0;  // depthMaskDefault
    int32_t blendMode = 0;  // blendDefault
    // The renderer's images, owned by its callers: null once they end (heard in the scopes the
    // renderers gave, AddImageEndScope).
    S3DHeldImage viewportImage;
    S3DHeldImage viewportDepth;
    uint32_t refractionType = 0;  // render context type + 1; 4 = viewport
    // How far the refracted ray moves the viewport sample, in pixels per unit of its bend.
    float refractionRatio = 1.0f;
  };

  explicit MGLOpenGLDefaultShader(MGLOpenGLContext *owner);
  // Frees memory only; the GL program goes with ReleaseProgram on the GL thread.
  ~MGLOpenGLDefaultShader() override;

  // Variant parameters (saved with a program binary).
  uint64_t maxLight = 4;
  uint64_t maxBone = 16;
  uint64_t shadowMapping = 6;
  bool morphing = true;
  bool instancing = false;
  bool vertexTexture = false;
  bool preparedShadowDepth = false;
  RenderState renderState;

  // Program binary with the variant parameters.
  int32_t SaveProgramBinary(S3DShaderBinary *binary) override;
  // Loads the binary; a stored variant above what the program start can feed (bones above 16,
  // lights above 4, shadow maps above 6) refuses the entry (1).
  int32_t LoadProgramBinary(S3DShaderBinary *binary, MGLCompileListener *listener) override;
  void RestoreDrawState() override;
  void ReleaseDrawState() override;
  uint32_t GetCustomTextureUnit(uint64_t index) const override;

  // Source variants: append whole CR LF lines to the define block.
  void SelectBoneVariant(SSystem::SString *source, uint64_t requestedBones);
  void FitVertexAttributeBudget(SSystem::SString *source);
  void LookUpLocations();
  void DisableVertexAttributes();
  GLint GetAttributeLocation(int attribute) const { return attributeLocations_[attribute]; }
  GLint GetUniformLocation(int uniform) const { return uniformLocations_[uniform]; }
  bool IsGroupEnabled(int group) const { return groups_[group]; }
  void MarkGroupEnabled(int group) { groups_[group] = true; }

  // Turns a fresh object into a linked program of one shading mode (0 non shading, 1 gouraud,
  // 2 phong): 0, -1 without programmable shaders, else the last compile result.
  int32_t BuildDefaultShaderSource(int32_t mode, MGLCompileListener *listener);
  // Kinds of the plain image and fill variant: the general one, and narrower ones for draws
  // whose colours are neutral (see PlainKindFits).
  enum PlainKind : int {
    plainGeneral,       // any plain material and colours
    plainNeutralImage,  // textured; material and effect colours neutral, vertices add nothing
    plainNeutralFill,   // untextured; material and effect colours neutral
    // a neutral image of premultiplied 8-bit texels onto an 8-bit target, white vertices,
    // effect alpha 1.0: the texel goes out as it is (see PlainKindFits)
    plainByteTexelImage,
    kPlainKindCount
  };
  // The plain image and fill variant of the non-shading program: the same program with the
  // features a 2D image or fill material leaves off compiled out of its fragment stage, and for
  // the narrower kinds the neutral colour terms too (BuildDefaultShaderSource's result).
  int32_t BuildPlainImageSource(MGLCompileListener *listener, PlainKind kind = plainGeneral);
  // A variant of the lit program of `mode` (1 gouraud, 2 phong) that compiles in only
  // `features` (DrawFeature bits) of what the full program would: the same pieces, more of
  // them left out by the define block.
  int32_t BuildDrawVariantSource(int32_t mode, uint32_t features, MGLCompileListener *listener);
  // The shading mode the program was built for (0 non shading, 1 gouraud, 2 phong).
  int32_t GetShadingMode() const { return shadingMode_; }
  // drawFeatureAll for the full programs.
  uint32_t GetDrawFeatures() const { return drawFeatures_; }
  bool IsPlainImageVariant() const { return plainVariant_; }
  // Whether this plain program takes its model-view from each vertex (a_mat4VertexModelView)
  // rather than from the uniform, so that lists of different model-views can be one draw.
  bool TakesVertexModelViews() const { return plainVariant_ && attributeLocations_[a_mat4VertexModelView] >= 0; }
  PlainKind GetPlainKind() const { return plainKind_; }
  // Whether the values this program last sent (material, effect colours, texture) leave out
  // nothing its kind's fragment stage drops, given the draw's `vertexCount` vertex colours
  // (null: the white default). Exact float comparisons: a term dropped is a product by 1.0 or a
  // sum with 0.0.
  bool PlainKindFits(const Color3D *vertexColours, uint64_t vertexCount) const;
  // Whether the material set last uses nothing the plain variant leaves out: no alpha map,
  // no luminous texture, no trimming, no shading. Fog is the renderer's to judge, with
  // HasNoFogMaterial.
  bool IsPlainMaterial() const;
  bool HasNoFogMaterial() const { return cache_[u_bMaterialNoFogEffect].v[0] != 0.0f; }
  // Takes over the projection, camera, viewport metrics and render state of another program of
  // the same renderer, sending only the matrices that differ.
  void AdoptViewOf(const MGLOpenGLDefaultShader &other);
  // The environment image set last (null once it ended).
  MGLImageObject *GetEnvironmentImage() const { return environmentImage_.Get(); }
  // Forgets the material applied last, so that the next one binds its textures again (another
  // program of the renderer may have bound its own on the same units meanwhile; the material or
  // an image it bound ended, and another may be made at the same address).
  void ForgetMaterial() {
    materialSurface_ = nullptr;
    materialFlags_ = 0;
  }
  // Whether the material state in GL is still the one this program applied last.
  bool HoldsMaterialState() const;
  // Whether some assembly succeeded only with reduced float precision (process-wide).
  static bool IsReducedPrecisionLatched();
  static void ResetReducedPrecisionForTesting();

  // Program start, matrices, lights, shadow maps, fog, environment, effect colour, outline.
  int32_t BeginProgram();
  void SetPerspectiveViewMatrix(const float *matrix) override;
  virtual void SetCameraViewMatrix(const float *matrix);
  void SetModelViewMatrix(const float *matrix) override { SetModelViewMatrix(matrix, false); }
  void SetModelViewMatrix(const float *matrix, bool flipNormals);
  void SetViewportMetrics(const float *metrics) override;
  void SetLightEntries(const Light *entries, uint32_t count);
  void SetShadowMaps(uint32_t count, const S3DMatrix *views, const int32_t *lights, const ShadowMapInfo *records,
                     MGLImageObject *const *images);
  void SetFog(uint32_t color, double nearDepth, double farDepth);
  // matrix: three rows of four floats.
  void SetEnvironmentMapping(MGLImageObject *image, uint32_t type, const float *matrix);
  // The scope of a renderer drawing with the program (none: on the thread the images end on).
  // The ends of the environment and refraction images, of the material applied last and of
  // the images its slots bound are heard in the scopes of every live renderer that named one:
  // the device's programs serve the renderers in turn, and an end waits for the frame each has
  // in progress. A renderer names its scope before each of its draws.
  void AddImageEndScope(const std::shared_ptr<MGLImageEndScope> &scope);
  // Takes another program's render state: its images come with that program's scopes, and
  // keep this one's too.
  void AdoptRenderState(const RenderState &state);
  void SetEffectColor(const Color3D *color, int32_t transparency);
  void SetBorderPass(bool on, const SurfaceAttribute *surface, float factor);
  void ResetVertexTexture();

  // Material set-up.
  void SetMaterial(const S3DMaterial *material, bool backWanted, uint64_t mask, uint64_t extraFlags);
  bool ReleaseTextureSlot(int slot, int32_t newUnit);
  void SetTextureFiltering(bool linear, bool mipmapped, bool repeat, GLenum target);
  const TextureSlot &GetTextureSlot(int slot) const { return slots_[slot]; }

  // Draw from client arrays: 3 without positions, else 0. A program that takes vertex
  // model-views reads `vertexModelViews` (16 floats a vertex, the model-view's columns), or
  // without them the model-view set last for every vertex.
  int32_t DrawClientPrimitives(uint32_t flags, uint32_t kind, uint32_t elementCount, uint32_t vertexCount,
                               const MGLVector4 *positions, const MGLVector4 *normals, const float *texCoords,
                               const Color3D *colors, const uint32_t *indices,
                               const float *vertexModelViews = nullptr);
  // What vertex buffers file this program's vertex-array objects under: unique for the life of
  // the process, unlike the object's address, which a program built after an evicted one may
  // take over with other attribute locations.
  const void *GetVertexArrayKey() const { return reinterpret_cast<const void *>(static_cast<uintptr_t>(vertexArrayKey_)); }
  // The model-view set last as the 16 floats of one vertex's model-view (its columns).
  const float *GetModelViewColumns() const { return modelViewColumns_; }

  // Draws meshes [first, end) of a vertex buffer from its GL buffers (end < 0: every mesh);
  // `base` is the buffer's 4 x 4 model matrix by rows. 0, or 1 when the buffer cannot be
  // committed to GL.
  int32_t DrawVertexBuffer(const double *base, const Color3D *colour, uint32_t transparency,
                           S3DVertexBufferInterface *buffer, uint64_t firstMesh, int64_t endMesh,
                           uint64_t instanceCount, const float *instanceMatrices, const Color3D *instanceColours,
                           S3DVertexVariantBuffer *const *variants);
  // Client-memory arrays of the renderers' screen-space draws (null disables the attribute).
  void SetClientPositionArray(const MGLVector4 *positions);
  void SetClientTexCoordArray(const float *texCoords);
  void SetClientColorArray(const Color3D *colours);

  // What the set-up computed (for the renderers and tests).
  uint32_t GetLightCount() const { return lightCount_; }
  int32_t GetLightType(uint32_t entry) const { return lightTypes_[entry]; }
  const std::vector<int32_t> &GetLightIndexTable() const { return lightIndex_; }
  int32_t GetShadowLight(uint32_t i) const { return shadowLight_[i]; }
  int32_t GetShadowUnit(uint32_t i) const { return shadowUnit_[i]; }
  int32_t GetShadowLayer(uint32_t i) const { return shadowLayer_[i]; }
  // The float value last sent to a uniform (element 0 onwards), for the cached scalars and vectors.
  const float *GetCachedUniform(int uniform) const { return cache_[uniform].v; }

 protected:
  // Uniform sends guarded by the cache; `always` sends even an unchanged value.
  void SendFloats(int uniform, const float *values, int n, bool always = false);
  void SendFloat(int uniform, float value, bool always = false) { SendFloats(uniform, &value, 1, always); }
  void SendInt(int uniform, int32_t value, bool always = false);
  void SendColor(int uniform, uint32_t rgb, bool always = false);
  void ForgetUniform(int uniform) { cache_[uniform].valid = false; }
  void UnbindUnit(uint32_t unit);
  // Points the cube-map sampler at the last texture unit, where no 2D texture of the program
  // goes: samplers of different types may not share a unit.
  void ParkCubeSampler();
  // Whether the linked program reads its shadow maps as layers of an array texture (GLSL ES
  // 3.00 and later) or as one 2D texture (ES 1.00); a shadow texture of the other kind is unread.
  void LookUpShadowSampler();
  // The shadow sampler waits on unit 1 while no shadow map is bound: an array sampler left on
  // unit 0 beside the material's 2D sampler makes every draw fail.
  void ParkShadowSampler();

 private:
  struct VertexDraw;
  void DrawMeshInstances(VertexDraw &draw, GLenum mode, uint64_t indexCount, uint64_t indexOffset);
  void BindMeshAttributes(VertexDraw &draw, int64_t source, int64_t target, uint64_t bones, uint64_t skipped);
  void BindInstanceAttributes(GLuint instanceBuffer);
  bool BindVertexTexture(VertexDraw &draw);
  void PackInstanceData(VertexDraw &draw, S3DVertexVariantBuffer *const *variants, uint64_t count);
  struct CacheEntry {
    float v[4] = {0, 0, 0, 0};
    bool valid = false;
  };
  // One texture slot bound: the GL resource or null.
  const void *BindSlot(int slot, int32_t unit, MGLImageObject *image, uint64_t flags, bool active);
  const void *AcquireTexture(TextureSlot &slot, MGLImageObject *image, uint32_t *width, uint32_t *height,
                             bool *smooth, bool *mipmapped, bool *tiling, bool *cube);
  void SetBlendFunction(uint64_t flags);
  void ReleaseAllSlots();
  void ApplyCulling(uint64_t flags, bool backWanted);
  void ApplyDepth(uint64_t flags);
  void SendShadowEntries();
  bool plainVariant_ = false;
  uint32_t drawFeatures_ = 0xFFFF;  // drawFeatureAll
  uint64_t vertexArrayKey_;
  int32_t shadingMode_ = -1;
  PlainKind plainKind_ = plainGeneral;
  uint64_t materialEpoch_ = ~uint64_t{0};  // the device's material epoch after this applied one

  GLint attributeLocations_[kAttributeCount];
  GLint uniformLocations_[kUniformCount];
  bool groups_[kGroupCount] = {};
  CacheEntry cache_[kUniformCount];
  float perspective_[16];
  float camera_[16];
  float modelView_[16];
  float modelViewColumns_[16];
  float viewportMetrics_[3] = {0, 0, 1};
  float normalSign_ = 1.0f;

  // Light block.
  uint32_t lightCount_ = 0;
  int32_t lightTypes_[5] = {};
  std::vector<int32_t> lightIndex_;
  // Shadow block.
  int32_t shadowLight_[6] = {-1, -1, -1, -1, -1, -1};
  int32_t shadowUnit_[6] = {};
  int32_t shadowLayer_[6] = {};
  uint32_t shadowCount_ = 0;
  bool shadowEntriesSent_ = true;
  bool shadowSamplerLayered_ = false;
  // The scopes the watches below were given (not kept alive by them), and the one named last.
  std::vector<std::weak_ptr<MGLImageEndScope>> endScopes_;
  std::shared_ptr<MGLImageEndScope> lastEndScope_;
  // Global environment.
  S3DHeldImage environmentImage_;  // null once the image ends
  uint32_t environmentType_ = 0;
  float environmentMatrix_[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  float environmentMatrixSent_[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  // Effect colour cache.
  uint32_t effectMul_ = 0xFFFFFF;
  uint32_t effectAdd_ = 0;
  int32_t effectTransparency_ = 0;
  // Material cache: the surface applied last and its effective flags. The material is watched:
  // its end forgets the cache, so that one made at the same address is applied afresh.
  static void MaterialEnded(void *owner, S3DMaterialEndWatch *) {
    static_cast<MGLOpenGLDefaultShader *>(owner)->ForgetMaterial();
  }
  S3DMaterialEndWatch material_{this, &MaterialEnded};
  const void *materialSurface_ = nullptr;
  uint64_t materialFlags_ = ~uint64_t{0};
  float shadeThreshold_ = 0.0f;
  uint32_t backLightMul_ = 0, backLightAdd_ = 0;
  TextureSlot slots_[kTextureSlotCount];
  // Vertex-data texture of the draw paths.
  const void *vertexTexture_ = nullptr;
  int32_t vertexTextureUnit_ = -1;

  // Work arrays of the client-array draw.
  MGLNormalScratch normalScratch_;
  std::vector<Color3D> defaultColors_;
  std::vector<uint16_t> shortIndices_;
  // The model-view set last, repeated for the vertices of a draw that brings none of its own.
  std::vector<float> repeatedModelView_;
  uint32_t repeatedModelViewCount_ = 0;
  float morphWeight_ = 0.0f;
  int32_t boneCount_ = 0;
};

}  // namespace MovenaGL
