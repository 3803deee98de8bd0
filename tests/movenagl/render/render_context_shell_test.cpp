/*
 * Checks how S3DRenderContext forwards calls to an inner context and how S3DHybridRenderContext
 * routes them either to a paint buffer or to an inner context. The inner context records its
 * calls, so its call list and its target tell which engine was reached, while pixels read back
 * from memory images show what the paint buffer did. Callers pass MGLImage handles and the inner
 * context receives the image object behind them, so the tests compare at both levels. A memory
 * target moves to the inner context at Begin3DRenderer and back at End3DRenderer, which makes the
 * order of calls part of each expectation.
 */
#include <SDL3/SDL_log.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/opengl/device/s3d_render_device.h"
#include "common/movenagl/paint/mgl_paint_buffer.h"
#include "common/movenagl/render/context/s3d_hybrid_render_context.h"
#include "common/movenagl/render/context/s3d_render_buffered_context.h"
#include "tests/movenagl/render/recording_context.h"
#include "tests/support/stub_render_device.h"

namespace {

using MovenaGL::MGLImage;
using MovenaGL::MGLRect;
using MovenaGL::S3DHybridRenderContext;
using MovenaGL::S3DRenderContext;
using render_test::RecordingContext;

// Gives the image a 32-bit ARGB buffer. ShellPixel depends on that depth, because it steps four
// bytes for each pixel.
void MakeShellImage(MGLImage *image, uint32_t width, uint32_t height) {
  MovenaGL::MGLImageBufferInfo info{};
  info.format = MovenaGL::formatARGB;
  info.depth = 32;
  info.width = width;
  info.height = height;
  image->CreateBuffer(&info, 0, 1, 0);
}

// Reads one pixel through a buffer lock and returns it as a 32-bit value, or 0 when the lock
// yields no pixels. Drawing has to be finished first, so callers run Finish on the hybrid before
// reading.
uint32_t ShellPixel(MGLImage *image, uint32_t x, uint32_t y) {
  MovenaGL::MGLImageBufferInfo info{};
  auto *pixels = static_cast<uint8_t *>(image->LockBuffer(&info, 1, nullptr));
  uint32_t value = 0;
  // Rows are pitchLine bytes apart, which need not equal 4 * width: pixel (5, 5) lies at 5 *
  // pitchLine + 20. Copying the bytes avoids reading them through a pointer of another type.
  if (pixels != nullptr) std::memcpy(&value, pixels + y * info.pitchLine + 4 * x, 4);
  image->UnlockBuffer(1);
  return value;
}

// Collects the log lines written while it lives.
class ShellLogCapture {
 public:
  // The previous function and its data are fetched before they are replaced, since the destructor
  // has to put both back. SDL keeps the address of this object as user data, so it must stay where
  // it is while the capture lasts.
  ShellLogCapture() {
    SDL_GetLogOutputFunction(&previous_, &previousData_);
    SDL_SetLogOutputFunction(&ShellLogCapture::Write, this);
  }
  ~ShellLogCapture() { SDL_SetLogOutputFunction(previous_, previousData_); }
  std::vector<std::string> lines;

