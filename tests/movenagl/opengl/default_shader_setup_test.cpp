// The default shader's per-draw set-up on Mesa: lights, shadow-map entries, effect colour, fog,
// the material cache, texture units of the material slots and the blend function.
#include <gtest/gtest.h>

#include <GLES3/gl32.h>

#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/image/mgl_multi_image.h"
#include "common/movenagl/image/mgl_smart_image.h"
#include "common/movenagl/opengl/device/gl_check.h"
#include "common/movenagl/opengl/shader/default/mgl_opengl_default_shader.h"
#include "common/movenagl/render/material/s3d_material_flags.h"
#include "tools/gl_rig/gl_rig.h"

namespace {

using MovenaGL::Light;
using MovenaGL::MGLOpenGLDefaultShader;

// A small ARGB image.
std::unique_ptr<MovenaGL::MGLSmartImage> SetupImage(uint32_t size, uint32_t colour) {
  // Gives null when the buffer cannot be created. The caller owns the image and has to keep it
  // alive while a program or texture unit uses it.
  auto image = std::make_unique<MovenaGL::MGLSmartImage>();
  MovenaGL::MGLImageBufferInfo info{};
  info.format = MovenaGL::formatARGB;
  info.depth = 32;
  info.width = size;
  info.height = size;
  if (image->CreateBuffer(&info, 0, 1, 0) != 0) return nullptr;
  MovenaGL::MGLImageMemory *block = image->GetImageMemory();
  for (uint32_t y = 0; y < size; ++y) {
    // Rows are stepped by pitchLine in bytes and only then read as 32-bit pixels, since a row's
    // stride need not be its width times four.
    for (uint32_t x = 0; x < size; ++x) reinterpret_cast<uint32_t *>(block->pixels + y * block->info.pitchLine)[x] = colour;
  }
  return image;
}

// A layered image of the given frames, as the program reads its shadow maps on GLSL ES 3.00.
std::unique_ptr<MovenaGL::MGLMultiImage> SetupLayers(uint32_t size, uint32_t frames) {
  // The frame count becomes the number of layers. The pixels are not filled in, because the shadow
  // tests look at bindings and uniforms and draw nothing.
  auto image = std::make_unique<MovenaGL::MGLMultiImage>();
  MovenaGL::MGLImageBufferInfo info{};
  info.format = MovenaGL::formatARGB;
  info.depth = 32;
  info.width = size;
  info.height = size;
  if (image->CreateBuffer(&info, MovenaGL::bufferLayeredTexture, frames, 0) != 0) return nullptr;
  return image;
}

// Everything not set here is zero. The direction (0, 0, -1) has length 1, so normalising it
// changes nothing, and the default colour is white at full brightness.
Light SetupLight(uint32_t type, uint32_t colour = 0xFFFFFF) {
  Light light{};
  light.typeLight = type;
  light.rgbColor = colour;
  light.fpBrightness = 1.0f;
  light.vecDirection[2] = -1.0f;
  return light;
}

// Reads a scalar or a vector of up to four floats; a matrix would not fit in the array, so the
// tests that need one use their own buffer. For an array uniform this reads the first element.
float SetupUniformFloat(const MGLOpenGLDefaultShader &shader, int uniform, int element = 0) {
  GLfloat values[4] = {};
  glGetUniformfv(shader.GetProgramName(), shader.GetUniformLocation(uniform), values);
  return values[element];
}

GLint SetupUniformInt(const MGLOpenGLDefaultShader &shader, const char *name) {
  // GL leaves the value alone when the name has no location, so -99 in a failure message means
  // that the uniform is not active, not that it holds a wrong number.
  GLint value = -99;
  glGetUniformiv(shader.GetProgramName(), glGetUniformLocation(shader.GetProgramName(), name), &value);
  return value;
}

// Builds a Phong program on the rig's context (with or without the vertex texture, which takes
// a texture unit of its own), starts it, runs the body, and cleans up.
void WithSetupShader(gltest::Rig &rig, const std::function<void(MGLOpenGLDefaultShader &)> &body,
                     bool vertexTexture = true) {
  bool ran = false;
  rig.RunGL([&] {
    ASSERT_NE(glGetString(GL_VERSION), nullptr);
    MGLOpenGLDefaultShader shader(rig.producer);
    // The feature is switched for the build alone and restored before the result is asserted, so a
    // failed build does not leave the device with the changed setting.
    const bool variants = rig.producer->GetFeatures().multiVariantDraw;
    rig.producer->GetFeaturesForTesting().multiVariantDraw = vertexTexture;
    const int32_t built = shader.BuildDefaultShaderSource(2, nullptr);
    rig.producer->GetFeaturesForTesting().multiVariantDraw = variants;
    ASSERT_EQ(built, 0);
    // Makes sure the build really chose the requested variant; the texture units expected by the
    // tests depend on it.
    ASSERT_EQ(shader.vertexTexture, vertexTexture);
    // The program has to be in use before the body runs, since the setters send uniforms to the
    // current program.
    ASSERT_EQ(shader.BeginProgram(), 0);
    body(shader);
    // The clean-up goes from the inside out: the material lets go of its slots while the program
    // is still in use, then the device stops using the program, then it is released. A failed
    // ASSERT in a body returns from that body only, so these steps still run.
    shader.SetMaterial(nullptr, false, 0, 0);
    rig.producer->UseShaderProgram(nullptr);
    shader.ReleaseProgram();
    ran = true;
  });
  ASSERT_TRUE(ran);
}

TEST(DefaultShaderSetup, LightsAreCollectedUpToFourAndFogTakesTheLastEntry) {
  gltest::Rig rig;
  WithSetupShader(rig, [](MGLOpenGLDefaultShader &shader) {
    // Entries 1 to 4 fill the four light places, so the walk ends before the second ambient entry
    // at index 5.
    const Light lights[] = {SetupLight(MovenaGL::lightTypeAmbient, 0x202020), SetupLight(MovenaGL::lightTypePoint),
                            SetupLight(MovenaGL::lightTypePoint),           SetupLight(MovenaGL::lightTypeSpot),
                            SetupLight(MovenaGL::lightTypeVector),          SetupLight(MovenaGL::lightTypeAmbient, 0x404040)};
    shader.SetLightEntries(lights, 6);
    EXPECT_EQ(shader.GetLightCount(), 4u);
    // The table runs from entry index to light place. Ambient entries take no place and read -1,
    // so entry 1 is light 0 and entry 4 is light 3.
    EXPECT_EQ(shader.GetLightIndexTable(), (std::vector<int32_t>{-1, 0, 1, 2, 3, -1}));
    EXPECT_EQ(SetupUniformInt(shader, "u_countLight"), 4);
    // Only the first ambient entry was visited.
    EXPECT_NEAR(SetupUniformFloat(shader, MGLOpenGLDefaultShader::u_vLightAmbientColor), 0x20 / 255.0f, 1e-6f);
    // Light place 3 belongs to entry 4, the fourth entry that is not ambient.
    EXPECT_EQ(SetupUniformInt(shader, "u_typeLighting[3]"), MovenaGL::lightTypeVector);

    const Light fogFirst[] = {SetupLight(MovenaGL::lightTypeFog), SetupLight(MovenaGL::lightTypeAmbientMul, 0x808080)};
    shader.SetLightEntries(fogFirst, 2);
    EXPECT_EQ(shader.GetLightCount(), 0u);
    // Light places run from 0 to 3 and fog sits behind them at index 4, so it takes no light away
    // and the count stays 0.
    EXPECT_EQ(shader.GetLightType(4), MovenaGL::lightTypeFog);
    EXPECT_EQ(SetupUniformInt(shader, "u_typeLighting[4]"), MovenaGL::lightTypeFog);
    EXPECT_EQ(shader.GetLightIndexTable(), (std::vector<int32_t>{-1, -1}));
    EXPECT_NEAR(SetupUniformFloat(shader, MGLOpenGLDefaultShader::u_vLightAmbientColorMul), 0x80 / 255.0f, 1e-6f);

    Light still = SetupLight(MovenaGL::lightTypeVector);
    still.vecDirection[2] = 0.0f;  // length 0: sent unchanged
    shader.SetLightEntries(&still, 1);
    // The 9s make sure that the zeros below were read back from the program. Dividing by the zero
    // length would have given NaN, which fails the comparison as well.
    GLfloat direction[3] = {9, 9, 9};
    glGetUniformfv(shader.GetProgramName(), shader.GetUniformLocation(MGLOpenGLDefaultShader::u_vLightDirection), direction);
    EXPECT_EQ(direction[0] + direction[1] + direction[2], 0.0f);
  });
}

TEST(DefaultShaderSetup, ShadowEntriesShareAnImageByLayersAndTakeUnitsOneAndFour) {
  gltest::Rig rig;
  // Created outside the helper so that they outlive the program that binds them. Image a has two
  // layers, enough for the two entries that share it.
  auto a = SetupLayers(8, 2), b = SetupLayers(8, 1), c = SetupLayers(8, 1);
  auto plain = SetupImage(8, 0xFFFFFFFF);
  WithSetupShader(rig, [&](MGLOpenGLDefaultShader &shader) {
    // Before any shadow map the sampler waits on unit 1, away from the 2D samplers on unit 0.
    EXPECT_EQ(SetupUniformInt(shader, "u_samplerShadowmap"), 1);
    const Light lights[] = {SetupLight(MovenaGL::lightTypeVector), SetupLight(MovenaGL::lightTypeAmbient),
                            SetupLight(MovenaGL::lightTypeVector), SetupLight(MovenaGL::lightTypeVector)};
    shader.SetLightEntries(lights, 4);
    // Unit axes and a simple depth range make the records valid. Their contents are not checked
    // here, only which light, unit and layer each entry gets.
    MovenaGL::ShadowMapInfo records[5] = {};
    for (MovenaGL::ShadowMapInfo &r : records) {
      r.vAxisX[0] = r.vAxisY[1] = r.vRay[2] = 1.0f;
      r.zPersScale = 1.0f;
      r.zPersNear = 1.0f;
      r.zPersFar = 10.0f;
    }
    MovenaGL::MGLImageObject *images[5] = {a.get(), a.get(), b.get(), c.get(), a.get()};
    // These are indices into the light entries, not light places: entry 2 is light 1 because the
    // ambient entry 1 takes no place.
    const int32_t lightsOf[5] = {0, 2, 3, 0, 9};  // the last one names no light entry
    // The first three records use two images. Image a goes to unit 1 with layers 0 and 1, and b
    // takes unit 4, so both shadow units are now occupied.
    shader.SetShadowMaps(3, nullptr, lightsOf, records, images);
    // Remembered so that the call with five records can show that b's texture is still there after
    // c has asked for a unit.
    const void *second = rig.producer->GetTextureUnit(4).texture;
    ASSERT_NE(second, nullptr);
    shader.SetShadowMaps(5, nullptr, lightsOf, records, images);
    EXPECT_EQ(rig.producer->GetTextureUnit(4).texture, second);  // a third image is not bound over it
    const struct {
      // Record 1 shares a with record 0 and so reads layer 1 of unit 1. Record 3 would need a
      // third unit for c and is switched off; record 4 names entry 9 of a table of four and is
      // switched off too.
      int32_t light, unit, layer;
    } expected[] = {{0, 1, 0}, {1, 1, 1}, {2, 4, 0}, {-1, 0, 0}, {-1, 0, 0}};
    for (uint32_t i = 0; i < 5; ++i) {
      EXPECT_EQ(shader.GetShadowLight(i), expected[i].light) << i;
      // Unit and layer are compared only for entries that are on; for a switched-off entry the
      // zeros in the table are just filler.
      if (expected[i].light < 0) continue;
      EXPECT_EQ(shader.GetShadowUnit(i), expected[i].unit) << i;
      EXPECT_EQ(shader.GetShadowLayer(i), expected[i].layer) << i;
    }
    EXPECT_NE(rig.producer->GetTextureUnit(1).texture, nullptr);
    EXPECT_NE(rig.producer->GetTextureUnit(4).texture, nullptr);
    // The uniform holds the light place of the shadow entry, and -1 when the entry is off, so 1
    // here means light 1.
    EXPECT_EQ(SetupUniformInt(shader, "u_iEnableShadowmap[1]"), 1);
    EXPECT_EQ(SetupUniformInt(shader, "u_samplerShadowmap"), 1);
    EXPECT_EQ(SetupUniformInt(shader, "u_iShadowmapDepthLayer[1]"), 1);
    // A plain 2D image is not read by the layered sampler: its entry is off, the next image
    // still takes unit 4, and the sampler stays on unit 1.
    MovenaGL::MGLImageObject *mixed[2] = {plain.get(), a.get()};
    shader.SetShadowMaps(2, nullptr, lightsOf, records, mixed);
    EXPECT_EQ(shader.GetShadowLight(0), -1);
    // Record 1 still names light entry 2, which is light 1. An entry that is switched off does not
    // shift the ones behind it.
    EXPECT_EQ(shader.GetShadowLight(1), 1);
    EXPECT_EQ(shader.GetShadowUnit(1), 4);
    EXPECT_EQ(SetupUniformInt(shader, "u_samplerShadowmap"), 1);
    // New lights clear the entries and free both shadow units.
    shader.SetLightEntries(lights, 4);
    EXPECT_EQ(shader.GetShadowLight(0), -1);
    // Freeing the units matters to the device as well, since a texture left there would count as
    // bound after the program had stopped reading it.
    EXPECT_EQ(rig.producer->GetTextureUnit(1).texture, nullptr);
    EXPECT_EQ(rig.producer->GetTextureUnit(4).texture, nullptr);
    // An entry naming no light entry is skipped before its image is looked at: the next image
    // still takes the first shadow unit.
    MovenaGL::MGLImageObject *skipped[2] = {a.get(), b.get()};
    // Index 4 is one past the last of the four light entries, the smallest value that has to be
    // rejected.
    const int32_t pastTheTable[2] = {4, 0};
    shader.SetShadowMaps(2, nullptr, pastTheTable, records, skipped);
    EXPECT_EQ(shader.GetShadowLight(0), -1);
    EXPECT_EQ(shader.GetShadowLight(1), 0);
    // Unit 1 is still free here, unlike in the plain-image case above, where the rejected image
    // had already used up the first shadow unit and the next one got unit 4.
    EXPECT_EQ(shader.GetShadowUnit(1), 1);
  });
}

TEST(DefaultShaderSetup, OrthographicShadowProjectionAndLightSpace) {
  gltest::Rig rig;
  auto layers = SetupLayers(8, 1);
  WithSetupShader(rig, [&](MGLOpenGLDefaultShader &shader) {
    const Light light = SetupLight(MovenaGL::lightTypeVector);
    shader.SetLightEntries(&light, 1);
    MovenaGL::ShadowMapInfo record{};
    // Identity axes leave only the mirroring and the translation in the light-space matrix, so
    // each expected number can be followed back to one field.
    record.vAxisX[0] = record.vAxisY[1] = record.vRay[2] = 1.0f;
    record.vLight[0] = 1.0f;
    record.vLight[1] = 2.0f;
    record.vLight[2] = 3.0f;
    record.zPersScale = 1.0f;
    record.zPersNear = 1.0f;
    record.zPersFar = 10.0f;
    record.fpFixErrorGap = 0.25f;
    MovenaGL::MGLImageObject *images[1] = {layers.get()};
    const int32_t lightsOf[1] = {0};
    shader.SetShadowMaps(1, nullptr, lightsOf, &record, images);
    ASSERT_EQ(shader.GetShadowLight(0), 0);
    // Read back column by column: element [c * 4 + r] is row r, column c.
    GLfloat p[16] = {}, v[16] = {};
    glGetUniformfv(shader.GetProgramName(), shader.GetUniformLocation(MGLOpenGLDefaultShader::u_mat4PerspectiveShadowmap), p);
    glGetUniformfv(shader.GetProgramName(), shader.GetUniformLocation(MGLOpenGLDefaultShader::u_mat4ModelViewShadowmap), v);
    // Eight texels at scale 1 span the clip range of 2, so x from -4 to 4 maps to -1 to 1. The y
    // term has the same size with its sign turned.
    EXPECT_FLOAT_EQ(p[0], 2.0f / 8.0f);
    EXPECT_FLOAT_EQ(p[5], -2.0f / 8.0f);
    // Near 1 and far 10 give 2 / (10 - 1). Together with the offset of -11/9 below, depth 1 lands
    // on 2/9 - 11/9 = -1 and depth 10 on 20/9 - 11/9 = 1.
    EXPECT_FLOAT_EQ(p[10], 2.0f / 9.0f);
    EXPECT_FLOAT_EQ(p[14], 11.0f / -9.0f);
    // No depth goes into w and its constant is 1, so there is no perspective divide; a perspective
    // projection would differ in these two elements.
    EXPECT_FLOAT_EQ(p[11], 0.0f);
    EXPECT_FLOAT_EQ(p[15], 1.0f);
    // Identity axes around (1, 2, 3), the second row mirrored.
    EXPECT_FLOAT_EQ(v[0], 1.0f);
    EXPECT_FLOAT_EQ(v[5], -1.0f);
    // The translation is the light position taken backwards: x gives -1 and z gives -3, while y
    // becomes +2 because the mirrored row turns its sign once more.
    EXPECT_FLOAT_EQ(v[12], -1.0f);
    EXPECT_FLOAT_EQ(v[13], 2.0f);
    EXPECT_FLOAT_EQ(v[14], -3.0f);
    EXPECT_FLOAT_EQ(SetupUniformFloat(shader, MGLOpenGLDefaultShader::u_fpShadowmapFixErrorGap), 0.75f);
  });
}

TEST(DefaultShaderSetup, FlippedNormalsAndTheGlobalEnvironmentFrame) {
  gltest::Rig rig;
  auto environment = SetupImage(4, 0xFF808080);
  WithSetupShader(rig, [&](MGLOpenGLDefaultShader &shader) {
    const GLuint program = shader.GetProgramName();
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The matrix stays the identity in both calls, so the sign of the normals can depend only on
    // the second argument.
    shader.SetModelViewMatrix(identity, true);
    EXPECT_FLOAT_EQ(SetupUniformFloat(shader, MGLOpenGLDefaultShader::u_fpInverseNormal), -1.0f);
    shader.SetModelViewMatrix(identity, false);
    EXPECT_FLOAT_EQ(SetupUniformFloat(shader, MGLOpenGLDefaultShader::u_fpInverseNormal), 1.0f);

    // The render context's environment: its type one up, its frame with the y terms mirrored.
    const float frame[12] = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0};
    // This only hands the image and frame to the program. They come into play with the next
    // material whose flags ask for the global environment.
    shader.SetEnvironmentMapping(environment.get(), 0, frame);
    MovenaGL::S3DMaterial material;
    MovenaGL::SurfaceAttribute surface = MovenaGL::DefaultSurfaceAttribute();
    // The material has no environment texture of its own; the flag makes it use the one given to
    // the program.
    surface.flagsShading = MovenaGL::shadingMethodPhong | MovenaGL::shadingGEnvironmentMapping;
    material.SetSurfaceAttribute(surface);
    shader.SetMaterial(&material, false, 0, 0);
    EXPECT_EQ(SetupUniformInt(shader, "u_typeEnvironmentMapping"), 1);
    GLfloat sent[9] = {};
    glGetUniformfv(program, shader.GetUniformLocation(MGLOpenGLDefaultShader::u_mat3EnvironmentMapping), sent);
    // The frame holds three rows of four with an unused fourth value. Column by column the matrix
    // is (1, -4, 7), (-2, 5, -8), (3, -6, 9): a term with y on one side changes sign, and the 5,
    // with y on both sides, changes twice and stays positive.
    const float expected[9] = {1, -4, 7, -2, 5, -8, 3, -6, 9};
    for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(sent[i], expected[i]) << i;
  });
}

