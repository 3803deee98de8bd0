// Images the buffered GL renderer reads while it draws and does not own (environment and
// refraction maps, shadow maps, material textures) ending on the recording thread while the GL
// thread replays a frame that reads them, and ending on the GL thread itself in the middle of a
// frame. (Run under AddressSanitizer and ThreadSanitizer too.)
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/movenagl/image/mgl_smart_image.h"
#include "common/movenagl/opengl/renderer/s3d_opengl_buffered_renderer.h"
#include "common/movenagl/render/context/s3d_render_context_types.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "common/movenagl/render/material/s3d_material_flags.h"
#include "tests/movenagl/render/software_test_support.h"
#include "tools/gl_rig/gl_rig.h"
#include "renderer_test_images.h"

namespace {

using MovenaGL::MGLImageObject;
using MovenaGL::S3DMaterial;
using MovenaGL::S3DOpenGLBufferedRenderer;
using gltest::RendererColourNear;
using gltest::RendererImage;

void FillImage(MovenaGL::MGLSmartImage *image, uint32_t argb) {
  MovenaGL::MGLImageBufferInfo info{};
  info.format = MovenaGL::formatARGB;
  info.depth = 32;
  info.width = info.height = 8;
  EXPECT_EQ(image->CreateBuffer(&info, 0, 1, 0), 0);
  MovenaGL::MGLImageMemory *block = image->GetImageMemory();
  for (uint32_t y = 0; y < 8; ++y) {
    auto *row = reinterpret_cast<uint32_t *>(block->pixels + static_cast<uint64_t>(y) * block->info.pitchLine);
    for (uint32_t x = 0; x < 8; ++x) row[x] = argb;
  }
}

std::unique_ptr<MovenaGL::MGLSmartImage> NewImage(uint32_t argb) {
  auto image = std::make_unique<MovenaGL::MGLSmartImage>();
  FillImage(image.get(), argb);
  return image;
}

// An image that tells when a thread other than the one that made it (the GL thread, drawing)
// first reads it, so that the test can end it while that frame is being drawn.
class ReadImage : public MovenaGL::MGLSmartImage {
 public:
  ReadImage() : maker_(std::this_thread::get_id()) { FillImage(this, 0xFF2040C0u); }
  // As each concrete image does, first thing: those reading it let go while all of it is there.
  ~ReadImage() override { NotifyDestruction(); }
  // The first thing the GL side asks of an image it binds as a texture.
  int32_t NormalizeToTexture(uint64_t bufferFlags) override {
    if (std::this_thread::get_id() != maker_) {
      {
        std::lock_guard<std::mutex> guard(lock_);
        read_ = true;
      }
      wake_.notify_all();
    }
    return MGLSmartImage::NormalizeToTexture(bufferFlags);
  }
  bool WaitUntilRead() {
    std::unique_lock<std::mutex> guard(lock_);
    return wake_.wait_for(guard, std::chrono::seconds(20), [this] { return read_; });
  }
  bool WasRead() {
    std::lock_guard<std::mutex> guard(lock_);
    return read_;
  }

