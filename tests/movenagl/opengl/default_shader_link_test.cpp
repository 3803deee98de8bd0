// The default shader's GLSL on Mesa: every variant the assembly can choose compiles and links
// (the three kinds, each lighter and reduced-precision retry, with and without instancing and
// the vertex texture, as GLSL ES 1.00, 3.00 and 3.20), the context builds each kind and logs
// it, and a program binary brings the variant parameters back.
#include <gtest/gtest.h>

#include <GLES3/gl32.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/movenagl/opengl/device/opengl_settings.h"
#include "common/movenagl/opengl/shader/default/default_shader_sources.h"
#include "common/movenagl/opengl/shader/default/mgl_opengl_default_shader.h"
#include "common/movenagl/opengl/shader/s3d_shader_binary.h"
#include "tools/gl_rig/gl_rig.h"
#include "system/graphics/graphics_hooks.h"
#include "tests/system/log_capture.h"

namespace {

using MovenaGL::MGLOpenGLDefaultShader;
using MovenaGL::ShaderSourcePiece;

// Answers 1 for the first `skipped` compiles without compiling, then compiles for real.
class SkippingShader : public MGLOpenGLDefaultShader {
 public:
  SkippingShader(MovenaGL::MGLOpenGLContext *context, int skipped)
      : MGLOpenGLDefaultShader(context), skipped_(skipped) {}
  // The value 1 stands in for a failed compile, which sends the builder on to its next retry. With
  // skipped_ at 3 the first three calls return 1 and the fourth reaches the real compiler, so one
  // chosen retry can be tested although the earlier attempts would have compiled.
  int32_t CompileProgram(const ShaderSourcePiece *v, uint64_t vc, const ShaderSourcePiece *g, uint64_t gc,
                         const ShaderSourcePiece *f, uint64_t fc, MovenaGL::MGLCompileListener *l) override {
    // Counted before the comparison, so a skip count of 0 compiles for real on the first call, and
    // the refused calls are part of the total the test checks.
    ++compiles;
    if (compiles <= skipped_) return 1;
    return MGLOpenGLDefaultShader::CompileProgram(v, vc, g, gc, f, fc, l);
  }
  int compiles = 0;