TEST(DefaultShaderSetup, EffectColourTransparencyAndFog) {
  gltest::Rig rig;
  WithSetupShader(rig, [](MGLOpenGLDefaultShader &shader) {
    const struct {
      int32_t transparency;
      float alpha;
    } rows[] = {{256, 0.0f}, {128, 0.5f}, {0, 1.0f}, {-3, 0.0f}, {64, 0.75f}, {300, 0.0f}};
    for (const auto &row : rows) {
      shader.SetEffectColor(nullptr, row.transparency);
      EXPECT_FLOAT_EQ(SetupUniformFloat(shader, MGLOpenGLDefaultShader::u_fpEffectAlpha), row.alpha) << row.transparency;
    }
    // The first colour multiplies and the second is added. Red 0xFF becomes 1, green 0 becomes 0,
    // and the added blue 0x10 becomes 16 / 255.
    const MovenaGL::Color3D tint{0xFF0000, 0x000010};
    shader.SetEffectColor(&tint, 128);
    EXPECT_FLOAT_EQ(SetupUniformFloat(shader, MGLOpenGLDefaultShader::u_vEffectMulColor, 0), 1.0f);
    EXPECT_FLOAT_EQ(SetupUniformFloat(shader, MGLOpenGLDefaultShader::u_vEffectMulColor, 1), 0.0f);
    EXPECT_FLOAT_EQ(SetupUniformFloat(shader, MGLOpenGLDefaultShader::u_vEffectAddColor, 2), 16 / 255.0f);
    // Taken after the first call and after the uniform reads, so the difference covers the
    // repeated call alone.
    const uint64_t calls = MovenaGL::mglGetCheckedGLCallCount();
    shader.SetEffectColor(&tint, 128);
    EXPECT_EQ(MovenaGL::mglGetCheckedGLCallCount(), calls);  // nothing changed, nothing sent

    shader.SetFog(0x336699, 10.0, 20.0);
    // The reciprocal of the fog's depth is sent: 1 / (20 - 10) = 0.1.
    EXPECT_FLOAT_EQ(SetupUniformFloat(shader, MGLOpenGLDefaultShader::u_zFogDistance), 0.1f);
    EXPECT_FLOAT_EQ(SetupUniformFloat(shader, MGLOpenGLDefaultShader::u_zFogNear), 10.0f);
    EXPECT_FLOAT_EQ(SetupUniformFloat(shader, MGLOpenGLDefaultShader::u_rgbFogColor, 1), 0x66 / 255.0f);

    // Outline pass: the border colour of the renderer's defaults, pushed along the normal.
    shader.renderState.borderColor = 0xFF0000;
    shader.renderState.borderThicknessA = 2.0f;
    shader.renderState.borderThicknessB = 0.5f;
    const float metrics[3] = {0, 0, 4.0f};
    // Only the third number is non-zero; it is the divisor in the border offset, so it has to be
    // set before the border pass begins.
    shader.SetViewportMetrics(metrics);
    shader.SetBorderPass(true, nullptr, 3.0f);
    EXPECT_FLOAT_EQ(SetupUniformFloat(shader, MGLOpenGLDefaultShader::u_vEffectAddColor, 0), 1.0f);
    EXPECT_FLOAT_EQ(SetupUniformFloat(shader, MGLOpenGLDefaultShader::u_vEffectMulColor, 0), 0.0f);
    // Thickness A is divided by the metric and multiplied by the scale passed in, then B is added:
    // 2 / 4 x 3 + 0.5 = 2. The sign is negative, as is the normal factor during the pass.
    EXPECT_FLOAT_EQ(SetupUniformFloat(shader, MGLOpenGLDefaultShader::u_fpBorderOffset), -(2.0f / 4.0f * 3.0f + 0.5f));
    EXPECT_FLOAT_EQ(SetupUniformFloat(shader, MGLOpenGLDefaultShader::u_fpInverseNormal), -1.0f);
    // Ending the pass has to take back both the offset and the turned normals, or the draws after
    // it would be displaced as well.
    shader.SetBorderPass(false, nullptr, 0.0f);
    EXPECT_FLOAT_EQ(SetupUniformFloat(shader, MGLOpenGLDefaultShader::u_fpBorderOffset), 0.0f);
    EXPECT_FLOAT_EQ(SetupUniformFloat(shader, MGLOpenGLDefaultShader::u_fpInverseNormal), 1.0f);
    // A surface carrying its own border parameters overrides the defaults.
    MovenaGL::SurfaceAttribute surface = MovenaGL::DefaultSurfaceAttribute();
    // The flag is what makes the surface's own colour and thickness count. The values in
    // renderState are still set from before, so a result of green shows the override.
    surface.nExFlags = MovenaGL::shadingExBorderParam;
    surface.rgbBorderColor = 0x00FF00;
    surface.fpBorderThicknessA = 1.0f;
    surface.fpBorderThicknessB = 0.25f;
    shader.SetBorderPass(true, &surface, 2.0f);
    EXPECT_FLOAT_EQ(SetupUniformFloat(shader, MGLOpenGLDefaultShader::u_vEffectAddColor, 0), 0.0f);
    EXPECT_FLOAT_EQ(SetupUniformFloat(shader, MGLOpenGLDefaultShader::u_vEffectAddColor, 1), 1.0f);
    // With the surface's values and a scale of 2 the offset is 1 / 4 x 2 + 0.25 = 0.75, while the
    // metric 4 still comes from SetViewportMetrics.
    EXPECT_FLOAT_EQ(SetupUniformFloat(shader, MGLOpenGLDefaultShader::u_fpBorderOffset), -(1.0f / 4.0f * 2.0f + 0.25f));
    shader.SetBorderPass(false, nullptr, 0.0f);
  });
}

