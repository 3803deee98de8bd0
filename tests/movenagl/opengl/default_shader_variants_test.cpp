// The default shader's variant choices without GL: bone variants, the vertex-attribute budget,
// custom texture units, the "opengl" limits and refused cached variants.
#include <gtest/gtest.h>

#include <string>

#include "common/movenagl/opengl/device/mgl_opengl_window_producer.h"
#include "common/movenagl/opengl/shader/default/default_shader_limits.h"
#include "common/movenagl/opengl/shader/default/mgl_opengl_default_shader.h"
#include "common/movenagl/opengl/shader/s3d_shader_binary.h"
#include "tools/gl_rig/gl_rig.h"
#include "system/graphics/graphics_hooks.h"

namespace {

using MovenaGL::MGLOpenGLDefaultShader;

std::string VariantText(const SSystem::SString &text) {
  // The buffer lives until the return, so the text is copied into a std::string before any storage
  // behind the pointer can go. A null result becomes the empty string, because building a
  // std::string from a null pointer is undefined.
  SSystem::SByteArray bytes;
  const char *utf8 = text.GetUTF8(bytes);
  return utf8 ? utf8 : "";
}

// gtest builds a new fixture for each test, so limits set on the context in one test never reach
// another. Rows within one test do share it.
class DefaultShaderVariants : public ::testing::Test {
 protected:
  void SetUp() override { gltest::EnsureSystemLocks(); }
  MovenaGL::MGLOpenGLWindowProducer context;  // never bound: only its probe results are set
};

TEST_F(DefaultShaderVariants, BoneVariantForRequestedBones) {
  // The request is rounded up to a bone step (0, 4, 8, 12 or 16), and a define is written only
  // when that step is below maxBone. For example, 3 of 16 becomes 4 and writes the line for 4,
  // while 13 of 16 rounds to 16 and 6 of 8 rounds to 8, so neither writes anything. In the vertex
  // texture row the text stays empty but maxBone still drops to 4.
  const struct {
    uint64_t requested, maxBone;
    bool vertexTexture;
    const char *lines;
    uint64_t after;
  } rows[] = {
      {12, 12, false, "", 12},
      {12, 16, false, "#define _DISABLE_BONE_OVER_12 1\r\n", 12},
      {0, 16, false, "#define _DISABLE_BONE_OVER_0 1\r\n", 0},
      {0, 0, false, "", 0},
      {3, 16, false, "#define _DISABLE_BONE_OVER_4 1\r\n", 4},
      {6, 8, false, "", 8},
      {7, 16, false, "#define _DISABLE_BONE_OVER_8 1\r\n", 8},
      {13, 16, false, "", 16},
      {0, 16, true, "", 4},
  };
  for (const auto &row : rows) {
    // SelectBoneVariant overwrites maxBone, so each row needs its own shader.
    MGLOpenGLDefaultShader shader(&context);
    shader.maxBone = row.maxBone;
    shader.vertexTexture = row.vertexTexture;
    SSystem::SString source;
    shader.SelectBoneVariant(&source, row.requested);
    EXPECT_EQ(VariantText(source), row.lines) << row.requested << " of " << row.maxBone;
    EXPECT_EQ(shader.maxBone, row.after) << row.requested << " of " << row.maxBone;
  }
}

TEST_F(DefaultShaderVariants, AttributeBudget) {
  // The rows without morphing, instancing or vertex texture show the arithmetic: five slots are
  // taken first, then one slot for every four bones. With 8 attributes, 8 - 5 = 3 slots are free
  // and 3 * 4 = 12 bones remain; 16 bones need 9. In the row with vertex texture and room,
  // instancing is switched on although it was not asked for, and morphing goes off without a
  // define.
  const struct {
    const char *name;
    int32_t attributes;
    bool morphing, instancing, vertexTexture;
    uint64_t maxBone;
    const char *lines;
    bool morphingAfter, instancingAfter, vertexTextureAfter;
    uint64_t maxBoneAfter;
  } rows[] = {
      {"9 slots, everything on", 9, true, true, false, 16, "#define _DISABLE_MORPHING 1\r\n", false, false, false, 16},
      {"12 slots, both off", 12, false, false, false, 16, "", false, false, false, 16},
      {"three free slots", 8, false, false, false, 16, "#define _DISABLE_BONE_OVER_12 1\r\n", false, false, false, 12},
      {"one free slot", 6, false, false, false, 16, "#define _DISABLE_BONE_OVER_4 1\r\n", false, false, false, 4},
      {"no free slot", 5, false, false, false, 16, "#define _DISABLE_BONE_OVER_0 1\r\n", false, false, false, 0},
      // Without instancing there is still no room: the bones are left as they are.
      {"short even without instancing", 8, false, true, false, 16, "", false, false, false, 16},
      {"room for instancing", 32, true, true, false, 16, "#define _ENABLE_INSTANCING 1\r\n", true, true, false, 16},
      {"instancing kept after morphing goes", 16, true, true, false, 12,
       "#define _DISABLE_MORPHING 1\r\n#define _ENABLE_INSTANCING 1\r\n", false, true, false, 12},
      {"above 9 slots instancing stays and the bones give way", 12, true, true, false, 16,
       "#define _DISABLE_MORPHING 1\r\n#define _DISABLE_BONE_OVER_8 1\r\n#define _ENABLE_INSTANCING 1\r\n", false, true,
       false, 8},
      {"vertex texture with room", 16, true, false, true, 4,
       "#define _ENABLE_INSTANCING 1\r\n#define _ENABLE_VT_INSTANCING 1\r\n", false, true, true, 4},
      {"vertex texture without room", 9, true, true, true, 4,
       "#define _DISABLE_BONE_OVER_0 1\r\n#define _DISABLE_MORPHING 1\r\n", false, false, false, 0},
  };
  for (const auto &row : rows) {
    // The limit is set before the shader is built, so it is in place whether the constructor or
    // the fitting reads it.
    context.GetLimitsForTesting().maxVertexAttributes = row.attributes;
    MGLOpenGLDefaultShader shader(&context);
    shader.morphing = row.morphing;
    shader.instancing = row.instancing;
    shader.vertexTexture = row.vertexTexture;
    shader.maxBone = row.maxBone;
    SSystem::SString source;
    shader.FitVertexAttributeBudget(&source);
    // The whole text is compared, so the order of the defines and their line ends count too. The
    // fields below must agree with it, since they describe the variant that the text selects.
    EXPECT_EQ(VariantText(source), row.lines) << row.name;
    EXPECT_EQ(shader.morphing, row.morphingAfter) << row.name;
    EXPECT_EQ(shader.instancing, row.instancingAfter) << row.name;
    EXPECT_EQ(shader.vertexTexture, row.vertexTextureAfter) << row.name;
    EXPECT_EQ(shader.maxBone, row.maxBoneAfter) << row.name;
  }
}

TEST_F(DefaultShaderVariants, CustomTextureUnitsSkipTheMaterialAndShadowUnits) {
  MGLOpenGLDefaultShader shader(&context);
  // Units 0, 1 and 4 are passed over: indices 0 and 1 get index + 2, and from 2 on it is index +
  // 3, so 31 gives 34. From index 32 on the answer is 0.
  const struct {
    uint64_t index;
    uint32_t unit;
  } rows[] = {{0, 2}, {1, 3}, {2, 5}, {3, 6}, {31, 34}, {32, 0}, {1000, 0}};
  for (const auto &row : rows) EXPECT_EQ(shader.GetCustomTextureUnit(row.index), row.unit) << row.index;
}

TEST_F(DefaultShaderVariants, ConfiguredLimitsAreTakenWithinTheShaderRange) {
  BVSMovena2::OpenGLSettings &settings = BVSMovena2::GetOpenGLSettings();
  // The settings are reached by reference and outlive this test, so a copy is kept to put back at
  // the end.
  const BVSMovena2::OpenGLSettings saved = settings;
  // The ranges are 0 to 16 bones, 0 to 4 lights and 0 to 6 shadow maps. Negative values must end
  // at 0: converted to unsigned before the clamp, -1 would be huge and come out as the maximum.
  const struct {
    int64_t bone, light, shadow;
    uint64_t boneOut, lightOut, shadowOut;
  } rows[] = {{12, 2, 6, 12, 2, 6}, {-1, -5, -100, 0, 0, 0}, {99, 99, 99, 16, 4, 6}, {INT64_MIN, 3, INT64_MAX, 0, 3, 6}};
  for (const auto &row : rows) {
    settings.limitBone = row.bone;
    settings.limitLight = row.light;
    settings.limitShadowmap = row.shadow;
    const MovenaGL::DefaultShaderLimits limits = MovenaGL::mglDefaultShaderLimits();
    EXPECT_EQ(limits.bone, row.boneOut) << row.bone;
    EXPECT_EQ(limits.light, row.lightOut) << row.light;
    EXPECT_EQ(limits.shadowMap, row.shadowOut) << row.shadow;
  }
  // The loop uses only EXPECT checks, which do not leave the test on a failure, so a wrong row
  // still gets here.
  settings = saved;
}

// A cached entry whose variant the program start cannot feed is refused before any GL work.
TEST_F(DefaultShaderVariants, CachedVariantsBeyondTheArraysAreRefused) {
  // 17, 5 and 7 are each one past the largest allowed value; -1 and INT64_MAX cover both far ends
  // of a signed property read as a count.
  const struct {
    const wchar_t *key;
    int64_t value;
  } rows[] = {{L"max_bone", 17}, {L"max_bone", -1}, {L"max_light", 5}, {L"shadowmapping", 7}, {L"max_bone", INT64_MAX}};
  for (const auto &row : rows) {
    MovenaGL::S3DShaderBinary binary;
    const uint64_t header[2] = {1, 0x8741};
    const uint8_t bytes[4] = {1, 2, 3, 4};
    // The entry is given both blocks first, so it is not simply an empty one that gets refused.
    ASSERT_TRUE(binary.SetBlocks(header, sizeof(header), bytes, sizeof(bytes)));
    binary.SetIntegerProperty(row.key, row.value);
    MGLOpenGLDefaultShader shader(&context);
    // A result of 1 means refused. The checks below show that no program was named and that the
    // rejected count was not stored in the shader, whose limits still read 16 and 4.
    EXPECT_EQ(shader.LoadProgramBinary(&binary, nullptr), 1) << row.value;
    EXPECT_EQ(shader.GetProgramName(), 0u);
    EXPECT_EQ(shader.maxBone, 16u);
    EXPECT_EQ(shader.maxLight, 4u);
  }
}

}  // namespace