 private:
  int skipped_;
};

// The pointer from GetUTF8 may point into bytes, so the text is copied into a std::string before
// that buffer goes out of scope. A null result becomes an empty string, which can be streamed into
// a failure message.
std::string LinkText(const SSystem::SString &text) {
  SSystem::SByteArray bytes;
  const char *utf8 = text.GetUTF8(bytes);
  return utf8 ? utf8 : "";
}

// One combination of the switches the source assembly reads. The name only labels failures; the
// three flags are written to the device features and to the global instancing gate before each
// build.
struct LinkVariant {
  const char *name;
  bool vertexTexture, instancing, targets;
};
constexpr LinkVariant kLinkVariants[] = {{"plain", false, false, false},
                                         {"instancing", false, true, false},
                                         {"targets", false, false, true},
                                         {"instancing and targets", false, true, true},
                                         {"vertex texture", true, true, true}};

// Runs five variants with seven attempts each, 35 builds for a kind, all on one rig. Features and
// gate are global to those builds, so they are saved first and put back after the loop.
void LinkEveryVariant(int32_t kind) {
  gltest::Rig rig;
  // A failed ASSERT inside the lambda returns from the lambda only. This flag is set as its last
  // step, so the check after RunGL catches both an early return and a body that did not run.
  bool ran = false;
  rig.RunGL([&] {
    ASSERT_NE(glGetString(GL_VERSION), nullptr);
    // This is a reference to the features the device itself uses, so the writes below take effect
    // on the next build. The copy taken right after it is by value and keeps the original
    // settings.
    MovenaGL::ProbeFeatures &features = rig.producer->GetFeaturesForTesting();
    const MovenaGL::ProbeFeatures saved = features;
    const bool savedInstancing = MovenaGL::mglGates().instancedDraw;
    for (const LinkVariant &variant : kLinkVariants) {
      features.multiVariantDraw = variant.vertexTexture;
      features.multipleRenderTargets = variant.targets;
      MovenaGL::mglGates().instancedDraw = variant.instancing;
      // 0: the first attempt; 1-3: the lighter variants; 4-6: the reduced-precision ones.
      for (int skipped = 0; skipped <= 6; ++skipped) {
        // The reduced-precision state is static, so it outlives a single shader object. Without
        // the reset, an earlier build that got as far as attempts 4 to 6 could change where the
        // next build starts and upset the compile count.
        MGLOpenGLDefaultShader::ResetReducedPrecisionForTesting();
        SkippingShader shader(rig.producer, skipped);
        // Kinds 3 onwards: the plain image variants of the non-shading program (general, neutral
        // image, neutral fill).
        const int32_t result =
            kind >= 3 ? shader.BuildPlainImageSource(nullptr, static_cast<MGLOpenGLDefaultShader::PlainKind>(kind - 3))
                      : shader.BuildDefaultShaderSource(kind, nullptr);
        // Both the driver's log and the source it refused are printed, because the source is
        // assembled at run time and cannot be looked up in one place.
        EXPECT_EQ(result, 0) << "kind " << kind << ", " << variant.name << ", attempt " << skipped << "\n"
                             << LinkText(shader.GetInfoLog()) << "\n" << LinkText(shader.GetFailedSource());
        // Result 0 alone would not show which attempt succeeded. If attempt 2 failed for real and
        // a lighter one rescued the build, the result would still be 0 but the count would be 4 or
        // more instead of 3.
        EXPECT_EQ(shader.compiles, skipped + 1) << "kind " << kind << ", " << variant.name << ", attempt " << skipped;
        EXPECT_NE(shader.GetProgramName(), 0u);
        EXPECT_GE(shader.GetAttributeLocation(MGLOpenGLDefaultShader::a_vVertexPosition), 0);
        // The plain programs take the model-view from each vertex, the others from the uniform.
        if (kind >= 3) {
          EXPECT_TRUE(shader.TakesVertexModelViews()) << variant.name;
          // GL reports a negative location for a uniform that is not active in the linked program,
          // so this proves that the plain programs do not read the shared model-view at all.
          EXPECT_LT(shader.GetUniformLocation(MGLOpenGLDefaultShader::u_mat4ModelView), 0) << variant.name;
        } else {
          EXPECT_GE(shader.GetUniformLocation(MGLOpenGLDefaultShader::u_mat4ModelView), 0);
        }
        // The expectations on version and inputs hold for the unreduced source, so they are
        // checked on the first attempt only; the retries are checked for linking and for the
        // model-view input.
        if (result == 0 && skipped == 0) {
          // The version the variant compiled as.
          const std::string vertex = shader.GetStageSource(0);
          // Searching backwards from position 0 can match only at the very start, which makes this
          // a prefix test. GLSL wants the version directive first, so a match further in would not
          // count.
          const bool version320 = vertex.rfind("#version 320 es", 0) == 0;
          const bool version300 = vertex.rfind("#version 300 es", 0) == 0;
          if (kind == 2) {
            EXPECT_TRUE(version320) << variant.name;
          }
          // This covers the "plain" and "instancing" rows. Neither directive may be present there,
          // which leaves the GLSL ES 1.00 form.
          if (kind != 2 && !variant.targets && !variant.vertexTexture) {
            EXPECT_FALSE(version300 || version320);
          }
          if (kind != 2 && variant.targets) {
            EXPECT_TRUE(version300) << variant.name;
          }
          if (kind >= 3) {
            // One colour output, whatever the draw-buffer limit.
            EXPECT_EQ(shader.GetStageSource(1).find("#define _MULTIPLE_RENDER_TARGET"), std::string::npos) << variant.name;
            // Client arrays drawn as one instance without an outline: no instancing, morph,
            // bone, normal or vertex-texture inputs for the drawing thread to fetch and transform.
            for (const int attribute : {MGLOpenGLDefaultShader::a_matInstancingModelView0,
                                        MGLOpenGLDefaultShader::a_vMorphPosition,
                                        MGLOpenGLDefaultShader::a_vVertexBoneWeight0,
                                        MGLOpenGLDefaultShader::a_vVertexNormal}) {
              // The linker gives no location to an attribute the program does not use, so a
              // negative answer is the wanted one here.
              EXPECT_LT(shader.GetAttributeLocation(attribute), 0) << variant.name << ", attribute " << attribute;
            }
            EXPECT_EQ(vertex.find("#define _ENABLE_EXTEND_ATTR_"), std::string::npos) << variant.name;
          }
        }
        shader.ReleaseProgram();
      }
    }
    // The loop uses EXPECT and not ASSERT, so a failing variant still reaches this restore and
    // later tests do not inherit its switches.
    features = saved;
    MovenaGL::mglGates().instancedDraw = savedInstancing;
    MGLOpenGLDefaultShader::ResetReducedPrecisionForTesting();
    ran = true;
  });
  ASSERT_TRUE(ran);
}

TEST(DefaultShaderLink, NonShadingVariantsLink) { LinkEveryVariant(0); }
TEST(DefaultShaderLink, GouraudVariantsLink) { LinkEveryVariant(1); }
TEST(DefaultShaderLink, PhongVariantsLink) { LinkEveryVariant(2); }
// Plain kinds are numbered after the three shading kinds: 3 is subtracted again before the cast to
// PlainKind. Each kind gets a rig of its own inside the helper.
TEST(DefaultShaderLink, PlainImageVariantsLink) {
  for (int32_t kind = 3; kind < 3 + MGLOpenGLDefaultShader::kPlainKindCount; ++kind) LinkEveryVariant(kind);
}

// Phong with normal and height textures off: tangent-free GLSL ES 3.00 without a geometry stage.
TEST(DefaultShaderLink, PhongWithoutTangentsLinksAsTwoStages) {
  gltest::Rig rig;
  BVSMovena2::OpenGLSettings &settings = BVSMovena2::GetOpenGLSettings();
  // Copied by value, since the settings are process-wide. They are put back before the final
  // ASSERT, so a failed build does not leak the changed limits into other tests.
  const BVSMovena2::OpenGLSettings saved = settings;
  settings.heightMappingDisabled = true;
  // The limit is expected to come back as the program's maxLight, which is how the test sees that
  // the setting reached the assembly.
  settings.limitLight = 4;
  bool ran = false;
  rig.RunGL([&] {
    MGLOpenGLDefaultShader shader(rig.producer);
    ASSERT_EQ(shader.BuildDefaultShaderSource(2, nullptr), 0) << LinkText(shader.GetInfoLog());
    EXPECT_TRUE(shader.GetStageSource(2).empty());  // no geometry stage
    EXPECT_EQ(shader.maxLight, 4u);
    shader.ReleaseProgram();
    ran = true;
  });
  settings = saved;
  ASSERT_TRUE(ran);
}

TEST(DefaultShaderLink, ContextBuildsEachKindOnceAndRegistersIt) {
  BVSMovena2::OpenGLSettings &settings = BVSMovena2::GetOpenGLSettings();
  const BVSMovena2::OpenGLSettings saved = settings;
  ruxal_test::LogCapture log;  // from before the probe, which builds the non-shading kind
  gltest::Rig rig;
  // From a thread that is no render thread: handed to the device and waited for.
  EXPECT_TRUE(rig.producer->CompileDefaultShader(1));
  EXPECT_TRUE(rig.producer->CompileDefaultShader(2));
  // Asking for the Gouraud kind a second time has to succeed without a new build; the log count of
  // exactly 1 below is what shows it.
  EXPECT_TRUE(rig.producer->CompileDefaultShader(1));
  const std::vector<std::string> lines = log.Texts();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "enabled gouraud shading by GLSL."), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "enabled phong shading by GLSL."), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "enabled non shading by GLSL."), 1);
  // Kind 0 came with the probe.
  ASSERT_NE(rig.producer->GetDefaultShader(0), nullptr);
  for (int32_t kind = 0; kind < 3; ++kind) {
    static const wchar_t *const kNames[3] = {L"DEFAULT_NON_SHADING", L"DEFAULT_GOURAUD", L"DEFAULT_PHONG"};
    EXPECT_EQ(rig.producer->CreateEffectShader(kNames[kind]), rig.producer->GetDefaultShader(kind)) << kind;
  }
  EXPECT_EQ(rig.producer->CreateEffectShader(L"NO_SUCH_EFFECT"), nullptr);
  // The context knows kinds 0 to 2 only. The plain kinds, which LinkEveryVariant also numbers from
  // 3, are not reachable through this call.
  EXPECT_EQ(rig.producer->CompileDefaultShader(3), false);
  settings = saved;
}

