// The buffered OpenGL renderer on the GL rig: frames recorded on the test thread, flushed to the
// rig's rendering thread and read back; merged flushes, flushes on the GL thread, device
// take-overs, copies and refusals.
#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>

#include "common/movenagl/opengl/device/mgl_opengl_context.h"
#include "common/movenagl/opengl/renderer/s3d_opengl_buffered_renderer.h"
#include "common/movenagl/paint/mgl_paint_types.h"
#include "common/movenagl/render/context/s3d_render_context.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "tests/movenagl/render/software_test_support.h"
#include "tools/gl_rig/gl_rig.h"
#include "renderer_test_images.h"

namespace {

using MovenaGL::S3DOpenGLBufferedRenderer;
using gltest::RendererColourNear;
using gltest::RendererImage;

// Holds the rendering thread until released, so that posted work queues up behind it.
class BufferedGate {
 public:
  void Hold(gltest::TestWindow *window) {
    window->PostRenderingThread(new gltest::OneShot([this] {
                                  std::unique_lock<std::mutex> guard(lock_);
                                  wake_.wait(guard, [this] { return open_; });
                                }),
                                1);
  }
  void Open() {
    {
      std::lock_guard<std::mutex> guard(lock_);
      open_ = true;
    }
    wake_.notify_all();
  }

