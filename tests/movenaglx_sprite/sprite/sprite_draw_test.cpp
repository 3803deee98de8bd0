// The transformation, the virtual camera and stereo parallax, drawing order, the image list
// path, dirty areas and buffer rendering with filters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/paint/mgl_draw_image_param_list.h"
#include "common/movenagl/render/context/mgl_drawing_cut.h"
#include "common/movenagl/render/context/s3d_render_context.h"
#include "common/movenaglx/sprite/buffer/mglx_sprite_buffer.h"
#include "sprite/sprite_test_support.h"

namespace {

using MovenaGL::MGLAffine;
using MovenaGL::MGLPaintParam;
using MovenaGL::MGLSprite;
using MovenaGL::MGLSpriteRect;

class SpriteDraw : public sprite_test::SpriteTest {};

struct DrawTransformRow {
  const char *name;
  double x, y, z;
  bool zScale;
  int32_t view;
  bool drawn;
  double expectX;  // where the centre lands
  double scale;    // the affine's a11
};

TEST_F(SpriteDraw, CentreLandsOnThePosition) {
  MGLSprite sprite;
  sprite.SetCenterPosition(10, 20);
  sprite.SetPosition(100, 200);
  MGLPaintParam param{};
  MGLAffine affine{};
  ASSERT_TRUE(sprite.ComputeTransform(&param, &affine, nullptr, -1));
  const float expected[6] = {1, 0, 0, 1, 90, 180};
  const float got[6] = {affine.a11, affine.a21, affine.a12, affine.a22, affine.a13, affine.a23};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(got[i], expected[i], 1e-5) << i;
  EXPECT_EQ(param.nFlags, 0x110u);
  EXPECT_EQ(param.pAffine, &affine);
}

TEST_F(SpriteDraw, ZoomRotationAndSkewShapeTheAxes) {
  MGLSprite sprite;
  sprite.SetZoom(2, 1);
  sprite.SetRotation(90);
  MGLPaintParam param{};
  MGLAffine affine{};
  ASSERT_TRUE(sprite.ComputeTransform(&param, &affine, nullptr, -1));
  EXPECT_NEAR(affine.a11, 0, 1e-6);  // the x axis maps to (0, 2)
  EXPECT_NEAR(affine.a21, 2, 1e-6);
  MGLSprite skewed;
  MGLSprite::Parameter p = skewed.GetParameter();
  p.xyCross = 45;
  skewed.SetParameter(p);
  ASSERT_TRUE(skewed.ComputeTransform(&param, &affine, nullptr, -1));
  EXPECT_NEAR(affine.a12, 0.70710678, 1e-6);
  EXPECT_NEAR(affine.a22, 0.70710678, 1e-6);
}

TEST_F(SpriteDraw, VirtualCameraAndParallax) {
  const MGLSprite::Virtual3DParam camera;  // screen (320, 240, 512), target (0, 0, 512)
  const DrawTransformRow rows[] = {
      {"zscale at screen depth", 100, 50, 512, true, -1, true, 100, 1.0},
      {"zscale twice as far", 100, 50, 1024, true, -1, true, 210, 0.5},
      {"zscale behind the camera", 100, 50, 0.5, true, -1, false, 0, 0},
      {"stereo right eye", 100, 50, 1024, false, 0, true, 105, 1.0},
      {"stereo left eye", 100, 50, 1024, false, 1, true, 95, 1.0},
      {"no stereo view", 100, 50, 1024, false, -1, true, 100, 1.0},
  };
  for (const DrawTransformRow &row : rows) {
    MGLSprite sprite;
    sprite.SetPosition3D(row.x, row.y, row.z);
    if (row.zScale) sprite.ModifySpriteFlags(MGLSprite::flagZScale, 0);
    MGLPaintParam param{};
    MGLAffine affine{};
    const bool drawn = sprite.ComputeTransform(&param, &affine, &camera, row.view);
    ASSERT_EQ(drawn, row.drawn) << row.name;
    if (!drawn) continue;
    EXPECT_NEAR(affine.a13, row.expectX, 1e-4) << row.name;
    EXPECT_NEAR(affine.a11, row.scale, 1e-6) << row.name;
  }
}

TEST_F(SpriteDraw, ChildBehindTheCameraIsNotDrawn) {
  sprite_test::RecordingPaintContext context;
  std::unique_ptr<MovenaGL::MGLImage> image(sprite_test::MakeSolidImage(4, 4, 0xFFFFFFFF));
  MGLSprite parent;
  parent.SetParallax(10, 1, 0);  // creates the default camera record
  auto *child = new MGLSprite();
  child->AttachImage(image.get(), nullptr);
  child->ModifySpriteFlags(MGLSprite::flagZScale, 0);
  child->SetPosition3D(0, 0, 0.5);
  parent.AddOwnedChild(child);
  parent.Draw(&context, nullptr, -1);
  EXPECT_TRUE(context.draws.empty());
  child->SetPosition3D(0, 0, 512);
  parent.Draw(&context, nullptr, -1);
  EXPECT_EQ(context.draws.size(), 1u);
}

TEST_F(SpriteDraw, LowestPriorityDrawnLastAndDepthRunsFarFirst) {
  sprite_test::RecordingPaintContext context;
  std::vector<std::unique_ptr<MovenaGL::MGLImage>> images;
  MGLSprite parent;
  parent.SetParallax(10, 1, 0);
  struct Row {
    int32_t priority;
    bool zScale;
    double z;
  };
  const Row rows[] = {{5, false, 0}, {1, false, 0}, {3, true, 600}, {3, true, 900}, {3, true, 700}};
  std::vector<MovenaGL::MGLImageObject *> expectedOrder;
  for (const Row &row : rows) {
    images.emplace_back(sprite_test::MakeSolidImage(2, 2, 0xFF00FF00));
    auto *child = new MGLSprite();
    child->ChangePriority(row.priority);
    child->AttachImage(images.back().get(), nullptr);
    if (row.zScale) child->ModifySpriteFlags(MGLSprite::flagZScale, 0);
    child->SetPosition3D(0, 0, row.z);
    parent.AddOwnedChild(child);
  }
  parent.Draw(&context, nullptr, -1);
  ASSERT_EQ(context.draws.size(), 5u);
  // Priority 5 first, then the priority-3 run farther first (900, 700, 600), priority 1 last.
  EXPECT_EQ(context.draws[0].image, images[0].get());
  EXPECT_EQ(context.draws[1].image, images[3].get());
  EXPECT_EQ(context.draws[2].image, images[4].get());
  EXPECT_EQ(context.draws[3].image, images[2].get());
  EXPECT_EQ(context.draws[4].image, images[1].get());
}

TEST_F(SpriteDraw, LocalToGlobalRectOfATranslation) {
  MGLSprite sprite;
  sprite.SetPosition(0.5, -0.5);
  MGLSpriteRect rect{0, 0, 9, 9};
  ASSERT_TRUE(sprite.LocalToGlobalRect(&rect));
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.top, -1);
  EXPECT_EQ(rect.right, 9);
  EXPECT_EQ(rect.bottom, 9);
  double point[2] = {3, 4};
  sprite.SetZoom(2, 2);
  sprite.LocalToGlobal(point);
  sprite.GlobalToLocal(point);
  EXPECT_NEAR(point[0], 3, 1e-9);
  EXPECT_NEAR(point[1], 4, 1e-9);

