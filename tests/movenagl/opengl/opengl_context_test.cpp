// The capability probe on the real Mesa context, and its decisions as rows without GL.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/movenagl/opengl/device/capability_probe.h"
#include "common/movenagl/opengl/device/opengl_settings.h"
#include "common/movenagl/opengl/shader/s3d_shader_binary_library.h"
#include "tools/gl_rig/gl_rig.h"
#include "tests/system/log_capture.h"

namespace {

using namespace MovenaGL;

// Checks the capability probe in two ways: on a real Mesa context, where features, limits and log
// lines are compared with fixed values and GL's own answers, and on hand-filled ProbeQueries and
// ProbeSwitches without any context. Bringing up a Rig runs the probe, so a log capture or binary
// library that should see it must be in place before the rig. The context cases also touch state
// shared by the process, the gates and the shader binary library.
int Count(const std::vector<std::string> &lines, const std::string &text) {
  return static_cast<int>(std::count(lines.begin(), lines.end(), text));
}

TEST(CapabilityProbe, MesaContextFeaturesLimitsAndLog) {
  ruxal_test::LogCapture log;
  gltest::Rig rig;
  const std::vector<std::string> lines = log.Texts();
  // Count compares whole lines, so these texts must match the log to the letter.
  EXPECT_EQ(Count(lines, "OpenGL supports mtuiple render target."), 1);
  EXPECT_EQ(Count(lines, "multi variant draw: enabled."), 1);
  EXPECT_EQ(Count(lines, "OpenGL supports 1 program binary formats."), 1);
  EXPECT_EQ(Count(lines, "identified OpenGL version: 3.2"), 1);

  DeviceFeatures features{};
  EXPECT_EQ(rig.producer->GetDeviceFeatures(&features), 0);
  // Compares the whole mask, so a feature gained is noticed as well as one lost.
  EXPECT_EQ(features.features, 0x1F717u);
  // The limits are what the context answers.
  rig.RunGL([&] {
    const struct {
      GLenum name;
      int32_t reported;
    } rows[] = {{GL_MAX_TEXTURE_SIZE, features.maxTextureSize},
                {GL_MAX_3D_TEXTURE_SIZE, features.max3DTextureSize},
                {GL_MAX_CUBE_MAP_TEXTURE_SIZE, features.maxCubeMapTextureSize},
                {GL_MAX_TEXTURE_IMAGE_UNITS, features.textureImageUnits},
                {GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS, features.vertexTextureImageUnits},
                {GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, features.combinedTextureImageUnits},
                {GL_MAX_VERTEX_ATTRIBS, features.maxVertexAttributes},
                {GL_MAX_VARYING_VECTORS, features.maxVaryingVectors},
                {GL_MAX_VERTEX_UNIFORM_VECTORS, features.maxVertexUniformVectors},
                {GL_MAX_FRAGMENT_UNIFORM_VECTORS, features.maxFragmentUniformVectors},
                {GL_MAX_DRAW_BUFFERS, features.maxDrawBuffers}};
    for (const auto &row : rows) {
      // No limit is negative, so a query that fails leaves a value that cannot match.
      GLint value = -1;
      glGetIntegerv(row.name, &value);
      EXPECT_EQ(row.reported, value) << std::hex << row.name;
    }
    // Anisotropy: the driver's maximum is kept, 4.0 is what new textures get.
    GLfloat applied = 0;
    glGetTexParameterfv(GL_TEXTURE_2D, 0x84FE, &applied);
    EXPECT_FLOAT_EQ(applied, 4.0f);
  });
  EXPECT_FLOAT_EQ(rig.producer->GetMaxAnisotropy(), 16.0f);
  for (const uint8_t byte : features.zero1) EXPECT_EQ(byte, 0);
}

TEST(CapabilityProbe, SecondContextKeepsTheProcessGatesAndLogsNoVersion) {
  gltest::Rig rig;
  // Starts after the rig, unlike in the case above, so that only the second context's lines are
  // captured.
  ruxal_test::LogCapture log;
  MGLOpenGLWindowProducer second;
  second.AttachWindow(rig.window);
  const std::vector<std::string> lines = log.Texts();
  // rfind at position 0 is a prefix test. The "identified OpenGL version" line begins differently,
  // so it is not counted here and is expected once just below.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string &l) { return l.rfind("OpenGL version: ", 0) == 0; }),
            0);
  EXPECT_EQ(Count(lines, "identified OpenGL version: 3.2"), 1);
  EXPECT_TRUE(mglGates().glsl);
  // Detached on the render thread while the rig's window still exists; second is destroyed before
  // the rig.
  rig.window->RunOnRenderThread([&] { second.DetachWindow(rig.window); });
}