 private:
  std::mutex lock_;
  std::condition_variable wake_;
  bool open_ = false;
};

TEST(BufferedRendererGL, FrameRecordedOffTheGLThreadReadsBack) {
  gltest::Rig rig;
  RendererImage target(64, 64);
  RendererImage green(4, 4, 0xFF00FF00u);
  ASSERT_TRUE(target.ok && green.ok);
  S3DOpenGLBufferedRenderer renderer(rig.producer);
  ASSERT_EQ(renderer.AttachTargetImage(&target.image, nullptr, nullptr), 0);
  renderer.FillClearTarget(0xFF0000FFu, 0);
  MovenaGL::MGLPaintParam param{};
  param.ptPaintX = 10;
  param.ptPaintY = 10;
  EXPECT_EQ(renderer.DrawImage(&param, &green.image, nullptr), 0);
  param.ptPaintX = 30;
  param.nTransparency = 128;
  EXPECT_EQ(renderer.DrawImage(&param, &green.image, nullptr), 0);
  EXPECT_EQ(renderer.FillRectangle(50, 50, 4, 4, 0xFFFF0000u, 0, 0.0), 0);
  EXPECT_EQ(renderer.Finish(), 0);
  EXPECT_EQ(renderer.DetachTargetImage(), 0);
  EXPECT_TRUE(RendererColourNear(target.At(5, 5), 0x0000FF));
  EXPECT_TRUE(RendererColourNear(target.At(11, 11), 0x00FF00));
  EXPECT_TRUE(RendererColourNear(target.At(14, 11), 0x0000FF));
  // Half transparent over blue: premultiplied, half of each.
  EXPECT_TRUE(RendererColourNear(target.At(31, 11), 0x008080));
  EXPECT_TRUE(RendererColourNear(target.At(51, 51), 0xFF0000));
}

TEST(BufferedRendererGL, FlushesMergeAndTakeTheDeviceOver) {
  gltest::Rig rig;
  RendererImage target(16, 16);
  ASSERT_TRUE(target.ok);
  S3DOpenGLBufferedRenderer renderer(rig.producer);
  renderer.AttachTargetImage(&target.image, nullptr, nullptr);

  // Nothing recorded: nothing posted.
  int posts = rig.window->posts.load();
  EXPECT_EQ(renderer.Flush(), 0);
  EXPECT_EQ(rig.window->posts.load(), posts);

  // The first flush takes the device over and stays current.
  const int64_t changes = rig.producer->GetCounter(MovenaGL::counterContextChanges);
  renderer.FillRectangle(0, 0, 2, 2, 0xFFFFFFFFu, MovenaGL::paintOrderNoCare, 0.0);
  renderer.Flush();
  rig.window->Drain();
  EXPECT_EQ(renderer.GetReplayCount(), 1u);
  EXPECT_EQ(rig.producer->GetCounter(MovenaGL::counterContextChanges), changes + 1);
  EXPECT_EQ(rig.producer->GetFlushingRenderer(), &renderer);

  // Two flushes before the posted one runs: one procedure, two replays.
  BufferedGate gate;
  gate.Hold(rig.window);
  posts = rig.window->posts.load();
  // (Fills that do not care for order leave the flushing to the caller.)
  renderer.FillRectangle(2, 0, 2, 2, 0xFFFFFFFFu, MovenaGL::paintOrderNoCare, 0.0);
  renderer.Flush();
  renderer.FillRectangle(4, 0, 2, 2, 0xFFFFFFFFu, MovenaGL::paintOrderNoCare, 0.0);
  renderer.Flush();
  EXPECT_EQ(rig.window->posts.load(), posts + 1);
  EXPECT_EQ(renderer.GetPendingFlushCount(), 2);
  gate.Open();
  rig.window->Drain();
  EXPECT_EQ(renderer.GetReplayCount(), 3u);
  EXPECT_EQ(renderer.GetPendingFlushCount(), 0);
  EXPECT_EQ(rig.producer->GetCounter(MovenaGL::counterContextChanges), changes + 1);

  // A finishing flush gives the device up; the next flush takes it over again.
  EXPECT_EQ(renderer.Finish(), 0);
  EXPECT_EQ(rig.producer->GetFlushingRenderer(), nullptr);
  renderer.FillRectangle(6, 0, 2, 2, 0xFFFFFFFFu, MovenaGL::paintOrderNoCare, 0.0);
  renderer.Flush();
  rig.window->Drain();
  EXPECT_EQ(rig.producer->GetCounter(MovenaGL::counterContextChanges), changes + 2);
  renderer.Finish();
  renderer.DetachTargetImage();
  for (uint32_t x = 0; x < 10; ++x) EXPECT_TRUE(RendererColourNear(target.At(x, 1), x < 8 ? 0xFFFFFF : 0)) << x;
}

TEST(BufferedRendererGL, RendererThatStaysCurrentFollowsANewTarget) {
  gltest::Rig rig;
  RendererImage first(8, 8), second(8, 8);
  ASSERT_TRUE(first.ok && second.ok);
  S3DOpenGLBufferedRenderer renderer(rig.producer);
  renderer.AttachTargetImage(&first.image, nullptr, nullptr);
  renderer.FillRectangle(0, 0, 2, 2, 0xFFFFFFFFu, MovenaGL::paintOrderNoCare, 0.0);
  renderer.Flush();
  rig.window->Drain();
  ASSERT_EQ(rig.producer->GetFlushingRenderer(), &renderer);
  const int64_t changes = rig.producer->GetCounter(MovenaGL::counterContextChanges);
  renderer.AttachTargetImage(&second.image, nullptr, nullptr);
  renderer.FillRectangle(4, 4, 2, 2, 0xFFFFFFFFu, MovenaGL::paintOrderNoCare, 0.0);
  renderer.Flush();
  rig.window->Drain();
  EXPECT_EQ(rig.producer->GetCounter(MovenaGL::counterContextChanges), changes) << "no second take-over";
  renderer.Finish();
  renderer.DetachTargetImage();
  EXPECT_TRUE(RendererColourNear(second.At(5, 5), 0xFFFFFF));
  EXPECT_TRUE(RendererColourNear(second.At(1, 1), 0));
}

TEST(BufferedRendererGL, StereoPairDrawsIntoTheSelectedEye) {
  gltest::Rig rig;
  RendererImage centre(8, 8), right(8, 8), left(8, 8);
  ASSERT_TRUE(centre.ok && right.ok && left.ok);
  S3DOpenGLBufferedRenderer renderer(rig.producer);
  renderer.AttachTargetImage(&centre.image, nullptr, nullptr);
  MovenaGL::MGLImageObject *eyes[2] = {&right.image, &left.image};
  MovenaGL::MGLImageObject *depths[2] = {nullptr, nullptr};
  renderer.SetStereoTargets(true, eyes, depths);
  renderer.SelectParallaxView(MovenaGL::stereoViewLeft);
  renderer.FillRectangle(0, 0, 8, 8, 0xFFFFFFFFu, MovenaGL::paintOrderNoCare, 0.0);
  renderer.Flush();
  rig.window->Drain();
  renderer.Finish();
  renderer.DetachTargetImage();
  EXPECT_TRUE(RendererColourNear(left.At(4, 4), 0xFFFFFF));
  EXPECT_TRUE(RendererColourNear(right.At(4, 4), 0));
  EXPECT_TRUE(RendererColourNear(centre.At(4, 4), 0));
}

TEST(BufferedRendererGL, FlushOnTheGLThreadWaitsForFinish) {
  gltest::Rig rig;
  RendererImage target(8, 8);
  ASSERT_TRUE(target.ok);
  S3DOpenGLBufferedRenderer renderer(rig.producer);
  renderer.AttachTargetImage(&target.image, nullptr, nullptr);
  rig.RunGL([&] {
    renderer.FillRectangle(0, 0, 8, 8, 0xFFFFFFFFu, 0, 0.0);
    const int posts = rig.window->posts.load();
    EXPECT_EQ(renderer.Flush(), 0);
    EXPECT_EQ(rig.window->posts.load(), posts);
    EXPECT_EQ(renderer.GetReplayCount(), 0u);
    EXPECT_EQ(renderer.Finish(), 0);
    EXPECT_EQ(renderer.GetReplayCount(), 1u);
    renderer.DetachTargetImage();
  });
  EXPECT_TRUE(RendererColourNear(target.At(4, 4), 0xFFFFFF));
}

TEST(BufferedRendererGL, CopiesAndRefusals) {
  gltest::Rig rig;
  RendererImage source(16, 16), destination(16, 16);
  ASSERT_TRUE(source.ok && destination.ok);
  S3DOpenGLBufferedRenderer from(rig.producer), to(rig.producer);
  from.AttachTargetImage(&source.image, nullptr, nullptr);
  to.AttachTargetImage(&destination.image, nullptr, nullptr);
  from.FillClearTarget(0xFFFF0000u, 0);
  from.Finish();
  to.FillClearTarget(0xFF0000FFu, 0);
  to.Finish();
  MovenaGL::S3DRenderContext handle(nullptr);
  EXPECT_EQ(to.CopyBufferFrom(nullptr, 1, 0, 0, nullptr), 3);
  EXPECT_EQ(to.CopyBufferFrom(&handle, 1, 0, 0, nullptr), 3);
  const MovenaGL::MGLRect half{0, 0, 8, 16};
  EXPECT_EQ(to.CopyBufferFrom(&from, 1, 4, 0, &half), 0);
  EXPECT_EQ(rig.producer->GetFlushingRenderer(), nullptr) << "a copy rebinds frame buffers: state is rebuilt";
  MovenaGL::S3DRenderContextInterface::RenderingCapacity capacity{};
  to.GetRenderingCapacity(&capacity);
  EXPECT_EQ(capacity.kind, 3u);
  to.Finish();
  to.DetachTargetImage();
  from.DetachTargetImage();
  EXPECT_TRUE(RendererColourNear(destination.At(2, 5), 0x0000FF));
  EXPECT_TRUE(RendererColourNear(destination.At(6, 5), 0xFF0000));
  EXPECT_TRUE(RendererColourNear(destination.At(13, 5), 0x0000FF));
  // Without any device a finish has nowhere to go.
  S3DOpenGLBufferedRenderer lone(nullptr);
  EXPECT_EQ(lone.AttachRenderDevice(nullptr), 3);
  EXPECT_EQ(lone.GetRenderDeviceObject(), nullptr);
}

// The capacity a buffered renderer reports is its own device's: one without a device reports
// only the constant fields, even while another context exists.
TEST(BufferedRendererGL, CapacityComesFromTheRenderersOwnDevice) {
  gltest::Rig rig;
  using Capacity = MovenaGL::S3DRenderContextInterface::RenderingCapacity;
  S3DOpenGLBufferedRenderer onDevice(rig.producer), lone(nullptr);
  Capacity withDevice{}, without{};
  EXPECT_EQ(onDevice.GetRenderingCapacity(&withDevice), 0);
  EXPECT_EQ(lone.GetRenderingCapacity(&without), 0);
  EXPECT_EQ(withDevice.kind, 3u);
  EXPECT_GT(withDevice.maxTextureSize, 0u);
  EXPECT_EQ(without.kind, 3u);
  EXPECT_EQ(without.flags2, 256u);
  EXPECT_EQ(without.flags1, 0u);
  EXPECT_EQ(without.maxTextureSize, 0u);
  EXPECT_EQ(without.textureUnits, 0u);
  EXPECT_EQ(without.maxLights, 0u);
  EXPECT_EQ(without.flags3, 0u);
}

// A source attached to a new target since its last flush, with nothing to replay, is copied
// from that new target.
TEST(BufferedRendererGL, CopyFollowsTheSourcesNewTarget) {
  gltest::Rig rig;
  RendererImage first(8, 8), second(8, 8, 0xFF00FF00u), destination(8, 8);
  ASSERT_TRUE(first.ok && second.ok && destination.ok);
  S3DOpenGLBufferedRenderer from(rig.producer), to(rig.producer);
  from.AttachTargetImage(&first.image, nullptr, nullptr);
  from.FillClearTarget(0xFFFF0000u, 0);
  from.Finish();
  from.AttachTargetImage(&second.image, nullptr, nullptr);
  to.AttachTargetImage(&destination.image, nullptr, nullptr);
  to.FillClearTarget(0xFF0000FFu, 0);
  to.Finish();
  EXPECT_EQ(to.CopyBufferFrom(&from, 1, 0, 0, nullptr), 0);
  to.Finish();
  to.DetachTargetImage();
  from.DetachTargetImage();
  EXPECT_TRUE(RendererColourNear(destination.At(4, 4), 0x00FF00));
}

// A device with no GL thread to serve it: every procedure is refused.
struct RefusingDevice : MovenaGL::MGLOpenGLContext {
  int32_t WaitUntilAsyncAllProcedures(int64_t) override { return 0; }
};

// A device that refuses the copy's flush ran nothing: the copy is not left queued for a later
// flush to run unasked (by then its source may be gone).
TEST(BufferedRendererGL, RefusedCopyIsNotRunByALaterFlush) {
  gltest::Rig rig;
  RefusingDevice refusing;
  RendererImage source(16, 16), destination(16, 16);
  ASSERT_TRUE(source.ok && destination.ok);
  S3DOpenGLBufferedRenderer from(rig.producer), to(rig.producer);
  from.AttachTargetImage(&source.image, nullptr, nullptr);
  from.FillClearTarget(0xFFFF0000u, 0);
  from.Finish();
  to.AttachTargetImage(&destination.image, nullptr, nullptr);
  to.FillClearTarget(0xFF0000FFu, 0);
  to.Finish();
  ASSERT_EQ(to.AttachRenderDevice(&refusing), 0);
  EXPECT_EQ(to.CopyBufferFrom(&from, 1, 0, 0, nullptr), 1);
  ASSERT_EQ(to.AttachRenderDevice(rig.producer), 0);
  EXPECT_EQ(to.FillRectangle(0, 0, 2, 2, 0xFF00FF00u, 0, 0.0), 0);
  EXPECT_EQ(to.Finish(), 0);
  to.DetachTargetImage();
  from.DetachTargetImage();
  EXPECT_TRUE(RendererColourNear(destination.At(1, 1), 0x00FF00));
  EXPECT_TRUE(RendererColourNear(destination.At(8, 8), 0x0000FF)) << "the refused copy ran after all";
}

TEST(BufferedRendererGL, RendererOutlivesNoPostedFlush) {
  gltest::Rig rig;
  RendererImage target(8, 8);
  ASSERT_TRUE(target.ok);
  BufferedGate gate;
  {
    S3DOpenGLBufferedRenderer renderer(rig.producer);
    renderer.AttachTargetImage(&target.image, nullptr, nullptr);
    gate.Hold(rig.window);
    renderer.FillRectangle(0, 0, 2, 2, 0xFFFFFFFFu, 0, 0.0);
    renderer.Flush();
  }
  // The flush queued behind the gate runs after the renderer went and finds nothing to do.
  gate.Open();
  rig.window->Drain();
  SUCCEED();
}

}  // namespace

