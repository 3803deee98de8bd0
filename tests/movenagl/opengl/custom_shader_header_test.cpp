// The custom-shader header as a function of the description and the device's probe results:
// version line, render-target declarations, limits and the variant the program keeps. No GL
// is involved (the context is never bound; the test sets what a probe would have found).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/movenagl/opengl/device/mgl_opengl_window_producer.h"
#include "common/movenagl/opengl/device/opengl_settings.h"
#include "common/movenagl/opengl/effect/mgl_opengl_custom_shader.h"
#include "tools/gl_rig/gl_rig.h"

namespace {

using MovenaGL::CustomShaderHeader;
using MovenaGL::MGLOpenGLCustomShader;
using HeaderDescriptor = MovenaGL::S3DRenderDevice::ShaderDescriptor;

// The trailing CR LF pins the end of the line, so a count of 2 does not match 20; the start is not
// pinned. An argument may hold several lines joined by CR LF, which then also checks that they are
// adjacent and in that order.
bool HeaderHasLine(const std::string &text, const std::string &line) {
  return text.find(line + "\r\n") != std::string::npos;
}

// The first line of the text (without its CR LF).
std::string HeaderFirstLine(const std::string &text) { return text.substr(0, text.find("\r\n")); }

// The gates are process-wide while the context belongs to one test, so the gates are saved and put
// back around each test and the context needs no cleanup of its settings.
class CustomShaderHeaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gltest::EnsureSystemLocks();
    MovenaGL::OpenGLGates &g = MovenaGL::mglGates();
    // The old values must be read before the next line turns all four gates on, or TearDown would
    // restore the wrong state.
    saved_[0] = g.glsl, saved_[1] = g.frameBufferObject, saved_[2] = g.activeTexture, saved_[3] = g.instancedDraw;
    g.glsl = g.frameBufferObject = g.activeTexture = g.instancedDraw = true;
    // A GLES 3.2 device with 4 draw buffers, cube maps, geometry shaders, 16 attributes.
    context.SetVersionForTesting(3, 2);
    // This is a reference, so the assignments change the context itself. The two features set to
    // false are the baseline that individual tests switch on.
    MovenaGL::ProbeFeatures &f = context.GetFeaturesForTesting();
    f.cubeMap = true;
    f.shadingLanguage320 = true;
    f.multiVariantDraw = false;
    f.computeShader = false;
    context.GetLimitsForTesting().maxDrawBuffers = 4;
    context.GetLimitsForTesting().maxVertexAttributes = 16;
  }
  // Runs even when an ASSERT has left the test body early, so a gate that a test switched off does
  // not leak into the tests after it.
  void TearDown() override {
    MovenaGL::OpenGLGates &g = MovenaGL::mglGates();
    g.glsl = saved_[0], g.frameBufferObject = saved_[1], g.activeTexture = saved_[2], g.instancedDraw = saved_[3];
  }
  // A description of the given base shader and flags with every other field neutral.
  static void Describe(HeaderDescriptor &d, int32_t base, uint32_t flags) {
    // The values 0 here and 1 for the language are the accepted pair;
    // RefusedDescriptionsAndFacilities changes each in turn. The pieces are not touched, so a
    // descriptor that is described again keeps its sources.
    d.programType = 0;
    d.language = 1;
    d.version = 0;
    d.baseShader = base;
    d.features = flags;
    d.renderTargets = 0;
    d.boneLimit = d.lightLimit = d.shadowMapLimit = 0;
    d.subShaderFlags = 0;
  }
  MovenaGL::MGLOpenGLWindowProducer context;  // never bound
  bool saved_[4] = {};
};

