// The shading-off filter: the software blur on the software renderer (what it draws, with which
// transparency, and the wash), the shader path against a device double with a recording blur
// shader and on Mesa's OpenGL, the transition drawing and the saved fields.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/image/mgl_image_memory.h"
#include "common/movenagl/opengl/device/s3d_render_device.h"
#include "common/movenagl/opengl/effect/s3d_effect_shader_interfaces.h"
#include "common/movenagl/opengl/renderer/s3d_opengl_buffered_renderer.h"
#include "common/movenagl/pixel/mgl_pixel_kernels.h"
#include "common/movenagl/pixel/mgl_tone_filter.h"
#include "common/movenagl/render/context/mgl_render_context_factory.h"
#include "common/movenagl/render/context/mgl_render_mode.h"
#include "common/movenagl/render/s3d_custom_shader.h"
#include "common/movenagl/render/software/s3d_software_buffered_renderer.h"
#include "common/movenaglx/sprite/filter/mglx_sprite_filter_shading_off.h"
#include "sprite/sprite_test_support.h"
#include "tools/gl_rig/gl_rig.h"
#include "tests/support/golden_png.h"
#include "tests/support/test_images.h"
#include "tests/system/log_capture.h"
#include "tests/support/stub_render_device.h"

namespace {

using MovenaGL::MGLSpriteFilterShadingOff;

class ShadingOffFilterTest : public sprite_test::SpriteTest {};

// A blur effect that records the parameters of each pass.
class ShadingOffBlurShader : public MovenaGL::S3DCustomShader, public MovenaGL::S3DGaussianBlurShaderInterface {
  BSL_DECLARE_RUNTIME_CLASS(ShadingOffBlurShader)

 public:
  // One entry per ApplyToRenderBuffer call, in the order the filter made them.
  std::vector<std::vector<double>> passes;  // {deviation, dx, dy}
  // The values set last. The setters only store them, and a pass is recorded when the effect is
  // applied, so an entry shows what was in force at that moment.
  double deviation = 0, dx = 0, dy = 0;
  const SSystem::SString &GetInfoLog() const override { return empty_; }
  const SSystem::SString &GetFailedSource() const override { return empty_; }
  void DeclareUniform(const wchar_t *, uint32_t, uint64_t) override {}
  // No uniform can be found or set by name here; the passes are observed through the blur
  // interface's own setters alone.
  int64_t FindUniform(const wchar_t *) const override { return -1; }
  int32_t SetUniform(int64_t, uint32_t, const void *, uint64_t) override { return 1; }
  void SetDeviation(double value) override { deviation = value; }
  void SetSamplingDirection(double x, double y) override {
    dx = x;
    dy = y;
  }
  // The weight scale is not recorded, so no test here checks it.
  void SetWeightScale(double) override {}
  void ApplyToRenderBuffer(MovenaGL::S3DRenderBufferInterface *) override { passes.push_back({deviation, dx, dy}); }
  void WriteParameters(MovenaGL::S3DShaderParameterTable *) override {}

