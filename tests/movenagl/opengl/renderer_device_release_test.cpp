// A renderer that outlives its device's release of the GL resources (the window detached and
// attached again, a context loss on a phone): the programs it drew with are gone, and the next
// frame, drawn into the same target without attaching it again, takes the new context's
// programs and gives the pixels of the frame before the release.
#include <gtest/gtest.h>

#include <GLES3/gl32.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "common/movenagl/opengl/device/mgl_opengl_window_producer.h"
#include "common/movenagl/opengl/renderer/s3d_opengl_buffered_renderer.h"
#include "common/movenagl/opengl/renderer/s3d_opengl_directly_renderer.h"
#include "common/movenagl/opengl/shader/default/mgl_opengl_default_shader.h"
#include "common/movenagl/paint/mgl_paint_types.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "common/movenagl/render/material/s3d_material_flags.h"
#include "renderer_test_images.h"
#include "tools/gl_rig/gl_rig.h"

namespace {

using namespace MovenaGL;

constexpr uint32_t kWidth = 32, kHeight = 16;

// An image whose colour changes across it, so that a draw missing its texture shows.
void FillRamp(gltest::RendererImage *image) {
  for (uint32_t y = 0; y < 8; ++y) {
    for (uint32_t x = 0; x < 8; ++x) image->Set(x, y, 0xFF000000u | (x * 30 << 16) | (y * 30 << 8) | 0x40);
  }
}

// 2D images and fills (through the plain programs, or the full non-shading one).
void DrawPaintFrame(S3DOpenGLDirectlyRenderer &renderer, gltest::RendererImage &ramp, bool *plainInUse) {
  renderer.FillClearTarget(0xFF203040u, 0);
  MGLPaintParam param{};
  param.ptPaintX = 2, param.ptPaintY = 4;
  EXPECT_EQ(renderer.DrawImage(&param, &ramp.image, nullptr), 0);
  EXPECT_EQ(renderer.FillRectangle(14, 2, 6, 12, 0xFF10E020u, 0, 0.0), 0);
  EXPECT_EQ(renderer.FillRectangle(22, 2, 8, 12, 0x80FF8000u, 0, 0.0), 0);
  MGLOpenGLContext *device = MGLOpenGLContext::FindCurrentContext();
  *plainInUse = device != nullptr && device->IsPlainImageShader(device->GetCurrentProgram());
  renderer.Finish();
}

// A lit Phong quad drawn through the variant of its features, under a vector light.
void DrawLitFrame(S3DOpenGLDirectlyRenderer &renderer, bool *variantInUse) {
  const float screen[3] = {16, 8, 256};
  renderer.SetProjectionScreen(screen, 1.0, 1.0);
  renderer.SetShadingFlag(shadingMethodPhong);
  Light light{};
  light.typeLight = lightTypeVector;
  light.rgbColor = 0xFFC080;
  light.fpBrightness = 1.0f;
  light.vecDirection[0] = 0.5f;
  light.vecDirection[2] = 1.0f;
  renderer.SetLightEntries(&light, 1);
  renderer.Begin3DRenderer(0);
  renderer.FillClearTarget(0xFF000000u, 0);
  S3DMaterial lit;
  SurfaceAttribute a = DefaultSurfaceAttribute();
  a.flagsShading = shadingMethodPhong;
  a.nDiffusion = 256;
  a.nSpecular = 200;
  lit.SetSurfaceAttribute(a);
  const float p[16] = {-10, -6, 256, 0, -10, 6, 256, 0, 10, -6, 256, 0, 10, 6, 256, 0};
  const float n[16] = {0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0};
  const uint32_t colours[8] = {0xFF40A0E0u, 0, 0xFFE0A040u, 0, 0xFF80FF80u, 0, 0xFFFFFFFFu, 0};
  EXPECT_EQ(renderer.AddTriangleStrip(&lit, 0, 2, p, n, nullptr, colours), 0);
  MGLOpenGLContext *device = MGLOpenGLContext::FindCurrentContext();
  *variantInUse = device != nullptr && device->IsDrawVariant(renderer.GetCurrentProgram());
  renderer.End3DRenderer(0);
  renderer.Finish();
}

std::vector<uint32_t> Pixels(gltest::RendererImage &target) {
  std::vector<uint32_t> out;
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) out.push_back(target.At(x, y));
  }
  return out;
}