 private:
  std::thread::id maker_;
  std::mutex lock_;
  std::condition_variable wake_;
  bool read_ = false;
};

// A material texture that, once armed, holds the first GL-thread replay reading it until the
// test begins to end it, and then watches for a while whether its material lets go of it while
// that replay still reads it (it must not: the end waits for the replay).
class WatchedReadImage : public MovenaGL::MGLSmartImage {
 public:
  WatchedReadImage(S3DMaterial *material, std::atomic<bool> *letGoDuringReplay)
      : material_(material), letGoDuringReplay_(letGoDuringReplay) {
    FillImage(this, 0xFF2040C0u);
  }
  ~WatchedReadImage() override { NotifyDestruction(); }
  void Arm() { armed_.store(true); }
  int32_t NormalizeToTexture(uint64_t bufferFlags) override {
    if (armed_.exchange(false)) {
      std::unique_lock<std::mutex> guard(lock_);
      read_ = true;
      wake_.notify_all();
      wake_.wait_for(guard, std::chrono::seconds(20), [this] { return ending_; });
      guard.unlock();
      // The end has begun on the test's thread; a wrong scope lets it clear the layer at once.
      for (int i = 0; i < 100 && material_->GetTexture(0) != nullptr; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      letGoDuringReplay_->store(material_->GetTexture(0) == nullptr);
    }
    return MGLSmartImage::NormalizeToTexture(bufferFlags);
  }
  bool WaitUntilRead() {
    std::unique_lock<std::mutex> guard(lock_);
    return wake_.wait_for(guard, std::chrono::seconds(20), [this] { return read_; });
  }
  void BeginEnding() {
    {
      std::lock_guard<std::mutex> guard(lock_);
      ending_ = true;
    }
    wake_.notify_all();
  }

 private:
  S3DMaterial *material_;
  std::atomic<bool> *letGoDuringReplay_;
  std::atomic<bool> armed_{false};
  std::mutex lock_;
  std::condition_variable wake_;
  bool read_ = false;
  bool ending_ = false;
};

// A 16 x 16 target and squares over the whole of it, drawn with the given material.
struct SquareScene {
  explicit SquareScene(gltest::Rig &rig) : renderer(rig.producer) {
    ok = target.ok && renderer.AttachTargetImage(&target.image, nullptr, nullptr) == 0;
    const float screen[3] = {8, 8, 64};
    renderer.SetProjectionScreen(screen, 1.0, 1.0);
    renderer.SetShadingFlag(0);
    const float corners[4][2] = {{-10, -10}, {10, -10}, {-10, 10}, {10, 10}};
    for (int k = 0; k < 4; ++k) {
      positions[4 * k] = corners[k][0] * 64 / 8;
      positions[4 * k + 1] = corners[k][1] * 64 / 8;
      positions[4 * k + 2] = 64;
      positions[4 * k + 3] = 0;
    }
  }
  void Draw(S3DMaterial *material, uint32_t colour, int count) {
    renderer.Begin3DRenderer(0);
    Record(material, colour, count, 0);
    renderer.End3DRenderer(0);
  }
  // Records without flushing; unmerged, each square names its material as it is recorded.
  void Record(S3DMaterial *material, uint32_t colour, int count, uint32_t flags) {
    uint32_t colours[8];
    for (int k = 0; k < 4; ++k) colours[2 * k] = 0, colours[2 * k + 1] = colour;
    const float uv[8] = {0, 0, 8, 0, 0, 8, 8, 8};
    const float normals[16] = {0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0};
    for (int i = 0; i < count; ++i) renderer.AddTriangleStrip(material, flags, 2, positions, normals, uv, colours);
  }

