// The rectangle sprite: the fill colour under the caller's transparency, hit testing, the
// drawer that every load and duplicate ends up with, and the save stream.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/movenagl/object/mgl_class_registry.h"
#include "common/movenaglx/sprite/widget/mglx_sprite_rectangle.h"
#include "sprite/sprite_test_support.h"

namespace {

using MovenaGL::MGLSpriteRectangle;

// One recorded FillRectangle call, in whole pixels and with the colour as it reached the context,
// after any scaling by the transparency.
struct RectangleFill {
  int32_t x, y, width, height;
  uint32_t argb, flags;
};

// Adds the rectangle fills to what the base context records. Image draws stay in the base's draws
// list, so a test can count the two kinds apart.
class RectangleRecordingContext : public sprite_test::RecordingPaintContext {
 public:
  std::vector<RectangleFill> fills;
  // Returns 0 and does not call the base, so a fill leaves no trace other than its entry in fills.
  // The last argument is not recorded.
  int32_t FillRectangle(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t argb, uint32_t flags, double) override {
    fills.push_back({x, y, w, h, argb, flags});
    return 0;
  }
};

using RectangleSprite = sprite_test::SpriteTest;

// All four channels are scaled by (256 - transparency) / 256 and truncated. At 128, 0x80 becomes
// 0x40 and 0xFF becomes 0x7F; at 254, 255 x 2 / 256 leaves 1; at 255, 255 x 1 / 256 is 0. A colour
// that ends up as 0 makes no fill call at all.
TEST_F(RectangleSprite, FillColourFollowsTheTransparency) {
  struct {
    const char *name;
    uint32_t colour;
    int32_t transparency;
    bool filled;
    uint32_t fill;
  } const rows[] = {
      {"opaque", 0x80FF0000, 0, true, 0x80FF0000},
      {"half", 0x80FF0000, 128, true, 0x407F0000},
      {"254 leaves one step", 0xFFFFFFFF, 254, true, 0x01010101},
      {"255 scales white to 0", 0xFFFFFFFF, 255, false, 0},
      {"256 draws no rectangle", 0xFFFFFFFF, 256, false, 0},
      {"colour 0 draws nothing", 0x00000000, 0, false, 0},
  };
  std::unique_ptr<MovenaGL::MGLImage> image(sprite_test::MakeSolidImage(2, 2, 0xFF00FF00));
  for (const auto &row : rows) {
    MGLSpriteRectangle::MGLRectDrawer drawer(row.colour, 30, 20);
    RectangleRecordingContext context;
    MovenaGL::MGLPaintParam param{};
    // With paintFixedPosition the paint point is in 16.16 fixed point, so these values must arrive
    // at the context as the whole pixels 5 and -3.
    param.ptPaintX = 5 << 16;
    param.ptPaintY = -3 << 16;
    param.nFlags = MovenaGL::paintFixedPosition;
    param.nTransparency = row.transparency;
    drawer.DrawImage(&context, param, image.get());
    EXPECT_EQ(context.draws.size(), 1u) << row.name << ": the image is drawn first, always";
    // This has to be an ASSERT, because the checks below index fills[0].
    ASSERT_EQ(context.fills.size(), row.filled ? 1u : 0u) << row.name;
    if (!row.filled) continue;
    EXPECT_EQ(context.fills[0].argb, row.fill) << row.name;
    EXPECT_EQ(context.fills[0].x, 5) << row.name;
    EXPECT_EQ(context.fills[0].y, -3) << row.name;
    EXPECT_EQ(context.fills[0].width, 30) << row.name;
  }
}

TEST_F(RectangleSprite, TransformedDrawingPushesTheTransformationAndKeepsTheColour) {
  MGLSpriteRectangle::MGLRectDrawer drawer(0x80FF0000, 10, 10);
  RectangleRecordingContext context;
  const MovenaGL::MGLAffine affine{2, 0, 0, 2, 7, 9};
  MovenaGL::MGLPaintParam param{};
  // With a transformation set, the colour reaches the context unscaled. The transparency of 300
  // makes this visible: on the untransformed path 256 already suppresses the fill. The null image
  // shows that the rectangle does not depend on one.
  param.pAffine = &affine;
  param.nTransparency = 300;
  drawer.DrawImage(&context, param, nullptr);
  ASSERT_EQ(context.fills.size(), 1u);
  EXPECT_EQ(context.fills[0].argb, 0x80FF0000u);
  EXPECT_TRUE(context.stack.empty()) << "pushed and popped";
}

TEST_F(RectangleSprite, HitTestNeedsHalfOpaqueColourAndTruncatesThePoint) {
  struct {
    const char *name;
    uint32_t colour;
    double x, y;
    bool hit;
  } const rows[] = {
      {"inside", 0x80000000, 3, 3, true},
      {"0x7F alpha never hits", 0x7FFFFFFF, 3, 3, false},
      {"width is outside", 0xFF000000, 10, 0, false},
      {"-0.5 truncates to 0", 0xFF000000, -0.5, 0, true},
      {"-1 is outside", 0xFF000000, -1, 0, false},
      {"last row", 0xFF000000, 0, 4.9, true},
      {"NaN", 0xFF000000, std::nan(""), 0, false},
  };
  for (const auto &row : rows) {
    MGLSpriteRectangle::MGLRectDrawer drawer(row.colour, 10, 5);
    EXPECT_EQ(drawer.IsHitAt(row.x, row.y, nullptr), row.hit) << row.name;
  }
  // The size does not depend on the colour: a drawer with colour 0, which fills nothing and cannot
  // be hit, still reports 10 by 5. Starting x and y at -1 shows that the call writes them.
  MGLSpriteRectangle::MGLRectDrawer drawer(0, 10, 5);
  int32_t x = -1, y = -1, w = 0, h = 0;
  EXPECT_TRUE(drawer.GetDrawSize(&x, &y, &w, &h, nullptr));
  EXPECT_EQ(x, 0);
  EXPECT_EQ(w, 10);
  EXPECT_EQ(h, 5);
}

TEST_F(RectangleSprite, DrawerAppearsOnFirstSetAndSurvivesLoadAndDuplicate) {
  MGLSpriteRectangle fresh;
  EXPECT_EQ(fresh.GetDrawer(), nullptr);
  sprite_test::RecordingPaintContext context;
  // Drawing a sprite that has no drawer yet must be harmless and leave no image draw behind.
  fresh.Draw(&context, nullptr, 0);
  EXPECT_TRUE(context.draws.empty());

  MGLSpriteRectangle sprite;
  sprite.SetRectangleColor(0xFF112233);
  auto *drawer = BSLCast<MGLSpriteRectangle::MGLRectDrawer>(sprite.GetDrawer());
  ASSERT_NE(drawer, nullptr);
  sprite.SetRectangleSize(40, 30);
  // The setter changes the existing drawer in place, so the pointer taken above stays valid and
  // the next two checks can read both values through it.
  EXPECT_EQ(sprite.GetDrawer(), drawer) << "kept, not replaced";
  EXPECT_EQ(drawer->width, 40);
  EXPECT_EQ(drawer->colour, 0xFF112233u);

  // A duplicate must come with a working drawer, not just the stored values: the height is read
  // from its drawer and the colour from the sprite itself.
  std::unique_ptr<MovenaGL::MGLObject> copy(sprite.Duplicate());
  auto *dup = BSLCast<MGLSpriteRectangle>(copy.get());
  ASSERT_NE(dup, nullptr);
  auto *dupDrawer = BSLCast<MGLSpriteRectangle::MGLRectDrawer>(dup->GetDrawer());
  ASSERT_NE(dupDrawer, nullptr);
  EXPECT_EQ(dupDrawer->height, 30);
  EXPECT_EQ(dup->GetRectangleColor(), 0xFF112233u);

  sprite_test::MemoryStream out;
  ASSERT_EQ(MovenaGL::MGLObject::WriteObject(&sprite, &out.file), 0);
  const std::vector<uint8_t> bytes = out.Written();
  // The stream ends with width, height and colour, each as four bytes with the lowest first, so
  // 0xFF112233 is written as 33 22 11 FF. Changing the order or size of these fields would make
  // existing streams unreadable.
  const uint8_t tail[] = {40, 0, 0, 0, 30, 0, 0, 0, 0x33, 0x22, 0x11, 0xFF};
  EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 12, bytes.end()), std::vector<uint8_t>(tail, tail + 12));
  SSystem::SByteBuffer in;
  sprite_test::LoadStream(&in, bytes);
  std::unique_ptr<MovenaGL::MGLObject> loaded(MovenaGL::MGLObject::ReadObject(&in));
  auto *back = BSLCast<MGLSpriteRectangle>(loaded.get());
  ASSERT_NE(back, nullptr);
  // Loading must rebuild the drawer from the values read, since no setter is called on the loaded
  // sprite before this point.
  auto *backDrawer = BSLCast<MGLSpriteRectangle::MGLRectDrawer>(back->GetDrawer());
  ASSERT_NE(backDrawer, nullptr);
  EXPECT_EQ(backDrawer->width, 40);
  EXPECT_EQ(backDrawer->colour, 0xFF112233u);
  // The name used for saving is separate from the class name used for the factory lookup in the
  // last test, so renaming the class must not change it.
  EXPECT_EQ(std::wstring(back->GetSerialClassName()), L"RuxalTez4.RectangleSprite");

  // Four bytes too few leave no room for the last field, the colour. The write has to report this
  // instead of returning 0 for a cut stream.
  sprite_test::MemoryStream small(static_cast<uint32_t>(bytes.size() - 4));
  EXPECT_NE(MovenaGL::MGLObject::WriteObject(&sprite, &small.file), 0);
}