void ReleaseAndRestoreDevice(gltest::Rig &rig) {
  rig.window->RunOnRenderThread([&] { rig.producer->DetachWindow(rig.window); });
  rig.producer->AttachWindow(rig.window);
  ASSERT_TRUE(rig.RunGL([&] { ASSERT_TRUE(rig.producer->CompileDefaultShader(2)); }));
}

TEST(RendererDeviceReleaseGL, TheNextFrameTakesTheNewContextsProgramsAndKeepsItsPixels) {
  const struct {
    const char *name;
    bool lit;
    bool plainImageDraws;
  } rows[] = {
      {"plain image and fill programs", false, true},
      {"full non-shading program", false, false},
      {"held draw variant", true, true},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    gltest::Rig rig;
    ASSERT_TRUE(rig.RunGL([&] { ASSERT_TRUE(rig.producer->CompileDefaultShader(2)); }));
    gltest::RendererImage target(kWidth, kHeight), ramp(8, 8);
    ASSERT_TRUE(target.ok && ramp.ok);
    FillRamp(&ramp);
    S3DOpenGLDirectlyRenderer renderer;
    renderer.SetPlainImageDraws(row.plainImageDraws);
    bool special[2] = {false, false};
    const auto frame = [&](bool *inUse) {
      if (row.lit) {
        DrawLitFrame(renderer, inUse);
      } else {
        DrawPaintFrame(renderer, ramp, inUse);
      }
    };
    rig.RunGL([&] {
      ASSERT_EQ(renderer.AttachTargetImage(&target.image, nullptr, nullptr), 0);
      frame(&special[0]);
    });
    const std::vector<uint32_t> before = Pixels(target);
    // The frame drew: the image, the fill, the lit quad are there.
    if (row.lit) {
      EXPECT_NE(before[8 * kWidth + 16] & 0xFFFFFF, 0u);
    } else {
      EXPECT_TRUE(gltest::RendererColourNear(before[8 * kWidth + 16], 0x10E020));
      EXPECT_NE(before[8 * kWidth + 6], before[5 * kWidth + 3]);
    }
    // Stale pixels would pass for a second frame: the target is cleared in between.
    for (uint32_t y = 0; y < kHeight; ++y) {
      for (uint32_t x = 0; x < kWidth; ++x) target.Set(x, y, 0xFFFFFFFFu);
    }
    ReleaseAndRestoreDevice(rig);
    if (::testing::Test::HasFatalFailure()) return;
    rig.RunGL([&] {
      EXPECT_EQ(renderer.GetCurrentProgram(), nullptr);
      frame(&special[1]);
      if (row.lit) {
        EXPECT_NE(renderer.GetCurrentProgram(), nullptr);
      } else {
        EXPECT_EQ(renderer.GetCurrentProgram(), rig.producer->GetDefaultShader(0));
      }
    });
    const std::vector<uint32_t> after = Pixels(target);
    ASSERT_EQ(before.size(), after.size());
    size_t differing = 0;
    for (size_t i = 0; i < before.size(); ++i) differing += before[i] != after[i] ? 1 : 0;
    EXPECT_EQ(differing, 0u) << "of " << before.size();
    // The same kind of program drew both frames.
    EXPECT_EQ(special[1], special[0]);
    EXPECT_EQ(special[0], row.lit || row.plainImageDraws);
    rig.RunGL([&] { renderer.DetachTargetImage(); });
  }
}

