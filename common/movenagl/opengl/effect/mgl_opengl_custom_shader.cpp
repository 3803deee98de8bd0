#include "common/movenagl/opengl/effect/mgl_opengl_custom_shader.h"

#include <algorithm>
#include <string>
#include <vector>

#include "common/movenagl/opengl/device/mgl_opengl_context.h"
#include "common/movenagl/opengl/device/opengl_settings.h"
#include "common/movenagl/opengl/shader/default/default_shader_sources.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(MGLOpenGLCustomShader, "MovenaGL::MGLOpenGLCustomShader", MGLOpenGLDefaultShader)

namespace {

using Descriptor = S3DRenderDevice::ShaderDescriptor;

void AppendCustomLine(SSystem::SString *text, const std::string &line) {
  *text += line.c_str();
  *text += "\r\n";
}

std::string CustomHeaderUTF8(const SSystem::SString &text) {
  SSystem::SByteArray bytes;
  const char *utf8 = text.GetUTF8(bytes);
  return utf8 ? std::string(utf8) : std::string();
}

bool CustomPiecePresent(const ShaderSourcePiece &piece) { return piece.text != nullptr || piece.compressed != nullptr; }

// Limits below 0 count as 0.
int64_t CustomLimit(int32_t value) { return value < 0 ? 0 : value; }

// Piece numbers (1-14) of the default library.
enum CustomDefaultPiece : int {
  customPieceDefinePhong = 1,
  customPieceVertexStage = 2,
  customPieceCommon = 3,
  customPieceVertexTransform = 4,
  customPiecePhongVertexMain = 5,
  customPieceFragmentStage = 6,
  customPieceFragmentTextures = 7,
  customPieceLightUniforms = 8,
  customPieceFragmentEffects = 9,
  customPieceLighting = 10,
  customPiecePhongFragmentMain = 11,
  customPieceGeometry = 12,
  customPieceVertexMain = 13,
  customPieceFragmentMain = 14,
};

class CustomStageList {
 public:
  explicit CustomStageList(const std::string &header) { pieces_.push_back({header.c_str(), nullptr, 0}); }
  void Add(std::initializer_list<int> numbers) {
    for (int n : numbers) pieces_.push_back({kDefaultShaderGLSL[n - 1], nullptr, 0});
  }
  void Add(const ShaderSourcePiece &piece) { pieces_.push_back(piece); }
  // The description's own piece when given, else the default piece.
  void AddOr(const ShaderSourcePiece &piece, int fallback) {
    if (CustomPiecePresent(piece)) {
      Add(piece);
    } else {
      Add({fallback});
    }
  }
  const ShaderSourcePiece *Data() const { return pieces_.data(); }
  uint64_t Size() const { return pieces_.size(); }

 private:
  std::vector<ShaderSourcePiece> pieces_;
};

}  // namespace

bool mglHasCustomShaderFacilities() {
  const OpenGLGates &gates = mglGates();
  return gates.glsl.load() && gates.frameBufferObject.load() && gates.activeTexture.load();
}

MGLOpenGLCustomShader::MGLOpenGLCustomShader(MGLOpenGLContext *owner) : MGLOpenGLDefaultShader(owner) {}
MGLOpenGLCustomShader::~MGLOpenGLCustomShader() = default;

int32_t MGLOpenGLCustomShader::LoadProgramBinary(S3DShaderBinary *binary, MGLCompileListener *listener) {
  const int32_t result = MGLOpenGLDefaultShader::LoadProgramBinary(binary, listener);
  if (result == 0) OnProgramReady();
  return result;
}