// A version of 0 leaves the choice to the base shader and flags. Base 4 with 0x100 gives 320, and
// adding 0x400000 lowers it to 300. An explicit version is mapped to a supported level: 120
// becomes 100 and 310 becomes 320.
TEST_F(CustomShaderHeaderTest, VersionLineFollowsTheDescriptionAndTheDevice) {
  const struct {
    const char *name;
    int32_t base;
    uint32_t flags;
    int32_t version;
    uint32_t major, minor;
    const char *line;
    bool laterDefine;
  } rows[] = {
      {"phong, standard geometry", 4, 0x100, 0, 3, 2, "#version 320 es", true},
      {"phong, standard geometry disabled", 4, 0x400100, 0, 3, 2, "#version 300 es", true},
      {"gouraud without geometry source", 2, 0x100, 0, 3, 2, "#version 300 es", true},
      {"multi-shaped without targets or depth", 0, 0x100000, 0, 3, 2, "#version 100", false},
      {"multi-shaped with compute depth", 0, 0x2100000, 0, 3, 2, "#version 300 es", true},
      {"geometry source", 0, 0x200000, 0, 3, 2, "#version 320 es", true},
      {"explicit 120", 0, 0, 120, 3, 2, "#version 100", false},
      {"explicit 310", 0, 0, 310, 3, 2, "#version 320 es", true},
      {"phong on a GLES 3.0 device (levels, not the device, decide)", 4, 0x100, 0, 3, 0, "#version 320 es", true},
      {"GLES 2 device", 4, 0x100, 0, 2, 0, "#version 100", false},
  };
  for (const auto &row : rows) {
    // The context is shared by the rows, so each row must set its version again. The row for a 3.0
    // device still expects 320 because shadingLanguage320 stays true from SetUp; only the version
    // number is lowered.
    context.SetVersionForTesting(row.major, row.minor);
    HeaderDescriptor d;
    Describe(d, row.base, row.flags);
    d.version = row.version;
    // A build leaves its chosen variant in the shader object, so each row gets a new one. The
    // shader is given the context by pointer, and the version must be set before the build.
    MGLOpenGLCustomShader shader(&context);
    CustomShaderHeader header;
    ASSERT_EQ(shader.BuildCustomShaderHeader(d, &header), 0) << row.name;
    EXPECT_EQ(HeaderFirstLine(header.vertex), row.line) << row.name;
    EXPECT_EQ(HeaderFirstLine(header.fragment), row.line) << row.name;
    EXPECT_EQ(HeaderHasLine(header.vertex, "#define _GLSL_VERSION_130_LATER_ 1"), row.laterDefine) << row.name;
    // Render-target declarations and the extension line exist only from level 130.
    EXPECT_EQ(header.fragment.find("fr_FragData") != std::string::npos, row.laterDefine) << row.name;
    // The output array belongs to the fragment stage alone, so this holds at every level, also
    // where the fragment text declares it.
    EXPECT_EQ(header.vertex.find("fr_FragData"), std::string::npos) << row.name;
    // Both the flag and a level from 130 are needed. Of these rows only 0x2100000 carries
    // 0x2000000, and that same bit lifts the multi-shaped row from 100 to 300, so exactly one row
    // expects the line.
    EXPECT_EQ(HeaderHasLine(header.vertex, "#define _ENABLE_COMPUTE_DEPTH_ 1"),
              (row.flags & 0x2000000) != 0 && row.laterDefine)
        << row.name;
  }
}

// The requested count is first raised to at least 2 and then capped by the draw buffers. The order
// shows in the last row: 1 becomes 2, and a device with one buffer brings it back to 1. A request
// of 6 on 4 buffers gives 4, and 3 on 8 stays 3.
TEST_F(CustomShaderHeaderTest, RenderTargetCountAgainstTheDrawBuffers) {
  const struct {
    int32_t requested, drawBuffers;
    const char *define;
    const char *output;
  } rows[] = {{1, 4, "#define _MULTIPLE_RENDER_TARGET 2", "out lowp vec4 fr_FragData[2] ;"},
              {0, 4, "#define _MULTIPLE_RENDER_TARGET 2", "out lowp vec4 fr_FragData[2] ;"},
              {6, 4, "#define _MULTIPLE_RENDER_TARGET 4", "out lowp vec4 fr_FragData[4] ;"},
              {3, 8, "#define _MULTIPLE_RENDER_TARGET 3", "out lowp vec4 fr_FragData[3] ;"},
              {1, 1, "#define _MULTIPLE_RENDER_TARGET 1", "out lowp vec4 fr_FragData[1] ;"}};
  for (const auto &row : rows) {
    context.GetLimitsForTesting().maxDrawBuffers = row.drawBuffers;
    HeaderDescriptor d;
    Describe(d, 0, 0);
    d.renderTargets = row.requested;
    MGLOpenGLCustomShader shader(&context);
    CustomShaderHeader header;
    ASSERT_EQ(shader.BuildCustomShaderHeader(d, &header), 0);
    const std::string what = std::to_string(row.requested) + " on " + std::to_string(row.drawBuffers);
    EXPECT_TRUE(HeaderHasLine(header.fragment, row.define)) << what;
    EXPECT_TRUE(HeaderHasLine(header.fragment, row.output)) << what;
    // The define is looked for in the vertex text too, where it must be missing: the target count
    // concerns only the fragment outputs.
    EXPECT_FALSE(HeaderHasLine(header.vertex, row.define)) << what;
  }
}