 private:
  // SDL calls a plain function pointer, so this is static and finds its object through the user
  // data. Category and priority are dropped; only the text is kept.
  static void Write(void *self, int, SDL_LogPriority, const char *message) {
    static_cast<ShellLogCapture *>(self)->lines.push_back(message);
  }
  SDL_LogOutputFunction previous_ = nullptr;
  void *previousData_ = nullptr;
};

// An image whose pixels count as living only on the device.
class DeviceOnlyImage : public MGLImage {
 public:
  // Only the reported flags change. MakeShellImage can still give the image an ordinary buffer, so
  // device routing can be tested without a graphics device.
  uint64_t GetBufferFlags() override { return MGLImage::GetBufferFlags() | MovenaGL::bufferOnDeviceOnly; }
};

// A device that hands out recording contexts, or none.
class ShellDevice : public test_support::StubRenderDevice {
 public:
  // Tests switch this between calls to make the same device succeed or fail at giving a renderer.
  bool gives = true;
  MovenaGL::S3DRenderContextInterface *NewRenderer() override { return gives ? new RecordingContext : nullptr; }
};

TEST(RenderContextShell, ForwardsAndTranslatesImageHandles) {
  RecordingContext inner;
  S3DRenderContext handle(&inner);
  MGLImage image;
  MakeShellImage(&image, 8, 8);
  EXPECT_EQ(handle.AttachTargetImage(&image, nullptr, nullptr), 0);
  EXPECT_EQ(handle.GetTargetImage(), &image);
  // The handle remembers the MGLImage it was given, but the inner context holds the image object
  // behind it.
  EXPECT_EQ(inner.GetTargetImage(), image.GetImageObject());
  handle.DetachTargetImage();
  // After a detach the handle still returns a non-null image, one of its own with no object behind
  // it. Callers therefore test GetImageObject, not the returned pointer, to see whether there is a
  // target.
  MovenaGL::MGLImageObject *shown = handle.GetTargetImage();
  ASSERT_NE(shown, nullptr);
  EXPECT_NE(shown, &image);
  EXPECT_EQ(shown->GetImageObject(), nullptr);
  handle.AttachTargetImage(&image, nullptr, nullptr);
  inner.AttachTargetImage(image.GetImageObject(), nullptr, nullptr);
  handle.DetachTargetImage();
  // This target is set on the inner context directly, after the handle has dropped its own. The
  // handle must then show what the inner context holds, so only the image objects can be compared.
  inner.AttachTargetImage(image.GetImageObject(), nullptr, nullptr);
  EXPECT_EQ(handle.GetTargetImage()->GetImageObject(), image.GetImageObject());

  const double m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, p[3] = {1, 2, 3};
  EXPECT_EQ(handle.SetCamera(m, p), 0);
  EXPECT_EQ(inner.position[2], 3);
  EXPECT_EQ(handle.FillRectangle(0, 0, 1, 1, 0xFFFFFFFF, 0, 0), 0);
  EXPECT_EQ(inner.calls.back(), "fill");
  // Casts reach the inner renderer.
  EXPECT_TRUE(handle.IsKindOf(BSL_RUNTIME_CLASS(S3DRenderContext)));
  EXPECT_TRUE(handle.IsKindOf(BSL_RUNTIME_CLASS(MovenaGL::S3DRenderParameterContext)));
  EXPECT_FALSE(handle.IsKindOf(BSL_RUNTIME_CLASS(MovenaGL::S3DRenderBufferedContext)));
  EXPECT_EQ(handle.DynamicCast(BSL_RUNTIME_CLASS(MovenaGL::S3DRenderParameterContext)),
            static_cast<void *>(static_cast<MovenaGL::S3DRenderParameterContext *>(&inner)));
  EXPECT_EQ(handle.DynamicCast(BSL_RUNTIME_CLASS(MovenaGL::S3DRenderBufferedContext)), nullptr);
  // A request for the handle's own class is answered by the handle itself. The inner object is
  // returned only for classes that it provides, as in the parameter context cast above.
  EXPECT_EQ(handle.DynamicCast(BSL_RUNTIME_CLASS(S3DRenderContext)), static_cast<void *>(&handle));
}

TEST(RenderContextShell, TracesImagesWithoutObjects) {
  RecordingContext inner;
  S3DRenderContext handle(&inner);
  MGLImage empty;  // no buffer, no object
  MovenaGL::MGLPaintParam param{};
  // A mesh of one by one cells has four corners, each with an x and a y, hence eight floats.
  const float grid[8] = {0, 0, 1, 0, 0, 1, 1, 1};
  // Declared after the contexts and the image, so it is destroyed first and the earlier log
  // function is back before they go.
  ShellLogCapture log;
  EXPECT_EQ(handle.DrawImage(&param, &empty, nullptr), 1);
  handle.DrawMesh(grid, nullptr, 1, 1, &param, &empty, nullptr);
  // Target and z buffer are translated separately, target first, so this one call adds two lines
  // to the log.
  handle.AttachTargetImage(&empty, &empty, nullptr);
  // The log layer takes the trailing line feed off each trace.
  EXPECT_EQ(log.lines, (std::vector<std::string>{
                           "failed to GetImageObject at S3DRenderContext::DrawImage",
                           "failed to GetImageObjectat S3DRenderContext::DrawMesh",
                           "failed to GetImageObject for target at S3DRenderContext::AttachTargetImage",
                           "failed to GetImageObject for z buffer at S3DRenderContext::AttachTargetImage",
                       }));
  EXPECT_TRUE(inner.drawn.empty());

  // The hybrid's own route to its inner context names itself differently.
  auto *hybridInner = new RecordingContext;
  // With no paint buffer the hybrid sends its drawing to the inner context, which is the route
  // whose messages are wanted here.
  S3DHybridRenderContext hybrid(hybridInner, true, nullptr);
  log.lines.clear();
  EXPECT_EQ(hybrid.DrawImage(&param, &empty, nullptr), 1);
  hybrid.AttachTargetImage(&empty, &empty, nullptr);
  EXPECT_EQ(log.lines, (std::vector<std::string>{
                           "failed to GetImageObject at MGLRenderContext::DrawImage",
                           "failed to GetImageObject for target at MGLRenderContext::AttachTargetImage",
                           "failed to GetImageObject for z buffer at MGLRenderContext::AttachTargetImage",
                       }));
  EXPECT_TRUE(hybridInner->drawn.empty());
}

// With a null inner context, the calls that return a status give 1 and the queries give zero, null
// or false. GetTargetImage is the exception: it still returns an image that can be dereferenced.
TEST(RenderContextShell, WithoutInnerEverythingIsRefused) {
  S3DRenderContext handle(nullptr);
  const double m[9] = {}, p[3] = {};
  EXPECT_EQ(handle.FillRectangle(0, 0, 1, 1, 1, 0, 0), 1);
  EXPECT_EQ(handle.SetCamera(m, p), 1);
  EXPECT_EQ(handle.Flush(), 1);
  EXPECT_EQ(handle.GetShadingFlag(), 0u);
  EXPECT_EQ(handle.GetRenderDeviceObject(), nullptr);
  EXPECT_FALSE(handle.IsKindOf(BSL_RUNTIME_CLASS(MovenaGL::S3DRenderParameterContext)));
  EXPECT_EQ(handle.DynamicCast(BSL_RUNTIME_CLASS(MovenaGL::S3DRenderParameterContext)), nullptr);
  EXPECT_EQ(handle.GetTargetImage()->GetImageObject(), nullptr);
  // These two return nothing to check; the test is that they come back without touching the
  // missing inner context.
  handle.FillClearTarget(0, 0);
  handle.SetPaintFlags(3);
}

TEST(RenderContextShell, AttachRenderDeviceKeepsTheOldInnerUntilANewOneExists) {
  ShellDevice device;
  S3DRenderContext handle(nullptr);
  device.gives = false;
  EXPECT_EQ(handle.AttachRenderDevice(&device), 1);
  EXPECT_EQ(handle.GetInnerContext(), nullptr);
  device.gives = true;
  EXPECT_EQ(handle.AttachRenderDevice(&device), 0);
  // Kept to show by address, after the failed attach below, that the inner context was not
  // replaced.
  MovenaGL::S3DRenderContextInterface *first = handle.GetInnerContext();
  ASSERT_NE(first, nullptr);
  // The recording inner context cannot take a device: a new renderer replaces it, unless the
  // device has none to give.
  device.gives = false;
  EXPECT_EQ(handle.AttachRenderDevice(&device), 1);
  EXPECT_EQ(handle.GetInnerContext(), first);
  device.gives = true;
  EXPECT_EQ(handle.AttachRenderDevice(&device), 0);
  // Only non-null is checked, as the object behind the earlier pointer may be gone after a
  // successful replacement.
  EXPECT_NE(handle.GetInnerContext(), nullptr);
  EXPECT_EQ(handle.AttachRenderDevice(nullptr), 1);
}

TEST(HybridRenderContext, MemoryTargetMovesBetweenEngines) {
  // The image outlives the context that paints into it.
  MGLImage image;
  MakeShellImage(&image, 16, 16);
  auto *inner = new RecordingContext;
  S3DHybridRenderContext hybrid(inner, true, new MovenaGL::MGLPaintBuffer);
  // Position, then size: the view covers pixels 2 to 11 on both axes. Pixel (5, 5) is therefore
  // painted and pixel (0, 0) is clipped, although the fill spans the whole image.
  const MGLRect view{2, 2, 10, 10};
  ASSERT_EQ(hybrid.AttachTargetImage(&image, nullptr, &view), 0);
  EXPECT_FALSE(hybrid.IsDeviceTarget());
  EXPECT_EQ(hybrid.FillRectangle(0, 0, 16, 16, 0xFFFF0000, 0, 0), 0);
  hybrid.Finish();
  EXPECT_EQ(ShellPixel(&image, 5, 5), 0xFFFF0000u);
  EXPECT_EQ(ShellPixel(&image, 0, 0), 0u);
  // The paint buffer did all the work so far; not even the attach was recorded by the inner
  // context.
  EXPECT_EQ(inner->calls.size(), 0u);

  // Entering 3D hands both target and viewport to the inner context and takes the target from the
  // paint buffer, so the two engines do not hold it at once.
  hybrid.Begin3DRenderer(0);
  EXPECT_TRUE(hybrid.IsIn3D());
  EXPECT_EQ(inner->GetTargetImage(), image.GetImageObject());
  MGLRect innerView{};
  inner->GetViewPort(&innerView);
  EXPECT_EQ(innerView.x, 2);
  EXPECT_EQ(innerView.width, 10);
  EXPECT_EQ(hybrid.GetPaintBuffer()->GetTargetImage(), nullptr);
  hybrid.FillRectangle(0, 0, 16, 16, 0xFF00FF00, 0, 0);
  EXPECT_EQ(inner->calls.back(), "fill");

  hybrid.End3DRenderer(0);
  EXPECT_FALSE(hybrid.IsIn3D());
  EXPECT_EQ(inner->GetTargetImage(), nullptr);
  // The paint buffer gets back the same MGLImage handle, not merely one with the same image
  // object.
  EXPECT_EQ(hybrid.GetPaintBuffer()->GetTargetImage(), &image);
  MGLRect paintView{};
  hybrid.GetViewPort(&paintView);
  EXPECT_EQ(paintView.x, 2);
  EXPECT_EQ(paintView.height, 10);
  // The count is taken after End3DRenderer, so whatever the switch itself recorded does not
  // disturb the comparison.
  const size_t before = inner->calls.size();
  hybrid.FillRectangle(0, 0, 16, 16, 0xFF0000FF, 0, 0);
  hybrid.Finish();
  EXPECT_EQ(inner->calls.size(), before);
  EXPECT_EQ(ShellPixel(&image, 5, 5), 0xFF0000FFu);

  // Transformations go to both engines; the current affine is the inner one's.
  hybrid.SetTransformation(MovenaGL::MGLAffine{1, 0, 0, 1, 4, 5}, 0);
  MovenaGL::MGLAffine a{};
  hybrid.CurrentAffine(&a);
  EXPECT_EQ(a.a13, 4);
  hybrid.GetPaintBuffer()->CurrentAffine(&a);
  EXPECT_EQ(a.a23, 5);
  EXPECT_TRUE(hybrid.IsKindOf(BSL_RUNTIME_CLASS(MovenaGL::MGLPaintBuffer)));
}

// Drawing stays with the inner context only when the target is on the device and the depth image,
// if there is one, is too. A depth image in memory sends even a device target to the paint buffer.
TEST(HybridRenderContext, DeviceOnlyTargetsStayWithTheInnerContext) {
  struct DeviceRow {
    const char *name;
    bool depth, depthOnDevice;
    bool deviceTarget;
  } rows[] = {{"device target, no depth", false, false, true},
              {"device target and depth", true, true, true},
              {"memory depth", true, false, false}};
  for (const auto &row : rows) {
    DeviceOnlyImage target, deviceDepth;
    MGLImage memoryDepth;
    MakeShellImage(&target, 8, 8);
    MakeShellImage(&deviceDepth, 8, 8);
    MakeShellImage(&memoryDepth, 8, 8);
    auto *inner = new RecordingContext;
    S3DHybridRenderContext hybrid(inner, true, new MovenaGL::MGLPaintBuffer);
    MovenaGL::MGLImageObject *depth = !row.depth ? nullptr : row.depthOnDevice ? &deviceDepth : &memoryDepth;
    hybrid.AttachTargetImage(&target, depth, nullptr);
    EXPECT_EQ(hybrid.IsDeviceTarget(), row.deviceTarget) << row.name;
    hybrid.FillRectangle(0, 0, 2, 2, 0xFFFFFFFF, 0, 0);
    // The emptiness test comes first because back() on an empty vector is undefined, and in the
    // memory depth row the inner context may have recorded nothing.
    EXPECT_EQ(!inner->calls.empty() && inner->calls.back() == "fill", row.deviceTarget) << row.name;
    if (row.deviceTarget) {
      // The inner context already owns a device target, so Begin3DRenderer has nothing to move and
      // IsIn3D stays false. The matching End3DRenderer must likewise leave the target where it is.
      hybrid.Begin3DRenderer(0);
      EXPECT_FALSE(hybrid.IsIn3D()) << row.name;
      hybrid.End3DRenderer(0);
      EXPECT_EQ(inner->GetTargetImage(), target.GetImageObject()) << row.name;
    }
  }
  // Without a paint buffer the hybrid is a plain handle.
  MGLImage image;
  MakeShellImage(&image, 8, 8);
  auto *inner = new RecordingContext;
  S3DHybridRenderContext plain(inner, true, nullptr);
  plain.AttachTargetImage(&image, nullptr, nullptr);
  plain.FillRectangle(0, 0, 2, 2, 0xFFFFFFFF, 0, 0);
  EXPECT_EQ(inner->calls.back(), "fill");
}

}  // namespace