 private:
  // Both text getters return a reference to this string, so it must live as long as the shader.
  SSystem::SString empty_;
};
// Both bases are named, so the blur interface belongs to the runtime class information of an
// object handed out as a plain custom shader.
BSL_IMPLEMENT_RUNTIME_CLASS(ShadingOffBlurShader, "ShadingOffTest::BlurShader", MovenaGL::S3DCustomShader,
                            MovenaGL::S3DGaussianBlurShaderInterface)

// A device that offers only the blur effect.
class ShadingOffDevice : public test_support::StubRenderDevice {
 public:
  // The effect is part of the device, so a pointer to it is good only as long as the device lives.
  // The test declares the device before the context and the filter, which makes it the last to be
  // destroyed.
  ShadingOffBlurShader shader;
  MovenaGL::S3DCustomShader *CreateEffectShader(const wchar_t *name) override {
    // Any other effect name gets null.
    return std::wstring(name) == L"GAUSSIAN_BLUR_1X9" ? &shader : nullptr;
  }
};

// The software renderer, recording the draws and fills the filter asks for.
class ShadingOffContext : public MovenaGL::S3DSoftwareBufferedRenderer {
 public:
  // Decides the filter's path: null leads to the software blur, a device to the shader passes.
  MovenaGL::S3DRenderDevice *device = nullptr;
  struct Draw {
    uint32_t flags;
    int32_t transparency;
    // Held by value, because the matrix behind pAffine may be gone once the call returns.
    MovenaGL::MGLAffine affine;
    // Kept to compare identity; the recording does not own the image.
    MovenaGL::MGLImageObject *image;
  };
  std::vector<Draw> draws;
  std::vector<uint32_t> fills;
  std::vector<MovenaGL::MGLImageObject *> targets;
  MovenaGL::S3DRenderDevice *GetRenderDeviceObject() override { return device; }
  int32_t DrawImage(const MovenaGL::MGLPaintParam *param, MovenaGL::MGLImageObject *image,
                    const MovenaGL::MGLRect *clip) override {
    // A draw without a matrix is recorded with the identity, so tests need not handle null.
    draws.push_back({param->nFlags, param->nTransparency,
                     param->pAffine != nullptr ? *param->pAffine : MovenaGL::kMGLIdentityAffine, image});
    // With a device the draw is recorded and reported as done, but no pixels change. Without one
    // it really happens, so tests can look at the blurred picture.
    return device != nullptr ? 0 : S3DSoftwareBufferedRenderer::DrawImage(param, image, clip);
  }
  int32_t FillRectangle(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t argb, uint32_t flags, double z) override {
    // Records the colour as the filter passes it, after scaling, and then fills for real.
    fills.push_back(argb);
    return S3DSoftwareBufferedRenderer::FillRectangle(x, y, w, h, argb, flags, z);
  }
  int32_t AttachTargetImage(MovenaGL::MGLImageObject *target, MovenaGL::MGLImageObject *z,
                            const MovenaGL::MGLRect *view) override {
    // The order is kept, so the last entry tells where the final pass was sent.
    targets.push_back(target);
    return S3DSoftwareBufferedRenderer::AttachTargetImage(target, z, view);
  }
};

// A 32-bit image: left half white, right half black, opaque.
std::unique_ptr<MovenaGL::MGLImage> ShadingOffImage(uint32_t width, uint32_t height) {
  // The helper's raw pointer is taken over at once; a failed creation is passed on as null.
  std::unique_ptr<MovenaGL::MGLImage> image(test_images::MakeBufferImage(MovenaGL::formatARGB, 32, width, height));
  if (image == nullptr) return nullptr;
  MovenaGL::MGLImageMemory *block = image->GetImageMemory();
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      // Halving rounds down: an image 3 wide has one white column and two black ones.
      const uint32_t pixel = x < width / 2 ? 0xFFFFFFFFu : 0xFF000000u;
      std::memcpy(block->pixels + y * block->info.pitchLine + 4 * x, &pixel, 4);
    }
  }
  return image;
}

std::vector<uint32_t> ShadingOffPixels(MovenaGL::MGLImage &image) {
  MovenaGL::MGLImageMemory *block = image.GetImageMemory();
  // Sized from the image block, so it fits the small reduction levels as well as the full picture.
  std::vector<uint32_t> all(block->info.width * block->info.height);
  for (uint32_t y = 0; y < block->info.height; ++y) {
    std::memcpy(&all[y * block->info.width], block->pixels + y * block->info.pitchLine, 4 * block->info.width);
  }
  return all;
}

