// Assembly of the default shader's source on a context whose probe results the test sets: the
// define block, version line and fragment outputs, the piece order of each stage, and the
// lighter and reduced-precision retries. The compile is a double that records the stage texts
// and answers results from a script; no GL is involved.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/movenagl/opengl/device/mgl_opengl_window_producer.h"
#include "common/movenagl/opengl/device/opengl_settings.h"
#include "common/movenagl/opengl/shader/default/default_shader_sources.h"
#include "common/movenagl/opengl/shader/default/mgl_opengl_default_shader.h"
#include "tools/gl_rig/gl_rig.h"
#include "system/graphics/graphics_hooks.h"

namespace {

using MovenaGL::MGLOpenGLDefaultShader;
using MovenaGL::ShaderSourcePiece;

// Texts of one compile call, kept per stage. A stage that was passed no pieces stays an empty
// string, which is how the tests recognise a program without a geometry stage.
struct RecordedCompile {
  std::string vertex, geometry, fragment;
};

// Records every compile and answers the scripted results (0 once the script runs out).
class ScriptedShader : public MGLOpenGLDefaultShader {
 public:
  using MGLOpenGLDefaultShader::MGLOpenGLDefaultShader;
  // Stands in for the compile step that BuildDefaultShaderSource calls once per attempt, so the
  // number of entries in compiles is the number of attempts.
  int32_t CompileProgram(const ShaderSourcePiece *v, uint64_t vc, const ShaderSourcePiece *g, uint64_t gc,
                         const ShaderSourcePiece *f, uint64_t fc, MovenaGL::MGLCompileListener *) override {
    const auto join = [](const ShaderSourcePiece *p, uint64_t n) {
      std::string text;
      // The null check lets an absent stage be passed as a null array whatever its count. Pieces
      // go through DecodeShaderPiece first, so the recorded text can be compared with plain GLSL.
      for (uint64_t i = 0; p && i < n; ++i) text += DecodeShaderPiece(p[i]);
      return text;
    };
    compiles.push_back({join(v, vc), join(g, gc), join(f, fc)});
    // Taken after the push, so attempt i is answered by results[i]. With results = {1}, the first
    // compile answers 1 (failure) and the second falls past the end and answers 0 (success).
    const size_t at = compiles.size() - 1;
    return at < results.size() ? results[at] : 0;
  }
  // Counts the calls without releasing anything; the retry tests use it to check that a failed
  // attempt is released before the next one starts.
  void ReleaseProgram() override { ++releases; }
  std::vector<int32_t> results;
  std::vector<RecordedCompile> compiles;
  int releases = 0;
};

// Joins GLSL pieces in the order given. Numbers start at 1, hence the n - 1: Pieces({12}) reads
// element 11. Passing 0 would read before the array.
std::string Pieces(std::initializer_list<int> numbers) {
  std::string text;
  for (int n : numbers) text += MovenaGL::kDefaultShaderGLSL[n - 1];
  return text;
}

// The trailing CRLF pins the end of the line, so a search for "COUNT 6" does not match "COUNT 60".
// The start is not pinned, so pass the line from its first character.
bool HasLine(const std::string &text, const std::string &line) {
  return text.find(line + "\r\n") != std::string::npos;
}

// Gives each test the same simulated device. Settings, gates and the reduced-precision latch live
// outside the fixture object, so they are saved or reset here, while the context is built anew
// with each fixture.
class DefaultShaderSource : public ::testing::Test {
 protected:
  void SetUp() override {
    gltest::EnsureSystemLocks();
    // SetUp assigns no settings of its own: a test that sets no limit runs with the values found
    // here, and the golden text's limits for lights, bones and shadow maps depend on them.
    savedSettings = BVSMovena2::GetOpenGLSettings();
    savedGlsl = MovenaGL::mglGates().glsl;
    savedInstancing = MovenaGL::mglGates().instancedDraw;
    MovenaGL::mglGates().glsl = true;
    MovenaGL::mglGates().instancedDraw = true;
    // The latch is shared by all shader objects. Left set by an earlier test, it would make a
    // failed first compile skip the lighter variants and change the expected attempt counts.
    MGLOpenGLDefaultShader::ResetReducedPrecisionForTesting();
    // A GLES 3.2 device with 4 draw buffers, float textures and compute, 16 attributes.
    context.SetVersionForTesting(3, 2);
    MovenaGL::ProbeFeatures &f = context.GetFeaturesForTesting();
    f.cubeMap = true;
    f.multipleRenderTargets = true;
    f.shadingLanguage320 = true;
    f.floatTexture = true;
    f.computeShader = true;
    f.multiVariantDraw = false;
    context.GetLimitsForTesting().maxDrawBuffers = 4;
    // With 16 attributes the phong build drops morphing, as the golden text shows; the
    // lighter-variant test raises this to 32 to keep it.
    context.GetLimitsForTesting().maxVertexAttributes = 16;
  }
  void TearDown() override {
    BVSMovena2::GetOpenGLSettings() = savedSettings;
    MovenaGL::mglGates().glsl = savedGlsl;
    MovenaGL::mglGates().instancedDraw = savedInstancing;
    MGLOpenGLDefaultShader::ResetReducedPrecisionForTesting();
  }
  MovenaGL::MGLOpenGLWindowProducer context;  // never bound: only its probe results are set
  BVSMovena2::OpenGLSettings savedSettings;
  bool savedGlsl = false, savedInstancing = false;
};

// Compares whole texts, so adding, dropping or reordering a define or a piece fails here even if
// the other tests, which look for single lines or endings, still pass.
TEST_F(DefaultShaderSource, PhongOnAFullDeviceIsTheGoldenText) {
  ScriptedShader shader(&context);
  ASSERT_EQ(shader.BuildDefaultShaderSource(2, nullptr), 0);
  ASSERT_EQ(shader.compiles.size(), 1u);
  const std::string header =
      "#version 320 es\r\n"
      "#define _DISABLE_BONE_OVER_12 1\r\n"
      "#define _DISABLE_LIGHT_OVER_2 1\r\n"
      "#define _LIMIT_SHADOWMAP_COUNT 6\r\n"
      "#define _PREPARED_SHADOW_DEPTH_BUFFER 1\r\n"
      "#define _DISABLE_NORMAL_TEXTURE 1\r\n"
      "#define _GLSL_VERSION_130_LATER_ 1\r\n"
      "#define _DISABLE_UV_AXIS_ATTRIBUTE 1\r\n"
      "#define _LINK_GEOMETRY_SHADER 1\r\n"
      "#define _MULTIPLE_RENDER_TARGET 4\r\n"
      "#define _DISABLE_MORPHING 1\r\n"
      "#define _ENABLE_INSTANCING 1\r\n";
  const RecordedCompile &c = shader.compiles[0];
  // The three stages share one header. The fragment stage alone adds the output array between
  // header and pieces, sized by the 4 draw buffers set in SetUp.
  EXPECT_EQ(c.vertex, header + Pieces({1, 2, 3, 4, 5}));
  EXPECT_EQ(c.geometry, header + Pieces({12}));
  EXPECT_EQ(c.fragment, header + "out lowp vec4 fr_FragData[4] ;\r\n" + Pieces({1, 6, 3, 7, 8, 9, 10, 11}));
  EXPECT_TRUE(shader.preparedShadowDepth);
  EXPECT_EQ(shader.maxLight, 2u);  // lowered to "limit_light" after the link
  // These members must agree with the defines that were compiled in: 12 matches
  // _DISABLE_BONE_OVER_12 and 6 matches _LIMIT_SHADOWMAP_COUNT.
  EXPECT_EQ(shader.maxBone, 12u);
  EXPECT_EQ(shader.shadowMapping, 6u);
  EXPECT_FALSE(shader.morphing);
  EXPECT_TRUE(shader.instancing);
}

TEST_F(DefaultShaderSource, VertexLitAndUnlitModesCarryNoShadowsAndNoGeometryStage) {
  const struct {
    int32_t mode;
    // Expected piece numbers in order. Mode 1 has pieces 8 and 10 in its vertex stage and 8 and 9
    // in its fragment stage; mode 0 leaves them out.
    std::initializer_list<int> vertex, fragment;
  } rows[] = {{1, {2, 3, 8, 10, 4, 13}, {6, 3, 7, 8, 9, 14}}, {0, {2, 3, 4, 13}, {6, 3, 7, 14}}};
  for (const auto &row : rows) {
    ScriptedShader shader(&context);
    ASSERT_EQ(shader.BuildDefaultShaderSource(row.mode, nullptr), 0);
    const RecordedCompile &c = shader.compiles.at(0);
    for (const char *line : {"#define _DISABLE_SHADOWMAPPING 1", "#define _LIMIT_SHADOWMAP_COUNT 0",
                             "#define _DISABLE_NORMAL_TEXTURE 1", "#define _DISABLE_HEIGHT_TEXTURE 1",
                             "#define _DISABLE_SPECULAR_TEXTURE 1", "#define _DISABLE_UV_AXIS_ATTRIBUTE 1"}) {
      EXPECT_TRUE(HasLine(c.vertex, line)) << row.mode << ": " << line;
    }
    // Comparing with row.mode == 0 checks both directions: the line must be there for mode 0 and
    // must be missing for mode 1.
    EXPECT_EQ(HasLine(c.vertex, "#define _DISABLE_SHADING 1"), row.mode == 0);
    EXPECT_FALSE(HasLine(c.vertex, "#define _LINK_GEOMETRY_SHADER 1"));
    EXPECT_TRUE(c.geometry.empty()) << row.mode;
    // Checks that the vertex text ends with the expected pieces. The strict size test comes first
    // because it requires something ahead of them and keeps the unsigned subtraction from
    // wrapping.
    EXPECT_TRUE(c.vertex.size() > Pieces(row.vertex).size() &&
                c.vertex.compare(c.vertex.size() - Pieces(row.vertex).size(), std::string::npos, Pieces(row.vertex)) == 0)
        << row.mode;
    EXPECT_TRUE(c.fragment.compare(c.fragment.size() - Pieces(row.fragment).size(), std::string::npos,
                                   Pieces(row.fragment)) == 0)
        << row.mode;
    EXPECT_EQ(shader.maxLight, 1u);
    EXPECT_EQ(shader.shadowMapping, 0u);
  }
}

TEST_F(DefaultShaderSource, DeviceFactsChooseVersionTargetsAndEnvironmentLines) {
  // One case: prepare alters the device or settings, then mode is built. The present and absent
  // lines are looked up in the fragment text, the stage that also carries the output array.
  struct Row {
    const char *name;
    void (*prepare)(MovenaGL::MGLOpenGLContext &, BVSMovena2::OpenGLSettings &);
    int32_t mode;
    std::vector<std::string> present, absent;
    // Expected start of the vertex text. "#define" means no version line at all, and a bare
    // "#version" accepts any version. On the same device, 320 es goes with a linked geometry stage
    // and 300 es with programs that have none.
    std::string versionPrefix;
  };
  const Row rows[] = {
      {"GLES 3.0 without targets or variants: no version line",
       [](MovenaGL::MGLOpenGLContext &c, BVSMovena2::OpenGLSettings &) {
         c.SetVersionForTesting(3, 0);
         c.GetFeaturesForTesting().multipleRenderTargets = false;
         c.GetFeaturesForTesting().shadingLanguage320 = false;
       },
       1, {}, {"#define _GLSL_VERSION_130_LATER_ 1"}, "#define"},
      {"8 draw buffers count as 6",
       [](MovenaGL::MGLOpenGLContext &c, BVSMovena2::OpenGLSettings &) {
         c.GetLimitsForTesting().maxDrawBuffers = 8;
       },
       1, {"#define _MULTIPLE_RENDER_TARGET 6", "out lowp vec4 fr_FragData[6] ;"}, {}, "#version 300 es\r\n"},
      {"light limit 0 gives the line for 1",
       [](MovenaGL::MGLOpenGLContext &, BVSMovena2::OpenGLSettings &s) { s.limitLight = 0; },
       2, {"#define _DISABLE_LIGHT_OVER_1 1"}, {"#define _DISABLE_LIGHT_OVER_0 1"}, "#version 320 es\r\n"},
      {"light limit 3",
       [](MovenaGL::MGLOpenGLContext &, BVSMovena2::OpenGLSettings &s) { s.limitLight = 3; },
       2, {"#define _DISABLE_LIGHT_OVER_3 1"}, {}, "#version"},
      {"light limit 4 or more gives no line",
       [](MovenaGL::MGLOpenGLContext &, BVSMovena2::OpenGLSettings &s) { s.limitLight = 40; },
       2, {}, {"#define _DISABLE_LIGHT_OVER_1 1", "#define _DISABLE_LIGHT_OVER_2 1", "#define _DISABLE_LIGHT_OVER_3 1"},
       "#version"},
      {"negative shadow limit in phong",
       [](MovenaGL::MGLOpenGLContext &, BVSMovena2::OpenGLSettings &s) { s.limitShadowmap = -4; },
       2, {"#define _DISABLE_SHADOWMAPPING 1", "#define _LIMIT_SHADOWMAP_COUNT 0"}, {}, "#version"},
      {"environment mapping off suppresses its kin",
       [](MovenaGL::MGLOpenGLContext &c, BVSMovena2::OpenGLSettings &s) {
         // Every reason for a cube or sphere line is switched on at once, so their absence shows
         // that the general environment line replaces them.
         s.envMappingDisabled = s.envCubeMappingDisabled = s.envSphereMappingDisabled = true;
         c.GetFeaturesForTesting().cubeMap = false;
       },
       2, {"#define _DISABLE_ENVIRONMENT_MAPPING 1"},
       {"#define _DISABLE_ENVIRONMENT_CUBEMAP 1", "#define _DISABLE_ENVIRONMENT_SPHERE 1"}, "#version"},
      {"no cube maps on the device",
       [](MovenaGL::MGLOpenGLContext &c, BVSMovena2::OpenGLSettings &) { c.GetFeaturesForTesting().cubeMap = false; },
       2, {"#define _DISABLE_ENVIRONMENT_CUBEMAP 1"}, {"#define _DISABLE_ENVIRONMENT_MAPPING 1"}, "#version"},
      {"normal and height off: tangents need no geometry stage",
       [](MovenaGL::MGLOpenGLContext &, BVSMovena2::OpenGLSettings &s) { s.heightMappingDisabled = true; },
       2, {"#define _DISABLE_UV_AXIS_ATTRIBUTE 1"}, {"#define _LINK_GEOMETRY_SHADER 1"}, "#version 300 es\r\n"},
      {"multi variant draw: vertex texture",
       [](MovenaGL::MGLOpenGLContext &c, BVSMovena2::OpenGLSettings &) {
         c.GetFeaturesForTesting().multiVariantDraw = true;
       },
       1, {"#define _ENABLE_EXTEND_ATTR_ 1", "#define _ENABLE_VT_INSTANCING 1"}, {"#define _DISABLE_BONE_OVER_12 1"},
       "#version 300 es\r\n"},
  };
  for (const Row &row : rows) {
    // Rows must not influence each other: SetUp rewrites every probe value a row changes, and
    // TearDown puts the settings back. A row that alters another probe value needs that value
    // added to SetUp.
    SetUp();
    row.prepare(context, BVSMovena2::GetOpenGLSettings());
    ScriptedShader shader(&context);
    ASSERT_EQ(shader.BuildDefaultShaderSource(row.mode, nullptr), 0) << row.name;
    const RecordedCompile &c = shader.compiles.at(0);
    for (const std::string &line : row.present) EXPECT_TRUE(HasLine(c.fragment, line)) << row.name << ": " << line;
    for (const std::string &line : row.absent) EXPECT_FALSE(HasLine(c.fragment, line)) << row.name << ": " << line;
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // text begins with the prefix.
    EXPECT_EQ(c.vertex.rfind(row.versionPrefix, 0), 0u) << row.name;
    TearDown();
  }
}

TEST_F(DefaultShaderSource, ProgramsUnavailableTouchNothing) {
  BVSMovena2::GetOpenGLSettings().gl20Disabled = true;
  ScriptedShader disabled(&context);
  EXPECT_EQ(disabled.BuildDefaultShaderSource(2, nullptr), -1);
  // Lifted again so that the second refusal can come only from the glsl gate.
  BVSMovena2::GetOpenGLSettings().gl20Disabled = false;
  MovenaGL::mglGates().glsl = false;
  ScriptedShader unprobed(&context);
  EXPECT_EQ(unprobed.BuildDefaultShaderSource(2, nullptr), -1);
  EXPECT_TRUE(disabled.compiles.empty());
  EXPECT_TRUE(unprobed.compiles.empty());
  // Still the value from before any build; a completed phong build on this device lowers it to 12.
  EXPECT_EQ(unprobed.maxBone, 16u);
}

TEST_F(DefaultShaderSource, LighterVariantAfterAFailedCompile) {
  context.GetLimitsForTesting().maxVertexAttributes = 32;  // morphing survives the budget
  BVSMovena2::GetOpenGLSettings().limitLight = 2;
  ScriptedShader shader(&context);
  shader.results = {1};
  ASSERT_EQ(shader.BuildDefaultShaderSource(2, nullptr), 0);
  ASSERT_EQ(shader.compiles.size(), 2u);
  EXPECT_EQ(shader.releases, 1);
  const std::string &retry = shader.compiles[1].vertex;
  EXPECT_TRUE(HasLine(retry, "#define _DISABLE_BONE_OVER_8 1"));
  // With 32 attributes the budget no longer removes morphing, so this line must come from the
  // lighter variant itself.
  EXPECT_TRUE(HasLine(retry, "#define _DISABLE_MORPHING 1"));
  EXPECT_FALSE(HasLine(retry, "#define _DISABLE_LIGHT_OVER_3 1"));  // the limit is below 3
  EXPECT_FALSE(HasLine(retry, "#define _DISABLE_FLOAT_PRECISION_ 1"));
  EXPECT_EQ(shader.maxLight, 2u);  // min(3, limit 2)
  EXPECT_EQ(shader.maxBone, 8u);   // min(8, limit 12)
  EXPECT_FALSE(shader.morphing);
  // Success with a lighter variant does not set the latch; that takes a reduced-precision success.
  EXPECT_FALSE(MGLOpenGLDefaultShader::IsReducedPrecisionLatched());
}

TEST_F(DefaultShaderSource, ReducedPrecisionOnceSucceededIsTheOnlyRetryAfterwards) {
  // A limit of 4 adds no light line and leaves min(3, 4) = 3, so the _DISABLE_LIGHT_OVER_3 line
  // found below comes from the retry entry.
  BVSMovena2::GetOpenGLSettings().limitLight = 4;
  ScriptedShader first(&context);
  first.results = {1, 1, 1, 1, 0};  // first, three lighter variants, then the first reduced one
  ASSERT_EQ(first.BuildDefaultShaderSource(2, nullptr), 0);
  ASSERT_EQ(first.compiles.size(), 5u);
  const std::string &reduced = first.compiles[4].fragment;
  EXPECT_TRUE(HasLine(reduced, "#define _DISABLE_FLOAT_PRECISION_ 1"));
  EXPECT_TRUE(HasLine(reduced, "#define _DISABLE_LIGHT_OVER_3 1"));
  EXPECT_TRUE(MGLOpenGLDefaultShader::IsReducedPrecisionLatched());
  EXPECT_EQ(first.maxLight, 3u);
  EXPECT_EQ(first.maxBone, 8u);

  // A separate object in another mode still sees the latch. Its normal first attempt runs and
  // fails, then the reduced variant follows directly: 2 compiles instead of 5.
  ScriptedShader second(&context);
  second.results = {1, 0};
  ASSERT_EQ(second.BuildDefaultShaderSource(1, nullptr), 0);
  ASSERT_EQ(second.compiles.size(), 2u);
  EXPECT_TRUE(HasLine(second.compiles[1].vertex, "#define _DISABLE_FLOAT_PRECISION_ 1"));
}

TEST_F(DefaultShaderSource, EveryAttemptFailingAnswersTheLastResult) {
  ScriptedShader shader(&context);
  // One first attempt, three lighter and three reduced variants make 7. The differing final value
  // 7 shows that the last result is returned, not the first.
  shader.results = {1, 1, 1, 1, 1, 1, 7};
  EXPECT_EQ(shader.BuildDefaultShaderSource(2, nullptr), 7);
  EXPECT_EQ(shader.compiles.size(), 7u);
  // One release between consecutive attempts gives 6 for 7 compiles; the last failure is not
  // followed by another.
  EXPECT_EQ(shader.releases, 6);
  // The last reduced entry lights one light with no bones.
  EXPECT_TRUE(HasLine(shader.compiles[6].vertex, "#define _DISABLE_BONE_OVER_0 1"));
  EXPECT_FALSE(MGLOpenGLDefaultShader::IsReducedPrecisionLatched());
}

}  // namespace