TEST(DefaultShaderLink, CompileRefusedByTheDeviceFailsAtOnce) {
  gltest::Rig rig;
  // The test thread is no render thread, so the compile has to be posted to the device. With
  // posting refused the call must return false and register nothing, instead of waiting for work
  // that will not run.
  rig.window->refusePosts = true;
  EXPECT_FALSE(rig.producer->CompileDefaultShader(2));
  EXPECT_EQ(rig.producer->GetDefaultShader(2), nullptr);
  rig.window->refusePosts = false;
}

TEST(DefaultShaderLink, ProgramBinaryBringsTheVariantBack) {
  gltest::Rig rig;
  bool ran = false;
  rig.RunGL([&] {
    ASSERT_TRUE(rig.producer->GetFeatures().programBinary);  // Mesa offers one binary format
    MGLOpenGLDefaultShader built(rig.producer);
    ASSERT_EQ(built.BuildDefaultShaderSource(1, nullptr), 0);
    // Changed after the build so that they differ from what a load without the keys gives: 8 bones
    // here against 16 further down. The values read back can then come only from the saved
    // properties.
    built.maxBone = 8;
    built.morphing = false;
    built.instancing = true;
    MovenaGL::S3DShaderBinary binary;
    ASSERT_EQ(built.SaveProgramBinary(&binary), 0);
    // The second argument is the answer for a missing key. With -1 there, a morphing value of 0 is
    // known to have been written and not merely absent.
    EXPECT_EQ(binary.GetIntegerProperty(L"max_bone", -1), 8);
    EXPECT_EQ(binary.GetIntegerProperty(L"morphing", -1), 0);
    built.ReleaseProgram();

    MGLOpenGLDefaultShader loaded(rig.producer);
    ASSERT_EQ(loaded.LoadProgramBinary(&binary, nullptr), 0);
    EXPECT_EQ(loaded.maxBone, 8u);
    EXPECT_EQ(loaded.maxLight, 1u);
    EXPECT_FALSE(loaded.morphing);
    EXPECT_GE(loaded.GetUniformLocation(MGLOpenGLDefaultShader::u_mat4ModelView), 0);
    loaded.ReleaseProgram();

    // An entry written without the "instancing" and "morphing" keys reads them as on.
    MovenaGL::S3DShaderBinary older;
    // The same program blocks are reused with "max_light" as the only property, so any difference
    // in the loaded parameters comes from the absent keys.
    older.SetBlocks(binary.GetHeader().items, binary.GetHeader().count, binary.GetBinary().items,
                    binary.GetBinary().count);
    older.SetIntegerProperty(L"max_light", 1);
    MGLOpenGLDefaultShader fromOlder(rig.producer);
    // Both are switched off first, so finding them on afterwards shows that the load set them and
    // did not just leave the old values alone.
    fromOlder.instancing = false;
    fromOlder.morphing = false;
    ASSERT_EQ(fromOlder.LoadProgramBinary(&older, nullptr), 0);
    EXPECT_TRUE(fromOlder.instancing);
    EXPECT_TRUE(fromOlder.morphing);
    EXPECT_EQ(fromOlder.maxBone, 16u);
    fromOlder.ReleaseProgram();
    ran = true;
  });
  ASSERT_TRUE(ran);
}