TEST_F(ShadingOffFilterTest, SoftwarePathStrengthsTable) {
  struct ShadingOffCase {
    int32_t p1;
    bool draws;
    int32_t transparency;
  };
  // Drawing starts at strength 8. The transparencies fit 256 - 4 * P1, not below 0: 8 gives 256 -
  // 32 = 224, 64 gives 0, and 200 stays at 0.
  const ShadingOffCase cases[] = {{0, false, 0}, {-3, false, 0}, {7, false, 0}, {8, true, 224}, {64, true, 0}, {200, true, 0}};
  for (const auto &c : cases) {
    auto image = ShadingOffImage(32, 16);
    ASSERT_NE(image, nullptr);
    const std::vector<uint32_t> before = ShadingOffPixels(*image);
    MGLSpriteFilterShadingOff filter;
    filter.MapFilterParameters(c.p1, 0);
    ShadingOffContext context;
    filter.ApplyFilter(&context, image.get());
    if (!c.draws) {
      EXPECT_TRUE(context.draws.empty()) << c.p1;
      // Below strength 8 the picture must stay exactly as it was, not just go without a draw.
      EXPECT_EQ(ShadingOffPixels(*image), before) << c.p1;
      continue;
    }
    ASSERT_EQ(context.draws.size(), 1u) << c.p1;
    const auto &draw = context.draws[0];
    EXPECT_EQ(draw.flags, MGLSpriteFilterShadingOff::kStretchPaintFlags);
    EXPECT_EQ(draw.transparency, c.transparency) << c.p1;
    // The scale is (32 - 1) / (8 - 1), not 32 / 8: it puts the first pixel on 0 and the last, 7,
    // on 31. The height works the same way, 16 and 4 giving 15 / 3.
    EXPECT_FLOAT_EQ(draw.affine.a11, 31.0f / 7.0f) << "quarter width 8 stretched over 32";
    EXPECT_FLOAT_EQ(draw.affine.a22, 15.0f / 3.0f);
    // Level 0 is the half copy and level 1 the quarter copy, which is the one stretched back.
    EXPECT_EQ(draw.image, filter.GetReductionLevel(1));
    // At transparency 224 most of the old picture shows through, so the change is only required of
    // opaque draws.
    if (c.transparency == 0) {
      EXPECT_NE(ShadingOffPixels(*image), before) << "the blurred copy replaced the picture";
    }
  }
}

// The quarter copy is blurred in place with a deviation of d / 4 but at least 2: the kept
// quarter level equals the half level halved again and blurred with that deviation, and
// differs from it blurred half a step either side.
TEST_F(ShadingOffFilterTest, SoftwareDeviationIsAQuarterOfTheStrengthAndAtLeastTwo) {
  struct ShadingOffSigmaCase {
    int32_t p1;
    float sigma;
  };
  // Counted from P1 the deviation fits P1 / 32: 200 gives 6.25 and 64 gives exactly 2, while 8
  // would give 0.25 and is raised to 2.
  const ShadingOffSigmaCase cases[] = {{8, 2.0f}, {64, 2.0f}, {200, 6.25f}};
  for (const auto &c : cases) {
    auto image = ShadingOffImage(32, 16);
    ASSERT_NE(image, nullptr);
    MGLSpriteFilterShadingOff filter;
    filter.MapFilterParameters(c.p1, 0);
    ShadingOffContext context;
    filter.ApplyFilter(&context, image.get());
    // Both levels are still held by the filter after the blur, and the test rebuilds the expected
    // result from the half level.
    MovenaGL::MGLImage *half = filter.GetReductionLevel(0);
    MovenaGL::MGLImage *quarter = filter.GetReductionLevel(1);
    ASSERT_NE(half, nullptr);
    ASSERT_NE(quarter, nullptr);
    // Halves the kept 16 x 8 level to 8 x 4 and blurs that copy in place, with work as scratch
    // space. It uses EXPECT, since ASSERT cannot be used in a function that returns a value.
    auto blurredWith = [&](float sigma) {
      std::unique_ptr<MovenaGL::MGLImage> copy(test_images::MakeBufferImage(MovenaGL::formatARGB, 32, 8, 4));
      std::unique_ptr<MovenaGL::MGLImage> work(test_images::MakeBufferImage(MovenaGL::formatARGB, 32, 8, 4));
      EXPECT_EQ(MovenaGL::mglEnlargeHalfImageBuffer(copy->GetImageMemory(), half->GetImageMemory()), 0);
      EXPECT_EQ(MovenaGL::mglGaussianBlur(copy->GetImageMemory(), copy->GetImageMemory(), work->GetImageMemory(), 8, sigma),
                0);
      return ShadingOffPixels(*copy);
    };
    const std::vector<uint32_t> blurred = ShadingOffPixels(*quarter);
    EXPECT_EQ(blurred, blurredWith(c.sigma)) << c.p1;
    // The checks half a step either side show that the blur reacts to such a small change; without
    // them the equality above would prove little about the deviation.
    EXPECT_NE(blurred, blurredWith(c.sigma - 0.5f)) << c.p1;
    EXPECT_NE(blurred, blurredWith(c.sigma + 0.5f)) << c.p1;
  }
}