  RendererImage target{16, 16};
  S3DOpenGLBufferedRenderer renderer;
  float positions[16];
  bool ok = false;
};

// How a case hands its image to the renderer (or to the material) and the shading that reads it.
struct HeldImageCase {
  const char *name;
  uint64_t shading;
  void (*hand)(S3DOpenGLBufferedRenderer &renderer, S3DMaterial &material, MGLImageObject *image);
};

const HeldImageCase kHeldImageCases[] = {
    {"Environment", MovenaGL::shadingGEnvironmentMapping | MovenaGL::shadingMethodGouraud,
     [](S3DOpenGLBufferedRenderer &renderer, S3DMaterial &, MGLImageObject *image) {
       renderer.SetEnvironmentMappingImage(image, 0);
     }},
    {"Refraction", MovenaGL::shadingRefractEnvMapping,
     [](S3DOpenGLBufferedRenderer &renderer, S3DMaterial &, MGLImageObject *image) {
       renderer.SetEnvironmentMappingImage(image, MovenaGL::envMappingRefraction);
     }},
    {"ShadowMap", 0,
     [](S3DOpenGLBufferedRenderer &renderer, S3DMaterial &, MGLImageObject *image) {
       MovenaGL::Light light{};
       light.typeLight = MovenaGL::lightTypeVector;
       light.rgbColor = 0xFFFFFF;
       light.fpBrightness = 1.0f;
       light.fpAttenuationPower = 1.0f;
       light.vecDirection[2] = 1.0f;
       renderer.SetLightEntries(&light, 1);
       MovenaGL::ShadowMapInfo info{};
       renderer.SetShadowMap(0, image, &info, nullptr);
     }},
    {"MaterialTexture", MovenaGL::shadingTextureMapping,
     [](S3DOpenGLBufferedRenderer &, S3DMaterial &material, MGLImageObject *image) {
       material.SetTexture(image, 0, MovenaGL::textureDiffusion, nullptr, 1.0f, 0.0f);
     }},
};

class HeldImagesGL : public ::testing::TestWithParam<HeldImageCase> {};

// A lit square reflecting the environment image, on a renderer that keeps the device between
// its flushes (the device releases it only at a finish).
struct EnvironmentScene {
  explicit EnvironmentScene(gltest::Rig &rig) : renderer(rig.producer), window(rig.window) {
    ok = target.ok && renderer.AttachTargetImage(&target.image, nullptr, nullptr) == 0;
    const float screen[3] = {32, 32, 512};
    renderer.SetProjectionScreen(screen, 1.0, 1.0);
    renderer.SetShadingFlag(MovenaGL::shadingMethodPhong);
    MovenaGL::Light light{};
    light.typeLight = MovenaGL::lightTypeVector;
    light.rgbColor = 0xFFFFFF;
    light.fpBrightness = 0.25f;
    light.vecDirection[2] = 1.0f;
    renderer.SetLightEntries(&light, 1);
    MovenaGL::SurfaceAttribute surface = MovenaGL::DefaultSurfaceAttribute();
    surface.flagsShading = MovenaGL::shadingMethodPhong | MovenaGL::shadingGEnvironmentMapping;
    surface.colorBase = {0x808080, 0};
    surface.nDiffusion = 256;
    surface.nReflection = 128;
    material.SetSurfaceAttribute(surface);
  }
  // Records a frame reading `environment` and flushes it; the replay has run on return.
  void DrawAndWait(MGLImageObject *environment) {
    renderer.SetEnvironmentMappingImage(environment, 1);
    renderer.FillClearTarget(0xFF000000u, 0);
    const float positions[16] = {-8, -8, 512, 0, -8, 8, 512, 0, 8, -8, 512, 0, 8, 8, 512, 0};
    const float normals[16] = {0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0};
    const uint32_t colours[8] = {0xFF000000u, 0x404040, 0xFF000000u, 0x404040,
                                 0xFF000000u, 0x404040, 0xFF000000u, 0x404040};
    renderer.Begin3DRenderer(0);
    renderer.AddTriangleStrip(&material, S3DOpenGLBufferedRenderer::renderNoMerge, 2, positions, normals, nullptr,
                              colours);
    renderer.End3DRenderer(0);
    window->Drain();
  }
  uint32_t Finish() {
    renderer.Finish();
    renderer.DetachTargetImage();
    return target.At(32, 32) & 0xFFFFFF;
  }