namespace {

// The targets the hybrid shows and detaches are those of the engine it routes to at the time:
// the paint buffer in 2D, the inner context between Begin3DRenderer and End3DRenderer.
TEST(HybridRenderContext, TargetsAndDetachFollowTheRoutedEngine) {
  MGLImage image, depth;
  MakeShellImage(&image, 16, 16);
  MakeShellImage(&depth, 16, 16);
  auto *inner = new RecordingContext;
  S3DHybridRenderContext hybrid(inner, true, new MovenaGL::MGLPaintBuffer);
  const MGLRect view{1, 1, 8, 8};
  ASSERT_EQ(hybrid.AttachTargetImage(&image, &depth, &view), 0);
  EXPECT_EQ(hybrid.GetTargetImage(), &image);
  EXPECT_EQ(hybrid.GetTargetZBuffer(), &depth);
  hybrid.DetachTargetImage();
  EXPECT_EQ(hybrid.GetPaintBuffer()->GetTargetImage(), nullptr);
  MovenaGL::MGLImageObject *shown = hybrid.GetTargetImage();
  ASSERT_NE(shown, nullptr);
  EXPECT_NE(shown, &image);
  EXPECT_EQ(shown->GetImageObject(), nullptr);
  // What the routed engine holds shows through the hybrid's own handles.
  hybrid.GetPaintBuffer()->AttachTargetImage(&image, &depth, nullptr);
  EXPECT_EQ(hybrid.GetTargetImage()->GetImageObject(), image.GetImageObject());
  EXPECT_EQ(hybrid.GetTargetZBuffer()->GetImageObject(), depth.GetImageObject());
  // The paint buffer is emptied again so that the next attach through the hybrid starts without a
  // target.
  hybrid.GetPaintBuffer()->DetachTargetImage();

  // In 3D a detach leaves the paint buffer alone and takes the target from the inner context.
  ASSERT_EQ(hybrid.AttachTargetImage(&image, nullptr, &view), 0);
  hybrid.Begin3DRenderer(0);
  EXPECT_EQ(inner->GetTargetImage(), image.GetImageObject());
  EXPECT_EQ(hybrid.GetTargetZBuffer()->GetImageObject(), nullptr) << "the inner context has no depth image";
  hybrid.DetachTargetImage();
  EXPECT_EQ(inner->GetTargetImage(), nullptr);
  // Again set behind the hybrid's back, this time on the inner context, because that is the routed
  // engine during 3D.
  inner->AttachTargetImage(image.GetImageObject(), depth.GetImageObject(), nullptr);
  EXPECT_EQ(hybrid.GetTargetImage()->GetImageObject(), image.GetImageObject()) << "the inner context's, in 3D";
  EXPECT_EQ(hybrid.GetTargetZBuffer()->GetImageObject(), depth.GetImageObject());
  // Removed before End3DRenderer, which would otherwise find a target to return to the paint
  // buffer.
  inner->DetachTargetImage();
  hybrid.End3DRenderer(0);
  EXPECT_EQ(hybrid.GetPaintBuffer()->GetTargetImage(), nullptr) << "nothing was left to hand back";

  // Appended transformations reach both engines.
  hybrid.AppendTransformation(MovenaGL::MGLAffine{1, 0, 0, 1, 3, 4}, 0);
  MovenaGL::MGLAffine a{};
  hybrid.CurrentAffine(&a);
  EXPECT_EQ(a.a13, 3);
  hybrid.GetPaintBuffer()->CurrentAffine(&a);
  EXPECT_EQ(a.a23, 4);
  EXPECT_EQ(hybrid.DynamicCast(BSL_RUNTIME_CLASS(S3DHybridRenderContext)), static_cast<void *>(&hybrid));
  // The hybrid answers for its own class and also for the paint buffer's, so callers can reach
  // that engine by a cast.
  EXPECT_NE(hybrid.DynamicCast(BSL_RUNTIME_CLASS(MovenaGL::MGLPaintBuffer)), nullptr);
}

}  // namespace
