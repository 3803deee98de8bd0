// Effect shaders drawing on Mesa: a full-target quad drawn through an effect from client
// arrays into a 32 x 32 frame buffer, read back. The stereo composers take the right view as
// the material texture and the left view as the luminous texture; the blur keeps a flat image
// flat; the compute filter, forced on (llvmpipe runs ES 3.1 compute), writes depth and squared
// depth; the blur spreads one column by its weights, the radial blur streaks a point by a step
// that grows with the distance, the mosaic shows the viewport in cells, illumination sampling
// with samples sees a flat surface unoccluded and a near block occlude and light a wall, and a
// water wave moves the surface by its sine.
#include <gtest/gtest.h>

#include <GLES3/gl32.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "common/movenagl/image/mgl_image_memory.h"
#include "common/movenagl/image/mgl_smart_image.h"
#include "common/movenagl/opengl/device/opengl_settings.h"
#include "common/movenagl/opengl/device/stereo_view_layout.h"
#include "common/movenagl/opengl/effect/effect_shader_factory.h"
#include "common/movenagl/opengl/effect/mgl_opengl_compute_shader.h"
#include "common/movenagl/opengl/effect/mgl_opengl_delay_light_shader.h"
#include "common/movenagl/opengl/effect/mgl_opengl_depth_sampling_shaders.h"
#include "common/movenagl/opengl/effect/mgl_opengl_gaussian_blur_shader.h"
#include "common/movenagl/opengl/effect/mgl_opengl_simple_effect_shaders.h"
#include "common/movenagl/opengl/effect/mgl_opengl_simple_water_shader.h"
#include "common/movenagl/opengl/effect/mgl_opengl_ssgi_shaders.h"
#include "common/movenagl/opengl/texture/mgl_opengl_texture_buffer.h"
#include "common/movenagl/render/material/s3d_material_flags.h"
#include "common/movenagl/render/s3d_shader_value.h"
#include "tools/gl_rig/gl_rig.h"