  RendererImage target{64, 64};
  S3DOpenGLBufferedRenderer renderer;
  gltest::TestWindow *window;
  S3DMaterial material;
  bool ok = false;
};

}  // namespace

// An environment image set between two flushes of a renderer that kept the device is the one
// the second frame reads, whether the first one's image is still there or has ended.
TEST(HeldImagesBetweenFlushesGL, AFrameReadsTheEnvironmentImageSetBeforeIt) {
  gltest::Rig rig;
  ASSERT_TRUE(rig.producer->CompileDefaultShader(2));
  const auto alone = [&](uint32_t argb) {
    EnvironmentScene scene(rig);
    RendererImage image(4, 4, argb);
    scene.DrawAndWait(&image.image);
    return scene.Finish();
  };
  const uint32_t red = alone(0xFFFF0000u), blue = alone(0xFF0000FFu);
  ASSERT_NE(red, blue);
  for (const bool firstEnds : {false, true}) {
    EnvironmentScene scene(rig);
    ASSERT_TRUE(scene.ok);
    auto first = std::make_unique<RendererImage>(4, 4, 0xFFFF0000u);
    RendererImage second(4, 4, 0xFF0000FFu);
    scene.DrawAndWait(&first->image);
    if (firstEnds) first.reset();
    scene.DrawAndWait(&second.image);
    EXPECT_EQ(scene.Finish(), blue) << (firstEnds ? "the first image ended" : "the first image kept") << std::hex
                                    << " red " << red << " blue " << blue;
  }
}

// Each round hands a fresh image over, records a frame reading it, posts the frame and ends the
// image once the GL thread has begun reading it: the end waits for the replay, and the GL side
// reads the image no more. A frame drawn afterwards shows its colour.
TEST_P(HeldImagesGL, EndingDuringTheReplayReadingThemIsWaitedFor) {
  const HeldImageCase &row = GetParam();
  {
    gltest::Rig rig;
    SquareScene scene(rig);
    ASSERT_TRUE(scene.ok);
    // A material of its own each round: the shader takes a material it set up last as bound.
    std::vector<std::unique_ptr<S3DMaterial>> materials;
    for (int round = 0; round < 6; ++round) {
      materials.push_back(std::make_unique<S3DMaterial>());
      S3DMaterial &material = *materials.back();
      software_test::MakeFlatMaterial(&material, row.shading);
      auto image = std::make_unique<ReadImage>();
      row.hand(scene.renderer, material, image.get());
      scene.Draw(&material, 0x20C040, 16);
      scene.renderer.Flush();
      ASSERT_TRUE(image->WaitUntilRead()) << "round " << round;
      image.reset();
      // The next round's flush takes the device over again, handing the new image to the GL side.
      scene.renderer.Finish();
    }
    scene.renderer.Finish();
    S3DMaterial flat;
    software_test::MakeFlatMaterial(&flat);
    scene.Draw(&flat, 0xE02060, 1);
    scene.renderer.Finish();
    scene.renderer.DetachTargetImage();
    EXPECT_TRUE(RendererColourNear(scene.target.At(8, 8), 0xE02060));
  }
}

// A renderer keeps the device between its flushes: an image handed over after the first frame
// was replayed is the one the next frame reads.
TEST_P(HeldImagesGL, AnImageHandedOverBetweenFlushesIsReadByTheNextFrame) {
  const HeldImageCase &row = GetParam();
  gltest::Rig rig;
  SquareScene scene(rig);
  ASSERT_TRUE(scene.ok);
  std::vector<std::unique_ptr<S3DMaterial>> materials;
  std::vector<std::unique_ptr<ReadImage>> images;
  for (int round = 0; round < 2; ++round) {
    materials.push_back(std::make_unique<S3DMaterial>());
    software_test::MakeFlatMaterial(materials.back().get(), row.shading);
    images.push_back(std::make_unique<ReadImage>());
    row.hand(scene.renderer, *materials.back(), images.back().get());
    scene.Draw(materials.back().get(), 0x20C040, 1);
    rig.window->Drain();
    EXPECT_TRUE(images.back()->WasRead()) << "round " << round;
  }
  scene.renderer.Finish();
  scene.renderer.DetachTargetImage();
}

// An image the renderer keeps as a temporary object ends when the GL thread discards the
// finished frame, inside the frame scope: its end re-enters the scope the same thread holds,
// and the next frame reads nothing of it.
TEST_P(HeldImagesGL, EndingOnTheGLThreadInTheMiddleOfAFrameReentersIt) {
  const HeldImageCase &row = GetParam();
  {
    gltest::Rig rig;
    SquareScene scene(rig);
    ASSERT_TRUE(scene.ok);
    S3DMaterial material;
    software_test::MakeFlatMaterial(&material, row.shading);
    for (int round = 0; round < 3; ++round) {
      MGLImageObject *image = NewImage(0xFF2040C0u).release();
      row.hand(scene.renderer, material, image);
      scene.Draw(&material, 0x20C040, 2);
      ASSERT_EQ(scene.renderer.AddTemporaryObject(image), 0);
      ASSERT_EQ(scene.renderer.Finish(), 0);
    }
    MovenaGL::EnvMappingParam held{};
    EXPECT_EQ(scene.renderer.GetOptionalFeature(MovenaGL::featureEnvMap, 0, &held, sizeof(held)), 0);
    EXPECT_EQ(held.pImage, nullptr);
    EXPECT_EQ(material.GetTexture(0), nullptr);
    S3DMaterial flat;
    software_test::MakeFlatMaterial(&flat);
    scene.Draw(&flat, 0xE02060, 1);
    scene.renderer.Finish();
    scene.renderer.DetachTargetImage();
    EXPECT_TRUE(RendererColourNear(scene.target.At(8, 8), 0xE02060));
  }
}

// Two renderers draw one textured material; the second names it last. The texture ending on
// the test's thread while the first renderer's replay reads it waits for that replay too, not
// only for the frames of the renderer that named the material last.
TEST(SharedMaterialGL, ATextureEndingWaitsForTheReplayOfEveryRendererDrawingIt) {
  gltest::Rig rig;
  SquareScene first(rig), second(rig);
  ASSERT_TRUE(first.ok && second.ok);
  S3DMaterial flat;
  software_test::MakeFlatMaterial(&flat);
  // A frame each, so that both hold their materials in their frame scopes from now on.
  for (SquareScene *scene : {&first, &second}) {
    scene->Draw(&flat, 0x20C040, 1);
    ASSERT_EQ(scene->renderer.Finish(), 0);
  }
  S3DMaterial shared;
  software_test::MakeFlatMaterial(&shared, MovenaGL::shadingTextureMapping);
  std::atomic<bool> letGoDuringReplay{false};
  auto image = std::make_unique<WatchedReadImage>(&shared, &letGoDuringReplay);
  shared.SetTexture(image.get(), 0, MovenaGL::textureDiffusion, nullptr, 1.0f, 0.0f);
  // The first renderer names the material and keeps the frame for later; the second names it
  // after it and draws it.
  first.Record(&shared, 0x20C040, 16, S3DOpenGLBufferedRenderer::renderNoMerge);
  second.Draw(&shared, 0x20C040, 1);
  // The device's programs set up another material last, so the first replay binds the texture.
  S3DMaterial other;
  software_test::MakeFlatMaterial(&other, MovenaGL::shadingTextureMapping);
  auto otherImage = NewImage(0xFF808080u);
  other.SetTexture(otherImage.get(), 0, MovenaGL::textureDiffusion, nullptr, 1.0f, 0.0f);
  second.Draw(&other, 0x20C040, 1);
  ASSERT_EQ(second.renderer.Finish(), 0);
  image->Arm();
  first.renderer.Flush();
  ASSERT_TRUE(image->WaitUntilRead());
  image->BeginEnding();
  image.reset();
  EXPECT_FALSE(letGoDuringReplay.load());
  EXPECT_EQ(shared.GetTexture(0), nullptr);
  ASSERT_EQ(first.renderer.Finish(), 0);
  first.Draw(&flat, 0xE02060, 1);
  ASSERT_EQ(first.renderer.Finish(), 0);
  first.renderer.DetachTargetImage();
  second.renderer.DetachTargetImage();
  EXPECT_TRUE(RendererColourNear(first.target.At(8, 8), 0xE02060));
}

INSTANTIATE_TEST_SUITE_P(Kinds, HeldImagesGL, ::testing::ValuesIn(kHeldImageCases),
                         [](const ::testing::TestParamInfo<HeldImageCase> &info) { return std::string(info.param.name); });