int32_t MGLOpenGLCustomShader::BuildCustomShaderHeader(const Descriptor &d, CustomShaderHeader *header) {
  MGLOpenGLContext *context = GetOwner();
  if (!mglHasCustomShaderFacilities() || context == nullptr || d.programType != 0 || d.language != 1) return -1;
  const ProbeFeatures &features = context->GetFeatures();
  const uint32_t flags = d.features;
  const bool geometrySupport = features.shadingLanguage320;
  const bool geometrySource = (flags & customGeometrySource) != 0 && CustomPiecePresent(d.pieces[Descriptor::stageGeometry]);

  // Variant limits of the program.
  maxLight = 4;
  maxBone = 16;
  shadowMapping = 6;
  morphing = true;
  instancing = false;
  vertexTexture = false;
  preparedShadowDepth = false;
  if (features.multiVariantDraw && (flags & customMultiShapedDraw) == 0) {
    instancing = true;
    vertexTexture = true;
  }

  // Levels.
  const uint32_t major = context->GetVersionMajor(), minor = context->GetVersionMinor();
  const int32_t deviceLevel = major < 2 ? 0 : major == 2 ? 100 : static_cast<int32_t>(major * 100 + minor * 10);
  int32_t requested = d.version;
  if (requested == 0) {
    if (flags & customGeometrySource) {
      requested = 150;
    } else if (flags & customMultiShapedDraw) {
      requested = (flags & (customMultiRenderTarget | customComputeDepth)) ? 130 : 0;
    } else {
      requested = 140;
    }
    if ((flags & customNoStdGeometry) == 0 && d.baseShader == basePhong) requested = std::max(requested, 150);
  }
  const int32_t level = std::min(requested, deviceLevel);
  header->level = level;
  if (level < 130) {
    // GLSL ES 1.00 has no vertex or instance numbers: the vertex-texture variant needs 3.00.
    instancing = false;
    vertexTexture = false;
  }

  SSystem::SString text;
  std::string fragmentOutputs;
  if (level <= 100) {
    AppendCustomLine(&text, "#version 100");
  } else {
    const int32_t n = d.renderTargets;
    const int32_t m = context->GetLimits().maxDrawBuffers;
    int32_t count = (level >= 120 && std::min(n, m) < 2) ? 2 : n;
    count = std::min(count, m);
    if (level < 130) {
      AppendCustomLine(&text, "#version 100");
    } else {
      AppendCustomLine(&text, level < 150 ? "#version 300 es" : "#version 320 es");
      if (count > 1) {
        fragmentOutputs = "#define _MULTIPLE_RENDER_TARGET " + std::to_string(count) + "\r\nout lowp vec4 fr_FragData[" +
                          std::to_string(count) + "] ;\r\n";
      } else {
        fragmentOutputs = "#define _MULTIPLE_RENDER_TARGET 1\r\nout lowp vec4 fr_FragData[1] ;\r\n";
      }
      if (flags & customTextureArray) AppendCustomLine(&text, "#extension GL_EXT_texture_array : enable");
      AppendCustomLine(&text, "#define _GLSL_VERSION_130_LATER_ 1");
      if (flags & customComputeDepth) AppendCustomLine(&text, "#define _ENABLE_COMPUTE_DEPTH_ 1");
    }
  }

  // Textures and attributes.
  if ((flags & customLuminousTexture) == 0) AppendCustomLine(&text, "#define _DISABLE_LUMINOUS_TEXTURE 1");
  if ((flags & customNormalTexture) == 0) {
    AppendCustomLine(&text, "#define _DISABLE_NORMAL_TEXTURE 1");
    AppendCustomLine(&text, "#define _DISABLE_UV_AXIS_ATTRIBUTE 1");
  }
  if ((flags & customAlphaTexture) == 0) AppendCustomLine(&text, "#define _DISABLE_ALPHA_MAPPING 1");
  if ((flags & customHeightTexture) == 0) AppendCustomLine(&text, "#define _DISABLE_HEIGHT_TEXTURE 1");
  if ((flags & customSpecularTexture) == 0) AppendCustomLine(&text, "#define _DISABLE_SPECULAR_TEXTURE 1");
  bool extendLine = false;
  if (flags & customGlobalAOTexture) {
    extendLine = vertexTexture;
    if (extendLine) AppendCustomLine(&text, "#define _ENABLE_EXTEND_ATTR_ 1");
  } else {
    AppendCustomLine(&text, "#define _DISABLE_LIGHTMAP_AO_TEXTURE 1");
    extendLine = vertexTexture && (flags & customExAttrElements);
    if (extendLine) AppendCustomLine(&text, "#define _ENABLE_EXTEND_ATTR_ 1");
  }

  // Limits: below 0 count as 0, bones above 16 as 16.
  if (flags & customLimitBone) SelectBoneVariant(&text, static_cast<uint64_t>(std::min<int64_t>(CustomLimit(d.boneLimit), 16)));
  if (flags & customLimitLight) {
    const int64_t k = CustomLimit(d.lightLimit);
    maxLight = std::min<uint64_t>(maxLight, static_cast<uint64_t>(k));
    if (k <= 1) {
      AppendCustomLine(&text, "#define _DISABLE_LIGHT_OVER_1 1");
    } else if (k <= 3) {
      AppendCustomLine(&text, "#define _DISABLE_LIGHT_OVER_" + std::to_string(k) + " 1");
    }
  }

  if (flags & customHasBaseShader) {
    if ((flags & customEnvironment) == 0) {
      AppendCustomLine(&text, "#define _DISABLE_ENVIRONMENT_MAPPING 1");
    } else {
      if ((flags & customRefraction) == 0) AppendCustomLine(&text, "#define _DISABLE_REFRACTION_MAPPING 1");
      if ((flags & customCubeMap) == 0 || !features.cubeMap) {
        AppendCustomLine(&text, "#define _DISABLE_ENVIRONMENT_CUBMAP 1");
      }
      if ((flags & customSphereMap) == 0) AppendCustomLine(&text, "#define _DISABLE_ENVIRONMENT_SPHERE 1");
      if ((flags & customViewportMap) == 0) AppendCustomLine(&text, "#define _DISABLE_ENVIRONMENT_VIEWPORT 1");
    }
    if (flags & customLimitShadowMap) {
      const int64_t limit = CustomLimit(d.shadowMapLimit);
      if (limit != 0) {
        shadowMapping = std::min<uint64_t>(shadowMapping, static_cast<uint64_t>(limit));
      } else {
        AppendCustomLine(&text, "#define _DISABLE_SHADOWMAPPING 1");
        shadowMapping = 0;
      }
      AppendCustomLine(&text, "#define _LIMIT_SHADOWMAP_COUNT " + std::to_string(static_cast<int64_t>(shadowMapping)));
    }
    if (features.computeShader) {
      AppendCustomLine(&text, "#define _PREPARED_SHADOW_DEPTH_BUFFER 1");
      preparedShadowDepth = true;
    }
    if (CustomPiecePresent(d.pieces[Descriptor::stageLighting])) {
      static const struct {
        int32_t flag;
        const char *line;
      } kSubShaderLines[] = {{subShaderLighting, "#define _USER_SUB_LIGHTING 1"},
                             {subShaderShading, "#define _USER_SUB_SHADING 1"},
                             {subShaderFogging, "#define _USER_SUB_FOGGING 1"},
                             {subShaderDiffusion, "#define _USER_SUB_DIFFUSION 1"},
                             {subShaderEmission, "#define _USER_SUB_EMISSION 1"},
                             {subShaderNormal, "#define _USER_SUB_NORMAL 1"}};
      for (const auto &row : kSubShaderLines) {
        if (d.subShaderFlags & row.flag) AppendCustomLine(&text, row.line);
      }
    }
  } else {
    AppendCustomLine(&text, "#define _DISABLE_SHADING 1");
    AppendCustomLine(&text, "#define _DISABLE_SHADOWMAPPING 1");
    AppendCustomLine(&text, "#define _LIMIT_SHADOWMAP_COUNT 0");
    shadowMapping = 0;
  }

  if (flags & customTextureArray) {
    AppendCustomLine(&text, "#define _ENABLE_MATERIAL_TEXTURE_3D 1");
    AppendCustomLine(&text, "#define _ENABLE_MATERIAL_TEXTURE_ARRAY 1");
  } else if (flags & customTexture3D) {
    AppendCustomLine(&text, "#define _ENABLE_MATERIAL_TEXTURE_3D 1");
  }

  if (flags & customInstancedDraw) instancing = mglGates().instancedDraw.load();
  FitVertexAttributeBudget(&text);
  // The default pieces read morph and bone data from the vertex texture only under the
  // extended-attribute define, as the default shader's own variant does: without it the
  // attribute inputs of that variant exceed the device's budget.
  if (vertexTexture && !extendLine) AppendCustomLine(&text, "#define _ENABLE_EXTEND_ATTR_ 1");

  // Stage-specific lines.
  SSystem::SString vertexOnly;
  SSystem::SString bothStages;
  const bool linkable = level >= 150 && geometrySupport;
  header->geometryStage = false;
  header->standardGeometry = false;
  if (d.baseShader == basePhong) {
    if ((flags & customNoStdGeometry) == 0 && linkable) {
      if (flags & customNormalTexture) AppendCustomLine(&vertexOnly, "#define _DISABLE_UV_AXIS_ATTRIBUTE 1");
      AppendCustomLine(&vertexOnly, "#define _LINK_GEOMETRY_SHADER 1");
      header->geometryStage = true;
      header->standardGeometry = true;
    }
  } else {
    if (geometrySource && linkable) AppendCustomLine(&vertexOnly, "#define _LINK_GEOMETRY_SHADER 1");
    if (d.baseShader != baseGouraud && (flags & customHasBaseShader)) AppendCustomLine(&bothStages, "#define _DISABLE_SHADING 1");
  }
  if (geometrySource && linkable) {
    // The vertex stage hands its outputs to a geometry stage under their geometry names.
    if (!header->geometryStage) {
      if (d.baseShader == basePhong) AppendCustomLine(&vertexOnly, "#define _LINK_GEOMETRY_SHADER 1");
      header->geometryStage = true;
    }
    header->standardGeometry = false;
  }
  const std::string common = CustomHeaderUTF8(text) + CustomHeaderUTF8(bothStages);
  header->vertex = common + CustomHeaderUTF8(vertexOnly);
  header->fragment = common + fragmentOutputs;
  return 0;
}