// A program freeing the target on the recording thread after a flush handed it to the GL side:
// both sides let go of it, and the renderer draws into the next target it is given.
TEST(BufferedRendererGL, ATargetThatEndsAfterAFlushIsLetGoOnBothSides) {
  gltest::Rig rig;
  RendererImage next(8, 8);
  ASSERT_TRUE(next.ok);
  S3DOpenGLBufferedRenderer renderer(rig.producer);
  auto target = std::make_unique<MovenaGL::MGLSmartImage>();
  MovenaGL::MGLImageBufferInfo info{};
  info.format = MovenaGL::formatARGB;
  info.depth = 32;
  info.width = info.height = 8;
  ASSERT_EQ(target->CreateBuffer(&info, 0, 1, 0), 0);
  renderer.AttachTargetImage(target.get(), nullptr, nullptr);
  renderer.FillRectangle(0, 0, 8, 8, 0xFFFFFFFFu, MovenaGL::paintOrderNoCare, 0.0);
  renderer.Flush();
  rig.window->Drain();
  target.reset();
  ASSERT_EQ(renderer.GetTargetImage(), nullptr);
  renderer.FillRectangle(0, 0, 8, 8, 0xFFFFFFFFu, MovenaGL::paintOrderNoCare, 0.0);
  renderer.Flush();
  rig.window->Drain();
  renderer.Finish();
  renderer.AttachTargetImage(&next.image, nullptr, nullptr);
  renderer.FillRectangle(4, 4, 2, 2, 0xFFFFFFFFu, MovenaGL::paintOrderNoCare, 0.0);
  renderer.Finish();
  renderer.DetachTargetImage();
  EXPECT_TRUE(RendererColourNear(next.At(5, 5), 0xFFFFFF));
  EXPECT_TRUE(RendererColourNear(next.At(1, 1), 0));
}

