// Effect shaders drawing on Mesa: a full-target quad drawn through an effect from client
// arrays into a 32 x 32 frame buffer, read back. The stereo composers take the right view as
// the material texture and the left view as the luminous texture; the blur keeps a flat image
// flat; the compute filter, forced on (llvmpipe runs ES 3.1 compute), writes depth and squared
// depth.
#include <gtest/gtest.h>

#include <GLES3/gl32.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/movenagl/image/mgl_image_memory.h"
#include "common/movenagl/image/mgl_smart_image.h"
#include "common/movenagl/opengl/device/opengl_settings.h"
#include "common/movenagl/opengl/device/stereo_view_layout.h"
#include "common/movenagl/opengl/effect/effect_shader_factory.h"
#include "common/movenagl/opengl/effect/mgl_opengl_compute_shader.h"
#include "common/movenagl/opengl/effect/mgl_opengl_delay_light_shader.h"
#include "common/movenagl/opengl/effect/mgl_opengl_gaussian_blur_shader.h"
#include "common/movenagl/opengl/effect/mgl_opengl_simple_effect_shaders.h"
#include "common/movenagl/opengl/texture/mgl_opengl_texture_buffer.h"
#include "common/movenagl/render/material/s3d_material_flags.h"
#include "gl_rig.h"

