// The frame sprite: nine panes composed in whole tiles, the inner rectangle, panes read from
// an "image" element through a skin double, duplicates, and a nine-pane frame against its
// golden picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/movenaglx/sprite/widget/mglx_sprite_frame.h"
#include "filter/filter_test_support.h"
#include "system/file/s_memory_reference_file.h"
#include "system/xml/s_xml_document.h"
#include "widget/widget_test_support.h"

namespace {

using MovenaGL::MGLSpriteFrame;

// Supplies nine panes whose sizes fit together: the upper and lower edges are as wide as the
// centre, the left and right ones as high, so edge and centre tiles line up.
class FrameSprite : public sprite_test::SpriteTest {
 protected:
  void SetUp() override {
    SpriteTest::SetUp();
    // L 2, R 3, U 3, B 4; the centre is a 6 x 5 clip of a 10 x 10 atlas.
    skin_.Add(L"ul", 2, 3, 0xFFFF0000);
    skin_.Add(L"up", 6, 3, 0xFF00FF00);
    skin_.Add(L"ur", 3, 3, 0xFF0000FF);
    skin_.Add(L"le", 2, 5, 0xFFFFFF00);
    // Each pixel carries its own atlas coordinates times 25, at most 225, so a clip or tile that
    // is off by one pixel changes the colour read back.
    skin_.Put(L"atlas", widget_test::MakePatternImage(10, 10, [](uint32_t x, uint32_t y, uint8_t *p) {
      p[0] = static_cast<uint8_t>(x * 25);
      p[1] = static_cast<uint8_t>(y * 25);
      p[2] = 0x80;
      p[3] = 0xFF;
    }));
    skin_.Add(L"ri", 3, 5, 0x80FF00FF);
    skin_.Add(L"dl", 2, 4, 0xFF808080);
    skin_.Add(L"dn", 6, 4, 0xFF404040);
    skin_.Add(L"dr", 3, 4, 0xFFC0C0C0);
    // Row by row from the upper left, in the order of the panes array; the centre is index 4. The
    // clip gives left, top, width and height, so it starts at (1, 2) and is 6 x 5.
    const wchar_t *sources[] = {L"ul", L"up", L"ur", L"le", L"atlas:RECT(1,2,6,5)", L"ri", L"dl", L"dn", L"dr"};
    for (int i = 0; i < 9; ++i) source_.panes[i] = skin_.Slot(sources[i]);
  }

  // Reads back the whole picture for one pixel. It checks no bounds, so the frame must hold a
  // composed image that contains the point.
  uint32_t PixelAt(MGLSpriteFrame &frame, uint32_t x, uint32_t y) {
    const MovenaGL::MGLImageBufferInfo info = widget_test::InfoOf(frame.GetComposedImage());
    return widget_test::ReadPixels(frame.GetComposedImage())[y * info.width + x];
  }