TEST(DefaultShaderSetup, RepeatedMaterialCostsNothing) {
  gltest::Rig rig;
  WithSetupShader(rig, [&](MGLOpenGLDefaultShader &shader) {
    MovenaGL::S3DMaterial material;
    MovenaGL::SurfaceAttribute surface = MovenaGL::DefaultSurfaceAttribute();
    surface.flagsShading = MovenaGL::shadingMethodPhong;
    surface.nSpecularSize = 16;
    material.SetSurfaceAttribute(surface);
    // The counter belongs to the device and may already have moved, so the test compares against
    // this starting value.
    const int64_t changes = rig.producer->GetCounter(MovenaGL::counterMaterialChanges);
    shader.SetMaterial(&material, false, 0, 0);
    EXPECT_EQ(rig.producer->GetCounter(MovenaGL::counterMaterialChanges), changes + 1);
    EXPECT_FLOAT_EQ(SetupUniformFloat(shader, MGLOpenGLDefaultShader::u_fMaterialSpecularPow), 16.0f);
    const uint64_t calls = MovenaGL::mglGetCheckedGLCallCount();
    shader.SetMaterial(&material, false, 0, 0);
    // The second call has the same material, side and flags as the first, so it must make no
    // checked GL call and count no change.
    EXPECT_EQ(MovenaGL::mglGetCheckedGLCallCount(), calls);
    EXPECT_EQ(rig.producer->GetCounter(MovenaGL::counterMaterialChanges), changes + 1);
    // Other effective flags are another set-up.
    shader.SetMaterial(&material, false, 0, MovenaGL::shadingSingleSidePlane);
    // The cache compares the flags after the caller's changes, not just the material pointer. The
    // fourth argument adds the single-sided bit here, which also turns culling on.
    EXPECT_EQ(rig.producer->GetCounter(MovenaGL::counterMaterialChanges), changes + 2);
    EXPECT_EQ(SetupUniformInt(shader, "u_bMaterialDoubleSide"), 0);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
  });
}

