// The progress bar: frame and bar composed in whole tiles against the frame's caps, the bar
// revealed by position / range (from the bottom when vertical), clamping, and a skinned bar
// against its golden picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/movenaglx/sprite/widget/mglx_sprite_progress_bar.h"
#include "filter/filter_test_support.h"
#include "system/file/s_memory_reference_file.h"
#include "system/xml/s_xml_document.h"
#include "widget/widget_test_support.h"

namespace {

using MovenaGL::MGLSpriteProgressBar;

// The tests share one path: images go into skin_ under a name, Slot turns that name into a skin
// entry, ApplySkin hands the entries to the bar, and the composed images or painted pixels are
// then read back. GoogleTest builds a new fixture for each test, so names added in one test do not
// reach the next.
class ProgressBar : public sprite_test::SpriteTest {
 protected:
  widget_test::SkinImagesDouble skin_;
};

TEST_F(ProgressBar, TilesCountAgainstTheCaps) {
  // The frame is its two caps plus as many whole way tiles as fit between them. For length 100 and
  // way 30, 100 - 20 leaves 80, which holds two tiles, so the frame is 20 + 60 = 80 wide and stays
  // short of the length. The bar repeats the frame's tile count: its own 4 pixel caps would leave
  // 92, room for three tiles, yet 4 + 4 + 60 = 68 is expected.
  struct {
    const char *name;
    int32_t length, wayWidth;
    uint32_t frameWidth;  // 0: no frame
    uint32_t barWidth;
  } const rows[] = {
      {"way 16: five tiles", 100, 16, 100, 4 + 4 + 5 * 16},
      {"way 30: two tiles", 100, 30, 80, 4 + 4 + 2 * 30},
      {"too short for the caps", 15, 16, 0, 0},
      {"exactly the caps", 20, 16, 20, 8},
  };
  for (const auto &row : rows) {
    MGLSpriteProgressBar::Skin skin;
    // The way image is named after its width, so the rows with tiles of 16 and 30 pixels do not
    // share a name in skin_.
    const std::wstring way = L"way" + std::to_wstring(row.wayWidth);
    skin_.Add(L"cap", 10, 8, 0xFF808080);
    skin_.Add(way, row.wayWidth, 8, 0xFF404040);
    skin_.Add(L"barcap", 4, 6, 0xFF00C000);
    skin.frameLeft = skin.frameRight = skin_.Slot(L"cap");
    skin.frameWay = skin.barWay = skin_.Slot(way.c_str());
    skin.barLeft = skin.barRight = skin_.Slot(L"barcap");
    MGLSpriteProgressBar bar;
    bar.ApplySkin(skin);
    bar.SetBarLength(row.length);
    EXPECT_EQ(widget_test::InfoOf(bar.GetFrameImage()).width, row.frameWidth) << row.name;
    EXPECT_EQ(widget_test::InfoOf(bar.GetBarImage()).width, row.barWidth) << row.name;
    // The row with length 15 is shorter than the two 10 pixel caps and composes neither image. At
    // length 20 the caps fit with no tile between them, which still counts as a frame.
    EXPECT_EQ(bar.GetImage() != nullptr, row.frameWidth != 0) << row.name;
  }
}

TEST_F(ProgressBar, FrameOfOnlyTheWayIsWholeTiles) {
  MGLSpriteProgressBar::Skin skin;
  skin_.Add(L"way", 16, 8, 0xFF404040);
  skin.frameWay = skin_.Slot(L"way");
  MGLSpriteProgressBar bar;
  bar.ApplySkin(skin);
  // With no caps the whole length is open to tiles: 70 / 16 gives four, so 64. The skin has no bar
  // pieces, so the bar image stays null.
  bar.SetBarLength(70);
  EXPECT_EQ(widget_test::InfoOf(bar.GetFrameImage()).width, 64u);
  EXPECT_EQ(bar.GetBarImage(), nullptr);
}

TEST_F(ProgressBar, VerticalBarGrowsFromItsBottomPiece) {
  MGLSpriteProgressBar::Skin skin;
  skin.arrange = MGLSpriteProgressBar::arrangeVertical;
  skin_.Add(L"fcap", 6, 20, 0xFF202020);
  skin_.Add(L"fway", 6, 20, 0xFF202020);
  skin_.Add(L"top", 4, 10, 0xFFFF0000);
  skin_.Add(L"way", 4, 16, 0xFF00FF00);
  skin_.Add(L"bottom", 4, 10, 0xFF0000FF);
  // In a vertical skin the left slots hold the top pieces and the right slots the bottom ones. The
  // three bar pieces have different colours so that the pixels below show which piece landed
  // where.
  skin.frameLeft = skin.frameRight = skin_.Slot(L"fcap");
  skin.frameWay = skin_.Slot(L"fway");
  skin.barLeft = skin_.Slot(L"top");
  skin.barWay = skin_.Slot(L"way");
  skin.barRight = skin_.Slot(L"bottom");
  skin.barX = 1;
  skin.barY = 10;
  MGLSpriteProgressBar bar;
  bar.ApplySkin(skin);
  bar.SetBarLength(200);
  // The frame caps leave 200 - 40 = 160, which is ten way tiles of 16, and the bar adds its own
  // caps of 10: 10 + 160 + 10 = 180. Counting against the bar's caps would give eleven tiles and
  // 196.
  ASSERT_EQ(widget_test::InfoOf(bar.GetBarImage()).height, 180u);
  EXPECT_EQ(bar.GetScrollRange(0), 256);
  std::unique_ptr<MovenaGL::MGLImage> empty = widget_test::PaintSprite(&bar, 8, 200, 0xFFFFFFFF);
  // Row 185 lies inside the place of the bottom piece (rows 180 to 189), the first part to be
  // revealed, so the frame colour here shows that not even the cap is drawn.
  EXPECT_TRUE(widget_test::NearARGB(widget_test::ReadPixels(empty.get())[185 * 8 + 2], 0xFF202020u))
      << "position 0 draws no bar";

  bar.SetScrollPos(128, 0);  // visible = 10 + 160 x 128 / 256 = 90 rows from y 10 + 90
  std::unique_ptr<MovenaGL::MGLImage> drawn = widget_test::PaintSprite(&bar, 8, 200, 0xFFFFFFFF);
  const std::vector<uint32_t> pixels = widget_test::ReadPixels(drawn.get());
  // Pixels are stored row by row in a target 8 wide. Column 2 lies inside the bar, which covers
  // columns 1 to 4.
  auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * 8 + x]; };
  // These rows sit on both sides of each boundary: frame up to 99, way from 100 to 179, bottom
  // piece from 180 to 189, frame again at 190. An error of one row in the visible length or in
  // barY fails at least one of them.
  EXPECT_TRUE(widget_test::NearARGB(at(2, 99), 0xFF202020u)) << std::hex << at(2, 99);
  EXPECT_TRUE(widget_test::NearARGB(at(2, 100), 0xFF00FF00u)) << std::hex << at(2, 100);
  EXPECT_TRUE(widget_test::NearARGB(at(2, 179), 0xFF00FF00u)) << std::hex << at(2, 179);
  EXPECT_TRUE(widget_test::NearARGB(at(2, 180), 0xFF0000FFu)) << std::hex << at(2, 180);
  EXPECT_TRUE(widget_test::NearARGB(at(2, 189), 0xFF0000FFu)) << std::hex << at(2, 189);
  EXPECT_TRUE(widget_test::NearARGB(at(2, 190), 0xFF202020u)) << std::hex << at(2, 190);
  widget_test::ExpectMatchesGolden(drawn.get(), "progress_vertical_8x200.png");

  // Right and bottom are inclusive, so 0, 0, -1, -1 is an empty rectangle to start from, and a
  // frame of 200 rows ends at 199.
  MovenaGL::MGLSpriteRect rect{0, 0, -1, -1};
  EXPECT_TRUE(bar.GetRectangle(&rect));
  EXPECT_EQ(rect.bottom, 199);
}