  // A zoom past the float range makes the transform infinite, its products NaN: no rectangle.
  for (const double zoom : {1e300, -1e300}) {
    sprite.SetZoom(zoom, 1);
    MGLSpriteRect far{0, 0, 9, 9};
    EXPECT_FALSE(sprite.LocalToGlobalRect(&far)) << zoom;
    EXPECT_EQ(far.right, 9) << "left as it was";
  }
}

TEST_F(SpriteDraw, ImageListCombinesTransparencyAndTransformation) {
  std::unique_ptr<MovenaGL::MGLImage> image(sprite_test::MakeSolidImage(4, 4, 0xFFFFFFFF));
  MovenaGL::MGLDrawImageParamList list;
  list.baseTransparency = 128;
  MGLSprite parent;
  parent.SetPosition(10, 0);
  parent.SetTransparency(128);
  auto *child = new MGLSprite();
  child->AttachImage(image.get(), nullptr);
  child->SetPosition(5, 0);
  parent.AddOwnedChild(child);
  parent.AttachImage(image.get(), nullptr);
  parent.DrawToImageList(&list, nullptr, -1);
  ASSERT_EQ(list.GetCount(), 2u);
  EXPECT_EQ(list.GetEntries()[0].nTransparency, 192);
  // The child inherits the parent's transparency (192) and position (15).
  EXPECT_EQ(list.GetEntries()[1].nTransparency, 192);
  EXPECT_FLOAT_EQ(list.GetEntries()[1].pAffine->a13, 15);
  EXPECT_EQ(list.baseTransparency, 128);
}

