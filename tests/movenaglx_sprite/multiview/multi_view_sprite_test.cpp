// The multi-view sprite: one buffer per view source, the view's transparency, affine and
// enabled flag in drawing, pending regions per view, releasing, copying and the saved buffer.
#include <gtest/gtest.h>

#include <memory>

#include "common/movenagl/window/mgl_window_view_framework.h"
#include "common/movenaglx/sprite/multiview/mglx_sprite_multi_view.h"
#include "sprite/sprite_test_support.h"
#include "system/thread/s_thread.h"

namespace {

using MovenaGL::MGLSpriteMultiView;
using SecondaryBuffer = MovenaGL::MGLSpriteMultiView::SecondaryBuffer;

// Renders nothing. Its address is what matters: it is the key under which the sprite files a
// buffer.
class MultiViewTestProducer : public MovenaGL::MGLSecondaryViewProducer {
 public:
  void *GetViewRenderContext(MovenaGL::MGLAbstractWindow *) override { return nullptr; }
  void PresentView(MovenaGL::MGLAbstractWindow *, void *) override {}
};

// Sets the drawing thread's view for the scope.
class MultiViewThreadView {
 public:
  // Drawing code finds the current view in this thread-local slot. The destructor stores null
  // rather than the earlier value, so these scopes must not be nested.
  explicit MultiViewThreadView(MovenaGL::MGLSecondaryViewProducer *view) {
    SSystem::SThread::SetLocalStorage(L"MGLSecondaryViewProducer::Current", view);
  }
  ~MultiViewThreadView() { SSystem::SThread::SetLocalStorage(L"MGLSecondaryViewProducer::Current", nullptr); }
};

// Answers 0 when there is no picture or its data cannot be read. The object is checked before
// GetImageInfo is called, so an empty image is never queried.
uint32_t ImageWidth(MovenaGL::MGLImage &image) {
  MovenaGL::MGLImageBufferInfo info{};
  return image.GetImageObject() != nullptr && image.GetImageInfo(&info) == 0 ? info.width : 0;
}

class MultiViewTest : public sprite_test::SpriteTest {
 protected:
  // The own buffer and a buffer each for views a and b, 64 x 64.
  void MakeBuffers() {
    // CreateBuffer works for whichever view source is current: with none set it makes the own
    // buffer, then one for a and one for b. A failed assertion here leaves this helper only, and
    // the calling test runs on.
    ASSERT_EQ(sprite.CreateBuffer(64, 64, MovenaGL::formatARGB, 32, 0, false, false, 1), 0);
    for (MultiViewTestProducer *view : {&a, &b}) {
      sprite.SetViewSource(view);
      ASSERT_EQ(sprite.CreateBuffer(64, 64, MovenaGL::formatARGB, 32, 0, false, false, 1), 0);
    }
    // The tests start from the main view, so the last view used must not stay selected.
    sprite.SetViewSource(nullptr);
  }