namespace {

std::unique_ptr<MovenaGL::MGLSmartImage> NewSmartTarget() {
  auto image = std::make_unique<MovenaGL::MGLSmartImage>();
  MovenaGL::MGLImageBufferInfo info{};
  info.format = MovenaGL::formatARGB;
  info.depth = 32;
  info.width = info.height = 8;
  EXPECT_EQ(image->CreateBuffer(&info, 0, 1, 0), 0);
  return image;
}

}  // namespace

// A further target or a stereo eye that ends on the recording thread after the GL side took it
// over, while a flush waits for the GL thread: the flush hands the GL side nothing of it (it
// reached the freed image before), and the renderer goes on drawing into its main target.
TEST(BufferedRendererGL, FurtherTargetsAndEyesThatEndBeforeAQueuedFlushReachNothing) {
  const struct Row {
    const char *name;
    bool eye;  // the left eye of a stereo pair, else the first further target
  } rows[] = {{"further target", false}, {"left eye", true}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    gltest::Rig rig;
    RendererImage main(8, 8);
    ASSERT_TRUE(main.ok);
    S3DOpenGLBufferedRenderer renderer(rig.producer);
    auto ending = NewSmartTarget();
    MovenaGL::MGLImageObject *const extra[1] = {ending.get()};
    MovenaGL::MGLImageObject *const eyes[2] = {&main.image, ending.get()};
    MovenaGL::MGLImageObject *const noDepth[2] = {nullptr, nullptr};
    ASSERT_EQ(renderer.AttachTargetImage(&main.image, nullptr, nullptr), 0);
    if (row.eye) {
      renderer.SetStereoTargets(true, eyes, noDepth);
      renderer.SelectParallaxView(MovenaGL::stereoViewRight);
    } else {
      ASSERT_EQ(renderer.AttachMultiTargetImages(extra, 1), 0);
    }
    renderer.FillRectangle(0, 0, 8, 8, 0xFF0000FFu, MovenaGL::paintOrderNoCare, 0.0);
    renderer.Flush();
    rig.window->Drain();
    BufferedGate gate;
    gate.Hold(rig.window);
    renderer.FillRectangle(0, 0, 4, 4, 0xFFFFFFFFu, MovenaGL::paintOrderNoCare, 0.0);
    renderer.Flush();
    ending.reset();
    gate.Open();
    rig.window->Drain();
    MovenaGL::S3DOpenGLDirectlyRenderer &direct = renderer.GetDirectRenderer();
    if (row.eye) {
      EXPECT_EQ(direct.StereoTarget(1), nullptr);
      EXPECT_EQ(direct.StereoTarget(0), &main.image);
    } else {
      uint64_t count = 0;
      MovenaGL::MGLImageObject **named = direct.GetMultiTargetImages(&count);
      ASSERT_EQ(count, 1u);
      EXPECT_EQ(named[0], nullptr);
    }
    renderer.Finish();
    renderer.DetachTargetImage();
    EXPECT_TRUE(RendererColourNear(main.At(1, 1), 0xFFFFFF));
    EXPECT_TRUE(RendererColourNear(main.At(6, 6), 0x0000FF));
  }
}