// An effect shader lives in the device's shader table, which the release empties: the renderer
// that had it attached draws with the default programs until a shader of the new context comes.
TEST(RendererDeviceReleaseGL, ACustomShaderOfTheReleasedTableIsDropped) {
  gltest::Rig rig;
  S3DCustomShader *blur = rig.producer->CreateEffectShader(L"GAUSSIAN_BLUR_1X9");
  ASSERT_NE(blur, nullptr);
  gltest::RendererImage target(kWidth, kHeight);
  ASSERT_TRUE(target.ok);
  S3DOpenGLDirectlyRenderer renderer;
  rig.RunGL([&] {
    ASSERT_EQ(renderer.AttachTargetImage(&target.image, nullptr, nullptr), 0);
    renderer.AttachCustomShader(blur);
    ASSERT_EQ(static_cast<void *>(renderer.GetCurrentProgram()), static_cast<void *>(blur));
    renderer.Finish();
  });
  ReleaseAndRestoreDevice(rig);
  if (::testing::Test::HasFatalFailure()) return;
  rig.RunGL([&] {
    renderer.FillClearTarget(0xFF203040u, 0);
    EXPECT_EQ(renderer.FillRectangle(4, 4, 8, 8, 0xFF10E020u, 0, 0.0), 0);
    EXPECT_EQ(renderer.GetCustomShader(), nullptr);
    EXPECT_EQ(renderer.GetCurrentProgram(), rig.producer->GetDefaultShader(0));
    renderer.Finish();
  });
  EXPECT_TRUE(gltest::RendererColourNear(target.At(6, 6), 0x10E020));
  EXPECT_TRUE(gltest::RendererColourNear(target.At(20, 6), 0x203040));
  // The same effect made on the new context attaches as before.
  S3DCustomShader *again = rig.producer->CreateEffectShader(L"GAUSSIAN_BLUR_1X9");
  ASSERT_NE(again, nullptr);
  rig.RunGL([&] {
    renderer.AttachCustomShader(again);
    EXPECT_EQ(static_cast<void *>(renderer.GetCurrentProgram()), static_cast<void *>(again));
    renderer.AttachCustomShader(nullptr);
    renderer.DetachTargetImage();
  });
}

// A level saved while the effect shader was attached comes back after the release without it,
// so nothing handed on from there names the deleted shader.
TEST(RendererDeviceReleaseGL, APopAfterTheReleaseBringsNoDeletedShaderBack) {
  gltest::Rig rig;
  S3DCustomShader *blur = rig.producer->CreateEffectShader(L"GAUSSIAN_BLUR_1X9");
  ASSERT_NE(blur, nullptr);
  gltest::RendererImage target(kWidth, kHeight);
  ASSERT_TRUE(target.ok);
  S3DOpenGLDirectlyRenderer renderer;
  S3DOpenGLDirectlyRenderer receiver;
  rig.RunGL([&] {
    ASSERT_EQ(renderer.AttachTargetImage(&target.image, nullptr, nullptr), 0);
    renderer.AttachCustomShader(blur);
    ASSERT_EQ(renderer.PushTransformation(), 0);
    ASSERT_EQ(renderer.PushTransformation(), 0);
    renderer.Finish();
  });
  ReleaseAndRestoreDevice(rig);
  if (::testing::Test::HasFatalFailure()) return;
  rig.RunGL([&] {
    ASSERT_EQ(renderer.PopTransformation(), 0);
    renderer.CopyRenderParametersTo(&receiver);
    EXPECT_EQ(receiver.GetCustomShader(), nullptr);
    renderer.FillClearTarget(0xFF203040u, 0);
    EXPECT_EQ(renderer.FillRectangle(4, 4, 8, 8, 0xFF10E020u, 0, 0.0), 0);
    EXPECT_EQ(renderer.GetCustomShader(), nullptr);
    renderer.Finish();
    renderer.DetachTargetImage();
  });
  EXPECT_TRUE(gltest::RendererColourNear(target.At(6, 6), 0x10E020));
}