TEST_F(ShadingOffFilterTest, NarrowImageIsNotStretchedButWashed) {
  // A width of 3 has no whole quarter, 3 / 4 being 0, so there is no copy to stretch back. The
  // wash does not depend on that and is still laid.
  auto image = ShadingOffImage(3, 8);
  MGLSpriteFilterShadingOff filter;
  filter.SetTransitionOption(false, 0xFF000000u);
  filter.MapFilterParameters(64, 128);
  ShadingOffContext context;
  filter.ApplyFilter(&context, image.get());
  EXPECT_TRUE(context.draws.empty());
  ASSERT_EQ(context.fills.size(), 1u);
  // The alpha is 255 * 128 / 256 = 127.5, cut to 127 or 0x7F; the black channels stay 0.
  EXPECT_EQ(context.fills[0], 0x7F000000u);
  EXPECT_EQ(MGLSpriteFilterShadingOff::ScaleWashColour(0xFF000000u, 128), 0x7F000000u) << "cut down, not rounded";
  // A factor of 1000 counts as 256, which is a factor of one and leaves the colour as it is.
  EXPECT_EQ(MGLSpriteFilterShadingOff::ScaleWashColour(0x80FF0000u, 1000), 0x80FF0000u) << "limited to 256";

  // SetTransitionOption is not called, so this filter has its initial wash colour of 0, and the P2
  // of 128 has nothing to scale.
  MGLSpriteFilterShadingOff noWash;
  noWash.MapFilterParameters(64, 128);
  ShadingOffContext quiet;
  noWash.ApplyFilter(&quiet, image.get());
  EXPECT_TRUE(quiet.fills.empty()) << "wash colour 0 never fills";
}

TEST_F(ShadingOffFilterTest, ShaderPathPassesTable) {
  struct ShadingOffShaderCase {
    int32_t p1;
    std::vector<std::vector<double>> passes;
  };
  // Passes come in pairs, across and then down. Strength 7 gives one pair at 7 / 2 = 3.5, though
  // the software path draws nothing for it. Strength 64 adds a second pair with deviation 4 that
  // samples every third pixel.
  const ShadingOffShaderCase cases[] = {
      {7, {{3.5, 1, 0}, {3.5, 0, 1}}},
      {64, {{8, 1, 0}, {8, 0, 1}, {4, 3, 0}, {4, 0, 3}}},
      {0, {}},
      {-1, {}},
  };
  for (const auto &c : cases) {
    auto image = ShadingOffImage(16, 16);
    ShadingOffDevice device;
    ShadingOffContext context;
    // Must be set before ApplyFilter, which otherwise finds no device and blurs in software.
    context.device = &device;
    MGLSpriteFilterShadingOff filter;
    filter.SetTransitionOption(true, 0xFF000000u);
    filter.MapFilterParameters(c.p1, 128);
    filter.ApplyFilter(&context, image.get());
    // Compared exactly, which is fine because 3.5, 8 and 4 have exact binary values.
    EXPECT_EQ(device.shader.passes, c.passes) << c.p1;
    if (c.passes.empty()) {
      // A strength of zero or less skips the wash too, although a colour and a P2 are set.
      EXPECT_TRUE(context.fills.empty()) << c.p1;
      continue;
    }
    // Each pass is one draw, and the wash comes as a single fill.
    ASSERT_EQ(context.draws.size(), c.passes.size());
    EXPECT_EQ(context.targets.back(), image.get()) << "the last pass writes back into the image";
    ASSERT_EQ(context.fills.size(), 1u);
    EXPECT_EQ(context.fills[0], 0x7F000000u);
  }
}