int32_t MGLOpenGLCustomShader::BuildCustomShaderSource(const Descriptor *d, MGLCompileListener *listener) {
  if (d == nullptr) return -1;
  CustomShaderHeader header;
  if (BuildCustomShaderHeader(*d, &header) != 0) return -1;
  const ShaderSourcePiece &lighting = d->pieces[Descriptor::stageLighting];
  const ShaderSourcePiece &vertexSource = d->pieces[Descriptor::stageVertex];
  const ShaderSourcePiece &fragmentSource = d->pieces[Descriptor::stageFragment];
  const ShaderSourcePiece &geometrySource = d->pieces[Descriptor::stageGeometry];
  const bool named = (d->features & customHasBaseShader) != 0;
  const auto addLighting = [&](CustomStageList &stage) {
    if (!named) return;
    stage.Add({customPieceLightUniforms});
    if (CustomPiecePresent(lighting)) stage.Add(lighting);
    stage.Add({customPieceLighting});
  };

  CustomStageList vertex(header.vertex);
  CustomStageList fragment(header.fragment);
  CustomStageList geometry(header.vertex);
  switch (d->baseShader) {
    case baseGouraud:
      vertex.Add({customPieceVertexStage, customPieceCommon});
      addLighting(vertex);
      vertex.Add({customPieceVertexTransform});
      vertex.AddOr(vertexSource, customPieceVertexMain);
      fragment.Add({customPieceFragmentStage, customPieceCommon, customPieceFragmentTextures, customPieceLightUniforms, customPieceFragmentEffects});
      fragment.AddOr(fragmentSource, customPieceFragmentMain);
      break;
    case basePhong:
      vertex.Add({customPieceDefinePhong, customPieceVertexStage, customPieceCommon, customPieceVertexTransform});
      vertex.AddOr(vertexSource, customPiecePhongVertexMain);
      fragment.Add({customPieceDefinePhong, customPieceFragmentStage, customPieceCommon, customPieceFragmentTextures, customPieceFragmentEffects});
      addLighting(fragment);
      fragment.AddOr(fragmentSource, customPiecePhongFragmentMain);
      break;
    default:
      vertex.Add({customPieceVertexStage, customPieceCommon, customPieceVertexTransform});
      vertex.AddOr(vertexSource, customPieceVertexMain);
      fragment.Add({customPieceFragmentStage, customPieceCommon, customPieceFragmentTextures});
      fragment.AddOr(fragmentSource, customPieceFragmentMain);
      break;
  }
  if (header.geometryStage) {
    if (header.standardGeometry) {
      geometry.Add({customPieceGeometry});
    } else {
      geometry.Add(geometrySource);
    }
  }
  const int32_t result =
      CompileProgram(vertex.Data(), vertex.Size(), header.geometryStage ? geometry.Data() : nullptr,
                     header.geometryStage ? geometry.Size() : 0, fragment.Data(), fragment.Size(), listener);
  if (result != 0) return result;
  LookUpLocations();
  OnProgramReady();
  return 0;
}

}  // namespace MovenaGL