TEST(DefaultShaderSetup, MaterialFactorsAndCulling) {
  gltest::Rig rig;
  WithSetupShader(rig, [&](MGLOpenGLDefaultShader &shader) {
    MovenaGL::S3DMaterial material;
    MovenaGL::SurfaceAttribute surface = MovenaGL::DefaultSurfaceAttribute();
    surface.flagsShading = MovenaGL::shadingMethodGouraud;
    // The size and the exponent run in opposite directions at this end: 1 gives 256, while 16
    // gives 16 in the test above. Both agree with 256 divided by the size.
    surface.nSpecularSize = 1;
    surface.nExFlags = MovenaGL::shadingExVarietyShade | MovenaGL::shadingExBackLight;
    surface.cosShadeThreshold = 1.0f;
    surface.fpBackLight = 2.0f;
    surface.colorBackLight = {0x808080, 0x000000};
    // Surface transparency uses the same scale as the effect's: (256 - 64) / 256 = 0.75 of alpha.
    surface.nTransparency = 64;
    material.SetSurfaceAttribute(surface);
    shader.SetMaterial(&material, false, 0, 0);
    EXPECT_FLOAT_EQ(SetupUniformFloat(shader, MGLOpenGLDefaultShader::u_fMaterialSpecularPow), 256.0f);
    // Each array element is looked up by its own name, because reading the base location returns
    // the first element only.
    for (const char *element : {"u_cosShadeCoefficient[0]", "u_cosShadeCoefficient[1]"}) {
      GLfloat coefficient = 0;
      glGetUniformfv(shader.GetProgramName(), glGetUniformLocation(shader.GetProgramName(), element), &coefficient);
      EXPECT_FLOAT_EQ(coefficient, 1.0f) << element;
    }
    // A back light of 2.0 does not double the colour: 0x80 is sent as it is.
    EXPECT_FLOAT_EQ(SetupUniformFloat(shader, MGLOpenGLDefaultShader::u_vMaterialBackLightMul), 0x80 / 255.0f);  // clamped to 256
    EXPECT_FLOAT_EQ(SetupUniformFloat(shader, MGLOpenGLDefaultShader::u_fMaterialAlpha), 0.75f);
    // Double-sided front surface: no culling.
    EXPECT_EQ(SetupUniformInt(shader, "u_bMaterialDoubleSide"), 1);
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    // The back surface wanted: front faces culled.
    material.EnableBackSurfaceAttribute(true);
    // The back surface must be enabled and filled in before true is passed for the side, which is
    // what selects it in the next call.
    material.SetBackSurfaceAttribute(surface);
    shader.SetMaterial(&material, true, 0, 0);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    GLint face = 0;
    glGetIntegerv(GL_CULL_FACE_MODE, &face);
    EXPECT_EQ(face, GL_FRONT);
  });
}