TEST_F(SpriteDraw, BufferedSpriteGathersDirtyRectangles) {
  MGLSprite sprite;
  ASSERT_EQ(sprite.CreateBuffer(64, 64, MovenaGL::formatARGB, 32, 0, false, false, 1), 0);
  EXPECT_EQ(sprite.GetBufferUpdateState(), 0);
  const MGLSpriteRect a{2, 3, 10, 12}, b{8, 1, 20, 5};
  sprite.PostUpdate(&a);
  sprite.PostUpdate(&b);
  EXPECT_EQ(sprite.GetBufferUpdateState(), 1);
  EXPECT_EQ(sprite.GetDirtyRect().left, 2);
  EXPECT_EQ(sprite.GetDirtyRect().top, 1);
  EXPECT_EQ(sprite.GetDirtyRect().right, 20);
  EXPECT_EQ(sprite.GetDirtyRect().bottom, 12);
  sprite.PostUpdate(nullptr);
  EXPECT_EQ(sprite.GetBufferUpdateState(), 2);
  const MGLSpriteRect whole{0, 0, 63, 63};
  MGLSprite other;
  ASSERT_EQ(other.CreateBuffer(64, 64, MovenaGL::formatARGB, 32, 0, false, false, 1), 0);
  other.PostUpdate(&whole);
  EXPECT_EQ(other.GetBufferUpdateState(), 2);
}

// A child that asks its buffered parent to render again while it is being rendered.
class ReenteringChild : public MGLSprite {
 public:
  int draws = 0;
  void Draw(MovenaGL::MGLPaintContextInterface *context, const Virtual3DParam *camera, int32_t view) override {
    ++draws;
    if (MGLSprite *parent = GetParent()) {
      parent->PostUpdate(nullptr);
      parent->RenderBuffer(view);
    }
    MGLSprite::Draw(context, camera, view);
  }
};

TEST_F(SpriteDraw, ABufferIsNotRenderedInsideItsOwnRendering) {
  MGLSprite sprite;
  ASSERT_EQ(sprite.CreateBuffer(16, 16, MovenaGL::formatARGB, 32, 0, false, false, 1), 0);
  auto *child = new ReenteringChild();
  sprite.AddOwnedChild(child);
  sprite.RenderBuffer(0);
  EXPECT_EQ(child->draws, 1);
  EXPECT_EQ(sprite.GetBufferUpdateState(), 0);
  sprite.RenderBuffer(0);  // clean: nothing to do
  EXPECT_EQ(child->draws, 1);
}

// A stereo buffer renders each eye: it is clean only once the left view has been rendered too.
TEST_F(SpriteDraw, AStereoBufferStaysDirtyUntilItsLeftViewIsRendered) {
  MGLSprite sprite;
  ASSERT_EQ(sprite.CreateBuffer(16, 16, MovenaGL::formatARGB, 32, 0, false, true, 1), 0);
  const MGLSpriteRect area{1, 1, 4, 4};
  sprite.PostUpdate(&area);
  sprite.RenderBuffer(0);
  EXPECT_EQ(sprite.GetBufferUpdateState(), 1);
  sprite.RenderBuffer(1);
  EXPECT_EQ(sprite.GetBufferUpdateState(), 0);
}

TEST_F(SpriteDraw, LastDrawingFilterDrawsWhenTheBufferIsShown) {
  struct Row {
    const char *name;
    bool withDrawer;
    bool drawnInBuffer;
  };
  for (const Row &row : {Row{"no drawer", false, false}, Row{"with drawer", true, true}}) {
    std::vector<std::string> log;
    MGLSprite sprite;
    ASSERT_EQ(sprite.CreateBuffer(16, 16, MovenaGL::formatARGB, 32, 0, false, false, 1), 0);
    sprite.AddFilterObject(new sprite_test::LoggingFilter("f", &log, true));
    if (row.withDrawer) sprite.SetDrawer(new MovenaGL::MGLSpriteDrawer());
    sprite.RenderBuffer(0);
    const bool drewInBuffer = std::find(log.begin(), log.end(), "f.draw") != log.end();
    EXPECT_EQ(drewInBuffer, row.drawnInBuffer) << row.name;
    EXPECT_NE(std::find(log.begin(), log.end(), "f.apply"), log.end()) << row.name;
    log.clear();
    sprite_test::RecordingPaintContext context;
    sprite.Draw(&context, nullptr, -1);
    const bool drewAtShow = std::find(log.begin(), log.end(), "f.draw") != log.end();
    EXPECT_EQ(drewAtShow, !row.withDrawer) << row.name;
    EXPECT_EQ(context.draws.size(), 1u) << row.name;
  }
}

}  // namespace