TEST(CapabilityProbe, ChangedRendererDropsTheGLProgramBinaries) {
  gltest::EnsureSystemLocks();
  auto *library = new S3DShaderBinaryLibrary;
  // Records a renderer text that the rig's context will not report, so the probe sees a changed
  // renderer.
  library->SetPlatformInfo(1, L"Mesa", L"another renderer", L"OpenGL ES 3.2");
  const uint64_t kinds[2][2] = {{1, 0x8D64}, {0, 0}};
  for (const auto &header : kinds) {
    auto *binary = new S3DShaderBinary;
    binary->SetName(L"p");
    // header is a reference to the array, so sizeof gives all 16 bytes; a copy by plain auto would
    // be a pointer.
    binary->SetBlocks(header, sizeof(header), "x", 1);
    library->AddBinary(binary);
  }
  // Set before the rig comes up, because the probe is what drops the binaries. The inner block
  // ends the rig before the library is taken away.
  mglSetShaderBinaryLibrary(library);
  {
    gltest::Rig rig;
    // Both binaries are named p and differ in kind: kind 1 is gone, kind 0 is still found.
    EXPECT_EQ(library->FindBinary(L"p", 1), -1);
    EXPECT_EQ(library->FindBinary(L"p", 0), 0);
    const S3DShaderBinaryLibrary::PlatformRecord *record = library->FindPlatformInfo(1);
    ASSERT_NE(record, nullptr);
    // texts[1] is the renderer; the check compares its length with that of the live context's
    // renderer.
    EXPECT_EQ(record->texts[1].GetLength(), rig.producer->GetRenderer().GetLength());
  }
  // Cleared before the delete, so that the process does not keep a pointer to a dead library.
  mglSetShaderBinaryLibrary(nullptr);
  delete library;
}

TEST(CapabilityProbeDecisions, VersionTexts) {
  const struct {
    const char *text;
    uint32_t major, minor;
  } rows[] = {{"OpenGL ES 3.2 Mesa 22.3.6", 3, 2}, {"3", 3, 0}, {"no digits", 0, 0}, {nullptr, 1, 0},
              {"2.1.5", 2, 1}};
  for (const auto &row : rows) {
    // Start values found in no row, so an output left unwritten fails.
    uint32_t major = 99, minor = 99;
    ParseGLVersion(row.text, &major, &minor);
    EXPECT_EQ(major, row.major) << (row.text ? row.text : "(null)");
    EXPECT_EQ(minor, row.minor) << (row.text ? row.text : "(null)");
  }
  // Runs of separators give no empty names. The \xA0 escape ends at G because G is no hex digit; a
  // name starting with A to F would be drawn into it.
  EXPECT_EQ(SplitExtensions("GL_A  GL_B\xA0GL_C\t"), (std::vector<std::string>{"GL_A", "GL_B", "GL_C"}));
}

TEST(CapabilityProbeDecisions, FeatureRows) {
  // The base row: each variation below copies it and changes a field or two, so a changed answer
  // points at those fields.
  ProbeQueries es30;
  es30.major = 3;
  es30.textureImageUnits = 16;
  es30.vertexTextureImageUnits = 16;
  es30.maxVertexAttributes = 16;
  es30.maxDrawBuffers = 4;
  es30.programBinaryFormats = 1;
  ProbeSwitches on;

  // GL 3.0 without extensions: non-power-of-two from the version, no multi-variant drawing
  // (no float textures), program binaries from the format count alone.
  ProbeFeatures f = DecideFeatures(es30, on);
  EXPECT_TRUE(f.nonPowerOf2);
  EXPECT_FALSE(f.multiVariantDraw);
  EXPECT_TRUE(f.programBinary);
  EXPECT_TRUE(f.multipleRenderTargets);
  EXPECT_FALSE(f.shadingLanguage320);

  ProbeSwitches npotOff = on;
  npotOff.nonPowerOf2Disabled = true;
  EXPECT_FALSE(DecideFeatures(es30, npotOff).nonPowerOf2);

  ProbeQueries cube = es30;
  cube.maxCubeMapSize = 16;
  EXPECT_TRUE(DecideFeatures(cube, on).cubeMap);
  // Size 16 is enough and 8 is not, but the extension grants cube maps even at 8.
  cube.maxCubeMapSize = 8;
  EXPECT_FALSE(DecideFeatures(cube, on).cubeMap);
  cube.extensions = {"GL_EXT_texture_cube_map"};
  EXPECT_TRUE(DecideFeatures(cube, on).cubeMap);

  ProbeQueries variant = es30;
  variant.extensions = {"GL_OES_texture_float"};
  EXPECT_TRUE(DecideFeatures(variant, on).multiVariantDraw);
  // The float textures are still there, so it is the 9 attributes that turn the feature off.
  variant.maxVertexAttributes = 9;
  EXPECT_FALSE(DecideFeatures(variant, on).multiVariantDraw);

  ProbeQueries es2 = es30;
  // maxDrawBuffers is still 4, so the missing render targets below come from the version alone.
  es2.major = 2;
  es2.programBinaryFormats = 0;
  EXPECT_FALSE(ShouldQueryProgramBinaryFormats(es2, on));
  es2.extensions = {"GL_OES_get_program_binary"};
  EXPECT_TRUE(ShouldQueryProgramBinaryFormats(es2, on));
  EXPECT_FALSE(DecideFeatures(es2, on).programBinary);  // no formats
  EXPECT_FALSE(DecideFeatures(es2, on).multipleRenderTargets);
}

}  // namespace