// Each limit has two effects that must agree: the lines in the header and the numbers kept in the
// shader. Lights are clamped to 0 to 4, so -5 gives 0 and 8 gives 4. Bones are raised to a
// supported step, so 7 gives 8, and 40 is cut to 16.
TEST_F(CustomShaderHeaderTest, LimitsAndTheVariantTheyLeave) {
  const struct {
    const char *name;
    uint32_t flags;
    int32_t bones, lights, shadows;
    // The absent list matters as much as the lines list: a limit of 3 must write the line for 3
    // without also writing the stricter one for 1.
    std::vector<std::string> lines, absent;
    uint64_t maxLight, maxBone, maxShadow;
  } rows[] = {
      {"light limit 0", 0x500, 16, 0, 6, {"#define _DISABLE_LIGHT_OVER_1 1"}, {}, 0, 16, 6},
      {"light limit 3", 0x500, 16, 3, 6, {"#define _DISABLE_LIGHT_OVER_3 1"}, {"#define _DISABLE_LIGHT_OVER_1 1"}, 3, 16, 6},
      {"light limit 8", 0x500, 16, 8, 6, {}, {"#define _DISABLE_LIGHT_OVER_1 1", "#define _DISABLE_LIGHT_OVER_3 1"}, 4, 16, 6},
      {"negative light limit counts as 0", 0x500, 16, -5, 6, {"#define _DISABLE_LIGHT_OVER_1 1"}, {}, 0, 16, 6},
      {"shadow limit 0", 0x900, 16, 4, 0,
       {"#define _DISABLE_SHADOWMAPPING 1\r\n#define _LIMIT_SHADOWMAP_COUNT 0"}, {}, 4, 16, 0},
      {"shadow limit 2", 0x900, 16, 4, 2, {"#define _LIMIT_SHADOWMAP_COUNT 2"}, {"#define _DISABLE_SHADOWMAPPING 1"}, 4, 16, 2},
      {"no base shader", 0x800, 16, 4, 2,
       {"#define _DISABLE_SHADING 1", "#define _DISABLE_SHADOWMAPPING 1", "#define _LIMIT_SHADOWMAP_COUNT 0"}, {}, 4, 16, 0},
      {"bone limit 0", 0x300, 0, 4, 6, {"#define _DISABLE_BONE_OVER_0 1"}, {}, 4, 0, 6},
      {"bone limit 7", 0x300, 7, 4, 6, {"#define _DISABLE_BONE_OVER_8 1"}, {}, 4, 8, 6},
      {"bone limit 40 counts as 16", 0x300, 40, 4, 6, {}, {"#define _DISABLE_BONE_OVER_12 1"}, 4, 16, 6},
  };
  for (const auto &row : rows) {
    HeaderDescriptor d;
    // Base 2 is passed in every row, also the one named for having no base shader. What that row
    // lacks is flag 0x100, and without it the shadow limit of 2 ends as 0 and shading is disabled.
    Describe(d, 2, row.flags);
    d.boneLimit = row.bones;
    d.lightLimit = row.lights;
    d.shadowMapLimit = row.shadows;
    MGLOpenGLCustomShader shader(&context);
    CustomShaderHeader header;
    ASSERT_EQ(shader.BuildCustomShaderHeader(d, &header), 0) << row.name;
    for (const std::string &line : row.lines) EXPECT_TRUE(HeaderHasLine(header.vertex, line)) << row.name << ": " << line;
    for (const std::string &line : row.absent) EXPECT_FALSE(HeaderHasLine(header.vertex, line)) << row.name << ": " << line;
    // These are the values after clamping, not the requested ones. They are checked in every row,
    // so a change to one limit that disturbs another is noticed.
    EXPECT_EQ(shader.maxLight, row.maxLight) << row.name;
    EXPECT_EQ(shader.maxBone, row.maxBone) << row.name;
    EXPECT_EQ(shader.shadowMapping, row.maxShadow) << row.name;
  }
}