// A drawer of another kind put in its place: the next setter brings a rectangle drawer back
// with the size and colour the sprite reports, not 0 for the value it does not set.
TEST_F(RectangleSprite, ADrawerMadeAfterAnotherKindTakesEveryCurrentValue) {
  // Each row sets one value and relies on the other being carried over: setting the colour must
  // keep 12 x 7, and setting the size must keep 0xFF336699.
  struct {
    const char *name;
    bool setColour;
  } const rows[] = {{"colour set", true}, {"size set", false}};
  for (const auto &row : rows) {
    MGLSpriteRectangle sprite;
    sprite.SetRectangleSize(12, 7);
    sprite.SetRectangleColor(0xFF336699);
    // The plain drawer is not a rectangle drawer, so the next setter cannot update it in place and
    // has to put a new one there.
    sprite.SetDrawer(new MovenaGL::MGLSpriteDrawer());
    if (row.setColour) {
      sprite.SetRectangleColor(0xFF112233);
    } else {
      sprite.SetRectangleSize(9, 4);
    }
    RectangleRecordingContext context;
    sprite.Draw(&context, nullptr, 0);
    ASSERT_EQ(context.fills.size(), 1u) << row.name;
    EXPECT_EQ(context.fills[0].width, sprite.GetRectangleWidth()) << row.name;
    EXPECT_EQ(context.fills[0].height, sprite.GetRectangleHeight()) << row.name;
    // No transparency is applied in this draw, so the fill colour can be compared with the
    // sprite's colour directly.
    EXPECT_EQ(context.fills[0].argb, sprite.GetRectangleColor()) << row.name;
  }
}

TEST_F(RectangleSprite, DrawerIsCreatedByName) {
  // The nested drawer is registered under its fully qualified name. The factory returns a new
  // object that the caller owns, built without arguments, so its colour starts at 0.
  MovenaGL::MGLClassFactory factory = MovenaGL::FindClassFactory(L"MovenaGL::MGLSpriteRectangle::MGLRectDrawer");
  ASSERT_NE(factory, nullptr);
  std::unique_ptr<BSLObject> made(factory());
  auto *drawer = BSLCast<MGLSpriteRectangle::MGLRectDrawer>(made.get());
  ASSERT_NE(drawer, nullptr);
  EXPECT_EQ(drawer->colour, 0u);
  EXPECT_NE(MovenaGL::FindClassFactory(L"MovenaGL::MGLSpriteRectangle"), nullptr);
}

}  // namespace