namespace {

TEST_F(SpriteDraw, BufferOperationsAndImageAttachment) {
  MGLSprite sprite;
  uint32_t colour = 0;
  EXPECT_FALSE(sprite.GetFillBackColor(&colour));
  EXPECT_EQ(sprite.SetFillBackColor(0xFF000000, true), 1);
  ASSERT_EQ(sprite.CreateBuffer(8, 8, MovenaGL::formatARGB, 32, 0, false, true, 1), 0);
  EXPECT_TRUE(sprite.IsBuffered());
  EXPECT_NE(sprite.GetLeftImage(), nullptr);  // stereo: the second image
  EXPECT_NE(sprite.GetBufferRenderContext(), nullptr);
  EXPECT_EQ(sprite.SetFillBackColor(0xFF102030, true), 0);
  EXPECT_TRUE(sprite.GetFillBackColor(&colour));
  EXPECT_EQ(colour, 0xFF102030u);
  EXPECT_EQ(sprite.SetFillBackColor(0, false), 0);
  EXPECT_FALSE(sprite.GetFillBackColor(&colour));
  const uint64_t counter = sprite.GetImageCacheCounter();
  std::unique_ptr<MovenaGL::MGLImage> image(sprite_test::MakeSolidImage(4, 4, 0xFFFFFFFF));
  sprite.AttachImage(image.get(), nullptr);
  EXPECT_FALSE(sprite.IsBuffered());
  EXPECT_EQ(sprite.GetImage(), image.get());
  EXPECT_EQ(sprite.GetLeftImage(), nullptr);
  EXPECT_GE(sprite.GetImageCacheCounter(), counter);
  // A file that cannot be loaded leaves the sprite as it was.
  EXPECT_EQ(sprite.LoadImage(L"/nonexistent/sprite.bmp"), 1);
  EXPECT_EQ(sprite.GetImage(), image.get());
  EXPECT_EQ(sprite.GetImager(), nullptr);
  MGLSprite::ImageSize size = sprite.GetImageSize();
  EXPECT_EQ(size.width, 4);
  sprite.AttachImage(nullptr, nullptr);
  size = sprite.GetImageSize();
  EXPECT_EQ(size.width, 0);
}

}  // namespace

namespace {

// A sprite's back colour is ARGB, as every colour a script gives: a buffer that stores ABGR
// (what a display's format gives a game) is filled with the same colour, not its bytes swapped.
TEST_F(SpriteDraw, TheBackColourFillsABufferOfEveryFormatWithTheSameColour) {
  const struct {
    uint32_t format, expected;
  } rows[] = {{MovenaGL::formatARGB, 0xFF704020u}, {MovenaGL::formatABGR, 0xFF204070u}};
  for (const auto &row : rows) {
    MGLSprite sprite;
    ASSERT_EQ(sprite.CreateBuffer(8, 8, row.format, 32, 0, false, false, 1), 0);
    ASSERT_EQ(sprite.SetFillBackColor(0xFF704020, true), 0);
    sprite.PostUpdate(nullptr);
    sprite.RenderBuffer(0);
    MovenaGL::MGLImageObject *image = sprite.GetImage();
    ASSERT_NE(image, nullptr);
    MovenaGL::MGLImageBufferInfo info{};
    const auto *pixels = static_cast<const uint8_t *>(image->LockBuffer(&info, MovenaGL::lockRead, nullptr));
    ASSERT_NE(pixels, nullptr);
    uint32_t stored = 0;
    std::memcpy(&stored, pixels + 3 * info.pitchLine + 3 * 4, 4);
    image->UnlockBuffer(MovenaGL::lockRead);
    EXPECT_EQ(stored, row.expected) << std::hex << row.format;
  }
}

TEST_F(SpriteDraw, FilterBaseMapsParametersAndKeepsItsWorkImage) {
  MovenaGL::MGLSpriteFilter filter;
  filter.MapFilterParameters(100, 30);
  EXPECT_EQ(filter.GetParameter1(), 100);
  EXPECT_EQ(filter.GetParameter2(), 30);
  const float matrix[6] = {0.5f, 0, 0, 1, 10, 0};
  filter.SetMatrix(matrix);
  filter.MapFilterParameters(7, 30);
  EXPECT_EQ(filter.GetParameter1(), 14);  // lroundf(13.5)
  MovenaGL::MGLImageBufferInfo info{};
  info.format = MovenaGL::formatARGB;
  info.depth = 32;
  info.width = 6;
  info.height = 5;
  MovenaGL::MGLImage *work = filter.PrepareWorkImage(info);
  ASSERT_NE(work, nullptr);
  info.format = MovenaGL::formatGray;
  info.depth = 8;
  EXPECT_EQ(filter.PrepareWorkImage(info), work);
  MovenaGL::MGLImageBufferInfo got{};
  ASSERT_EQ(work->GetImageInfo(&got), 0);
  EXPECT_EQ(got.depth, 32u);  // same size: the first buffer stays
  std::unique_ptr<MovenaGL::MGLObject> copy(filter.Duplicate());
  auto *duplicate = BSLCast<MovenaGL::MGLSpriteFilter>(copy.get());
  ASSERT_NE(duplicate, nullptr);
  EXPECT_EQ(duplicate->GetParameter1(), 14);
  EXPECT_EQ(duplicate->GetWorkImage(), nullptr);
}

}  // namespace