// A lighting source with every sub-shader, placed before the lighting body the way the custom
// builder places one, with the six sub-shader lines in the header.
const char *const kSubShaderSource =
    "void subLighting(out vec3 m, out vec3 a, vec3 mi, vec3 ai, vec3 c, vec3 d, float s, float df, float sp,\r\n"
    "                 float pw, bool ds, float f, highp vec3 p, highp vec3 pd, vec3 n) {\r\n"
    "  utilDefaultLighting(m, a, mi, ai, c * 0.5, d, s, df, sp, pw, ds, f, p, pd, n);\r\n"
    "}\r\n"
    "#ifdef _FRAGMENT_SHADER_\r\n"
    "void subShading(out vec3 c, out vec3 e, out vec3 a, vec4 t, vec3 m, vec3 l, vec3 s, vec3 h) {\r\n"
    "  utilDefaultShading(c, e, a, t, m, l, s, h);\r\n"
    "}\r\n"
    "vec3 subFogging(vec3 c, vec3 f, float d) { return utilDefaultFogging(c, f, d); }\r\n"
    "vec4 subSampleDiffusion(vec2 t, highp vec3 p) { return utilSampleDiffusion(t, p); }\r\n"
    "vec4 subSampleEmission(vec2 t, highp vec3 p) { return utilSampleEmission(t, p); }\r\n"
    "vec4 subSampleNormal(vec2 t, highp vec3 p) { return vec4(0.5, 0.5, 1.0, 1.0); }\r\n"
    "#endif\r\n";