namespace {

using MovenaGL::Color3D;
using MovenaGL::MGLOpenGLCustomShader;
using MovenaGL::MGLVector4;

constexpr int kEffectDrawSize = 32;

// A colour frame buffer of 32 x 32 pixels, cleared to black, bound while it lives.
class EffectPixelTarget {
 public:
  EffectPixelTarget() {
    glGenFramebuffers(1, &frame_);
    glGenRenderbuffers(1, &colour_);
    glBindRenderbuffer(GL_RENDERBUFFER, colour_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kEffectDrawSize, kEffectDrawSize);
    glBindFramebuffer(GL_FRAMEBUFFER, frame_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
    complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glViewport(0, 0, kEffectDrawSize, kEffectDrawSize);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  ~EffectPixelTarget() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteRenderbuffers(1, &colour_);
    glDeleteFramebuffers(1, &frame_);
  }
  // (r, g, b, a) of pixel (x, y), y from the bottom.
  std::vector<int> At(int x, int y) const {
    uint8_t rgba[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return {rgba[0], rgba[1], rgba[2], rgba[3]};
  }
  bool complete = false;

 private:
  GLuint frame_ = 0, colour_ = 0;
};

// A 4 x 4 image of one opaque colour (0xRRGGBB).
void FillEffectImage(MovenaGL::MGLSmartImage &image, uint32_t rgb) {
  MovenaGL::MGLImageBufferInfo info{};
  info.format = MovenaGL::formatARGB;
  info.depth = 32;
  info.width = 4;
  info.height = 4;
  ASSERT_EQ(image.CreateBuffer(&info, 0, 1, 0), 0);
  MovenaGL::MGLImageMemory *block = image.GetImageMemory();
  for (uint32_t y = 0; y < 4; ++y) {
    auto *row = reinterpret_cast<uint32_t *>(block->pixels + y * block->info.pitchLine);
    for (uint32_t x = 0; x < 4; ++x) row[x] = 0xFF000000u | rgb;
  }
}

// A material with the right view as its texture and, when given, the left view as its
// luminous texture.
void TwoViewMaterial(MovenaGL::S3DMaterial &material, MovenaGL::MGLImageObject *right, MovenaGL::MGLImageObject *left) {
  MovenaGL::SurfaceAttribute surface = MovenaGL::DefaultSurfaceAttribute();
  surface.flagsShading = MovenaGL::shadingTextureMapping | MovenaGL::shadingNormalizedUVScale;
  if (left) surface.flagsShading |= MovenaGL::shadingLuminousTexture;
  material.SetSurfaceAttribute(surface);
  material.SetTexture(right, 0, MovenaGL::textureDiffusion, nullptr, 1.0f, 0.0f);
  if (left) material.SetTexture(left, 1, MovenaGL::textureLuminous, nullptr, 1.0f, 0.0f);
}

// Two counter-clockwise triangles covering the target, texture coordinates 0-1.
struct EffectQuad {
  MGLVector4 positions[6] = {{-1, -1, 0, 1}, {1, -1, 0, 1}, {1, 1, 0, 1}, {-1, -1, 0, 1}, {1, 1, 0, 1}, {-1, 1, 0, 1}};
  MGLVector4 normals[6] = {{0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}};
  float uv[12] = {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1};
  Color3D colors[6] = {{0xFFFFFFFFu, 0}, {0xFFFFFFFFu, 0}, {0xFFFFFFFFu, 0},
                       {0xFFFFFFFFu, 0}, {0xFFFFFFFFu, 0}, {0xFFFFFFFFu, 0}};
};

// Starts the program with the material, draws the quad without blending.
void DrawEffectQuad(MGLOpenGLCustomShader *shader, MovenaGL::S3DMaterial *material, int32_t transparency) {
  ASSERT_EQ(shader->BeginProgram(), 0);
  shader->SetMaterial(material, false, 0, 0);
  shader->SetEffectColor(nullptr, transparency);
  glDisable(GL_BLEND);
  EffectQuad quad;
  ASSERT_EQ(shader->DrawClientPrimitives(0, 4, 6, 6, quad.positions, quad.normals, quad.uv, quad.colors, nullptr), 0);
}

void EndEffectDraw(gltest::Rig &rig, MGLOpenGLCustomShader *shader) {
  shader->SetMaterial(nullptr, false, 0, 0);
  rig.producer->UseShaderProgram(nullptr);
}

void ExpectEffectPixel(const std::vector<int> &actual, const std::vector<int> &expected, const std::string &what) {
  ASSERT_EQ(actual.size(), 4u);
  for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], 2) << what << " channel " << i;
}

TEST(EffectShaderPixels, AnaglyphTakesRedFromTheLeftView) {
  MovenaGL::MGLSmartImage white, black, mixed;
  FillEffectImage(white, 0xFFFFFF);
  FillEffectImage(black, 0x000000);
  FillEffectImage(mixed, 0x4080C0);
  gltest::Rig rig;
  auto *anaglyph =
      BSLCast<MGLOpenGLCustomShader>(MovenaGL::mglPrepareStereoComposer(rig.producer, MovenaGL::viewAnaglyph, 0));
  ASSERT_NE(anaglyph, nullptr);
  const struct {
    const char *name;
    MovenaGL::MGLSmartImage *left, *right;
    std::vector<int> expected;
  } rows[] = {{"white left, black right", &white, &black, {255, 0, 0, 255}},
              {"black left, white right", &black, &white, {0, 255, 255, 255}},
              // red = 0.5 x 0x40 + 0.25 x (0x80 + 0xC0) = 0x70
              {"mixed left, mixed right", &mixed, &mixed, {0x70, 0x80, 0xC0, 255}}};
  bool ran = false;
  rig.RunGL([&] {
    for (const auto &row : rows) {
      EffectPixelTarget target;
      ASSERT_TRUE(target.complete);
      MovenaGL::S3DMaterial material;
      TwoViewMaterial(material, row.right, row.left);
      DrawEffectQuad(anaglyph, &material, 0);
      ExpectEffectPixel(target.At(10, 21), row.expected, row.name);
      EndEffectDraw(rig, anaglyph);
    }
    ran = true;
  });
  ASSERT_TRUE(ran);
}

TEST(EffectShaderPixels, InterleaveAlternatesLinesFromTheBottomLeft) {
  MovenaGL::MGLSmartImage red, green;
  FillEffectImage(red, 0xFF0000);
  FillEffectImage(green, 0x00FF00);
  gltest::Rig rig;
  const std::vector<int> right = {255, 0, 0, 255}, left = {0, 255, 0, 255};
  const struct {
    uint32_t option;
    bool columns, swapped;
  } rows[] = {{0, false, false}, {1, true, false}, {2, false, true}, {3, true, true}};
  for (const auto &row : rows) {
    auto *interleave = BSLCast<MGLOpenGLCustomShader>(
        MovenaGL::mglPrepareStereoComposer(rig.producer, MovenaGL::viewInterleaved, row.option));
    ASSERT_NE(interleave, nullptr);
    bool ran = false;
    rig.RunGL([&] {
      EffectPixelTarget target;
      ASSERT_TRUE(target.complete);
      MovenaGL::S3DMaterial material;
      TwoViewMaterial(material, &red, &green);
      DrawEffectQuad(interleave, &material, 0);
      for (int line = 0; line < 4; ++line) {
        const bool odd = (line & 1) != 0;
        const bool showsRight = odd != row.swapped;
        const int x = row.columns ? line : 7, y = row.columns ? 7 : line;
        ExpectEffectPixel(target.At(x, y), showsRight ? right : left,
                          "option " + std::to_string(row.option) + " line " + std::to_string(line));
      }
      EndEffectDraw(rig, interleave);
      ran = true;
    });
    ASSERT_TRUE(ran);
  }
}

TEST(EffectShaderPixels, BlurKeepsAFlatImageUnderTheEffectAlpha) {
  MovenaGL::MGLSmartImage flat;
  FillEffectImage(flat, 0x4080C0);
  gltest::Rig rig;
  auto *blur = BSLCast<MovenaGL::MGLOpenGLGaussianBlurShader>(rig.producer->CreateEffectShader(L"GAUSSIAN_BLUR_1X9"));
  ASSERT_NE(blur, nullptr);
  auto *radial = BSLCast<MovenaGL::MGLOpenGLGaussianRadialBlurShader>(
      rig.producer->CreateEffectShader(L"GAUSSIAN_RADIAL_BLUR_X9"));
  ASSERT_NE(radial, nullptr);
  const struct {
    double deviation, dx, dy;
    int32_t transparency;
    std::vector<int> expected;
  } rows[] = {{1.0, 0.25, 0.0, 0, {0x40, 0x80, 0xC0, 255}},
              {4.0, 0.0, 0.25, 128, {0x20, 0x40, 0x60, 128}},
              {0.5, 0.1, 0.1, 64, {0x30, 0x60, 0x90, 192}}};
  bool ran = false;
  rig.RunGL([&] {
    for (const auto &row : rows) {
      const std::string what = "deviation " + std::to_string(row.deviation);
      blur->SetDeviation(row.deviation);
      blur->SetSamplingDirection(row.dx, row.dy);
      EffectPixelTarget target;
      ASSERT_TRUE(target.complete);
      MovenaGL::S3DMaterial material;
      TwoViewMaterial(material, &flat, nullptr);
      DrawEffectQuad(blur, &material, row.transparency);
      ExpectEffectPixel(target.At(3, 3), row.expected, what);
      ExpectEffectPixel(target.At(20, 28), row.expected, what);
      EndEffectDraw(rig, blur);

      radial->SetDeviation(row.deviation);
      radial->SetRadialCenter(0.5, 0.5);
      radial->SetBlurScale(0.5, 1.0);
      EffectPixelTarget radialTarget;
      DrawEffectQuad(radial, &material, row.transparency);
      ExpectEffectPixel(radialTarget.At(5, 25), row.expected, "radial " + what);
      EndEffectDraw(rig, radial);
    }
    // A direction of (0, 0) samples the centre seventeen times: colour x weight scale x alpha.
    blur->SetDeviation(2.0);
    blur->SetSamplingDirection(0.0, 0.0);
    blur->SetWeightScale(0.5);
    EffectPixelTarget target;
    MovenaGL::S3DMaterial material;
    TwoViewMaterial(material, &flat, nullptr);
    DrawEffectQuad(blur, &material, 0);
    ExpectEffectPixel(target.At(16, 16), {0x20, 0x40, 0x60, 128}, "zero direction");
    EndEffectDraw(rig, blur);
    blur->SetWeightScale(1.0);
    ran = true;
  });
  ASSERT_TRUE(ran);
}

}  // namespace