TEST_F(ShadingOffFilterTest, TransitionDrawingAndSavedFields) {
  struct ShadingOffDrawCase {
    bool option;
    int32_t p2, transparency, drawn;  // drawn -1: nothing
  };
  // With the option on, P2 acts as transparency, and a P2 of 256 or a caller's 300 hides the
  // image. With it off, P2 = 128 has no effect on the draw, which keeps the caller's 0.
  const ShadingOffDrawCase cases[] = {{true, 128, 0, 128}, {true, 256, 0, -1}, {true, 0, 40, 40},
                                      {true, 128, 300, -1}, {false, 128, 0, 0}};
  auto image = ShadingOffImage(4, 4);
  for (const auto &c : cases) {
    MGLSpriteFilterShadingOff filter;
    filter.SetTransitionOption(c.option, 0);
    EXPECT_EQ(filter.IsDrawingFilter(), c.option);
    filter.MapFilterParameters(0, c.p2);
    sprite_test::RecordingPaintContext context;
    MovenaGL::MGLPaintParam param{};
    param.nTransparency = c.transparency;
    filter.DrawImage(&context, param, image.get());
    if (c.drawn < 0) {
      EXPECT_TRUE(context.draws.empty()) << c.p2;
    } else {
      ASSERT_EQ(context.draws.size(), 1u) << c.p2;
      EXPECT_EQ(context.draws[0].param.nTransparency, c.drawn) << c.p2;
    }
  }

  MGLSpriteFilterShadingOff filter;
  filter.SetTransitionOption(true, 0x40302010u);
  sprite_test::MemoryStream saved;
  ASSERT_EQ(filter.SaveObject(&saved.file), 0);
  const std::vector<uint8_t> bytes = saved.Written();
  ASSERT_EQ(bytes.size(), 32u + 12u);
  const std::vector<uint8_t> tail(bytes.end() - 12, bytes.end());
  // The colour 0x40302010 is stored lowest byte first, and the option ends the body as a four-byte
  // 1.
  EXPECT_EQ(tail, (std::vector<uint8_t>{32, 0, 0, 0, 0x10, 0x20, 0x30, 0x40, 1, 0, 0, 0}));
  SSystem::SByteBuffer input;
  sprite_test::LoadStream(&input, bytes);
  MGLSpriteFilterShadingOff loaded;
  ASSERT_EQ(loaded.LoadObject(&input), 0);
  EXPECT_TRUE(loaded.GetTransitionOption());
  EXPECT_EQ(loaded.GetWashColour(), 0x40302010u);
  SSystem::SByteBuffer cut;
  // Two bytes less cuts into the last field, so even a body that is almost complete must be
  // refused.
  sprite_test::LoadStream(&cut, std::vector<uint8_t>(bytes.begin(), bytes.end() - 2));
  MGLSpriteFilterShadingOff broken;
  EXPECT_EQ(broken.LoadObject(&cut), 1);
  // Room for the 32 base bytes and one four-byte field; a later write fails, and SaveObject must
  // report it.
  sprite_test::MemoryStream tooSmall(36);
  EXPECT_EQ(filter.SaveObject(&tooSmall.file), 1);
}

}  // namespace