// Rewrites the piece lists on their way to the compiler, so the normal assembly, its retries and
// the linking are exercised with user sub-shaders in place.
class SubShaderShader : public MGLOpenGLDefaultShader {
 public:
  using MGLOpenGLDefaultShader::MGLOpenGLDefaultShader;
  int32_t CompileProgram(const ShaderSourcePiece *v, uint64_t vc, const ShaderSourcePiece *g, uint64_t gc,
                         const ShaderSourcePiece *f, uint64_t fc, MovenaGL::MGLCompileListener *l) override {
    // The builder may call this again for a retry, so the headers of the previous attempt are
    // dropped first.
    headers_.clear();
    const auto stage = [&](const ShaderSourcePiece *p, uint64_t n) {
      std::vector<ShaderSourcePiece> out;
      for (uint64_t i = 0; p && i < n; ++i) {
        if (i == 0) {
          // The header: the sub-shader lines after the version line.
          std::string header = p[0].text;
          // The defines must follow the version directive, which GLSL requires to come first. For
          // "#version 300 es" with its line break, find gives 15 and the insertion point is 17;
          // without a directive the defines go to the very front.
          const size_t at = header.rfind("#version", 0) == 0 ? header.find("\r\n") + 2 : 0;
          header.insert(at,
                        "#define _USER_SUB_LIGHTING 1\r\n#define _USER_SUB_SHADING 1\r\n#define _USER_SUB_FOGGING 1\r\n"
                        "#define _USER_SUB_DIFFUSION 1\r\n#define _USER_SUB_EMISSION 1\r\n#define _USER_SUB_NORMAL 1\r\n");
          headers_.push_back(header);
          out.push_back({headers_.back().c_str(), nullptr, 0});
          continue;
        }
        // The lighting body is recognised by its pointer, not its text, so the pieces must be the
        // entries of kDefaultShaderGLSL themselves. The sub-shaders go in just before it.
        if (p[i].text == MovenaGL::kDefaultShaderGLSL[9]) out.push_back({kSubShaderSource, nullptr, 0});
        out.push_back(p[i]);
      }
      return out;
    };
    // The pieces keep c_str pointers into these strings. Room for one header per stage is reserved
    // up front, because a reallocation would move the strings and could leave the earlier pointers
    // dangling.
    headers_.reserve(3);
    const std::vector<ShaderSourcePiece> vs = stage(v, vc), gs = stage(g, gc), fs = stage(f, fc);
    // A missing geometry stage comes out as an empty list and is passed on as null, so a two-stage
    // build stays one.
    return MGLOpenGLDefaultShader::CompileProgram(vs.data(), vs.size(), gs.empty() ? nullptr : gs.data(), gs.size(),
                                                  fs.data(), fs.size(), l);
  }

 private:
  std::vector<std::string> headers_;
};

TEST(DefaultShaderLink, LightingSourceSubShadersLink) {
  gltest::Rig rig;
  bool ran = false;
  rig.RunGL([&] {
    for (int32_t kind : {1, 2}) {
      SubShaderShader shader(rig.producer);
      EXPECT_EQ(shader.BuildDefaultShaderSource(kind, nullptr), 0)
          << "kind " << kind << "\n" << LinkText(shader.GetInfoLog()) << "\n" << LinkText(shader.GetFailedSource());
      // The lighting runs per vertex for Gouraud and per fragment for Phong, so the sub-shader is
      // looked for in stage 0 for kind 1 and in stage 1 for kind 2.
      EXPECT_NE(shader.GetStageSource(kind == 2 ? 1 : 0).find("subLighting"), std::string::npos) << kind;
      shader.ReleaseProgram();
    }
    ran = true;
  });
  ASSERT_TRUE(ran);
}

}  // namespace