// A material of one Gouraud-shaded surface with extra shading flags.
std::unique_ptr<MovenaGL::S3DMaterial> GouraudMaterial(uint64_t flags) {
  // The caller owns the result. The tests that build one per table row call SetMaterial with null
  // before it is destroyed at the end of the row.
  auto material = std::make_unique<MovenaGL::S3DMaterial>();
  MovenaGL::SurfaceAttribute surface = MovenaGL::DefaultSurfaceAttribute();
  surface.flagsShading = MovenaGL::shadingMethodGouraud | flags;
  material->SetSurfaceAttribute(surface);
  return material;
}

// A surface that drops no shadow switches every shadow entry off for its draws; the next surface
// that does gets the stored entries back.
TEST(DefaultShaderSetup, ASurfaceWithoutDropShadowSwitchesTheEntriesOffUntilTheNext) {
  gltest::Rig rig;
  auto layers = SetupLayers(8, 1);
  WithSetupShader(rig, [&](MGLOpenGLDefaultShader &shader) {
    const Light lights[] = {SetupLight(MovenaGL::lightTypeVector)};
    shader.SetLightEntries(lights, 1);
    MovenaGL::ShadowMapInfo record = {};
    record.vAxisX[0] = record.vAxisY[1] = record.vRay[2] = 1.0f;
    record.zPersScale = 1.0f;
    record.zPersNear = 1.0f;
    record.zPersFar = 10.0f;
    MovenaGL::MGLImageObject *images[1] = {layers.get()};
    const int32_t lightsOf[1] = {0};
    shader.SetShadowMaps(1, nullptr, lightsOf, &record, images);
    // Zero means on here: it is the place of the first light. Off is -1, as the next checks show.
    ASSERT_EQ(SetupUniformInt(shader, "u_iEnableShadowmap[0]"), 0);
    auto unshadowed = GouraudMaterial(MovenaGL::shadingNoDropShadow);
    auto shadowed = GouraudMaterial(0);
    shader.SetMaterial(unshadowed.get(), false, 0, 0);
    // Only the uniform is switched off. The stored entry stays, which is why the next material can
    // bring it back without another SetShadowMaps.
    EXPECT_EQ(SetupUniformInt(shader, "u_iEnableShadowmap[0]"), -1);
    shader.SetMaterial(shadowed.get(), false, 0, 0);
    EXPECT_EQ(SetupUniformInt(shader, "u_iEnableShadowmap[0]"), 0);
    // The same bit masked off by the renderer is a surface that drops its shadow.
    shader.SetMaterial(unshadowed.get(), false, MovenaGL::shadingNoDropShadow, 0);
    // The third argument takes flags away before they are looked at, so the material that had
    // switched the shadows off a moment ago now keeps them.
    EXPECT_EQ(SetupUniformInt(shader, "u_iEnableShadowmap[0]"), 0);
  });
}