// What hosts draw through records on their own thread and replays on the render thread: both
// sides held the effect shader the release deleted, as did the stack level saved under it.
TEST(RendererDeviceReleaseGL, TheBufferedRendererForgetsACustomShaderOfTheReleasedTable) {
  const struct {
    const char *name;
    // The next frame asks for the shader first, then pops back to a level saved with it;
    // otherwise it records straight away with the state of the frame before.
    bool popsLevelSavedWithIt;
  } rows[] = {
      {"the next frame records as it comes", false},
      {"the next frame pops a level saved before the release", true},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    gltest::Rig rig;
    S3DCustomShader *blur = rig.producer->CreateEffectShader(L"GAUSSIAN_BLUR_1X9");
    ASSERT_NE(blur, nullptr);
    gltest::RendererImage target(kWidth, kHeight);
    ASSERT_TRUE(target.ok);
    S3DOpenGLBufferedRenderer renderer(rig.producer);
    ASSERT_EQ(renderer.AttachTargetImage(&target.image, nullptr, nullptr), 0);
    renderer.AttachCustomShader(blur);
    if (row.popsLevelSavedWithIt) {
      // The outer level is the one the pop goes back to.
      renderer.PushTransformation();
      renderer.PushTransformation();
    }
    renderer.FillClearTarget(0xFF203040u, 0);
    EXPECT_EQ(renderer.Finish(), 0);
    ReleaseAndRestoreDevice(rig);
    if (::testing::Test::HasFatalFailure()) return;
    if (row.popsLevelSavedWithIt) {
      EXPECT_EQ(renderer.GetCustomShader(), nullptr);
      renderer.PopTransformation();
    }
    renderer.FillClearTarget(0xFF203040u, 0);
    EXPECT_EQ(renderer.FillRectangle(4, 4, 8, 8, 0xFF10E020u, 0, 0.0), 0);
    EXPECT_EQ(renderer.Finish(), 0);
    EXPECT_EQ(renderer.GetCustomShader(), nullptr);
    EXPECT_TRUE(gltest::RendererColourNear(target.At(6, 6), 0x10E020));
    EXPECT_TRUE(gltest::RendererColourNear(target.At(20, 6), 0x203040));
    // After another release, a shader of the new context attached before anything reached
    // the render thread is kept by both sides.
    ReleaseAndRestoreDevice(rig);
    if (::testing::Test::HasFatalFailure()) return;
    S3DCustomShader *again = rig.producer->CreateEffectShader(L"GAUSSIAN_BLUR_1X9");
    ASSERT_NE(again, nullptr);
    renderer.AttachCustomShader(again);
    renderer.FillClearTarget(0xFF203040u, 0);
    EXPECT_EQ(renderer.FillRectangle(4, 4, 8, 8, 0xFF10E020u, 0, 0.0), 0);
    EXPECT_EQ(renderer.Finish(), 0);
    EXPECT_EQ(renderer.GetCustomShader(), again);
    EXPECT_EQ(renderer.GetDirectRenderer().GetCustomShader(), again);
    renderer.AttachCustomShader(nullptr);
    EXPECT_EQ(renderer.DetachTargetImage(), 0);
  }
}

// The context goes on the render thread while a flush of the recording thread waits in its
// queue: that flush runs after the release and replays records naming the deleted shader (the
// address sanitizer build sees the read). The frame after it draws with the default programs.
TEST(RendererDeviceReleaseGL, AFlushQueuedAcrossTheReleaseReplaysWithoutTheDeletedShader) {
  gltest::Rig rig;
  S3DCustomShader *blur = rig.producer->CreateEffectShader(L"GAUSSIAN_BLUR_1X9");
  ASSERT_NE(blur, nullptr);
  gltest::RendererImage target(kWidth, kHeight);
  ASSERT_TRUE(target.ok);
  S3DOpenGLBufferedRenderer renderer(rig.producer);
  ASSERT_EQ(renderer.AttachTargetImage(&target.image, nullptr, nullptr), 0);
  renderer.AttachCustomShader(blur);
  renderer.FillClearTarget(0xFF203040u, 0);
  EXPECT_EQ(renderer.Finish(), 0);
  std::atomic<bool> inside{false}, posted{false};
  const auto waitFor = [](const std::atomic<bool> &flag) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!flag.load() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    return flag.load();
  };
  std::thread loss([&] {
    rig.window->RunOnRenderThread([&] {
      inside = true;
      waitFor(posted);
      rig.producer->DetachWindow(rig.window);
      rig.producer->AttachWindow(rig.window);
    });
  });
  const bool entered = waitFor(inside);
  const uint64_t replays = renderer.GetReplayCount();
  if (entered) {
    // An undelayed fill hands the frame to the render thread's queue at once.
    EXPECT_EQ(renderer.FillRectangle(4, 4, 8, 8, 0xFF10E020u, 0, 0.0), 0);
  }
  posted = true;
  loss.join();
  ASSERT_TRUE(entered);
  ASSERT_TRUE(rig.RunGL([&] { ASSERT_TRUE(rig.producer->CompileDefaultShader(2)); }));
  EXPECT_GT(renderer.GetReplayCount(), replays);
  renderer.FillClearTarget(0xFF203040u, 0);
  EXPECT_EQ(renderer.FillRectangle(4, 4, 8, 8, 0xFF10E020u, 0, 0.0), 0);
  EXPECT_EQ(renderer.Finish(), 0);
  EXPECT_EQ(renderer.GetCustomShader(), nullptr);
  EXPECT_TRUE(gltest::RendererColourNear(target.At(6, 6), 0x10E020));
  EXPECT_TRUE(gltest::RendererColourNear(target.At(20, 6), 0x203040));
  EXPECT_EQ(renderer.DetachTargetImage(), 0);
}

}  // namespace