// One description is built three times. Between builds only a device feature or the lighting
// source changes, so a difference in the header can be traced to that change.
TEST_F(CustomShaderHeaderTest, TexturesEnvironmentAndSubShaders) {
  HeaderDescriptor d;
  Describe(d, 4, 0x100 | 0x1 | 0x2 | 0x1000 | 0x4000 | 0x4000000);
  static const char kLighting[] = "void subLighting() {}\n";
  d.pieces[HeaderDescriptor::stageLighting] = {kLighting, nullptr, 0};
  // The three bits account for the lighting, fogging and normal lines below. The shading line is
  // expected to be absent because its bit is not set.
  d.subShaderFlags = 0x1 | 0x4 | 0x40;
  MGLOpenGLCustomShader shader(&context);
  CustomShaderHeader header;
  ASSERT_EQ(shader.BuildCustomShaderHeader(d, &header), 0);
  // This is a reference into header, which the later builds fill again. After the second build it
  // would show the new text, so the checks on the first result must come before that.
  const std::string &v = header.vertex;
  const std::vector<std::string> present = {"#extension GL_EXT_texture_array : enable",
                                            "#define _DISABLE_ALPHA_MAPPING 1",
                                            "#define _DISABLE_HEIGHT_TEXTURE 1",
                                            "#define _DISABLE_SPECULAR_TEXTURE 1",
                                            "#define _DISABLE_LIGHTMAP_AO_TEXTURE 1",
                                            "#define _DISABLE_REFRACTION_MAPPING 1",
                                            "#define _DISABLE_ENVIRONMENT_SPHERE 1",
                                            "#define _DISABLE_ENVIRONMENT_VIEWPORT 1",
                                            "#define _USER_SUB_LIGHTING 1\r\n#define _USER_SUB_FOGGING 1\r\n"
                                            "#define _USER_SUB_NORMAL 1",
                                            "#define _ENABLE_MATERIAL_TEXTURE_3D 1\r\n#define _ENABLE_MATERIAL_TEXTURE_ARRAY 1",
                                            "#define _LINK_GEOMETRY_SHADER 1"};
  // Entries that hold several defines also fix their order, for example lighting before fogging
  // before normal.
  for (const std::string &line : present) EXPECT_TRUE(HeaderHasLine(v, line)) << line;
  // The texture and environment features named here were requested, and a requested feature gets
  // no disabling line. The cube map line also depends on the device, as the second build shows.
  const std::vector<std::string> absent = {"#define _DISABLE_LUMINOUS_TEXTURE 1", "#define _DISABLE_NORMAL_TEXTURE 1",
                                           "#define _DISABLE_ENVIRONMENT_MAPPING 1",
                                           "#define _DISABLE_ENVIRONMENT_CUBMAP 1", "#define _USER_SUB_SHADING 1",
                                           "#define _DISABLE_SHADING 1"};
  for (const std::string &line : absent) EXPECT_FALSE(HeaderHasLine(v, line)) << line;
  // The geometry link lines go to the vertex stage only; a normal texture adds the UV-axis line there.
  EXPECT_TRUE(HeaderHasLine(v, "#define _DISABLE_UV_AXIS_ATTRIBUTE 1"));
  EXPECT_FALSE(HeaderHasLine(header.fragment, "#define _LINK_GEOMETRY_SHADER 1"));
  EXPECT_FALSE(HeaderHasLine(header.fragment, "#define _DISABLE_UV_AXIS_ATTRIBUTE 1"));
  // No geometry source is given, so the stage comes from base 4 with 0x100 and counts as the
  // standard one.
  EXPECT_TRUE(header.geometryStage && header.standardGeometry);
  // Without a device cube map the cube line comes back.
  context.GetFeaturesForTesting().cubeMap = false;
  MGLOpenGLCustomShader second(&context);
  // The header still holds the first result here. The build has to replace the text and not append
  // to it, or the absence checks after the third build would find old lines.
  ASSERT_EQ(second.BuildCustomShaderHeader(d, &header), 0);
  EXPECT_TRUE(HeaderHasLine(header.vertex, "#define _DISABLE_ENVIRONMENT_CUBMAP 1"));
  EXPECT_FALSE(HeaderHasLine(header.vertex, "#define _PREPARED_SHADOW_DEPTH_BUFFER 1")) << "no compute shaders";

  // Sub-shader flags need a lighting source to name their functions; compute shaders prepare
  // the shadow depth buffer.
  d.pieces[HeaderDescriptor::stageLighting] = {nullptr, nullptr, 0};
  // The sub-shader flags in d are still set at this point; only the lighting source was taken
  // away. The missing lines therefore come from the source and not from the flags.
  context.GetFeaturesForTesting().computeShader = true;
  MGLOpenGLCustomShader third(&context);
  ASSERT_EQ(third.BuildCustomShaderHeader(d, &header), 0);
  for (const char *line : {"#define _USER_SUB_LIGHTING 1", "#define _USER_SUB_FOGGING 1", "#define _USER_SUB_NORMAL 1"}) {
    EXPECT_FALSE(HeaderHasLine(header.vertex, line)) << line;
  }
  EXPECT_TRUE(HeaderHasLine(header.vertex, "#define _PREPARED_SHADOW_DEPTH_BUFFER 1"));
}

