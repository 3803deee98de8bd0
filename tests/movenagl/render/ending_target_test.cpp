// A program may free the image a context draws into (or its z-buffer) while the context still
// has it attached. Every kind of context then lets go of it before the image's pixels go: it
// names it no more, its draws, flushes and detaches touch nothing of it, and it draws into the
// next target it is given.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/image/mgl_image_end_watch.h"
#include "common/movenagl/image/mgl_multi_image.h"
#include "common/movenagl/paint/mgl_paint_buffer.h"
#include "common/movenagl/paint/mgl_paint_context.h"
#include "common/movenagl/render/context/s3d_hybrid_render_context.h"
#include "common/movenagl/render/software/s3d_software_buffered_renderer.h"
#include "common/movenagl/render/software/s3d_software_renderer.h"
#include "tests/movenagl/render/software_test_support.h"

namespace {

using MovenaGL::MGLImageObject;
using MovenaGL::MGLPaintContextInterface;
using software_test::SoftImage;

std::unique_ptr<SoftImage> NewTarget() { return std::make_unique<SoftImage>(8, 8, MovenaGL::formatARGB, 0); }
std::unique_ptr<SoftImage> NewZBuffer() { return std::make_unique<SoftImage>(8, 8, MovenaGL::formatZ, 0); }

// A handle names an image through its object: a handle over nothing names none.
bool Names(MGLImageObject *image) { return image != nullptr && image->GetImageObject() != nullptr; }

struct Holder {
  const char *name;
  std::function<MGLPaintContextInterface *()> make;
  bool in3D;  // the image ends between Begin3DRenderer and End3DRenderer
};

std::vector<Holder> Holders() {
  using namespace MovenaGL;
  // The software renderer is a paint buffer and a 3D context: it is reached as the latter.
  const auto renderer = []() -> S3DRenderContextInterface * { return new S3DSoftwareRenderer; };
  const auto hybrid = [renderer]() -> MGLPaintContextInterface * {
    return new S3DHybridRenderContext(renderer(), true, new MGLPaintBuffer);
  };
  return {
      {"paint buffer", []() -> MGLPaintContextInterface * { return static_cast<MGLPaintParameterContext *>(new MGLPaintBuffer); }, false},
      {"paint context", []() -> MGLPaintContextInterface * { return new MGLPaintContext; }, false},
      {"software renderer", renderer, false},
      {"buffered software renderer", []() -> MGLPaintContextInterface * { return new S3DSoftwareBufferedRenderer; }, false},
      {"render context handle",
       [renderer]() -> MGLPaintContextInterface * {
         auto *handle = new S3DRenderContext(nullptr);
         handle->AttachContext(renderer());
         return handle;
       },
       false},
      {"hybrid context, 2D", hybrid, false},
      {"hybrid context, 3D", hybrid, true},
  };
}

void Begin(MGLPaintContextInterface *context, bool in3D) {
  if (in3D) static_cast<MovenaGL::S3DRenderContextInterface *>(context)->Begin3DRenderer(0);
}
void End(MGLPaintContextInterface *context, bool in3D) {
  if (in3D) static_cast<MovenaGL::S3DRenderContextInterface *>(context)->End3DRenderer(0);
}

// Draws, flushes and detaches after the end, then paints a fresh target.
void CarryOn(MGLPaintContextInterface *context, const Holder &holder) {
  context->FillRectangle(0, 0, 8, 8, 0xFF00FF00u, 0, 0);
  context->Flush();
  End(context, holder.in3D);
  context->Finish();
  context->DetachTargetImage();
  const auto fresh = NewTarget();
  ASSERT_EQ(context->AttachTargetImage(&fresh->image, nullptr, nullptr), 0);
  EXPECT_EQ(context->FillRectangle(0, 0, 8, 8, 0xFF0000FFu, 0, 0), 0);
  context->Finish();
  context->DetachTargetImage();
  EXPECT_EQ(fresh->At(3, 3), 0xFF0000FFu);
}

TEST(EndingTarget, EveryContextLetsGoOfATargetThatEnds) {
  software_test::EnsureSoftwareLocks();
  for (const Holder &holder : Holders()) {
    SCOPED_TRACE(holder.name);
    std::unique_ptr<MGLPaintContextInterface> context(holder.make());
    auto target = NewTarget();
    ASSERT_EQ(context->AttachTargetImage(&target->image, nullptr, nullptr), 0);
    EXPECT_EQ(context->FillRectangle(0, 0, 8, 8, 0xFFFF0000u, 0, 0), 0);
    context->Flush();
    EXPECT_EQ(target->At(1, 1), 0xFFFF0000u);
    Begin(context.get(), holder.in3D);
    ASSERT_TRUE(Names(context->GetTargetImage()));
    target.reset();
    // Checked first: a context still naming the image would read it below.
    ASSERT_FALSE(Names(context->GetTargetImage()));
    CarryOn(context.get(), holder);
  }
}

TEST(EndingTarget, AZBufferThatEndsDetachesTheContext) {
  software_test::EnsureSoftwareLocks();
  for (const Holder &holder : Holders()) {
    SCOPED_TRACE(holder.name);
    std::unique_ptr<MGLPaintContextInterface> context(holder.make());
    const auto target = NewTarget();
    auto z = NewZBuffer();
    ASSERT_EQ(context->AttachTargetImage(&target->image, &z->image, nullptr), 0);
    Begin(context.get(), holder.in3D);
    ASSERT_TRUE(Names(context->GetTargetZBuffer()));
    z.reset();
    ASSERT_FALSE(Names(context->GetTargetZBuffer()));
    // The target stays the program's and keeps what was painted; nothing more reaches it.
    EXPECT_FALSE(Names(context->GetTargetImage()));
    CarryOn(context.get(), holder);
    EXPECT_EQ(target->At(3, 3), 0u);
  }
}

// An image of several frames tells its watches while its frames are still there.
TEST(EndingTarget, AnImageOfFramesIsWholeWhenItsWatchesAreTold) {
  software_test::EnsureSoftwareLocks();
  auto image = std::make_unique<MovenaGL::MGLMultiImage>();
  MovenaGL::MGLImageBufferInfo info{};
  info.format = MovenaGL::formatARGB;
  info.depth = 32;
  info.width = 4;
  info.height = 4;
  ASSERT_EQ(image->CreateBuffer(&info, 0, 3, 300), 0);
  struct Seen {
    MGLImageObject *image = nullptr;
    int64_t frames = -1;
  } seen{image.get()};
  MovenaGL::MGLImageEndWatch watch(&seen, [](void *owner, MovenaGL::MGLImageEndWatch *) {
    auto *s = static_cast<Seen *>(owner);
    s->frames = s->image->GetFrameCount();
  });
  watch = image.get();
  image.reset();
  EXPECT_EQ(seen.frames, 3);
  EXPECT_EQ(watch.Get(), nullptr);
}

// A view of a larger image, painted into and freed: the painter lets go of the root's pixels with
// it, so that later paints reach the root no more; the root can be painted again.
TEST(EndingTarget, AViewThatEndsLeavesItsRootWhole) {
  software_test::EnsureSoftwareLocks();
  SoftImage root(8, 8);
  const MovenaGL::MGLRect part{2, 2, 4, 4};
  std::unique_ptr<MGLImageObject> view(root.image.NewReference(&part, -1, 0));
  ASSERT_NE(view, nullptr);
  MovenaGL::MGLPaintBuffer paint;
  ASSERT_EQ(paint.AttachTargetImage(view.get(), nullptr, nullptr), 0);
  paint.FillRectangle(0, 0, 8, 8, 0xFFFF0000u, 0, 0);
  view.reset();
  ASSERT_EQ(paint.GetTargetImage(), nullptr);
  paint.FillRectangle(0, 0, 8, 8, 0xFF00FF00u, 0, 0);
  paint.Finish();
  EXPECT_EQ(root.At(2, 2), 0xFFFF0000u);
  EXPECT_EQ(root.At(1, 1), 0u);
  ASSERT_EQ(paint.AttachTargetImage(&root.image, nullptr, nullptr), 0);
  paint.FillRectangle(0, 0, 1, 1, 0xFF0000FFu, 0, 0);
  paint.DetachTargetImage();
  EXPECT_EQ(root.At(0, 0), 0xFF0000FFu);
}

// Further render targets and the stereo pair are the caller's too: one that ends leaves a null in
// its place (the others keep theirs), and a parallax view selected later attaches none of it.
TEST(EndingTarget, FurtherAndStereoTargetsThatEndAreNamedNoMore) {
  software_test::EnsureSoftwareLocks();
  MovenaGL::S3DSoftwareRenderer renderer;
  const auto main = NewTarget();
  auto first = NewTarget(), second = NewTarget();
  ASSERT_EQ(renderer.AttachTargetImage(&main->image, nullptr, nullptr), 0);
  MGLImageObject *const extra[2] = {&first->image, &second->image};
  ASSERT_EQ(renderer.AttachMultiTargetImages(extra, 2), 0);
  first.reset();
  uint64_t count = 0;
  MGLImageObject **named = renderer.GetMultiTargetImages(&count);
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(named[0], nullptr);
  EXPECT_EQ(named[1], &second->image);
  // A list given again may repeat an image of the old one (here: the tail of the list itself):
  // it stays watched.
  ASSERT_EQ(renderer.AttachMultiTargetImages(named + 1, 1), 0);
  second.reset();
  named = renderer.GetMultiTargetImages(&count);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(named[0], nullptr);

  auto left = NewTarget();
  const auto right = NewTarget();
  MGLImageObject *const eyes[2] = {&right->image, &left->image};
  MGLImageObject *const noDepth[2] = {nullptr, nullptr};
  renderer.SetStereoTargets(true, eyes, noDepth);
  left.reset();
  EXPECT_EQ(renderer.StereoTarget(1), nullptr);
  EXPECT_EQ(renderer.StereoTarget(0), &right->image);
  renderer.SelectParallaxView(MovenaGL::stereoViewLeft);
  EXPECT_FALSE(Names(renderer.GetTargetImage()));
  renderer.FillRectangle(0, 0, 8, 8, 0xFFFF0000u, 0, 0);
  renderer.Finish();
  renderer.DetachTargetImage();
  EXPECT_EQ(main->At(4, 4), 0u);
  EXPECT_EQ(right->At(4, 4), 0u);
}

// A handle asked for its target when none was attached through it shows the inner engine's own
// image in a handle of its own; the caller may keep that handle. When the image ends the handle
// shows nothing (it reached the freed image before), and it shows the next target asked for.
TEST(EndingTarget, AHandleShowingTheInnerTargetIsEmptyOnceTheTargetEnds) {
  using namespace MovenaGL;
  software_test::EnsureSoftwareLocks();
  const struct Row {
    const char *name;
    bool hybrid;  // the 2D engine (the paint buffer) holds the target
    bool depth;   // the z-buffer's handle rather than the target's
  } rows[] = {
      {"handle, target", false, false},
      {"handle, z-buffer", false, true},
      {"hybrid in 2D, target", true, false},
      {"hybrid in 2D, z-buffer", true, true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    auto *inner = new S3DSoftwareRenderer;
    auto *paint = new MGLPaintBuffer;
    std::unique_ptr<S3DRenderContext> handle;
    if (row.hybrid) {
      handle = std::make_unique<S3DHybridRenderContext>(inner, true, paint);
    } else {
      delete paint;
      paint = nullptr;
      handle = std::make_unique<S3DRenderContext>(nullptr);
      handle->AttachContext(inner);
    }
    MGLPaintContextInterface *engine = row.hybrid ? static_cast<MGLPaintContextInterface *>(static_cast<MGLPaintParameterContext *>(paint))
                                                    : static_cast<S3DRenderContextInterface *>(inner);
    auto target = NewTarget();
    auto z = NewZBuffer();
    ASSERT_EQ(engine->AttachTargetImage(&target->image, &z->image, nullptr), 0);
    const auto shown = [&] { return row.depth ? handle->GetTargetZBuffer() : handle->GetTargetImage(); };
    MGLImageObject *kept = shown();
    ASSERT_NE(kept, nullptr);
    ASSERT_TRUE(Names(kept));
    if (row.depth) {
      z.reset();
    } else {
      target.reset();
    }
    EXPECT_EQ(kept->GetImageObject(), nullptr);
    EXPECT_EQ(kept->GetFrameCount(), 0u);
    const auto fresh = row.depth ? NewZBuffer() : NewTarget();
    const auto other = row.depth ? NewTarget() : NewZBuffer();
    ASSERT_EQ(row.depth ? engine->AttachTargetImage(&other->image, &fresh->image, nullptr)
                        : engine->AttachTargetImage(&fresh->image, &other->image, nullptr),
              0);
    EXPECT_EQ(shown(), kept);
    EXPECT_TRUE(Names(kept));
    engine->DetachTargetImage();
  }
}

}  // namespace