TEST_F(ProgressBar, HorizontalBarRevealsFromTheLeftAndMatchesTheGolden) {
  MGLSpriteProgressBar::Skin skin;
  // The grey differs from column to column and from row to row, so a frame piece cut from the
  // wrong place changes the golden picture. The largest value is 0x40 + 56 + 44 = 164, which fits
  // a byte.
  skin_.Put(L"frame", widget_test::MakePatternImage(8, 12, [](uint32_t x, uint32_t y, uint8_t *p) {
    p[0] = p[1] = p[2] = static_cast<uint8_t>(0x40 + x * 8 + y * 4);
    p[3] = 0xFF;
  }));
  skin_.Add(L"left", 5, 8, 0xFFE04020);
  skin_.Add(L"way", 7, 8, 0xFF40E080);
  skin_.Add(L"right", 5, 8, 0xFF2040E0);
  // RECT takes x, y, width and height: the way piece starts at column 2 and is 6 wide, which gives
  // the tile width of 6 in the frame sum below.
  skin.frameLeft = skin_.Slot(L"frame:RECT(0,0,4,12)");
  skin.frameWay = skin_.Slot(L"frame:RECT(2,0,6,12)");
  skin.frameRight = skin_.Slot(L"frame:RECT(4,0,4,12)");
  skin.barLeft = skin_.Slot(L"left");
  skin.barWay = skin_.Slot(L"way");
  skin.barRight = skin_.Slot(L"right");
  skin.barX = 2;
  skin.barY = 2;
  MGLSpriteProgressBar bar;
  bar.ApplySkin(skin);
  bar.SetBarLength(60);  // frame 4 + 4 + 8 x 6 = 56; bar 10 + 7 x 7 = 59
  bar.SetScrollRange(100, 0);
  bar.SetScrollPos(60, 0);  // 5 + 49 x 60 / 100 = 34 columns
  bar.SetPosition(3, 4);
  std::unique_ptr<MovenaGL::MGLImage> drawn = widget_test::PaintSprite(&bar, 72, 20, 0xFF000000);
  const std::vector<uint32_t> pixels = widget_test::ReadPixels(drawn.get());
  // Column 38 is the sprite's x 3, plus barX 2, plus 33, the last of the 34 visible columns. The
  // next column must already show something other than the way colour.
  EXPECT_TRUE(widget_test::NearARGB(pixels[8 * 72 + 3 + 2 + 33], 0xFF40E080u)) << std::hex << pixels[8 * 72 + 38];
  EXPECT_FALSE(widget_test::NearARGB(pixels[8 * 72 + 3 + 2 + 34], 0xFF40E080u));
  widget_test::ExpectMatchesGolden(drawn.get(), "progress_horizontal_72x20.png");

  // A range below 1 (stored unchecked) shows the whole bar, right cap included.
  bar.SetScrollRange(0, 0);
  std::unique_ptr<MovenaGL::MGLImage> whole = widget_test::PaintSprite(&bar, 72, 20, 0xFF000000);
  // The bar is 59 wide, so its last column is 58 and belongs to the right cap.
  EXPECT_TRUE(widget_test::NearARGB(widget_test::ReadPixels(whole.get())[8 * 72 + 3 + 2 + 58], 0xFF2040E0u));

  // The rectangle unites the frame (3 to 58) with a bar shifted right (7 to 65).
  skin.barX = 4;
  // Applying the skin again keeps the length and the position set earlier: the frame still starts
  // at 3, and the bar, still 59 wide, now starts at 3 + 4 = 7 and ends at 65.
  bar.ApplySkin(skin);
  MovenaGL::MGLSpriteRect rect{0, 0, -1, -1};
  ASSERT_TRUE(bar.GetRectangle(&rect));
  EXPECT_EQ(rect.left, 3);
  EXPECT_EQ(rect.right, 7 + 58);
}