// Targets ending on the recording thread while the flush just posted may be replaying them on
// the GL thread: the end waits for the replay, the GL side lets go of them between replays, and
// the renderer draws into the next target it is given. (Run under ThreadSanitizer too.)
TEST(BufferedRendererGL, TargetsEndingDuringAFlushAreLetGoOfBetweenReplays) {
  gltest::Rig rig;
  S3DOpenGLBufferedRenderer renderer(rig.producer);
  for (int round = 0; round < 40; ++round) {
    auto target = NewSmartTarget();
    auto extra = NewSmartTarget();
    MovenaGL::MGLImageObject *const further[1] = {extra.get()};
    ASSERT_EQ(renderer.AttachTargetImage(target.get(), nullptr, nullptr), 0);
    ASSERT_EQ(renderer.AttachMultiTargetImages(further, 1), 0);
    renderer.FillRectangle(0, 0, 8, 8, 0xFF00FF00u, MovenaGL::paintOrderNoCare, 0.0);
    renderer.Flush();
    // The further target first (the renderer still draws), the main one on odd rounds first.
    if (round % 2 == 0) {
      extra.reset();
      renderer.FillRectangle(0, 0, 2, 2, 0xFFFF0000u, MovenaGL::paintOrderNoCare, 0.0);
      renderer.Flush();
      target.reset();
    } else {
      target.reset();
      extra.reset();
    }
    ASSERT_EQ(renderer.GetTargetImage(), nullptr);
  }
  renderer.Finish();
  RendererImage next(8, 8);
  ASSERT_TRUE(next.ok);
  ASSERT_EQ(renderer.AttachTargetImage(&next.image, nullptr, nullptr), 0);
  renderer.FillRectangle(4, 4, 2, 2, 0xFFFFFFFFu, MovenaGL::paintOrderNoCare, 0.0);
  renderer.Finish();
  renderer.DetachTargetImage();
  EXPECT_TRUE(RendererColourNear(next.At(5, 5), 0xFFFFFF));
  EXPECT_TRUE(RendererColourNear(next.At(1, 1), 0));
}