// The description combines many flags with a limit of each kind, so that many of the header's line
// writers take part. One writer that ends its line with a bare line feed fails the test.
TEST_F(CustomShaderHeaderTest, EveryLineEndsInCarriageReturnLineFeed) {
  HeaderDescriptor d;
  Describe(d, 4, 0x100 | 0x200 | 0x400 | 0x800 | 0x1000);
  d.renderTargets = 4;
  d.boneLimit = 4;
  d.lightLimit = 2;
  d.shadowMapLimit = 1;
  MGLOpenGLCustomShader shader(&context);
  CustomShaderHeader header;
  ASSERT_EQ(shader.BuildCustomShaderHeader(d, &header), 0);
  for (const std::string *text : {&header.vertex, &header.fragment}) {
    // This has to come before the next check: on an empty string size() - 2 wraps round to a huge
    // position and substr throws.
    ASSERT_FALSE(text->empty());
    ASSERT_EQ(text->substr(text->size() - 2), "\r\n");
    for (size_t at = text->find('\n'); at != std::string::npos; at = text->find('\n', at + 1)) {
      // Guards the index below, since at - 1 would wrap for a line feed at the very start of the
      // text.
      ASSERT_GT(at, 0u);
      EXPECT_EQ((*text)[at - 1], '\r') << "line ending at " << at;
    }
  }
}

// Each refusal is given a single cause: a field is changed, checked and set back before the next
// one. As the context is never bound, the source build has to refuse before it needs GL.
TEST_F(CustomShaderHeaderTest, RefusedDescriptionsAndFacilities) {
  HeaderDescriptor d;
  Describe(d, 4, 0x100);
  CustomShaderHeader header;
  {
    MGLOpenGLCustomShader shader(&context);
    d.programType = 1;  // compute
    EXPECT_EQ(shader.BuildCustomShaderHeader(d, &header), -1);
    EXPECT_EQ(shader.BuildCustomShaderSource(&d, nullptr), -1);
    d.programType = 0;
    d.language = 2;
    EXPECT_EQ(shader.BuildCustomShaderSource(&d, nullptr), -1);
    d.language = 1;
  }
  // The description is valid again by now, so the gate is the only reason left for the refusal.
  // TearDown turns it back on.
  MovenaGL::mglGates().frameBufferObject = false;
  MGLOpenGLCustomShader shader(&context);
  EXPECT_EQ(shader.BuildCustomShaderSource(&d, nullptr), -1);
  EXPECT_EQ(shader.GetProgramName(), 0u);
}

// With multiVariantDraw on, single-shaped descriptions take the vertex-texture variant. The
// multi-shaped bit overrules this: 0x1100000 holds both 0x1000000 and 0x100000 and gets neither
// the line nor the variant.
TEST_F(CustomShaderHeaderTest, VariantWithExtendedAttributes) {
  context.GetFeaturesForTesting().multiVariantDraw = true;
  const struct {
    const char *name;
    uint32_t flags;
    bool extendLine, vertexTexture;
  } rows[] = {{"single-shaped, elements", 0x1000000, true, true},
              // The vertex-texture variant of the default pieces needs the line in any case.
              {"single-shaped without elements", 0, true, true},
              {"global AO texture", 0x20, true, true},
              {"multi-shaped", 0x1100000, false, false}};
  for (const auto &row : rows) {
    HeaderDescriptor d;
    Describe(d, 0, row.flags);
    MGLOpenGLCustomShader shader(&context);
    CustomShaderHeader header;
    ASSERT_EQ(shader.BuildCustomShaderHeader(d, &header), 0) << row.name;
    EXPECT_EQ(HeaderHasLine(header.vertex, "#define _ENABLE_EXTEND_ATTR_ 1"), row.extendLine) << row.name;
    EXPECT_EQ(shader.vertexTexture, row.vertexTexture) << row.name;
  }
  // Without the vertex-texture variant, instanced drawing is what was asked for and what the
  // process can do.
  context.GetFeaturesForTesting().multiVariantDraw = false;
  // Runs the four combinations of gate and flag. Only an open gate together with 0x80000 gives
  // instancing; a request the process cannot meet is dropped while the build still answers 0.
  for (const bool available : {true, false}) {
    MovenaGL::mglGates().instancedDraw = available;
    for (const uint32_t flags : {0x80000u, 0u}) {
      HeaderDescriptor d;
      Describe(d, 0, flags);
      MGLOpenGLCustomShader shader(&context);
      CustomShaderHeader header;
      ASSERT_EQ(shader.BuildCustomShaderHeader(d, &header), 0);
      EXPECT_EQ(shader.instancing, available && flags != 0) << available << " " << flags;
    }
  }
}

}  // namespace