  widget_test::SkinImagesDouble skin_;
  MGLSpriteFrame::FrameSource source_;
};

TEST_F(FrameSprite, NinePanesTileInWholeTilesAndMatchTheGolden) {
  MGLSpriteFrame frame;
  frame.SetFrameImages(source_);
  EXPECT_EQ(frame.GetComposedImage(), nullptr) << "a zero size cannot hold the sides";
  // Across, 20 - 5 = 15 holds two tiles of 6, so the image is 2 + 12 + 3 = 17 wide. Down, 17 - 7 =
  // 10 is exactly two tiles of 5.
  frame.SetFrameSize(2 + 3 + 15, 3 + 4 + 10);  // 2.5 columns: two are drawn
  ASSERT_NE(frame.GetComposedImage(), nullptr);
  EXPECT_EQ(frame.GetImage(), frame.GetComposedImage());
  const MovenaGL::MGLImageBufferInfo info = widget_test::InfoOf(frame.GetComposedImage());
  EXPECT_EQ(info.width, 17u);
  EXPECT_EQ(info.height, 17u);
  const int32_t *inner = frame.GetInnerRect();
  // Left, top, width and height of the tiled centre, not its right and bottom edges.
  EXPECT_EQ(std::vector<int32_t>(inner, inner + 4), (std::vector<int32_t>{2, 3, 12, 10}));
  EXPECT_EQ(PixelAt(frame, 0, 0), 0xFFFF0000u);
  EXPECT_EQ(PixelAt(frame, 14, 0), 0xFF0000FFu);     // upper right at L + 2 CW
  EXPECT_EQ(PixelAt(frame, 1, 12), 0xFFFFFF00u);     // left, second row
  EXPECT_EQ(PixelAt(frame, 16, 16), 0xFFC0C0C0u);    // under right
  // The point (11, 12) is pixel (3, 4) of the tile in the second column and row. With the clip's
  // origin that is atlas pixel (4, 6), hence blue 100 and green 150.
  EXPECT_EQ(PixelAt(frame, 2 + 6 + 3, 3 + 5 + 4) & 0xFFFFFF, (0x80u << 16) | (6u * 25 << 8) | (4u * 25));
  widget_test::ExpectMatchesGolden(frame.GetComposedImage(), "frame_nine_17x17.png");
}

TEST_F(FrameSprite, RequestedSizesGiveTheDocumentedLayouts) {
  struct {
    const char *name;
    bool zeroCentre;
    int32_t w, h;
    uint32_t imageW, imageH;  // 0: no image
    std::vector<int32_t> inner;
  } const rows[] = {
      {"sides only: corners", false, 5, 7, 5, 7, {2, 3, 0, 0}},
      {"one column, one row", false, 11, 12, 11, 12, {2, 3, 6, 5}},
      {"remainder dropped", false, 16, 16, 11, 12, {2, 3, 6, 5}},
      {"too narrow", false, 4, 40, 0, 0, {0, 0, 0, 0}},
      {"too low", false, 40, 6, 0, 0, {0, 0, 0, 0}},
      {"centre of width 0", true, 40, 7, 5, 7, {2, 3, 0, 0}},
      {"beyond the largest side", false, 2000000000, 12, 0, 0, {2, 3, 1999999992, 5}},
  };
  for (const auto &row : rows) {
    // A fresh copy for each row, so that resetting the centre does not carry over to the next.
    MGLSpriteFrame::FrameSource source = source_;
    // An empty centre has width 0, which cannot be divided into columns; the frame falls back to
    // its corners.
    if (row.zeroCentre) source.panes[MGLSpriteFrame::paneCentre].Reset();
    MGLSpriteFrame frame;
    frame.SetFrameImages(source);
    frame.SetFrameSize(row.w, row.h);
    const MovenaGL::MGLImageBufferInfo info = widget_test::InfoOf(frame.GetComposedImage());
    EXPECT_EQ(info.width, row.imageW) << row.name;
    EXPECT_EQ(info.height, row.imageH) << row.name;
    EXPECT_EQ(std::vector<int32_t>(frame.GetInnerRect(), frame.GetInnerRect() + 4), row.inner) << row.name;
  }
}

TEST_F(FrameSprite, ImageElementOverwritesEveryPane) {
  // Two image elements, of which the first counts: if the second were read too, its upper pane
  // would be set in the loop below.
  const std::string xml = "<frame><other/><image pane=\"atlas:RECT(0,0,4,4)\"/><image upper=\"up\"/></frame>";
  SSystem::SXMLDocument document;
  SSystem::SMemoryReferenceFile file(const_cast<char *>(xml.data()), xml.size());
  ASSERT_EQ(document.ReadDocument(&file, nullptr, 1), 0);
  const SSystem::SXMLDocument *element = document.FindElement(SSystem::SXMLDocument::xmlTag, L"frame");
  ASSERT_NE(element, nullptr);
  auto resolve = [this](MovenaGL::MGLSkinImageSlot *slot, const wchar_t *text) { skin_.Resolve(slot, text); };

  // Starts with nine filled panes, so a null one afterwards shows that a missing attribute clears
  // its pane instead of leaving the old image.
  MGLSpriteFrame::FrameSource source = source_;
  MGLSpriteFrame::ReadFrameImages(resolve, &source, element);
  for (uint32_t i = 0; i < MGLSpriteFrame::paneCount; ++i) {
    const bool centre = i == MGLSpriteFrame::paneCentre;
    EXPECT_EQ(source.panes[i].image.Get() != nullptr, centre) << i;
  }
  EXPECT_TRUE(source.panes[MGLSpriteFrame::paneCentre].HasClip());
  EXPECT_EQ(source.panes[MGLSpriteFrame::paneCentre].Width(), 4);

  MGLSpriteFrame frame;
  frame.SetFrameImages(source);
  // With the sides gone, the 4 x 4 centre fits twice each way into 10 x 9, which gives 8 x 8.
  frame.SetFrameSize(10, 9);
  const MovenaGL::MGLImageBufferInfo info = widget_test::InfoOf(frame.GetComposedImage());
  EXPECT_EQ(info.width, 8u) << "the centre tiled in whole tiles";
  EXPECT_EQ(info.height, 8u);

  MGLSpriteFrame::FrameSource untouched = source_;
  // An element without an image child leaves the source as it was, in contrast to an image element
  // that lacks attributes.
  MGLSpriteFrame::ReadFrameImages(resolve, &untouched, element->FindElement(SSystem::SXMLDocument::xmlTag, L"other"));
  EXPECT_EQ(untouched.panes[0].image.Get(), skin_.Get(L"ul"));
}

TEST_F(FrameSprite, DuplicateComposesItsOwnIdenticalImage) {
  MGLSpriteFrame frame;
  frame.SetFrameImages(source_);
  frame.SetFrameSize(20, 17);
  std::unique_ptr<MovenaGL::MGLObject> copy(frame.Duplicate());
  auto *dup = BSLCast<MGLSpriteFrame>(copy.get());
  ASSERT_NE(dup, nullptr);
  ASSERT_NE(dup->GetComposedImage(), nullptr);
  EXPECT_NE(dup->GetComposedImage(), frame.GetComposedImage());
  EXPECT_EQ(widget_test::ReadPixels(dup->GetComposedImage()), widget_test::ReadPixels(frame.GetComposedImage()));
  EXPECT_EQ(std::vector<int32_t>(dup->GetInnerRect(), dup->GetInnerRect() + 4),
            std::vector<int32_t>(frame.GetInnerRect(), frame.GetInnerRect() + 4));
  // A pane's clip points at the rectangle inside the same pane. A plain memberwise copy would
  // point into the original frame and dangle once that is gone.
  EXPECT_EQ(dup->GetPane(MGLSpriteFrame::paneCentre).clip, &dup->GetPane(MGLSpriteFrame::paneCentre).rect);
}

}  // namespace