// Materials ending on the recording thread while the flush just posted may be replaying the
// records naming them: the end waits for the replay, the records then name none, and a frame
// drawn with a live material afterwards shows it. (Run under ThreadSanitizer too.)
TEST(BufferedRendererGL, MaterialsEndingDuringAFlushAreWaitedFor) {
  gltest::Rig rig;
  RendererImage target(16, 16);
  ASSERT_TRUE(target.ok);
  S3DOpenGLBufferedRenderer renderer(rig.producer);
  ASSERT_EQ(renderer.AttachTargetImage(&target.image, nullptr, nullptr), 0);
  const float screen[3] = {8, 8, 64};
  renderer.SetProjectionScreen(screen, 1.0, 1.0);
  renderer.SetShadingFlag(0);
  // A square over the whole target at depth 64; a black base and the add colour as the pixel.
  const float corners[4][2] = {{-10, -10}, {10, -10}, {-10, 10}, {10, 10}};
  float positions[16];
  for (int k = 0; k < 4; ++k) {
    positions[4 * k] = corners[k][0] * 64 / 8;
    positions[4 * k + 1] = corners[k][1] * 64 / 8;
    positions[4 * k + 2] = 64;
    positions[4 * k + 3] = 0;
  }
  const auto draw = [&](MovenaGL::S3DMaterial *material, uint32_t colour) {
    uint32_t colours[8];
    for (int k = 0; k < 4; ++k) colours[2 * k] = 0, colours[2 * k + 1] = colour;
    renderer.Begin3DRenderer(0);
    renderer.AddTriangleStrip(material, 0, 2, positions, nullptr, nullptr, colours);
    renderer.End3DRenderer(0);
  };
  for (int round = 0; round < 40; ++round) {
    auto material = std::make_unique<MovenaGL::S3DMaterial>();
    software_test::MakeFlatMaterial(material.get());
    draw(material.get(), 0x20C040);
    renderer.Flush();
    material.reset();
  }
  renderer.Finish();
  MovenaGL::S3DMaterial live;
  software_test::MakeFlatMaterial(&live);
  draw(&live, 0xE02060);
  renderer.Finish();
  renderer.DetachTargetImage();
  EXPECT_TRUE(RendererColourNear(target.At(8, 8), 0xE02060));
}