TEST(DefaultShaderSetup, DepthAndCullStatesFollowTheModesAndFlags) {
  gltest::Rig rig;
  WithSetupShader(rig, [&](MGLOpenGLDefaultShader &shader) {
    const uint64_t noZ = MovenaGL::shadingNoZBuffer, noWrite = MovenaGL::shadingZBufferNoWrite;
    const struct {
      const char *name;
      int32_t depthMode;
      uint64_t flags;
      bool rendererNoWrite;
      // The expected state read back from GL. A function of 0 marks rows with the depth test off,
      // where the comparison function does not matter and is not read.
      GLboolean test, mask;
      GLint function;
    } depths[] = {
        {"default: test and write", 0, 0, false, GL_TRUE, GL_TRUE, GL_LEQUAL},
        {"default without a z-buffer", 0, noZ | noWrite, false, GL_FALSE, GL_FALSE, 0},
        {"default without writing", 0, noWrite, false, GL_TRUE, GL_FALSE, GL_LEQUAL},
        {"the renderer suppresses writing", 0, 0, true, GL_TRUE, GL_FALSE, GL_LEQUAL},
        {"enabled whatever the flags", 1, noZ, true, GL_TRUE, GL_TRUE, GL_LEQUAL},
        {"no write", 2, noZ, false, GL_TRUE, GL_FALSE, GL_LEQUAL},
        {"reversed without writing", 3, 0, false, GL_TRUE, GL_FALSE, GL_GREATER},
        {"any other mode: no test", 7, 0, false, GL_FALSE, GL_FALSE, 0},
    };
    for (const auto &row : depths) {
      // The modes are read while a material is being set up, so they have to be in place before
      // SetMaterial is called.
      shader.renderState.depthMode = row.depthMode;
      shader.renderState.noDepthWrite = row.rendererNoWrite;
      const auto material = GouraudMaterial(row.flags);
      shader.SetMaterial(material.get(), false, 0, 0);
      GLboolean mask = GL_TRUE;
      glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
      // The test and the write mask are separate GL states and are checked separately: "no write"
      // still tests, and the row without a z-buffer does neither.
      EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), row.test) << row.name;
      EXPECT_EQ(mask, row.mask) << row.name;
      if (row.test) {
        GLint function = 0;
        glGetIntegerv(GL_DEPTH_FUNC, &function);
        EXPECT_EQ(function, row.function) << row.name;
      }
      // Drops the material before it is destroyed and makes the next row a full set-up, even if
      // its material had the same address.
      shader.SetMaterial(nullptr, false, 0, 0);
    }
    // Back to the defaults, so the culling rows below are not run with the last depth mode.
    shader.renderState.depthMode = 0;
    shader.renderState.noDepthWrite = false;

    const struct {
      const char *name;
      int32_t cullMode;
      uint64_t flags;
      bool backWanted;
      GLboolean culling;
      GLint face;
    } culls[] = {
        {"default, single-sided front", 0, MovenaGL::shadingSingleSidePlane, false, GL_TRUE, GL_BACK},
        {"back faces", 1, 0, true, GL_TRUE, GL_BACK},
        {"front faces", 2, 0, false, GL_TRUE, GL_FRONT},
        {"none even single-sided", 3, MovenaGL::shadingSingleSidePlane, true, GL_FALSE, 0},
    };
    for (const auto &row : culls) {
      shader.renderState.cullMode = row.cullMode;
      const auto material = GouraudMaterial(row.flags);
      shader.SetMaterial(material.get(), row.backWanted, 0, 0);
      EXPECT_EQ(glIsEnabled(GL_CULL_FACE), row.culling) << row.name;
      // The shader flag is the opposite of culling: when GL drops no face, both sides reach the
      // shader. This holds for the last row too, whose surface asks for a single side but whose
      // mode overrules it.
      EXPECT_EQ(SetupUniformInt(shader, "u_bMaterialDoubleSide"), row.culling ? 0 : 1) << row.name;
      if (row.culling) {
        GLint face = 0;
        glGetIntegerv(GL_CULL_FACE_MODE, &face);
        EXPECT_EQ(face, row.face) << row.name;
      }
      shader.SetMaterial(nullptr, false, 0, 0);
    }
    shader.renderState.cullMode = 0;
  });
}

// Colours are the parts shading leaves alone (signed) and the shaded parts; the extended
// flags switch the specular colour, back diffusion and rim light on; emission can be forced.
TEST(DefaultShaderSetup, MaterialColoursAndExtendedFactors) {
  gltest::Rig rig;
  WithSetupShader(rig, [&](MGLOpenGLDefaultShader &shader) {
    MovenaGL::SurfaceAttribute surface = MovenaGL::DefaultSurfaceAttribute();
    surface.flagsShading = MovenaGL::shadingMethodGouraud;
    // Each pair is a multiplying colour followed by an added one. The numbers are chosen so that
    // blue of the shade exceeds blue of the base, which makes one difference negative.
    surface.colorBase = {0x804010, 0x102030};
    surface.colorShade = {0x402020, 0x081018};
    surface.nAmbient = 64;
    surface.nEmission = 32;
    surface.nExFlags = MovenaGL::shadingExSpecularColor | MovenaGL::shadingExBackDiffusion | MovenaGL::shadingExRimLight;
    surface.rgbSpecularColor = 0x336699;
    surface.nBackDiffusion = 128;
    surface.fpRimLight = 0.75f;
    surface.fpRimLightDeepness = 0.25f;
    surface.rgbRimLightColor = 0x112233;
    MovenaGL::S3DMaterial material;
    material.SetSurfaceAttribute(surface);
    const auto uniform = [&](int id, int element = 0) { return SetupUniformFloat(shader, id, element); };
    shader.SetMaterial(&material, false, 0, 0);
    // What is sent is base minus shade: red 0x80 - 0x40 = 0x40, and blue 0x10 - 0x20 = -0x10.
    // Clamping that to zero would lose the base colour when the shaded part is added back.
    EXPECT_FLOAT_EQ(uniform(MGLOpenGLDefaultShader::u_vMaterialMulColor, 0), 0x40 / 255.0f);
    EXPECT_FLOAT_EQ(uniform(MGLOpenGLDefaultShader::u_vMaterialMulColor, 2), -0x10 / 255.0f) << "signed";
    // The added colours are split the same way: green 0x20 - 0x10 = 0x10. The shaded parts below
    // are sent unchanged.
    EXPECT_FLOAT_EQ(uniform(MGLOpenGLDefaultShader::u_vMaterialAddColor, 1), 0x10 / 255.0f);
    EXPECT_FLOAT_EQ(uniform(MGLOpenGLDefaultShader::u_vMaterialMulShade, 0), 0x40 / 255.0f);
    EXPECT_FLOAT_EQ(uniform(MGLOpenGLDefaultShader::u_vMaterialAddShade, 2), 0x18 / 255.0f);
    EXPECT_FLOAT_EQ(uniform(MGLOpenGLDefaultShader::u_vMaterialSpecularColor, 1), 0x66 / 255.0f);
    // Ambient includes the emission: 64 / 256 + 32 / 256 = 0.25 + 0.125. The emission is also sent
    // on its own.
    EXPECT_FLOAT_EQ(uniform(MGLOpenGLDefaultShader::u_fMaterialAmbient), 0.375f) << "ambient and emission";
    EXPECT_FLOAT_EQ(uniform(MGLOpenGLDefaultShader::u_fMaterialEmission), 0.125f);
    EXPECT_FLOAT_EQ(uniform(MGLOpenGLDefaultShader::u_fMaterialBackDiffusion), 0.5f);
    EXPECT_FLOAT_EQ(uniform(MGLOpenGLDefaultShader::u_fMaterialRimLight), 0.75f);
    EXPECT_FLOAT_EQ(uniform(MGLOpenGLDefaultShader::u_fMaterialRimDeepness), 0.25f);
    EXPECT_FLOAT_EQ(uniform(MGLOpenGLDefaultShader::u_vMaterialRimColor, 2), 0x33 / 255.0f);

    // The added flag overrides the surface's own emission of 0.125 with full strength and leaves
    // the material itself unchanged.
    shader.SetMaterial(&material, false, 0, MovenaGL::shadingEmisiveTarget);
    EXPECT_FLOAT_EQ(uniform(MGLOpenGLDefaultShader::u_fMaterialEmission), 1.0f) << "an emissive target";

    // The colour and strength fields keep their values and only the flags are cleared, so the
    // results below show that unflagged fields are ignored and replaced by defaults such as white
    // and a rim depth of 0.1.
    surface.nExFlags = 0;
    MovenaGL::S3DMaterial plain;
    plain.SetSurfaceAttribute(surface);
    shader.SetMaterial(&plain, false, 0, 0);
    EXPECT_FLOAT_EQ(uniform(MGLOpenGLDefaultShader::u_vMaterialSpecularColor, 1), 1.0f);
    EXPECT_FLOAT_EQ(uniform(MGLOpenGLDefaultShader::u_fMaterialBackDiffusion), 0.0f);
    EXPECT_FLOAT_EQ(uniform(MGLOpenGLDefaultShader::u_fMaterialRimLight), 0.0f);
    EXPECT_FLOAT_EQ(uniform(MGLOpenGLDefaultShader::u_fMaterialRimDeepness), 0.1f);
    EXPECT_FLOAT_EQ(uniform(MGLOpenGLDefaultShader::u_vMaterialRimColor, 0), 1.0f);
  });
}

