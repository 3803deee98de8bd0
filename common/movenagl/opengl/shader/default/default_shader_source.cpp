// Assembly of the default shader's source: the define block chosen from the device and the
// "opengl" settings, the version line and fragment outputs, the stored pieces of each stage,
// and the lighter and reduced-precision retries when a compile fails.
#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "common/movenagl/opengl/device/mgl_opengl_context.h"
#include "common/movenagl/opengl/device/opengl_settings.h"
#include "common/movenagl/opengl/shader/default/default_shader_draw_features.h"
#include "common/movenagl/opengl/shader/default/default_shader_limits.h"
#include "common/movenagl/opengl/shader/default/default_shader_sources.h"
#include "common/movenagl/opengl/shader/default/mgl_opengl_default_shader.h"
#include "system/graphics/graphics_hooks.h"

namespace MovenaGL {

namespace {

// Shared by all shader objects of the process. The first retry that compiles with reduced
// precision sets it, and from then on a build whose first compile fails goes straight to the
// reduced-precision retries.
std::atomic<bool> reducedPrecisionLatched{false};

// Each define needs a line of its own, so the CRLF is added here, the same ending that the version
// and output lines carry.
void AppendSourceLine(SSystem::SString *text, const std::string &line) {
  *text += line.c_str();
  *text += "\r\n";
}

// The text is copied into a std::string before the local byte array goes out of scope; a null
// result becomes an empty string.
std::string SourceUTF8(const SSystem::SString &text) {
  SSystem::SByteArray bytes;
  const char *utf8 = text.GetUTF8(bytes);
  return utf8 ? std::string(utf8) : std::string();
}

// The pieces of one stage after its header.
std::vector<ShaderSourcePiece> StagePieces(const std::string &header, const DefaultShaderStagePieces &order) {
  // The pieces hold bare pointers, the first one into the caller's header string, so that string
  // must outlive the returned vector.
  std::vector<ShaderSourcePiece> pieces;
  // A stage with no pieces gets no header either. The empty vector is how the compile step tells
  // that the stage is absent.
  if (order.count == 0) return pieces;
  pieces.push_back({header.c_str(), nullptr, 0});
  // Piece numbers count from 1 and the array from 0, so piece 1 is kDefaultShaderGLSL[0].
  for (uint32_t i = 0; i < order.count; ++i) pieces.push_back({kDefaultShaderGLSL[order.pieces[i] - 1], nullptr, 0});
  return pieces;
}

}  // namespace

bool MGLOpenGLDefaultShader::IsReducedPrecisionLatched() { return reducedPrecisionLatched; }
// Lets a failing build try the full-precision retries again.
void MGLOpenGLDefaultShader::ResetReducedPrecisionForTesting() { reducedPrecisionLatched = false; }

// Returns 0 once a program is compiled and its locations are looked up, -1 when shaders are gated
// off or there is no context, and otherwise the result of the last failed compile. It reads
// drawFeatures_, plainVariant_ and plainKind_, so they must be set first, as the two builders at
// the end do.
int32_t MGLOpenGLDefaultShader::BuildDefaultShaderSource(int32_t mode, MGLCompileListener *listener) {
  const BVSMovena2::OpenGLSettings &settings = BVSMovena2::GetOpenGLSettings();
  MGLOpenGLContext *context = GetOwner();
  if (!mglGates().glsl || settings.gl20Disabled || context == nullptr) return -1;
  const ProbeFeatures &features = context->GetFeatures();
  const DefaultShaderLimits limits = mglDefaultShaderLimits();
  const bool phong = (mode & 2) != 0;
  shadingMode_ = mode;

  // Starting ceilings. The steps below lower them together with the defines, so that the members
  // describe the program that was really built.
  maxLight = 4;
  maxBone = 16;
  shadowMapping = 6;
  morphing = true;
  instancing = mglGates().instancedDraw;
  vertexTexture = features.multiVariantDraw;
  preparedShadowDepth = false;
  // Without per-pixel lighting, modes 0 and 1 keep one light and no shadow maps, whatever the
  // device allows.
  if (!phong) {
    maxLight = 1;
    shadowMapping = 0;
  }

  std::string version;
  SSystem::SString defines;
  std::string fragmentOutput;
  SelectBoneVariant(&defines, limits.bone);
  if (plainVariant_) {
    // A plain program draws client arrays as one instance, neither morphed nor skinned: its
    // vertex stage leaves those inputs out, and the drawing thread's vertex work shrinks.
    vertexTexture = false;
    instancing = false;
    morphing = false;
    if (maxBone != 0) AppendSourceLine(&defines, "#define _DISABLE_BONE_OVER_0 1");
    maxBone = 0;
    AppendSourceLine(&defines, "#define _DISABLE_MORPHING 1");
    AppendSourceLine(&defines, "#define _PLAIN_NO_OUTLINE_ 1");
    // Each vertex brings its model-view, so that lists of different model-views can go as one
    // draw (four more inputs than the five it reads anyway).
    if (context->GetLimits().maxVertexAttributes >= 9) {
      AppendSourceLine(&defines, "#define _PLAIN_VERTEX_MODEL_VIEW_ 1");
    }
  }

  // A limit of 0 or 1 gives the OVER_1 line, 2 gives OVER_2 and 3 gives OVER_3. From 4 up no line
  // is needed, since 4 is the ceiling.
  if (limits.light <= 1) {
    AppendSourceLine(&defines, "#define _DISABLE_LIGHT_OVER_1 1");
  } else if (limits.light <= 3) {
    AppendSourceLine(&defines, "#define _DISABLE_LIGHT_OVER_" + std::to_string(limits.light) + " 1");
  }

  const uint32_t kept = drawFeatures_;
  const bool lighting = (kept & drawFeatureLighting) != 0;
  shadowMapping = std::min(shadowMapping, limits.shadowMap);
  // The count is the smallest of the mode's ceiling, the device limit and the number held in the
  // feature bits; an unlit draw gets 0. In phong with a limit of 4 and 2 asked for, min(6, 4) and
  // then min(4, 2) give 2.
  shadowMapping = std::min<uint64_t>(shadowMapping, lighting ? mglDrawFeatureShadows(kept) : 0);
  if (shadowMapping == 0) AppendSourceLine(&defines, "#define _DISABLE_SHADOWMAPPING 1");
  // Written for a count of 0 as well, next to the disable line.
  AppendSourceLine(&defines, "#define _LIMIT_SHADOWMAP_COUNT " + std::to_string(shadowMapping));

  if (features.floatTexture && features.computeShader) {
    AppendSourceLine(&defines, "#define _PREPARED_SHADOW_DEPTH_BUFFER 1");
    preparedShadowDepth = true;
  }

  // Normal and height maps both need the surface axes, so a draw without that feature loses both
  // maps even in phong mode.
  const bool axes = (kept & drawFeatureSurfaceAxes) != 0;
  const bool noNormal = !phong || settings.normalMappingDisabled || !axes;
  const bool noHeight = !phong || settings.heightMappingDisabled || !axes;
  if (noNormal) AppendSourceLine(&defines, "#define _DISABLE_NORMAL_TEXTURE 1");
  if (noHeight) AppendSourceLine(&defines, "#define _DISABLE_HEIGHT_TEXTURE 1");
  if (!phong || settings.specularMappingDisabled || !lighting || !(kept & drawFeatureSpecularMap)) {
    AppendSourceLine(&defines, "#define _DISABLE_SPECULAR_TEXTURE 1");
  }
  if (settings.globalAoLightmapDisabled || !lighting || !(kept & drawFeatureOcclusionMap)) {
    AppendSourceLine(&defines, "#define _DISABLE_LIGHTMAP_AO_TEXTURE 1");
  }
  if (!(kept & drawFeatureLuminousMap)) AppendSourceLine(&defines, "#define _DISABLE_LUMINOUS_TEXTURE 1");
  if (!(kept & drawFeatureAlphaMap)) AppendSourceLine(&defines, "#define _DISABLE_ALPHA_MAPPING 1");
  if (!lighting) AppendSourceLine(&defines, "#define _UNLIT_DRAW_ 1");
  if (!(kept & drawFeatureTrimming)) AppendSourceLine(&defines, "#define _DRAW_NO_TRIMMING_ 1");
  if (!(kept & drawFeatureFog)) AppendSourceLine(&defines, "#define _DRAW_NO_FOG_ 1");
  if (!(kept & drawFeatureToon)) AppendSourceLine(&defines, "#define _DRAW_NO_TOON_ 1");
  if (!(kept & drawFeatureRimLight)) AppendSourceLine(&defines, "#define _DRAW_NO_RIM_LIGHT_ 1");
  if (!(kept & drawFeatureSpotLights)) AppendSourceLine(&defines, "#define _DRAW_NO_SPOT_LIGHT_ 1");

  bool geometry = false;
  // With both maps out nothing needs the axes and their attributes go. With either map in, a 3.20
  // device drops the attributes too and links a geometry stage instead; other devices keep the
  // attributes.
  if (noNormal && noHeight) {
    AppendSourceLine(&defines, "#define _DISABLE_UV_AXIS_ATTRIBUTE 1");
  } else if (features.shadingLanguage320) {
    // The version is kept apart from the defines because GLSL wants #version ahead of all else and
    // allows one of them. The later tests for an empty version keep this 320 from being replaced
    // by 300.
    version = "#version 320 es\r\n";
    AppendSourceLine(&defines, "#define _GLSL_VERSION_130_LATER_ 1");
    AppendSourceLine(&defines, "#define _DISABLE_UV_AXIS_ATTRIBUTE 1");
    AppendSourceLine(&defines, "#define _LINK_GEOMETRY_SHADER 1");
    geometry = true;
  }

  if (settings.envMappingDisabled || !(kept & drawFeatureEnvironment)) {
    AppendSourceLine(&defines, "#define _DISABLE_ENVIRONMENT_MAPPING 1");
  } else {
    if (settings.envCubeMappingDisabled || !features.cubeMap) {
      AppendSourceLine(&defines, "#define _DISABLE_ENVIRONMENT_CUBEMAP 1");
    }
    if (settings.envSphereMappingDisabled) AppendSourceLine(&defines, "#define _DISABLE_ENVIRONMENT_SPHERE 1");
    if (settings.envViewportMappingDisabled) AppendSourceLine(&defines, "#define _DISABLE_ENVIRONMENT_VIEWPORT 1");
    if (settings.envRefractionDisabled) AppendSourceLine(&defines, "#define _DISABLE_REFRACTION_MAPPING 1");
  }

  if (features.multipleRenderTargets && context->GetVersionMajor() >= 3) {
    if (version.empty()) {
      version = "#version 300 es\r\n";
      AppendSourceLine(&defines, "#define _GLSL_VERSION_130_LATER_ 1");
    }
    // The plain variant writes one colour: the renderer uses it while one draw buffer is bound.
    const bool oneTarget = plainVariant_ || !(kept & drawFeatureMultipleTargets);
    // At most 6 targets: a device with 8 draw buffers gives 6, and the output array is then
    // declared as fr_FragData[6].
    const int32_t targets = oneTarget ? 1 : std::min(context->GetLimits().maxDrawBuffers, 6);
    // One target adds neither the define nor the output array, though the version line chosen
    // above stays.
    if (targets >= 2) {
      AppendSourceLine(&defines, "#define _MULTIPLE_RENDER_TARGET " + std::to_string(targets));
      fragmentOutput = "out lowp vec4 fr_FragData[" + std::to_string(targets) + "] ;\r\n";
    }
  }

  FitVertexAttributeBudget(&defines);

  if (vertexTexture) {
    if (version.empty()) {
      AppendSourceLine(&defines, "#define _GLSL_VERSION_130_LATER_ 1");
      version = "#version 300 es\r\n";
    }
    AppendSourceLine(&defines, "#define _ENABLE_EXTEND_ATTR_ 1");
  }
  // Mode 0 and unlit draws end up with the same define, so an unlit draw in mode 1 or 2 is not
  // shaded either.
  if (mode == 0 || !lighting) AppendSourceLine(&defines, "#define _DISABLE_SHADING 1");
  if (plainVariant_ && (plainKind_ == plainNeutralImage || plainKind_ == plainByteTexelImage)) {
    AppendSourceLine(&defines, "#define _PLAIN_TEXTURED_ 1");
    AppendSourceLine(&defines, "#define _PLAIN_NEUTRAL_COLOUR_ 1");
    AppendSourceLine(&defines, "#define _PLAIN_NEUTRAL_VERTEX_ADD_ 1");
    // The byte-texel image is the neutral image with this one line more.
    if (plainKind_ == plainByteTexelImage) AppendSourceLine(&defines, "#define _PLAIN_BYTE_TEXEL_ 1");
  } else if (plainVariant_ && plainKind_ == plainNeutralFill) {
    AppendSourceLine(&defines, "#define _PLAIN_UNTEXTURED_ 1");
    AppendSourceLine(&defines, "#define _PLAIN_NEUTRAL_COLOUR_ 1");
  }

  const DefaultShaderStagePieces vertexOrder = mglDefaultShaderVertexPieces(mode);
  const DefaultShaderStagePieces fragmentOrder =
      plainVariant_ ? mglDefaultShaderPlainFragmentPieces() : mglDefaultShaderFragmentPieces(mode);
  const DefaultShaderStagePieces geometryOrder =
      geometry ? mglDefaultShaderGeometryPieces(mode) : DefaultShaderStagePieces{{}, 0};

  // Headers are rebuilt from the define block for every attempt; the pieces never change.
  const auto compile = [&](const SSystem::SString &block) {
    // Both headers are locals of this call and live until CompileProgram returns, which the piece
    // pointers rely on. The output array goes into the fragment header alone, after the version
    // and the defines.
    const std::string vertexHeader = version + SourceUTF8(block);
    const std::string fragmentHeader = vertexHeader + fragmentOutput;
    const std::vector<ShaderSourcePiece> v = StagePieces(vertexHeader, vertexOrder);
    const std::vector<ShaderSourcePiece> g = StagePieces(vertexHeader, geometryOrder);
    const std::vector<ShaderSourcePiece> f = StagePieces(fragmentHeader, fragmentOrder);
    return CompileProgram(v.data(), v.size(), g.empty() ? nullptr : g.data(), g.size(), f.data(), f.size(),
                          listener);
  };

  int32_t result = compile(defines);
  if (result != 0) {
    struct Fallback {
      uint64_t lights, bones;
      bool morph;
    };
    // Tried from the last entry to the first: 3 lights with 8 bones, then 2 with 4, then 1 with
    // none. No entry keeps morphing.
    static const Fallback kFallbacks[3] = {{1, 0, false}, {2, 4, false}, {3, 8, false}};
    const SSystem::SString saved = defines;
    const auto variantBlock = [&](const Fallback &entry, bool reduced, bool lightLine) {
      // Each attempt starts from the saved block, so the lines of one failed retry do not pile up
      // in the next.
      SSystem::SString block = saved;
      if (reduced) AppendSourceLine(&block, "#define _DISABLE_FLOAT_PRECISION_ 1");
      if (lightLine) AppendSourceLine(&block, "#define _DISABLE_LIGHT_OVER_" + std::to_string(entry.lights) + " 1");
      if (maxBone > entry.bones) {
        AppendSourceLine(&block, "#define _DISABLE_BONE_OVER_" + std::to_string(entry.bones) + " 1");
      }
      if (!entry.morph && morphing) AppendSourceLine(&block, "#define _DISABLE_MORPHING 1");
      return block;
    };
    bool done = false;
    if (!reducedPrecisionLatched) {
      // Full precision comes first: detail is given up step by step before precision is. The loop
      // is skipped once reduced precision has been found necessary.
      for (int i = 2; i >= 0 && !done; --i) {
        const Fallback &entry = kFallbacks[i];
        const SSystem::SString block = variantBlock(entry, false, limits.light > entry.lights);
        ReleaseProgram();
        result = compile(block);
        if (result == 0) {
          maxLight = entry.lights;
          maxBone = entry.bones;
          morphing = entry.morph;
          done = true;
        }
      }
    }
    if (!done) {
      // The ceilings are put back so that variantBlock writes the bone and morph lines for each
      // entry: 16 is above 8, 4 and 0.
      maxLight = 4;
      maxBone = 16;
      morphing = true;
      for (int i = 2; i >= 0 && !done; --i) {
        const Fallback &entry = kFallbacks[i];
        const SSystem::SString block = variantBlock(entry, true, limits.light > static_cast<uint64_t>(i));
        ReleaseProgram();
        result = compile(block);
        if (result == 0) {
          maxLight = entry.lights;
          maxBone = entry.bones;
          morphing = entry.morph;
          reducedPrecisionLatched = true;
          done = true;
        }
      }
    }
    // Nothing compiled, so the locations are not looked up and the caller gets the last error.
    if (!done) return result;
  }
  // A retry takes its numbers from the table without asking the device, so they are clamped here:
  // 8 bones under a limit of 4 become 4.
  maxBone = std::min(maxBone, limits.bone);
  maxLight = std::min(maxLight, limits.light);
  LookUpLocations();
  return 0;
}

// Unknown feature bits are masked off before the build reads them.
int32_t MGLOpenGLDefaultShader::BuildDrawVariantSource(int32_t mode, uint32_t features, MGLCompileListener *listener) {
  drawFeatures_ = features & drawFeatureAll;
  return BuildDefaultShaderSource(mode, listener);
}

// Builds on mode 0. The plain flag and kind must be set before the call below, because they steer
// the defines and the choice of fragment pieces.
int32_t MGLOpenGLDefaultShader::BuildPlainImageSource(MGLCompileListener *listener, PlainKind kind) {
  plainVariant_ = true;
  plainKind_ = kind;
  return BuildDefaultShaderSource(0, listener);
}

}  // namespace MovenaGL