namespace {

// Cuts every drawing under way once it has drawn `after` images, as the game's end does from
// another thread while a frame is being painted.
class CuttingPaintContext : public sprite_test::RecordingPaintContext {
 public:
  explicit CuttingPaintContext(size_t after) : after_(after) {}
  int32_t DrawImage(const MovenaGL::MGLPaintParam *param, MovenaGL::MGLImageObject *image,
                    const MovenaGL::MGLRect *rect) override {
    const int32_t result = RecordingPaintContext::DrawImage(param, image, rect);
    if (draws.size() == after_) MovenaGL::mglCutDrawing(true);
    return result;
  }

 private:
  size_t after_;
};

// A cut frame stops at the next child, in a plain run of children and in a run sorted by
// depth alike; once the cut is lifted the whole tree draws again.
TEST_F(SpriteDraw, ACutDrawingStopsAtTheNextChild) {
  for (const bool zScale : {false, true}) {
    SCOPED_TRACE(zScale ? "depth run" : "plain run");
    std::unique_ptr<MovenaGL::MGLImage> image(sprite_test::MakeSolidImage(2, 2, 0xFF00FF00));
    MGLSprite parent;
    for (int i = 0; i < 10; ++i) {
      auto *child = new MGLSprite();
      child->AttachImage(image.get(), nullptr);
      if (zScale) child->ModifySpriteFlags(MGLSprite::flagZScale, 0);
      child->SetPosition3D(0, 0, 100 + i);
      parent.AddOwnedChild(child);
    }
    CuttingPaintContext cut(3);
    parent.Draw(&cut, nullptr, -1);
    MovenaGL::mglCutDrawing(false);
    EXPECT_EQ(cut.draws.size(), 3u);
    sprite_test::RecordingPaintContext whole;
    parent.Draw(&whole, nullptr, -1);
    EXPECT_EQ(whole.draws.size(), 10u);
  }
}

int g_contextsMade = 0;

MovenaGL::S3DRenderContextInterface *CountingContextFactory(int32_t) {
  ++g_contextsMade;
  return new MovenaGL::S3DRenderContext(nullptr);
}

// A sprite's buffer makes its render context when something renders into it or asks for it,
// not with the buffer: a game builds thousands of image sprites that never need one.
TEST_F(SpriteDraw, ABufferMakesItsRenderContextOnFirstUse) {
  g_contextsMade = 0;
  MovenaGL::mglxSetSpriteRenderContextFactory(&CountingContextFactory);
  {
    std::vector<std::unique_ptr<MGLSprite>> sprites;
    for (int i = 0; i < 50; ++i) {
      sprites.push_back(std::make_unique<MGLSprite>());
      ASSERT_EQ(sprites.back()->CreateBuffer(4, 4, MovenaGL::formatARGB, 32, 0, false, false, 1), 0);
    }
    EXPECT_EQ(g_contextsMade, 0);
    MovenaGL::S3DRenderContext *context = sprites[0]->GetBufferRenderContext();
    EXPECT_NE(context, nullptr);
    EXPECT_EQ(sprites[0]->GetBufferRenderContext(), context);
    EXPECT_EQ(g_contextsMade, 1);
  }
  MovenaGL::mglxSetSpriteRenderContextFactory(nullptr);
}

}  // namespace