namespace {

using MovenaGL::Color3D;
using MovenaGL::MGLOpenGLCustomShader;
using MovenaGL::MGLVector4;

constexpr int kEffectDrawSize = 32;

// A colour frame buffer of 32 x 32 pixels, cleared to black, bound while it lives.
class EffectPixelTarget {
 public:
  explicit EffectPixelTarget(const float *clear = nullptr) {
    glGenFramebuffers(1, &frame_);
    glGenRenderbuffers(1, &colour_);
    glBindRenderbuffer(GL_RENDERBUFFER, colour_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kEffectDrawSize, kEffectDrawSize);
    glBindFramebuffer(GL_FRAMEBUFFER, frame_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
    complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glViewport(0, 0, kEffectDrawSize, kEffectDrawSize);
    if (clear) {
      glClearColor(clear[0], clear[1], clear[2], clear[3]);
    } else {
      glClearColor(0, 0, 0, 0);
    }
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

// A 4 x 4 image of one colour (0xRRGGBB, opaque unless an alpha is given).
void FillEffectImage(MovenaGL::MGLSmartImage &image, uint32_t rgb, uint32_t alpha = 0xFF) {
  MovenaGL::MGLImageBufferInfo info{};
  info.format = MovenaGL::formatARGB;
  info.depth = 32;
  info.width = 4;
  info.height = 4;
  ASSERT_EQ(image.CreateBuffer(&info, 0, 1, 0), 0);
  MovenaGL::MGLImageMemory *block = image.GetImageMemory();
  for (uint32_t y = 0; y < 4; ++y) {
    auto *row = reinterpret_cast<uint32_t *>(block->pixels + y * block->info.pitchLine);
    for (uint32_t x = 0; x < 4; ++x) row[x] = alpha << 24 | rgb;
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

// The view depth a depth-image red byte stands for under the blender's terms m22 = 0, m23 = 1.
double BlenderViewDepth(uint32_t red) { return 1.0 / ((red / 255.0) * 2.0 - 1.0); }

TEST(EffectShaderPixels, DepthBlenderOpacityGrowsWithTheDistanceFromTheFocus) {
  MovenaGL::MGLSmartImage blurred, depth;
  FillEffectImage(blurred, 0xFFFFFF);
  FillEffectImage(depth, 0xC00000);  // red 192
  gltest::Rig rig;
  auto *blender = BSLCast<MovenaGL::MGLOpenGLDepthBlenderShader>(rig.producer->CreateEffectShader(L"DEPTH_BLENDER"));
  ASSERT_NE(blender, nullptr);
  const double z = BlenderViewDepth(0xC0);
  const struct {
    const char *name;
    double focus;
    int value;
  } rows[] = {{"at the focus", z, 0},
              {"50 behind (far range 100)", z - 50.0, 128},
              {"0.05 in front (near range 0.1)", z + 0.05, 128},
              {"beyond the far range", z - 500.0, 255},
              {"beyond the near range", z + 1.0, 255}};
  bool ran = false;
  rig.RunGL([&] {
    for (const auto &row : rows) {
      blender->SetDepthTexture(&depth);
      blender->SetPerspectiveZ(0.0, 1.0);
      blender->SetFocusRange(0.1, 100.0);
      blender->SetFocusDepth(static_cast<float>(row.focus));
      EffectPixelTarget target;
      ASSERT_TRUE(target.complete);
      MovenaGL::S3DMaterial material;
      TwoViewMaterial(material, &blurred, nullptr);
      DrawEffectQuad(blender, &material, 0);
      ExpectEffectPixel(target.At(16, 16), {row.value, row.value, row.value, row.value}, row.name);
      EndEffectDraw(rig, blender);
    }
    blender->SetDepthTexture(nullptr);
    ran = true;
  });
  ASSERT_TRUE(ran);
}

TEST(EffectShaderPixels, DelayLightAddsOneLight) {
  MovenaGL::MGLSmartImage diffusion, depth, normal, shine;
  FillEffectImage(diffusion, 0x404040);
  FillEffectImage(depth, 0xC00000);
  FillEffectImage(normal, 0x8080FF);  // along +z, the way the light travels
  FillEffectImage(shine, 0x808080);   // specular strength and reciprocal power 0.5
  MovenaGL::MGLImageObject *targets[6] = {&diffusion, &diffusion, &normal, &diffusion, &diffusion, &shine};
  gltest::Rig rig;
  auto *light = BSLCast<MovenaGL::MGLOpenGLDelayLightShader>(rig.producer->CreateEffectShader(L"DELAY_LIGHT"));
  ASSERT_NE(light, nullptr);
  // The identity as sampling projection: P = (2u - 1, 2v - 1, depth x 2 - 1).
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const float zd = 0xC0 / 255.0f * 2.0f - 1.0f;
  const float keep[4] = {10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 40 / 255.0f};
  const struct {
    const char *name;
    uint32_t type;
    float brightness, angle, gradation;
    float specular;               // only turns the specular term on
    int centre;                   // grey of the centre pixel, -1 when not compared
    std::vector<int> corner;      // the corner pixel
    float air = 0;                // air scattering, with an air unit of 1
  } rows[] = {
      // Point lights: attenuated brightness 9 lights with 2, 2.25 with 1.5, 0.5 with 0.5.
      {"point, brightness 9", MovenaGL::lightTypePoint, 9.0f, 0, 0, 0, 64, {}},
      {"point, brightness 2.25", MovenaGL::lightTypePoint, 2.25f, 0, 0, 0, 48, {}},
      {"point, brightness 0.5", MovenaGL::lightTypePoint, 0.5f, 0, 0, 0, 16, {}},
      // The reflected light looks straight back at the eye: the image's strength 0.5 at
      // brightness 0.5 adds 64, whatever non-zero value turns the term on.
      {"point, specular on", MovenaGL::lightTypePoint, 0.5f, 0, 0, 7.0f, 80, {}},
      // The air glows along the view ray past the light: at the centre the ray passes the
      // light 0.043 away and stops 1.0 behind it, a glow of 1/0.535 - 1/1.041 = 0.913, of
      // which a quarter (58) joins the surface's 16.
      {"point, air scattering", MovenaGL::lightTypePoint, 0.5f, 0, 0, 0, 74, {}, 0.25f},
      // A spot light without air scattering leaves the pixels outside its cone untouched.
      {"spot", 6, 9.0f, 0.85f, 0.05f, 0, 32, {10, 20, 30, 40}},
      // With air scattering they are drawn: the eye stands in the cone (brightness 9 there),
      // and a quarter of that times the glow of the air it looks through (0.94) is white.
      {"spot, air scattering", 6, 9.0f, 0.85f, 0.05f, 0, -1, {255, 255, 255, 0}, 0.25f},
  };
  bool ran = false;
  rig.RunGL([&] {
    for (const auto &row : rows) {
      MovenaGL::Light entry{};
      entry.typeLight = row.type;
      entry.rgbColor = 0xFFFFFF;
      entry.fpBrightness = row.brightness;
      entry.fpAttenuationPower = 0.0f;  // the same brightness at any distance
      entry.vecPosition[2] = zd - 1.0f;
      entry.vecDirection[2] = 1.0f;
      entry.fpAngle = row.angle;
      entry.fpGradation = row.gradation;
      light->SetLight(&entry);
      light->SetReflection(0.5f, row.specular);
      light->SetAirScattering(row.air, 1.0f);
      light->SetSamplePerspective(identity);
      light->SetSourceImages(targets, 6, &depth);
      EffectPixelTarget target(keep);
      ASSERT_TRUE(target.complete);
      MovenaGL::S3DMaterial material;
      TwoViewMaterial(material, &diffusion, nullptr);
      DrawEffectQuad(light, &material, 0);
      // The first target takes the light with alpha 0.
      if (row.centre >= 0) ExpectEffectPixel(target.At(16, 16), {row.centre, row.centre, row.centre, 0}, row.name);
      if (!row.corner.empty()) ExpectEffectPixel(target.At(0, 0), row.corner, std::string(row.name) + " corner");
      EndEffectDraw(rig, light);
    }
    light->SetSourceImages(nullptr, 0, nullptr);
    ran = true;
  });
  ASSERT_TRUE(ran);
}

TEST(EffectShaderPixels, IlluminationSamplerWithoutSamplesAndComposerBlends) {
  MovenaGL::MGLSmartImage grey, depth, normal, composed, ambient, opaqueDark, clearDark;
  FillEffectImage(grey, 0x808080);
  FillEffectImage(depth, 0xC00000);
  FillEffectImage(normal, 0x8080FF);
  FillEffectImage(composed, 0x202020);
  FillEffectImage(ambient, 0x101010);
  FillEffectImage(opaqueDark, 0x000000, 0xFF);  // visible fraction 1
  FillEffectImage(clearDark, 0x000000, 0x00);   // visible fraction 0
  MovenaGL::MGLImageObject *targets[6] = {&composed, &grey, &normal, &grey, &ambient, &grey};
  gltest::Rig rig;
  auto *sampler =
      BSLCast<MovenaGL::MGLOpenGLSSGISamplingShader>(rig.producer->CreateEffectShader(L"DEFAULT_SSGI_SAMPPLER"));
  auto *composer =
      BSLCast<MovenaGL::MGLOpenGLSSGIComposerShader>(rig.producer->CreateEffectShader(L"DEFAULT_SSGI_COMPOSER"));
  ASSERT_NE(sampler, nullptr);
  ASSERT_NE(composer, nullptr);
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const float keep[4] = {10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 40 / 255.0f};
  const float one[2] = {1.0f, 1.0f};
  const struct {
    const char *name;
    MovenaGL::MGLSmartImage *drawn;
    float blendAO, blendGI;
    int value;
  } rows[] = {{"both rates 0", &clearDark, 0.0f, 0.0f, 0x20},
              {"visible, occlusion rate 1", &opaqueDark, 1.0f, 0.0f, 0x20},
              // composed + (shade - ambient) = 0x20 + 0x80 - 0x10
              {"hidden, occlusion rate 1", &clearDark, 1.0f, 0.0f, 0x90},
              {"hidden, occlusion rate 0.5", &clearDark, 0.5f, 0.0f, 0x58},
              // indirect light of the drawn image at rate 0.5 is added
              {"indirect light", &grey, 0.0f, 0.5f, 0x60}};
  bool ran = false;
  rig.RunGL([&] {
    {
      sampler->SetAOSamplingCount(0);
      sampler->SetGISamplingCount(0);
      sampler->SetSamplePerspective(identity);
      sampler->SetSourceImages(targets, 6, &depth);
      EffectPixelTarget target(keep);
      ASSERT_TRUE(target.complete);
      MovenaGL::S3DMaterial material;
      TwoViewMaterial(material, &grey, nullptr);
      DrawEffectQuad(sampler, &material, 0);
      ExpectEffectPixel(target.At(16, 16), {0, 0, 0, 0}, "no samples");
      EndEffectDraw(rig, sampler);
      sampler->SetSourceImages(nullptr, 0, nullptr);
    }
    for (const auto &row : rows) {
      composer->SetSamplingScale(one);
      composer->SetBlendRates(row.blendAO, row.blendGI);
      composer->SetAOShadeColor(0xFF808080u);
      composer->SetSourceImages(targets, 6);
      EffectPixelTarget target(keep);
      MovenaGL::S3DMaterial material;
      TwoViewMaterial(material, row.drawn, nullptr);
      DrawEffectQuad(composer, &material, 0);
      ExpectEffectPixel(target.At(16, 16), {row.value, row.value, row.value, 255}, row.name);
      EndEffectDraw(rig, composer);
    }
    composer->SetSourceImages(nullptr, 0);
    ran = true;
  });
  ASSERT_TRUE(ran);
}

// While one request builds an effect, another registers it under the same name (as a second
// thread would): the first request answers the registered effect instead of an object of its
// own that the device would never hold or release.
class RegisterTheSameEffectMeanwhile : public MovenaGL::MGLCompileListener {
 public:
  explicit RegisterTheSameEffectMeanwhile(MovenaGL::MGLOpenGLContext *device) : device_(device) {}
  void OnCompileProgress(MovenaGL::MGLOpenGLShaderProgram *, int32_t, bool) override {
    if (entered_) return;
    entered_ = true;
    registered = device_->CreateEffectShader(L"SIMPLE_MOSAIC");
  }
  MovenaGL::S3DCustomShader *registered = nullptr;

 private:
  MovenaGL::MGLOpenGLContext *device_;
  bool entered_ = false;
};

TEST(EffectShaderPixels, AnEffectRegisteredWhileItIsBuiltIsTheOneEveryRequestGets) {
  gltest::Rig rig;
  RegisterTheSameEffectMeanwhile listener(rig.producer);
  rig.producer->SetCompileListener(&listener);
  MovenaGL::S3DCustomShader *first = rig.producer->CreateEffectShader(L"SIMPLE_MOSAIC");
  rig.producer->SetCompileListener(nullptr);
  ASSERT_NE(listener.registered, nullptr);
  EXPECT_EQ(first, listener.registered);
  EXPECT_EQ(rig.producer->GetCustomShaderAs(L"SIMPLE_MOSAIC"), listener.registered);
  EXPECT_EQ(rig.producer->CreateEffectShader(L"SIMPLE_MOSAIC"), listener.registered);
}

// Draws one white triangle through the named wire-frame shader and hands the target to `check`.
template <class Check>
void DrawWireTriangle(const wchar_t *name, const MGLVector4 (&positions)[3], const float (&uv)[6], Check check) {
  gltest::Rig rig;
  auto *wire = BSLCast<MGLOpenGLCustomShader>(rig.producer->CreateEffectShader(name));
  ASSERT_NE(wire, nullptr);
  bool ran = false;
  rig.RunGL([&] {
    EffectPixelTarget target;
    ASSERT_TRUE(target.complete);
    ASSERT_EQ(wire->BeginProgram(), 0);
    wire->SetMaterial(nullptr, false, 0, 0);
    glDisable(GL_BLEND);
    MGLVector4 corners[3] = {positions[0], positions[1], positions[2]};
    MGLVector4 normals[3] = {{0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}};
    float coordinates[6] = {uv[0], uv[1], uv[2], uv[3], uv[4], uv[5]};
    // The vertices add white.
    Color3D colours[3] = {{0xFFFFFFFFu, 0xFFFFFF}, {0xFFFFFFFFu, 0xFFFFFF}, {0xFFFFFFFFu, 0xFFFFFF}};
    ASSERT_EQ(wire->DrawClientPrimitives(0, 4, 3, 3, corners, normals, coordinates, colours, nullptr), 0);
    check(target);
    EndEffectDraw(rig, wire);
    ran = true;
  });
  ASSERT_TRUE(ran);
}

TEST(EffectShaderPixels, WireFrameDrawsTheEdgesOfEachTriangle) {
  DrawWireTriangle(L"SIMPLE_WIRE_FRAME", {{-0.9f, -0.9f, 0, 1}, {0.9f, -0.9f, 0, 1}, {-0.9f, 0.9f, 0, 1}},
                   {0, 0, 1, 0, 0, 1}, [](EffectPixelTarget &target) {
                     // Edges: the bottom (row 1), the left (column 1) and the diagonal back to the
                     // first vertex.
                     ExpectEffectPixel(target.At(16, 1), {255, 255, 255, 255}, "bottom edge");
                     ExpectEffectPixel(target.At(1, 16), {255, 255, 255, 255}, "left edge");
                     int diagonal = 0;
                     for (int x = 13; x <= 18; ++x) diagonal += target.At(x, 31 - x)[0] > 128 ? 1 : 0;
                     EXPECT_GE(diagonal, 1) << "diagonal edge";
                     // Inside stays black: only lines are drawn.
                     ExpectEffectPixel(target.At(8, 8), {0, 0, 0, 0}, "interior");
                   });
}

// The UV variant draws the same outline where the texture coordinates put it, not where the
// positions are: the triangle sits in the lower left, its texture layout in the upper right.
TEST(EffectShaderPixels, UVWireFrameDrawsTheTextureLayout) {
  DrawWireTriangle(L"SIMPLE_UV_WIRE_FRAME", {{-0.9f, -0.9f, 0, 1}, {-0.1f, -0.9f, 0, 1}, {-0.9f, -0.1f, 0, 1}},
                   {0.1f, 0.1f, 0.9f, 0.1f, 0.1f, 0.9f}, [](EffectPixelTarget &target) {
                     // The layout's bottom edge lies at v 0.1 (row 17), its left edge at u 0.1
                     // (column 17).
                     ExpectEffectPixel(target.At(24, 17), {255, 255, 255, 255}, "layout bottom edge");
                     ExpectEffectPixel(target.At(17, 24), {255, 255, 255, 255}, "layout left edge");
                     ExpectEffectPixel(target.At(8, 1), {0, 0, 0, 0}, "where the positions lie");
                   });
}

TEST(EffectShaderPixels, StillWaterStaysInPlaceAndDiscardsInvisiblePixels) {
  MovenaGL::MGLSmartImage white;
  FillEffectImage(white, 0xFFFFFF);
  gltest::Rig rig;
  auto *water = BSLCast<MovenaGL::MGLOpenGLSimpleWaterShader>(rig.producer->CreateEffectShader(L"SIMPLE_WATER"));
  ASSERT_NE(water, nullptr);
  const float keep[4] = {10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 40 / 255.0f};
  const std::vector<int> kept = {10, 20, 30, 40};
  // A quad over the middle half of the target.
  MGLVector4 positions[6] = {{-0.5f, -0.5f, 0, 1}, {0.5f, -0.5f, 0, 1}, {0.5f, 0.5f, 0, 1},
                             {-0.5f, -0.5f, 0, 1}, {0.5f, 0.5f, 0, 1},  {-0.5f, 0.5f, 0, 1}};
  MGLVector4 normals[6] = {{0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}};
  float uv[12] = {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1};
  const struct {
    const char *name;
    Color3D vertex;
    bool drawn;
  } rows[] = {{"opaque white", {0xFFFFFFFFu, 0}, true}, {"transparent black", {0x00000000u, 0}, false}};
  bool ran = false;
  rig.RunGL([&] {
    for (const auto &row : rows) {
      EffectPixelTarget target(keep);
      ASSERT_TRUE(target.complete);
      MovenaGL::S3DMaterial material;
      MovenaGL::SurfaceAttribute surface = MovenaGL::DefaultSurfaceAttribute();
      surface.flagsShading = MovenaGL::shadingTextureMapping | MovenaGL::shadingNormalizedUVScale |
                             MovenaGL::shadingVertexAlpha;
      material.SetSurfaceAttribute(surface);
      material.SetTexture(&white, 0, MovenaGL::textureDiffusion, nullptr, 1.0f, 0.0f);
      ASSERT_EQ(water->BeginProgram(), 0);
      water->SetMaterial(&material, false, 0, 0);
      glDisable(GL_BLEND);
      Color3D colours[6];
      for (Color3D &c : colours) c = row.vertex;
      ASSERT_EQ(water->DrawClientPrimitives(0, 4, 6, 6, positions, normals, uv, colours, nullptr), 0);
      const std::vector<int> inside = target.At(16, 16);
      if (row.drawn) {
        EXPECT_NE(inside, kept) << row.name;
      } else {
        ExpectEffectPixel(inside, kept, row.name);
      }
      // Without waves the surface does not move: outside the quad nothing is drawn.
      ExpectEffectPixel(target.At(4, 4), kept, std::string(row.name) + " outside");
      ExpectEffectPixel(target.At(27, 27), kept, std::string(row.name) + " outside");
      EndEffectDraw(rig, water);
    }
    ran = true;
  });
  ASSERT_TRUE(ran);
}

// An image of width x height texels, texel (x, y) of 0xAARRGGBB colourOf(x, y), rows from the
// first in memory.
void FillEffectTexels(MovenaGL::MGLSmartImage &image, uint32_t width, uint32_t height,
                      const std::function<uint32_t(uint32_t, uint32_t)> &colourOf) {
  MovenaGL::MGLImageBufferInfo info{};
  info.format = MovenaGL::formatARGB;
  info.depth = 32;
  info.width = width;
  info.height = height;
  ASSERT_EQ(image.CreateBuffer(&info, 0, 1, 0), 0);
  MovenaGL::MGLImageMemory *block = image.GetImageMemory();
  for (uint32_t y = 0; y < height; ++y) {
    auto *row = reinterpret_cast<uint32_t *>(block->pixels + y * block->info.pitchLine);
    for (uint32_t x = 0; x < width; ++x) row[x] = colourOf(x, y);
  }
}

// An image of `width` x 4 texels, each column's colour given by `colourOf` (0xRRGGBB, opaque).
void FillEffectColumns(MovenaGL::MGLSmartImage &image, uint32_t width, uint32_t (*colourOf)(uint32_t)) {
  FillEffectTexels(image, width, 4, [&](uint32_t x, uint32_t) { return 0xFF000000u | colourOf(x); });
}

// One white column (16) of a 32-texel-wide black image, blurred along x one texel per step with
// deviation 2: pixel 16 + k takes weight k of the nine (0.543365, 0.199893, 0.027053, 0.001347,
// ...), each side of the centre, and alpha stays 1 (the seventeen weights sum to 1).
TEST(EffectShaderPixels, BlurSpreadsOneColumnByItsWeights) {
  MovenaGL::MGLSmartImage line;
  FillEffectColumns(line, 32, [](uint32_t x) { return x == 16 ? 0xFFFFFFu : 0u; });
  gltest::Rig rig;
  auto *blur = BSLCast<MovenaGL::MGLOpenGLGaussianBlurShader>(rig.producer->CreateEffectShader(L"GAUSSIAN_BLUR_1X9"));
  ASSERT_NE(blur, nullptr);
  const double weights[5] = {0.543365, 0.199893, 0.027053, 0.001347, 0.000025};
  bool ran = false;
  rig.RunGL([&] {
    blur->SetWeightScale(1.0);
    blur->SetDeviation(2.0);
    blur->SetSamplingDirection(1.0 / 32.0, 0.0);
    EffectPixelTarget target;
    ASSERT_TRUE(target.complete);
    MovenaGL::S3DMaterial material;
    TwoViewMaterial(material, &line, nullptr);
    DrawEffectQuad(blur, &material, 0);
    for (int k = -4; k <= 4; ++k) {
      const int grey = static_cast<int>(std::lround(weights[std::abs(k)] * 255.0));
      ExpectEffectPixel(target.At(16 + k, 10), {grey, grey, grey, 255}, "column " + std::to_string(16 + k));
    }
    ExpectEffectPixel(target.At(4, 10), {0, 0, 0, 255}, "far from the column");
    EndEffectDraw(rig, blur);
    blur->SetSamplingDirection(1.0, 0.0);
    ran = true;
  });
  ASSERT_TRUE(ran);
}

// One white texel (16, 10) of a black 32 x 32 image, blurred radially about its own centre with
// deviation 4 and a sampling unit of one texel (1 / 32). A pixel d texels along the centre's row
// samples its own row at d (1 - k s) and d (1 + k s) texels from the white one, s being the step
// in units of d: with power 1 and blur length 1 / 512 the step grows with the distance to d / 2
// texels, so sample k = 2 hits the white texel for every even d and each such pixel shows
// weight 2 (0.113213); with power 0 the step stays one texel and pixel d shows weight d, the
// nine weights being 0.239672, 0.186657, 0.113213, 0.053478, 0.019673, 0.005637, 0.001258,
// 0.000219, 0.000030. Every pixel stays opaque, the seventeen weights summing to 1.
TEST(EffectShaderPixels, RadialBlurStreaksAPointByAStepThatGrowsWithTheDistance) {
  MovenaGL::MGLSmartImage point;
  FillEffectTexels(point, 32, 32,
                   [](uint32_t x, uint32_t y) { return x == 16 && y == 10 ? 0xFFFFFFFFu : 0xFF000000u; });
  gltest::Rig rig;
  auto *radial = BSLCast<MovenaGL::MGLOpenGLGaussianRadialBlurShader>(
      rig.producer->CreateEffectShader(L"GAUSSIAN_RADIAL_BLUR_X9"));
  ASSERT_NE(radial, nullptr);
  const double w[9] = {0.239672, 0.186657, 0.113213, 0.053478, 0.019673, 0.005637, 0.001258, 0.000219, 0.000030};
  const int distances[6] = {2, 4, 8, 12, -2, -6};
  const struct {
    const char *name;
    double power;
    double weights[6];  // per distance above
  } rows[] = {{"growing step", 1.0, {w[2], w[2], w[2], w[2], w[2], w[2]}},
              {"constant step", 0.0, {w[2], w[4], w[8], 0.0, w[2], w[6]}}};
  bool ran = false;
  rig.RunGL([&] {
    for (const auto &row : rows) {
      radial->SetWeightScale(1.0);
      radial->SetDeviation(4.0);
      radial->SetRadialCenter(16.5 / 32.0, 10.5 / 32.0);
      radial->SetSamplingUnit(1.0f / 32.0f);
      radial->SetBlurScale(1.0 / 16.0, row.power);
      EffectPixelTarget target;
      ASSERT_TRUE(target.complete);
      MovenaGL::S3DMaterial material;
      TwoViewMaterial(material, &point, nullptr);
      DrawEffectQuad(radial, &material, 0);
      for (int i = 0; i < 6; ++i) {
        const int grey = static_cast<int>(std::lround(row.weights[i] * 255.0));
        ExpectEffectPixel(target.At(16 + distances[i], 10), {grey, grey, grey, 255},
                          std::string(row.name) + ", " + std::to_string(distances[i]) + " texels away");
      }
      EndEffectDraw(rig, radial);
    }
    radial->SetSamplingUnit(1.0f);
    radial->SetBlurScale(1.0, 0.0);
    ran = true;
  });
  ASSERT_TRUE(ran);
}

// The mosaic shows the viewport image behind the surface in cells of "u_vMosaicSize", each cell
// the viewport colour at its corner nearest (0, 0). Cells of 0.25 over a 32-pixel target are 8
// pixels wide. The viewport image (5 texels a side, texel i holding 50 i) is read filtered, with
// texel centres at (i + 0.5) / 5: the corner k / 4 lies at texel position 1.25 k - 0.5, which
// gives 0 (clamped), 37.5, 100 and 162.5 for k = 0 to 3. Without cells, pixel 15 (position
// 1.84) would give 92 and pixel 31 (4.34) 200.
TEST(EffectShaderPixels, MosaicShowsTheViewportInCells) {
  MovenaGL::MGLSmartImage viewport;
  FillEffectTexels(viewport, 5, 5,
                   [](uint32_t x, uint32_t y) { return 0xFF000080u | (x * 50) << 16 | (y * 50) << 8; });
  gltest::Rig rig;
  auto *mosaic = BSLCast<MovenaGL::MGLOpenGLSimpleMosaicShader>(rig.producer->CreateEffectShader(L"SIMPLE_MOSAIC"));
  ASSERT_NE(mosaic, nullptr);
  bool ran = false;
  rig.RunGL([&] {
    EffectPixelTarget target;
    ASSERT_TRUE(target.complete);
    mosaic->renderState.viewportImage = &viewport;
    mosaic->renderState.refractionType = 4;
    MovenaGL::S3DMaterial material;
    MovenaGL::SurfaceAttribute surface = MovenaGL::DefaultSurfaceAttribute();
    surface.flagsShading = MovenaGL::shadingRefractEnvMapping;
    material.SetSurfaceAttribute(surface);
    ASSERT_EQ(mosaic->BeginProgram(), 0);
    mosaic->SetMaterial(&material, false, 0, 0);
    const int64_t size = mosaic->FindUniform(L"u_vMosaicSize");
    ASSERT_GE(size, 0);
    const float cells[2] = {0.25f, 0.25f};
    ASSERT_EQ(mosaic->SetUniform(size, MovenaGL::uniformVector2D, cells, 1), 0);
    glDisable(GL_BLEND);
    EffectQuad quad;
    ASSERT_EQ(mosaic->DrawClientPrimitives(0, 4, 6, 6, quad.positions, quad.normals, quad.uv, quad.colors, nullptr), 0);
    for (int x : {3, 15, 20, 31}) {
      for (int y : {1, 9, 23, 30}) {
        // Window rows count from the bottom, as the viewport image's rows do in GL.
        const int cell[4] = {0, 38, 100, 163};
        ExpectEffectPixel(target.At(x, y), {cell[x / 8], cell[y / 8], 0x80, 255},
                          "pixel " + std::to_string(x) + ", " + std::to_string(y));
      }
    }
    mosaic->SetMaterial(nullptr, false, 0, 0);
    mosaic->renderState.viewportImage = nullptr;
    mosaic->renderState.refractionType = 0;
    mosaic->SetUniform(size, MovenaGL::uniformVector2D, std::array<float, 2>{0.05f, 0.05f}.data(), 1);
    rig.producer->UseShaderProgram(nullptr);
    ran = true;
  });
  ASSERT_TRUE(ran);
}

// Illumination sampling with samples over a flat surface facing the eye (identity sampling
// projection, depth 0xC0 everywhere: P = (2u - 1, 2v - 1, zd) with zd = 0xC0 / 255 x 2 - 1). Every
// occlusion sample Q lies in front of the surface (Q.z < S.z, the frame axes being
// perpendicular to N), so all of it is visible and the visible fraction is 1; every screen
// sample S lies in the surface's plane, so its direction from P is perpendicular to N and adds
// no light. The pixel is (0, 0, 0, 1), where without samples it is (0, 0, 0, 0).
TEST(EffectShaderPixels, IlluminationSamplerSeesAFlatSurfaceUnoccluded) {
  MovenaGL::MGLSmartImage grey, depth, normal, dark;
  FillEffectImage(grey, 0x808080);
  FillEffectImage(depth, 0xC00000);
  FillEffectImage(normal, 0x8080FF);
  FillEffectImage(dark, 0x000000);
  MovenaGL::MGLImageObject *targets[6] = {&grey, &dark, &normal, &grey, &grey, &dark};
  gltest::Rig rig;
  auto *sampler =
      BSLCast<MovenaGL::MGLOpenGLSSGISamplingShader>(rig.producer->CreateEffectShader(L"DEFAULT_SSGI_SAMPPLER"));
  ASSERT_NE(sampler, nullptr);
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const float keep[4] = {10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 40 / 255.0f};
  bool ran = false;
  rig.RunGL([&] {
    for (int32_t count : {1, 8, 24}) {
      sampler->SetAOSamplingCount(count);
      sampler->SetGISamplingCount(count);
      sampler->SetAORange(1.0f, 1.0f);
      sampler->SetSamplePerspective(identity);
      sampler->SetSourceImages(targets, 6, &depth);
      EffectPixelTarget target(keep);
      ASSERT_TRUE(target.complete);
      MovenaGL::S3DMaterial material;
      TwoViewMaterial(material, &grey, nullptr);
      DrawEffectQuad(sampler, &material, 0);
      for (const auto &[x, y] : {std::pair{16, 16}, std::pair{5, 27}, std::pair{29, 3}}) {
        ExpectEffectPixel(target.At(x, y), {0, 0, 0, 255}, std::to_string(count) + " samples");
      }
      EndEffectDraw(rig, sampler);
    }
    sampler->SetAOSamplingCount(8);
    sampler->SetGISamplingCount(8);
    sampler->SetSourceImages(nullptr, 0, nullptr);
    ran = true;
  });
  ASSERT_TRUE(ran);
}

// Illumination sampling by a far wall (view depth 0.6, identity sampling projection, reaches 2)
// with a near block (depth 0.1) in the columns from 24 on, which alone is emissive (white). The
// normals face the eye, the diffusion colour is orange (1, 0.5, 0) and there is no specular
// light. A pixel of the wall 2 columns from the block reaches it with some occlusion samples:
// these lie behind the block (hidden, so the visible fraction drops below 1), and their screen
// samples see its light from in front of the wall, so the pixel shows the indirect light of the
// block times the diffusion colour: red the mean cosine of those samples to the normal (0.5 to
// 0.8), green half of it, blue 0. Samples in the wall's plane add no light. A wall pixel far
// from the block and a pixel of the block itself (its own emission taken off) are (0, 0, 0, 1).
TEST(EffectShaderPixels, IlluminationSamplerSeesANearBlockOccludeAndLightTheWall) {
  MovenaGL::MGLSmartImage depth, normal, emission, diffusion, dark;
  FillEffectTexels(depth, 32, 32, [](uint32_t x, uint32_t) { return x >= 24 ? 0xFF8C0000u : 0xFFCC0000u; });
  FillEffectTexels(normal, 32, 32, [](uint32_t, uint32_t) { return 0xFF8080FFu; });
  FillEffectTexels(emission, 32, 32, [](uint32_t x, uint32_t) { return x >= 24 ? 0xFFFFFFFFu : 0xFF000000u; });
  FillEffectTexels(diffusion, 32, 32, [](uint32_t, uint32_t) { return 0xFFFF8000u; });
  FillEffectTexels(dark, 32, 32, [](uint32_t, uint32_t) { return 0xFF000000u; });
  MovenaGL::MGLImageObject *targets[6] = {&dark, &emission, &normal, &diffusion, &dark, &dark};
  gltest::Rig rig;
  auto *sampler =
      BSLCast<MovenaGL::MGLOpenGLSSGISamplingShader>(rig.producer->CreateEffectShader(L"DEFAULT_SSGI_SAMPPLER"));
  ASSERT_NE(sampler, nullptr);
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  bool ran = false;
  rig.RunGL([&] {
    sampler->SetAOSamplingCount(32);
    sampler->SetGISamplingCount(32);
    sampler->SetAORange(2.0f, 2.0f);
    sampler->SetDiffusionLuminousness(0.0f);
    sampler->SetSamplePerspective(identity);
    sampler->SetSourceImages(targets, 6, &depth);
    EffectPixelTarget target;
    ASSERT_TRUE(target.complete);
    MovenaGL::S3DMaterial material;
    TwoViewMaterial(material, &dark, nullptr);
    DrawEffectQuad(sampler, &material, 0);
    int visible = 0, rows = 0;
    for (int y = 0; y < 32; y += 3, ++rows) {
      const std::vector<int> lit = target.At(22, y);
      const std::string where = "wall by the block, row " + std::to_string(y);
      EXPECT_GE(lit[0], 100) << where;
      EXPECT_NEAR(lit[1], lit[0] / 2, 2) << where;
      EXPECT_LE(lit[2], 2) << where;
      visible += lit[3];
      ExpectEffectPixel(target.At(4, y), {0, 0, 0, 255}, "wall far from the block");
      ExpectEffectPixel(target.At(28, y), {0, 0, 0, 255}, "block");
    }
    // Some of each pixel's occlusion samples are hidden: about 0.94 of them visible on average.
    EXPECT_LE(visible, rows * 247);
    EndEffectDraw(rig, sampler);
    sampler->SetAOSamplingCount(8);
    sampler->SetGISamplingCount(8);
    sampler->SetSourceImages(nullptr, 0, nullptr);
    ran = true;
  });
  ASSERT_TRUE(ran);
}

// Water with one travelling wave of frequency 0: the surface moves along its normal by
// amplitude x sin(time) everywhere. With the normal along +x, amplitude 0.5 and time pi / 6 the
// quad (x from -0.5 to 0.5 of the clip space, pixels 8 to 24) moves by 0.25 to pixels 12 to 28
// (cos would give 0.433: 14.9 to 30.9). Its pixels take the texel times the vertex colour.
TEST(EffectShaderPixels, WaterWaveMovesTheSurfaceBySine) {
  MovenaGL::MGLSmartImage white;
  FillEffectImage(white, 0xFFFFFF);
  gltest::Rig rig;
  auto *water = BSLCast<MovenaGL::MGLOpenGLSimpleWaterShader>(rig.producer->CreateEffectShader(L"SIMPLE_WATER"));
  ASSERT_NE(water, nullptr);
  const float keep[4] = {10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 40 / 255.0f};
  const std::vector<int> kept = {10, 20, 30, 40};
  MGLVector4 positions[6] = {{-0.5f, -0.5f, 0, 1}, {0.5f, -0.5f, 0, 1}, {0.5f, 0.5f, 0, 1},
                             {-0.5f, -0.5f, 0, 1}, {0.5f, 0.5f, 0, 1},  {-0.5f, 0.5f, 0, 1}};
  MGLVector4 normals[6];
  for (MGLVector4 &n : normals) n = {1, 0, 0, 0};
  float uv[12] = {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1};
  bool ran = false;
  rig.RunGL([&] {
    MovenaGL::SimpleWaveParameter waves{};
    waves.waves[0] = {0.5f, 0.0f, static_cast<float>(M_PI / 6.0), {1.0f, 0.0f}};
    waves.axisX[0] = 1.0f;
    waves.axisY[2] = 1.0f;
    waves.amplitude = 1.0f;
    waves.normalAmplitude = 1.0f;
    waves.cascadeFarZ = 300.0f;
    waves.cascadePhase = 0.05f;
    waves.cascadeAmplitude = 0.5f;
    EffectPixelTarget target(keep);
    ASSERT_TRUE(target.complete);
    MovenaGL::S3DMaterial material;
    MovenaGL::SurfaceAttribute surface = MovenaGL::DefaultSurfaceAttribute();
    surface.flagsShading = MovenaGL::shadingTextureMapping | MovenaGL::shadingNormalizedUVScale;
    material.SetSurfaceAttribute(surface);
    material.SetTexture(&white, 0, MovenaGL::textureDiffusion, nullptr, 1.0f, 0.0f);
    ASSERT_EQ(water->BeginProgram(), 0);
    water->SetMaterial(&material, false, 0, 0);
    water->SetWaveParameter(&waves);
    glDisable(GL_BLEND);
    Color3D colours[6];
    for (Color3D &c : colours) c = {0xFF336699u, 0};
    ASSERT_EQ(water->DrawClientPrimitives(0, 4, 6, 6, positions, normals, uv, colours, nullptr), 0);
    const std::vector<int> waterColour = {0x33, 0x66, 0x99, 255};
    for (int x : {12, 20, 27}) ExpectEffectPixel(target.At(x, 16), waterColour, "inside, x " + std::to_string(x));
    for (int x : {8, 11, 29}) ExpectEffectPixel(target.At(x, 16), kept, "outside, x " + std::to_string(x));
    MovenaGL::SimpleWaveParameter still{};
    still.axisX[0] = 1.0f;
    still.axisY[2] = 1.0f;
    still.amplitude = still.normalAmplitude = 1.0f;
    still.cascadeFarZ = 300.0f;
    still.cascadePhase = 0.05f;
    still.cascadeAmplitude = 0.5f;
    water->SetWaveParameter(&still);
    EndEffectDraw(rig, water);
    ran = true;
  });
  ASSERT_TRUE(ran);
}

// A 32 x 32 colour and depth frame buffer, depth cleared to 1; bound while it lives.
class EffectDepthTarget {
 public:
  EffectDepthTarget() {
    glGenFramebuffers(1, &frame_);
    glGenRenderbuffers(2, buffers_);
    glBindRenderbuffer(GL_RENDERBUFFER, buffers_[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kEffectDrawSize, kEffectDrawSize);
    glBindRenderbuffer(GL_RENDERBUFFER, buffers_[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kEffectDrawSize, kEffectDrawSize);
    glBindFramebuffer(GL_FRAMEBUFFER, frame_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, buffers_[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, buffers_[1]);
    complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glViewport(0, 0, kEffectDrawSize, kEffectDrawSize);
    glClearColor(0, 0, 0, 0);
    glClearDepthf(1.0f);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  ~EffectDepthTarget() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteRenderbuffers(2, buffers_);
    glDeleteFramebuffers(1, &frame_);
  }
  std::vector<int> At(int x, int y) const {
    uint8_t rgba[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return {rgba[0], rgba[1], rgba[2], rgba[3]};
  }
  bool complete = false;

 private:
  GLuint frame_ = 0, buffers_[2] = {};
};

TEST(EffectShaderPixels, DrawWithDepthWritesTheStoredDepth) {
  MovenaGL::MGLSmartImage image, depth;
  FillEffectImage(image, 0x306090);
  FillEffectImage(depth, 0xC00000);  // stored window depth 192 / 255
  const float stored = 0xC0 / 255.0f;
  gltest::Rig rig;
  auto *drawer = BSLCast<MovenaGL::MGLOpenGLDrawWithDepthShader>(rig.producer->CreateEffectShader(L"DRAW_WITH_DEPTH"));
  ASSERT_NE(drawer, nullptr);
  // One projection for sampling and drawing, rows by rows; m23 and m32 differ, so a transposed
  // read of it would not give the stored depth back.
  const float projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 11.0f / 9.0f, -20.0f / 9.0f, 0, 0, 1, 0};
  // Probes after the draw: a white quad at a window depth, kept where it is nearer.
  const struct {
    const char *name;
    float probe;
    bool visible;
  } rows[] = {{"just in front", stored - 0.01f, true}, {"just behind", stored + 0.01f, false}};
  bool ran = false;
  rig.RunGL([&] {
    MovenaGL::MGLOpenGLDefaultShader plain(rig.producer);
    ASSERT_EQ(plain.BuildDefaultShaderSource(0, nullptr), 0);
    for (const auto &row : rows) {
      EffectDepthTarget target;
      ASSERT_TRUE(target.complete);
      drawer->SetDepthTexture(&depth);
      drawer->SetSamplePerspective(projection);
      MovenaGL::S3DMaterial material;
      TwoViewMaterial(material, &image, nullptr);
      ASSERT_EQ(drawer->BeginProgram(), 0);
      drawer->SetMaterial(&material, false, 0, 0);
      drawer->SetPerspectiveViewMatrix(projection);
      glDisable(GL_BLEND);
      glEnable(GL_DEPTH_TEST);
      glDepthFunc(GL_ALWAYS);
      glDepthMask(GL_TRUE);
      // A quad at view depth 2 covering the target: its own window depth would be 5 / 9.
      MGLVector4 positions[6] = {{-2, -2, 2, 1}, {2, -2, 2, 1}, {2, 2, 2, 1}, {-2, -2, 2, 1}, {2, 2, 2, 1}, {-2, 2, 2, 1}};
      EffectQuad quad;
      ASSERT_EQ(drawer->DrawClientPrimitives(0, 4, 6, 6, positions, quad.normals, quad.uv, quad.colors, nullptr), 0);
      ExpectEffectPixel(target.At(16, 16), {0x30, 0x60, 0x90, 255}, std::string(row.name) + ", drawn image");
      EndEffectDraw(rig, drawer);

      ASSERT_EQ(plain.BeginProgram(), 0);
      plain.SetMaterial(nullptr, false, 0, 0);
      glDisable(GL_BLEND);
      glEnable(GL_DEPTH_TEST);
      glDepthFunc(GL_LESS);
      glDepthMask(GL_FALSE);
      const float z = row.probe * 2.0f - 1.0f;
      MGLVector4 probe[6] = {{-1, -1, z, 1}, {1, -1, z, 1}, {1, 1, z, 1}, {-1, -1, z, 1}, {1, 1, z, 1}, {-1, 1, z, 1}};
      Color3D white[6];
      for (Color3D &c : white) c = {0xFF000000u, 0xFFFFFF};  // opaque: nothing let through
      ASSERT_EQ(plain.DrawClientPrimitives(0, 4, 6, 6, probe, quad.normals, nullptr, white, nullptr), 0);
      glDepthMask(GL_TRUE);
      glDisable(GL_DEPTH_TEST);
      ExpectEffectPixel(target.At(16, 16), row.visible ? std::vector<int>{255, 255, 255, 255}
                                                       : std::vector<int>{0x30, 0x60, 0x90, 255},
                        row.name);
      rig.producer->UseShaderProgram(nullptr);
    }
    plain.ReleaseProgram();
    drawer->SetDepthTexture(nullptr);
    ran = true;
  });
  ASSERT_TRUE(ran);
}

// The material's add colour goes under the vertex multiply colour, as its multiply colour
// does: a half-grey vertex halves both the texel and the material's addend.
TEST(EffectShaderPixels, DrawWithDepthScalesTheMaterialColoursByTheVertexColour) {
  MovenaGL::MGLSmartImage image, depth;
  FillEffectImage(image, 0x306090);
  FillEffectImage(depth, 0x800000);
  gltest::Rig rig;
  auto *drawer = BSLCast<MovenaGL::MGLOpenGLDrawWithDepthShader>(rig.producer->CreateEffectShader(L"DRAW_WITH_DEPTH"));
  ASSERT_NE(drawer, nullptr);
  bool ran = false;
  rig.RunGL([&] {
    EffectDepthTarget target;
    ASSERT_TRUE(target.complete);
    drawer->SetDepthTexture(&depth);
    MovenaGL::S3DMaterial material;
    TwoViewMaterial(material, &image, nullptr);
    MovenaGL::SurfaceAttribute surface = material.GetSurfaceAttribute();
    surface.colorBase = {0xFFFFFF, 0x404040};
    material.SetSurfaceAttribute(surface);
    ASSERT_EQ(drawer->BeginProgram(), 0);
    drawer->SetMaterial(&material, false, 0, 0);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    EffectQuad quad;
    for (Color3D &c : quad.colors) c = {0xFF808080u, 0};
    ASSERT_EQ(drawer->DrawClientPrimitives(0, 4, 6, 6, quad.positions, quad.normals, quad.uv, quad.colors, nullptr), 0);
    // ((0x30, 0x60, 0x90) + 0x40) x 128 / 255
    ExpectEffectPixel(target.At(16, 16), {56, 80, 104, 255}, "half-grey vertex");
    EndEffectDraw(rig, drawer);
    drawer->SetDepthTexture(nullptr);
    ran = true;
  });
  ASSERT_TRUE(ran);
}

}  // namespace