namespace {

// The software blur with a wash on a half-white, half-black picture against its golden picture
// in tests/fixtures/effects/ (each channel within 1); RUXAL_WRITE_EFFECTS_GOLDEN=1 writes it.
TEST_F(ShadingOffFilterTest, SoftwareBlurWithWashMatchesItsGolden) {
  constexpr uint32_t kSize = 32;
  auto image = ShadingOffImage(kSize, kSize);
  MGLSpriteFilterShadingOff filter;
  // At P2 = 64 this wash becomes 0x3F000030: 255 * 64 / 256 is cut to 63 and 192 * 64 / 256 is 48.
  filter.SetTransitionOption(false, 0xFF0000C0u);
  filter.MapFilterParameters(64, 64);
  MovenaGL::S3DSoftwareBufferedRenderer renderer;
  filter.ApplyFilter(&renderer, image.get());
  const std::vector<uint32_t> scene = ShadingOffPixels(*image);
  // The edge is blurred: the middle columns hold neither pure white nor pure black.
  const uint32_t middle = scene[16 * kSize + 15] & 0xFF00;
  EXPECT_NE(middle, 0xFF00u);
  EXPECT_NE(middle, 0u);
  const std::string path = std::string(RUXAL_FIXTURE_DIR) + "/effects/shading_off_software_wash.png";
  if (golden_png::RewriteRequested("RUXAL_WRITE_EFFECTS_GOLDEN")) {
    ASSERT_TRUE(golden_png::WriteARGB(path, kSize, kSize, scene)) << path;
  }
  EXPECT_EQ(golden_png::DifferingPixels(scene, golden_png::ReadARGB(path, kSize, kSize), 1), 0u) << path;
}

// The shader blur on Mesa: the same picture and wash through the plain OpenGL renderer on the
// GL rig's context, whose device gives the filter the "GAUSSIAN_BLUR_1X9" effect, compared with
// its own golden in tests/fixtures/effects/ (each channel within 2, as GL rounds).
// RUXAL_WRITE_EFFECTS_GOLDEN=1 writes the golden. Without GL the rig fails the test.
TEST_F(ShadingOffFilterTest, ShaderBlurOnOpenGLMatchesItsGolden) {
  constexpr uint32_t kSize = 32;
  // The rig provides the GL context the renderer works in, so it is declared first and destroyed
  // last.
  gltest::Rig rig;
  ASSERT_TRUE(rig.window->HasContext()) << rig.window->ContextError();
  std::unique_ptr<MovenaGL::S3DRenderContextInterface> context(
      MovenaGL::mglCreateRenderContext(MovenaGL::renderModeOpenGL));
  ASSERT_NE(context, nullptr);
  // Makes sure the plain OpenGL renderer was created, since the golden belongs to its output.
  ASSERT_TRUE(context->IsKindOf(BSL_RUNTIME_CLASS(MovenaGL::S3DOpenGLBufferedRenderer)));
  ASSERT_NE(context->GetRenderDeviceObject(), nullptr) << "the filter would take the software path";
  auto image = ShadingOffImage(kSize, kSize);
  ASSERT_NE(image, nullptr);
  MGLSpriteFilterShadingOff filter;
  filter.SetTransitionOption(false, 0xFF0000C0u);
  filter.MapFilterParameters(64, 64);  // all four passes: sigma 8, then 4 every third pixel
  filter.ApplyFilter(context.get(), image.get());
  // Finish comes before the pixels are read, so that the GL work is complete by then.
  ASSERT_EQ(context->Finish(), 0);
  // The software path would leave its half and quarter copies in the filter, so a count of 0 shows
  // that it was not taken.
  EXPECT_EQ(filter.GetReductionLevelCount(), 0u) << "the blur did not take the software path";
  const std::vector<uint32_t> scene = ShadingOffPixels(*image);
  // The white-to-black edge spreads over the whole row, falling from left to right; the blue
  // wash lifts the blue channel of the darkest pixel above the others.
  const uint32_t *row = &scene[16 * kSize];
  // Column 15 was white and column 16 black; both must have moved clearly away from that for the
  // edge to count as blurred.
  EXPECT_LT(row[15] & 0xFF00, 0xF000u);
  EXPECT_GT(row[16] & 0xFF00, 0x1000u);
  // Equal neighbours are allowed, because rounding to 8 bits can give two columns the same value.
  for (uint32_t x = 1; x < kSize; ++x) EXPECT_LE(row[x] & 0xFF00, row[x - 1] & 0xFF00) << x;
  // The scaled wash brings 48 of blue and no green, so a lead of more than 24 leaves room for
  // blending and rounding.
  EXPECT_GT(row[kSize - 1] & 0xFF, ((row[kSize - 1] >> 8) & 0xFF) + 24) << std::hex << row[kSize - 1];
  const std::string path = std::string(RUXAL_FIXTURE_DIR) + "/effects/shading_off_shader_gl.png";
  if (golden_png::RewriteRequested("RUXAL_WRITE_EFFECTS_GOLDEN")) {
    ASSERT_TRUE(golden_png::WriteARGB(path, kSize, kSize, scene)) << path;
  }
  EXPECT_EQ(golden_png::DifferingPixels(scene, golden_png::ReadARGB(path, kSize, kSize), 2), 0u) << path;
}

// The wash on Mesa: the filter with a red wash gives what the same blur without a wash gives
// once the scaled wash colour (0xFFFF0000 at P2 = 128: 0x7F7F0000) is filled over it through
// the same context (each channel within 2), and no GL call fails on the way.
TEST_F(ShadingOffFilterTest, ShaderPathLaysTheWashOnTheImage) {
  constexpr uint32_t kSize = 32;
  gltest::Rig rig;
  ASSERT_TRUE(rig.window->HasContext()) << rig.window->ContextError();
  std::unique_ptr<MovenaGL::S3DRenderContextInterface> gl(MovenaGL::mglCreateRenderContext(MovenaGL::renderModeOpenGL));
  ASSERT_NE(gl, nullptr);
  ASSERT_NE(gl->GetRenderDeviceObject(), nullptr);
  // A solid grey stays flat under a blur, so a difference between the two pictures points to the
  // wash.
  std::unique_ptr<MovenaGL::MGLImage> washed(sprite_test::MakeSolidImage(kSize, kSize, 0xFF808080u));
  std::unique_ptr<MovenaGL::MGLImage> plain(sprite_test::MakeSolidImage(kSize, kSize, 0xFF808080u));
  ASSERT_TRUE(washed && plain);
  MGLSpriteFilterShadingOff washing, notWashing;
  washing.SetTransitionOption(false, 0xFFFF0000u);
  washing.MapFilterParameters(64, 128);
  // Same strength and P2 but no wash colour, so this filter only blurs; the wash is filled in by
  // hand below.
  notWashing.MapFilterParameters(64, 128);
  {
    // The capture covers this block alone, and Finish is inside it so that failures reported late
    // are caught too.
    ruxal_test::LogCapture log;
    washing.ApplyFilter(gl.get(), washed.get());
    ASSERT_EQ(gl->Finish(), 0);
    for (const std::string &line : log.Texts()) EXPECT_EQ(line.find("failed to"), std::string::npos) << line;
  }
  notWashing.ApplyFilter(gl.get(), plain.get());
  // The picture must be attached before the fill, so that the colour lands in it, and detached
  // before the context is finished and the pixels are read.
  ASSERT_EQ(gl->AttachTargetImage(plain.get(), nullptr, nullptr), 0);
  gl->FillRectangle(0, 0, kSize, kSize, 0x7F7F0000u, 0, 0.0);
  gl->DetachTargetImage();
  ASSERT_EQ(gl->Finish(), 0);
  EXPECT_EQ(washing.GetReductionLevelCount(), 0u) << "the blur did not take the shader path";
  const std::vector<uint32_t> got = ShadingOffPixels(*washed), want = ShadingOffPixels(*plain);
  const uint32_t middle = 16 * kSize + 16;
  // Checks the expected picture itself: red must clearly lead green, or two pictures without any
  // wash would match and pass.
  EXPECT_GT((want[middle] >> 16) & 0xFF, ((want[middle] >> 8) & 0xFF) + 32) << std::hex << want[middle];
  EXPECT_EQ(golden_png::DifferingPixels(got, want, 2), 0u)
      << std::hex << "middle: washed " << got[middle] << ", blurred and filled " << want[middle];
}

}  // namespace