  // a and b receive buffers in MakeBuffers and c does not, which makes c the view without one.
  // They are declared before the sprite so that they are destroyed after it, as it keeps their
  // addresses.
  MultiViewTestProducer a, b, c;
  MGLSpriteMultiView sprite;
};

TEST_F(MultiViewTest, EachViewSourceGetsItsOwnBuffer) {
  MakeBuffers();
  // The own buffer is not part of this count, so three created buffers give 2.
  EXPECT_EQ(sprite.GetViewBufferCount(), 2u);
  SecondaryBuffer *own = BSLCast<SecondaryBuffer>(sprite.GetOwnBuffer());
  ASSERT_NE(own, nullptr) << "the own buffer is a secondary buffer too";
  EXPECT_EQ(sprite.GetImage(), &own->image);

  sprite.SetViewSource(&b);
  ASSERT_NE(sprite.FindViewBuffer(&b), nullptr);
  EXPECT_EQ(sprite.GetBuffer(), sprite.FindViewBuffer(&b));
  EXPECT_EQ(sprite.GetImage(), &sprite.FindViewBuffer(&b)->image);

  // A view without a buffer yet shows the main view's buffer.
  sprite.SetViewSource(&c);
  // The two answers differ on purpose: there is no buffer to hand out for c, yet there is still a
  // picture to show.
  EXPECT_EQ(sprite.GetBuffer(), nullptr);
  EXPECT_EQ(sprite.GetImage(), &own->image);

  // Drawing selects the view of the drawing thread and returns to the main view afterwards.
  {
    MultiViewThreadView drawing(&a);
    // View c was the last one chosen by hand; the thread's view takes its place here, and a stays
    // selected when the call returns.
    sprite.UpdateBufferImage(-1);
    EXPECT_EQ(sprite.GetImage(), &sprite.FindViewBuffer(&a)->image);
  }
  // The scope has ended, so the thread has no view any more, and this update brings the sprite
  // back to its own buffer.
  sprite.UpdateContent(-1);
  EXPECT_EQ(sprite.GetViewSource(), nullptr);
  EXPECT_EQ(sprite.GetImage(), &own->image);
  EXPECT_EQ(sprite.GetBuffer(), own);
}

TEST_F(MultiViewTest, ViewTransparencyAffineAndEnabledApplyInTheirViewOnly) {
  MakeBuffers();
  sprite.SetTransparency(128);
  sprite.SetPosition(10, 20);
  SecondaryBuffer *viewA = sprite.FindViewBuffer(&a);
  // Both transparencies are 128 of 256, that is half. Half of a half lets a quarter through, so
  // the combined value is 256 - 128 * 128 / 256 = 192, while view b keeps the sprite's 128.
  viewA->viewTransparency = 128;
  viewA->firstAffine = {2, 0, 0, 2, 5, 7};
  MovenaGL::MGLPaintParam param{};
  MovenaGL::MGLAffine affine{};
  {
    MultiViewThreadView drawing(&a);
    ASSERT_TRUE(sprite.ComputeTransform(&param, &affine, nullptr, -1));
    EXPECT_EQ(param.nTransparency, 192);
    EXPECT_FLOAT_EQ(affine.a11, 2);
    // The view's offset is shifted by the sprite's position: 5 + 10 = 15 and 7 + 20 = 27. In the
    // other order the position would be doubled too, giving 25 and 47.
    EXPECT_FLOAT_EQ(affine.a13, 15) << "the view affine comes first, then the sprite's";
    EXPECT_FLOAT_EQ(affine.a23, 27);
    viewA->viewEnabled = false;
    // A disabled view makes ComputeTransform answer false, meaning there is nothing to draw. Views
    // b and the main one are asked afterwards to show that the flag stays with a.
    EXPECT_FALSE(sprite.ComputeTransform(&param, &affine, nullptr, -1));
  }
  {
    MultiViewThreadView drawing(&b);
    ASSERT_TRUE(sprite.ComputeTransform(&param, &affine, nullptr, -1));
    EXPECT_EQ(param.nTransparency, 128);
    EXPECT_FLOAT_EQ(affine.a13, 10);
  }
  ASSERT_TRUE(sprite.ComputeTransform(&param, &affine, nullptr, -1)) << "the main view draws";
}

TEST_F(MultiViewTest, UpdatesWidenTheOtherViewsRegions) {
  MakeBuffers();
  // Drawn everywhere: nothing pending.
  for (MultiViewTestProducer *view : {&a, &b}) sprite.FindViewBuffer(view)->updateState = 0;
  // GetOwnBuffer returns the base buffer type, and updateState is reached here through the cast to
  // the secondary type.
  BSLCast<SecondaryBuffer>(sprite.GetOwnBuffer())->updateState = 0;
  sprite.SetViewSource(&a);
  const MovenaGL::MGLSpriteRect small{10, 10, 20, 20};
  // Posted while a is current: a's buffer mirrors the sprite's own pending state, and b's buffer,
  // not drawn now, has to remember the region for later.
  sprite.PostUpdate(&small);
  SecondaryBuffer *viewA = sprite.FindViewBuffer(&a);
  SecondaryBuffer *viewB = sprite.FindViewBuffer(&b);
  EXPECT_EQ(viewA->updateState, sprite.GetBufferUpdateState());
  EXPECT_EQ(viewA->updateRegion.right, sprite.GetDirtyRect().right);
  EXPECT_EQ(viewB->updateState, 1);
  EXPECT_EQ(viewB->updateRegion.left, 10);
  EXPECT_EQ(viewB->updateRegion.bottom, 20);
  // The pending region grows to the rectangle around both: 10, 10, 20, 20 joined with 30, 5, 40,
  // 12 gives 10, 5, 40, 20.
  const MovenaGL::MGLSpriteRect more{30, 5, 40, 12};
  sprite.PostUpdate(&more);
  EXPECT_EQ(viewB->updateRegion.top, 5);
  EXPECT_EQ(viewB->updateRegion.right, 40);
  // Edges are inclusive, so 0 to 63 covers all 64 columns and rows. State 1 stands for a partial
  // region and 2 for the whole target.
  const MovenaGL::MGLSpriteRect whole{0, 0, 63, 63};
  sprite.PostUpdate(&whole);
  EXPECT_EQ(viewB->updateState, 2) << "a region covering B's target marks it whole";
  // The main view gets its update when it is current again.
  sprite.SetViewSource(nullptr);
  // The own buffer was not current during the three posts, yet it collected them like b did, and
  // its state becomes the sprite's when the main view returns.
  EXPECT_EQ(sprite.GetBufferUpdateState(), 2);
}

TEST_F(MultiViewTest, ReleasingDropsOnlyTheCurrentViewsBuffer) {
  MakeBuffers();
  sprite.SetViewSource(&a);
  // Releasing is about the current view, so with a selected the own buffer and b's must survive.
  // The second release, in the main view, drops the own buffer and still leaves b's, which is the
  // 1 counted at the end.
  sprite.ReleaseBuffer();
  EXPECT_EQ(sprite.FindViewBuffer(&a), nullptr);
  EXPECT_NE(sprite.FindViewBuffer(&b), nullptr);
  EXPECT_NE(sprite.GetOwnBuffer(), nullptr);
  sprite.SetViewSource(nullptr);
  EXPECT_TRUE(sprite.IsBuffered());
  sprite.ReleaseBuffer();
  EXPECT_FALSE(sprite.IsBuffered());
  EXPECT_EQ(sprite.GetOwnBuffer(), nullptr);
  EXPECT_EQ(sprite.GetViewBufferCount(), 1u);
}

// Paths of the base sprite that drop its buffer (an attached image, a loaded state) while the
// main view or another view is current: the view buffers stay filed, the current buffer is never
// one that was deleted, and a buffer made afterwards is the view's new one.
TEST_F(MultiViewTest, BufferDroppedUnderTheCurrentViewIsNeverHandedBack) {
  // Null stands for the main view. Together with the two ways of dropping the buffer this makes
  // four rounds, each on a new sprite.
  MultiViewTestProducer *const current[] = {nullptr, &a};
  for (bool load : {false, true}) {
    for (MultiViewTestProducer *view : current) {
      SCOPED_TRACE(testing::Message() << (load ? "load" : "attach")
                                      << (view != nullptr ? " in view a" : " in the main view"));
      MGLSpriteMultiView target;
      // The sizes tell the buffers apart: 64 for the first own buffer, 48 for view a, 16 for the
      // loaded one and 32 for the one made at the end.
      ASSERT_EQ(target.CreateBuffer(64, 64, MovenaGL::formatARGB, 32, 0, false, false, 1), 0);
      target.SetViewSource(&a);
      ASSERT_EQ(target.CreateBuffer(48, 48, MovenaGL::formatARGB, 32, 0, false, false, 1), 0);
      target.SetViewSource(view);
      if (load) {
        MGLSpriteMultiView saved;
        ASSERT_EQ(saved.CreateBuffer(16, 16, MovenaGL::formatARGB, 32, 0, false, false, 1), 0);
        sprite_test::MemoryStream stream;
        ASSERT_EQ(saved.SaveObject(&stream.file), 0);
        SSystem::SByteBuffer file;
        sprite_test::LoadStream(&file, stream.Written());
        ASSERT_EQ(target.LoadObject(&file), 0);
      } else {
        // Attaching a null image still drops the own buffer, whichever view is current.
        target.AttachImage(nullptr, nullptr);
      }
      MovenaGL::MGLSprite::Buffer *own = target.GetOwnBuffer();
      EXPECT_EQ(own != nullptr, load) << "the own buffer is the loaded one, or none after an attach";
      if (own != nullptr) {
        EXPECT_EQ(ImageWidth(own->image), 16u);
      }
      ASSERT_NE(target.FindViewBuffer(&a), nullptr);
      EXPECT_EQ(ImageWidth(target.FindViewBuffer(&a)->image), 48u) << "view a keeps its buffer";
      // Compared with a fresh lookup, so a pointer kept from before the drop would be noticed. In
      // the main view after an attach, both sides are null.
      EXPECT_EQ(target.GetCurrentViewBuffer(), view != nullptr ? target.FindViewBuffer(&a) : own);

      ASSERT_EQ(target.CreateBuffer(32, 32, MovenaGL::formatARGB, 32, 0, false, false, 1), 0);
      MovenaGL::MGLSprite::Buffer *made = view != nullptr ? target.FindViewBuffer(&a) : target.GetOwnBuffer();
      ASSERT_NE(made, nullptr);
      EXPECT_EQ(ImageWidth(made->image), 32u);
      EXPECT_EQ(target.GetCurrentViewBuffer(), made);
      // A second CreateBuffer in view a replaces its 48 wide buffer instead of filing another, so
      // the count stays at 1. In the main view it concerns the own buffer, which is not counted.
      EXPECT_EQ(target.GetViewBufferCount(), 1u);
    }
  }
}

TEST_F(MultiViewTest, CopiesStartWithoutViewBuffers) {
  MakeBuffers();
  // The source has view buffers for a and b at this point, so a count of 0 in the copy means they
  // were left out, not that there were none.
  std::unique_ptr<MovenaGL::MGLObject> copy(sprite.Duplicate());
  auto *duplicate = BSLCast<MGLSpriteMultiView>(copy.get());
  ASSERT_NE(duplicate, nullptr);
  EXPECT_EQ(duplicate->GetViewBufferCount(), 0u);
  EXPECT_EQ(duplicate->GetViewSource(), nullptr);
  EXPECT_NE(BSLCast<SecondaryBuffer>(duplicate->GetOwnBuffer()), nullptr) << "the own buffer is copied";
}

TEST_F(MultiViewTest, MultiTargetBufferMakesTwoSizes) {
  sprite.SetViewSource(&a);
  // The call reports success with a zero result. No own buffer exists here; the targets go
  // straight into view a's buffer.
  ASSERT_FALSE(sprite.CreateMultiTargetBuffer({64, 32}, {48, 24}, MovenaGL::formatARGB, 32, 0, true, 1));
  SecondaryBuffer *viewA = sprite.FindViewBuffer(&a);
  ASSERT_NE(viewA, nullptr);
  MovenaGL::MGLImageBufferInfo info{};
  ASSERT_EQ(viewA->secondImage.GetImageInfo(&info), 0);
  EXPECT_EQ(info.width, 48u);
  ASSERT_EQ(viewA->depthImage.GetImageInfo(&info), 0);
  // The depth target takes the larger size on each axis: 64 over 48 and 32 over 24.
  EXPECT_EQ(info.width, 64u) << "the depth target covers both";
  EXPECT_EQ(info.height, 32u);
  EXPECT_EQ(sprite.GetLeftImage(), &viewA->secondImage);
}

TEST_F(MultiViewTest, SecondaryBufferRoundTripsThroughTheStream) {
  SecondaryBuffer saved(1);
  ASSERT_EQ(saved.Create(32, 16, MovenaGL::formatARGB, 32, 0, false, true), 0);
  saved.hasImages = true;
  saved.viewEnabled = false;
  // Twelve different numbers, so swapped or shifted fields would show. The checks below pick the
  // sixth of the first transform and the first of the second.
  saved.firstAffine = {1, 2, 3, 4, 5, 6};
  saved.secondAffine = {7, 8, 9, 10, 11, 12};
  sprite_test::MemoryStream stream;
  ASSERT_EQ(saved.SaveObject(&stream.file), 0);
  const std::vector<uint8_t> bytes = stream.Written();

  SecondaryBuffer loaded(1);
  SSystem::SByteBuffer file;
  sprite_test::LoadStream(&file, bytes);
  ASSERT_EQ(loaded.LoadObject(&file), 0);
  EXPECT_TRUE(loaded.hasImages);
  EXPECT_FALSE(loaded.viewEnabled);
  EXPECT_TRUE(loaded.stereo);
  EXPECT_FLOAT_EQ(loaded.firstAffine.y, 6);
  EXPECT_FLOAT_EQ(loaded.secondAffine.a, 7);

  // A cut body fails; a second target of another size is made at the stored size.
  std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 4);
  // The stream ends with the two transforms, 2 * 6 floats of 4 bytes = 48 bytes. Four bytes less
  // removes the last float, so the loader gets through everything else before it has to fail.
  SecondaryBuffer shortBody(1);
  sprite_test::LoadStream(&file, cut);
  EXPECT_EQ(shortBody.LoadObject(&file), 1);
  std::vector<uint8_t> resized = bytes;
  // Width and height of the second target, 4 bytes each, stand just before the 48 bytes of
  // transforms. The numbers are little-endian and 32 fits in one byte, so changing the first byte
  // alone turns 32 into 20.
  const size_t widthAt = bytes.size() - 48 - 8;
  resized[widthAt] = 20;
  SecondaryBuffer other(1);
  sprite_test::LoadStream(&file, resized);
  ASSERT_EQ(other.LoadObject(&file), 0);
  MovenaGL::MGLImageBufferInfo info{};
  ASSERT_EQ(other.secondImage.GetImageInfo(&info), 0);
  EXPECT_EQ(info.width, 20u);
}

TEST_F(MultiViewTest, SecondaryBufferShortWriteFails) {
  SecondaryBuffer saved(1);
  ASSERT_EQ(saved.Create(8, 4, MovenaGL::formatARGB, 32, 0, false, true), 0);
  saved.hasImages = true;
  sprite_test::MemoryStream whole;
  ASSERT_EQ(saved.SaveObject(&whole.file), 0);
  const size_t total = whole.Written().size();
  // Each limit stops the save at another byte, so a write whose result went unchecked would show
  // up as a 0 at some limit. Exactly the full length must then succeed, which rules out a save
  // that fails for another reason.
  for (size_t limit = 0; limit < total; ++limit) {
    sprite_test::LimitedWriteBuffer out(limit);
    EXPECT_EQ(saved.SaveObject(&out), 1) << limit;
  }
  sprite_test::LimitedWriteBuffer enough(total);
  EXPECT_EQ(saved.SaveObject(&enough), 0);
}

}  // namespace