TEST(DefaultShaderSetup, TrimmingModeFollowsTheTrimAndDitherFlags) {
  gltest::Rig rig;
  WithSetupShader(rig, [&](MGLOpenGLDefaultShader &shader) {
    const struct {
      uint64_t flags;
      int32_t mode;
    } rows[] = {{MovenaGL::shadingTextureTriming | 0x800, 2}, {MovenaGL::shadingTextureTriming, 1}, {0x800, 0}};
    for (const auto &row : rows) {
      MovenaGL::S3DMaterial material;
      MovenaGL::SurfaceAttribute surface = MovenaGL::DefaultSurfaceAttribute();
      surface.flagsShading = MovenaGL::shadingMethodGouraud | row.flags;
      material.SetSurfaceAttribute(surface);
      shader.SetMaterial(&material, false, 0, 0);
      EXPECT_EQ(SetupUniformInt(shader, "u_iMaterialTriming"), row.mode) << row.flags;
      shader.SetMaterial(nullptr, false, 0, 0);
    }
  });
}

TEST(DefaultShaderSetup, TextureSlotsTakeUnitsAfterTheCustomTextures) {
  gltest::Rig rig;
  auto luminous = SetupImage(4, 0xFF808080), normal = SetupImage(4, 0xFF8080FF), environment = SetupImage(4, 0xFF000000);
  const struct {
    const char *name;
    bool withEnvironment;
    int32_t environmentUnit, luminousUnit, normalUnit;
  } rows[] = {{"luminous and normal", false, -1, 2, 3}, {"with an environment", true, 2, 3, 5}};
  for (const auto &row : rows) {
    WithSetupShader(rig, [&](MGLOpenGLDefaultShader &shader) {
      MovenaGL::S3DMaterial material;
      MovenaGL::SurfaceAttribute surface = MovenaGL::DefaultSurfaceAttribute();
      surface.flagsShading = MovenaGL::shadingMethodPhong | MovenaGL::shadingLuminousTexture | MovenaGL::shadingNormalTexture |
                             (row.withEnvironment ? uint64_t{MovenaGL::shadingEnvironmentMapping} : 0);
      material.SetSurfaceAttribute(surface);
      material.SetTexture(luminous.get(), 0, MovenaGL::textureLuminous, nullptr, 0.5f, 0.0f);
      material.SetTexture(normal.get(), 1, MovenaGL::textureNormal, nullptr, 1.0f, 0.0f);
      // The environment is the last texture added to the material but gets the first unit: the
      // order follows the program's slots, not the material's indices.
      if (row.withEnvironment) material.SetTexture(environment.get(), 2, MovenaGL::textureEnvironment, nullptr, 1.0f, 0.0f);
      shader.SetMaterial(&material, false, 0, 0);
      const auto &slotEnvironment = shader.GetTextureSlot(MGLOpenGLDefaultShader::slotEnvironment);
      EXPECT_EQ(slotEnvironment.image != nullptr, row.withEnvironment) << row.name;
      if (row.withEnvironment) {
        EXPECT_EQ(slotEnvironment.unit, row.environmentUnit) << row.name;
      }
      EXPECT_EQ(shader.GetTextureSlot(MGLOpenGLDefaultShader::slotLuminous).unit, row.luminousUnit) << row.name;
      EXPECT_EQ(shader.GetTextureSlot(MGLOpenGLDefaultShader::slotNormal).unit, row.normalUnit) << row.name;
      EXPECT_NE(rig.producer->GetTextureUnit(static_cast<uint32_t>(row.luminousUnit)).texture, nullptr);
      EXPECT_FLOAT_EQ(SetupUniformFloat(shader, MGLOpenGLDefaultShader::u_fpLuminousTexture), 0.5f);
      // The sampler must name the unit the texture was really bound to, so the slot record and the
      // uniform are checked against the same number.
      EXPECT_EQ(SetupUniformInt(shader, "u_samplerLuminousTexture"), row.luminousUnit);
      // Uploads now go past the bound textures.
      EXPECT_EQ(rig.producer->GetUploadTextureUnit(), static_cast<uint32_t>(row.normalUnit + 1 + (row.normalUnit == 3)));
      // No material: every slot let go.
      shader.SetMaterial(nullptr, false, 0, 0);
      EXPECT_EQ(shader.GetTextureSlot(MGLOpenGLDefaultShader::slotLuminous).image, nullptr);
      // Both sides have to be cleared, the program's slot and the device's unit, and the upload
      // unit goes back to 0 once nothing is bound above it.
      EXPECT_EQ(rig.producer->GetTextureUnit(static_cast<uint32_t>(row.luminousUnit)).texture, nullptr);
      EXPECT_FLOAT_EQ(SetupUniformFloat(shader, MGLOpenGLDefaultShader::u_fpLuminousTexture), 0.0f);
      EXPECT_EQ(rig.producer->GetUploadTextureUnit(), 0u);
    }, false);
  }
  // In vertex-texture mode the vertex texture takes the first of those units.
  WithSetupShader(rig, [&](MGLOpenGLDefaultShader &shader) {
    MovenaGL::S3DMaterial material;
    MovenaGL::SurfaceAttribute surface = MovenaGL::DefaultSurfaceAttribute();
    surface.flagsShading = MovenaGL::shadingLuminousTexture;
    material.SetSurfaceAttribute(surface);
    material.SetTexture(luminous.get(), 0, MovenaGL::textureLuminous, nullptr, 1.0f, 0.0f);
    shader.SetMaterial(&material, false, 0, 0);
    // The vertex texture holds unit 2, so the luminous texture moves to 3 even though it is the
    // only material texture.
    EXPECT_EQ(shader.GetTextureSlot(MGLOpenGLDefaultShader::slotLuminous).unit, 3);
  });
}