TEST_F(ProgressBar, SetScrollPosClampsAndTheCommandElementDoesNot) {
  // A bar without skin or explicit range has the range 256, which is the upper limit that 300 is
  // cut to.
  MGLSpriteProgressBar bar;
  bar.SetScrollPos(300, 0);
  EXPECT_EQ(bar.GetScrollPos(0), 256);
  bar.SetScrollPos(-3, 0);
  EXPECT_EQ(bar.GetScrollPos(0), 0);
  const std::string xml = "<bar pos=\"300\"/>";
  SSystem::SXMLDocument document;
  SSystem::SMemoryReferenceFile file(const_cast<char *>(xml.data()), xml.size());
  ASSERT_EQ(document.ReadDocument(&file, nullptr, 1), 0);
  // The pos attribute is stored as it stands, so 300 remains although the range is still 256. Code
  // that reads the position must therefore cope with values beyond the range.
  EXPECT_EQ(bar.LoadXMLAttributes(document.FindElement(SSystem::SXMLDocument::xmlTag, L"bar"), nullptr), 0);
  EXPECT_EQ(bar.GetScrollPos(0), 300);
  EXPECT_EQ(bar.GetScrollRange(0), 256);
}

TEST_F(ProgressBar, DuplicateComposesTheSameImages) {
  MGLSpriteProgressBar::Skin skin;
  skin_.Add(L"cap", 3, 5, 0xFF808080);
  skin_.Add(L"way", 4, 5, 0xFF404040);
  // The frame and the bar share the same pieces here, so both come to 3 + 3 + 6 x 4 = 30.
  skin.frameLeft = skin.frameRight = skin.barLeft = skin.barRight = skin_.Slot(L"cap");
  skin.frameWay = skin.barWay = skin_.Slot(L"way");
  MGLSpriteProgressBar bar;
  bar.ApplySkin(skin);
  bar.SetBarLength(30);
  bar.SetScrollPos(99, 0);
  std::unique_ptr<MovenaGL::MGLObject> copy(bar.Duplicate());
  auto *dup = BSLCast<MGLSpriteProgressBar>(copy.get());
  ASSERT_NE(dup, nullptr);
  EXPECT_EQ(dup->GetScrollPos(0), 99);
  // The copy must hold an image object of its own with equal pixels; a shared pointer would pass
  // the pixel comparison but fail here.
  EXPECT_NE(dup->GetFrameImage(), bar.GetFrameImage());
  EXPECT_EQ(widget_test::ReadPixels(dup->GetFrameImage()), widget_test::ReadPixels(bar.GetFrameImage()));
  EXPECT_EQ(widget_test::InfoOf(dup->GetBarImage()).width, 30u);
}

}  // namespace