// The alpha, height, specular and occlusion slots: each binds its kind's first image when its
// flag is on and sends its strengths; without the flag the alpha slot sends its defaults.
TEST(DefaultShaderSetup, LayerSlotsSendTheirStrengths) {
  gltest::Rig rig;
  auto image = SetupImage(4, 0xFF808080);
  WithSetupShader(rig, [&](MGLOpenGLDefaultShader &shader) {
    MovenaGL::S3DMaterial material;
    MovenaGL::SurfaceAttribute surface = MovenaGL::DefaultSurfaceAttribute();
    surface.flagsShading = MovenaGL::shadingMethodPhong | MovenaGL::shadingAlphaTexture | MovenaGL::shadingHeightTexture |
                           MovenaGL::shadingSpecularMapping | MovenaGL::shadingGlobalAOLightmap;
    material.SetSurfaceAttribute(surface);
    // One image serves four kinds, so the slots are told apart by kind and not by image. The two
    // numbers are the strengths that the slot sends.
    material.SetTexture(image.get(), 0, MovenaGL::textureAlpha, nullptr, 0.75f, 0.25f);
    material.SetTexture(image.get(), 1, MovenaGL::textureHeight, nullptr, 0.5f, 3.0f);
    material.SetTexture(image.get(), 2, MovenaGL::textureSpecular, nullptr, 1.0f, 0.0f);
    material.SetTexture(image.get(), 3, MovenaGL::textureGlobalAO, nullptr, 1.0f, 0.0f);
    shader.SetMaterial(&material, false, 0, 0);
    for (int slot : {MGLOpenGLDefaultShader::slotAlpha, MGLOpenGLDefaultShader::slotHeight,
                     MGLOpenGLDefaultShader::slotSpecular, MGLOpenGLDefaultShader::slotGlobalAO}) {
      EXPECT_EQ(shader.GetTextureSlot(slot).image, image.get()) << slot;
    }
    EXPECT_EQ(SetupUniformInt(shader, "u_bMaterialAlphaTexture"), 1);
    EXPECT_FLOAT_EQ(SetupUniformFloat(shader, MGLOpenGLDefaultShader::u_fpAlphaCoefficient), 0.75f);
    EXPECT_FLOAT_EQ(SetupUniformFloat(shader, MGLOpenGLDefaultShader::u_fpAlphaBase), 0.25f);
    // The height is the product of both numbers: 0.5 x 3 = 1.5.
    EXPECT_FLOAT_EQ(SetupUniformFloat(shader, MGLOpenGLDefaultShader::u_fpBumpHeight), 1.5f) << "apply x param1";
    EXPECT_EQ(SetupUniformInt(shader, "u_bMaterialSpecularTexture"), 1);
    EXPECT_EQ(SetupUniformInt(shader, "u_bMaterialGlobalAOTexture"), 1);

    MovenaGL::S3DMaterial plain;
    surface.flagsShading = MovenaGL::shadingMethodPhong;
    plain.SetSurfaceAttribute(surface);
    // The texture is there but its flag is not. The flag decides, so the slot stays empty and the
    // texture's 0.75 and 0.25 are not sent.
    plain.SetTexture(image.get(), 0, MovenaGL::textureAlpha, nullptr, 0.75f, 0.25f);
    shader.SetMaterial(&plain, false, 0, 0);
    EXPECT_EQ(shader.GetTextureSlot(MGLOpenGLDefaultShader::slotAlpha).image, nullptr);
    EXPECT_EQ(SetupUniformInt(shader, "u_bMaterialAlphaTexture"), 0);
    EXPECT_FLOAT_EQ(SetupUniformFloat(shader, MGLOpenGLDefaultShader::u_fpAlphaCoefficient), 1.0f);
    EXPECT_FLOAT_EQ(SetupUniformFloat(shader, MGLOpenGLDefaultShader::u_fpAlphaBase), 0.0f);
    EXPECT_FLOAT_EQ(SetupUniformFloat(shader, MGLOpenGLDefaultShader::u_fpBumpHeight), 0.0f);
    // The first material had switched these on, so zeros here show that a new material clears the
    // switches it does not use.
    EXPECT_EQ(SetupUniformInt(shader, "u_bMaterialSpecularTexture"), 0);
    EXPECT_EQ(SetupUniformInt(shader, "u_bMaterialGlobalAOTexture"), 0);
  });
}

TEST(DefaultShaderSetup, BlendFunctionFollowsTheModeAndAdditiveFlag) {
  gltest::Rig rig;
  auto texture = SetupImage(4, 0xFFFFFFFF);
  WithSetupShader(rig, [&](MGLOpenGLDefaultShader &shader) {
    MovenaGL::S3DMaterial textured;
    MovenaGL::SurfaceAttribute surface = MovenaGL::DefaultSurfaceAttribute();
    surface.flagsShading = MovenaGL::shadingTextureMapping;
    textured.SetSurfaceAttribute(surface);
    textured.SetTexture(texture.get(), 0, MovenaGL::textureDiffusion, nullptr, 1.0f, 0.0f);
    MovenaGL::S3DMaterial additive;
    surface.flagsShading = MovenaGL::shadingMakeBlendAdd;
    additive.SetSurfaceAttribute(surface);
    // Reads the colour factors from GL itself, so the test sees what is in force and not what the
    // program remembers.
    const auto pair = [] {
      GLint source = 0, destination = 0;
      glGetIntegerv(GL_BLEND_SRC_RGB, &source);
      glGetIntegerv(GL_BLEND_DST_RGB, &destination);
      return std::vector<GLint>{source, destination};
    };
    shader.SetMaterial(&textured, false, 0, 0);
    EXPECT_EQ(pair(), (std::vector<GLint>{GL_ONE, GL_ONE_MINUS_SRC_ALPHA}));
    EXPECT_EQ(SetupUniformInt(shader, "u_bMaterialTexture"), 1);
    // Going from one material straight to the next has to change the blending and clear the
    // texture switch, without a null material in between.
    shader.SetMaterial(&additive, false, 0, 0);
    EXPECT_EQ(pair(), (std::vector<GLint>{GL_ONE, GL_ONE}));
    EXPECT_EQ(SetupUniformInt(shader, "u_bMaterialTexture"), 0);
    const struct {
      int32_t mode;
      GLint source, destination;
    } rows[] = {{3, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}, {4, GL_ONE, GL_ZERO}, {5, GL_DST_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
                {6, GL_ZERO, GL_SRC_COLOR}, {1, GL_ONE, GL_ONE_MINUS_SRC_ALPHA}, {2, GL_ONE, GL_ONE}};
    for (const auto &row : rows) {
      shader.renderState.blendMode = row.mode;
      // A repeated material sends nothing, so it is dropped first; the set-up that follows then
      // has to apply the new blend mode.
      shader.SetMaterial(nullptr, false, 0, 0);
      shader.SetMaterial(&textured, false, 0, 0);
      EXPECT_EQ(pair(), (std::vector<GLint>{row.source, row.destination})) << row.mode;
    }
  });
}

}  // namespace
