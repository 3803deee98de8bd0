// Bar skin documents: the scroll-bar and progress-bar style readers of the skin manager, and
// pages of a skin made by our archive writer whose "rectangle", "static_frame",
// "progress_bar" and "scroll_bar" items become the widget sprites.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/movenaglx/sprite/formed/mglx_sprite_formed.h"
#include "common/movenaglx/sprite/skin/mglx_skin_manager.h"
#include "common/movenaglx/sprite/widget/mglx_sprite_frame.h"
#include "common/movenaglx/sprite/widget/mglx_sprite_progress_bar.h"
#include "common/movenaglx/sprite/widget/mglx_sprite_rectangle.h"
#include "common/movenaglx/sprite/widget/mglx_sprite_scroll_bar.h"
#include "filter/filter_test_support.h"
#include "skin/skin_test_support.h"
#include "system/file/s_memory_reference_file.h"
#include "system/xml/s_xml_document.h"

namespace {

using MovenaGL::MGLSkinManager;
using MovenaGL::MGLSpriteProgressBar;
using MovenaGL::MGLSpriteScrollBar;

// Images named by size: "i<w>x<h>".
std::string BarSkinDocument(const std::string &styles, const std::string &page) {
  // Both arguments are pasted in unescaped, so callers pass finished XML. The page's id is the one
  // BuildPage asks for, and the ids of the images tell a test which size to expect.
  return "<skin><resource>"
         "<image id=\"i4x4\" src=\"a.olb\"/><image id=\"i6x6\" src=\"b.olb\"/><image id=\"i8x8\" src=\"c.olb\"/>"
         "<image id=\"i10x30\" src=\"d.olb\"/><image id=\"i16x8\" src=\"e.olb\"/>"
         "</resource><declare_style>" +
         styles + "</declare_style><page id=\"p\" buffered=\"false\">" + page + "</page></skin>";
}

std::string BarSkin(const std::string &styles, const std::string &page) {
  // The names must match the src attributes in the document, and each size must match the id
  // declared there: "i10x30" comes from d.olb and is 10 x 30.
  return skin_test::SkinOf(BarSkinDocument(styles, page),
                           {{L"a.olb", skin_test::SkinImageBytes(4, 4)},
                            {L"b.olb", skin_test::SkinImageBytes(6, 6)},
                            {L"c.olb", skin_test::SkinImageBytes(8, 8)},
                            {L"d.olb", skin_test::SkinImageBytes(10, 30)},
                            {L"e.olb", skin_test::SkinImageBytes(16, 8)}});
}

// Gives the tests two ways to reach a style: Load puts a whole skin into the manager, from which
// BuildPage makes the sprites of its page, while Parse turns loose text into a style element for a
// direct call of a reader. The direct way shows what one read changes in a record, and the page
// shows the named style and the item's own style combined in a finished widget. Load comes first,
// because image names in a style are looked up in the loaded skin.
class BarSkinStyles : public skin_test::SkinTest {
 protected:
  void Load(const std::string &styles, const std::string &page = "") {
    // A failure ends only this helper, and the test body goes on.
    ASSERT_EQ(skin_test::LoadSkinBytes(skin_, BarSkin(styles, page), true), 0);
  }
  // A style element parsed from text.
  const SSystem::SXMLDocument *Parse(const std::string &xml) {
    // The element returned belongs to this document, so the document is stored in the fixture and
    // not in a local variable.
    documents_.push_back(std::make_unique<SSystem::SXMLDocument>());
    texts_.push_back(xml);
    SSystem::SMemoryReferenceFile file(const_cast<char *>(texts_.back().data()), texts_.back().size());
    EXPECT_EQ(documents_.back()->ReadDocument(&file, nullptr, 1), 0) << xml;
    // Null when the text has no style element. The pointer stays valid until the fixture is
    // destroyed.
    return documents_.back()->FindElement(SSystem::SXMLDocument::xmlTag, L"style");
  }
  std::unique_ptr<MovenaGL::MGLSpriteFormed> BuildPage() {
    // The caller owns the page, and the sprites found in it live only as long as it does.
    return std::unique_ptr<MovenaGL::MGLSpriteFormed>(skin_.CreateFormedPage(L"p"));
  }

  // Members outlive a test's local variables, so a page built from this skin is destroyed before
  // the skin.
  MGLSkinManager skin_;
  // Held by pointer: growth of the vector moves the pointers, not the documents whose elements a
  // test may still use.
  std::vector<std::unique_ptr<SSystem::SXMLDocument>> documents_;
  std::vector<std::string> texts_;
};

TEST_F(BarSkinStyles, ScrollBarStyleFillsOnlyWhatItStates) {
  Load("");
  MGLSpriteScrollBar::Skin record;
  record.arrange = MGLSpriteScrollBar::arrangeHorizontal;  // so that a "VERT" taken as "vert" shows
  // The plain stretchable element fills the rectangle of the thumb and that of the progress part
  // with x 4 and height 20. bar_stretchable then adds its width of 8 to the thumb's rectangle
  // alone.
  skin_.ReadScrollBarStyle(&record, Parse("<style><bar_stretchable width=\"8\"/><stretchable x=\"4\" height=\"20\"/>"
                                          "<track top=\"3\" bottom=\"0x10\"/><track top=\"99\"/>"
                                          "<arrange type=\"VERT\"/></style>"));
  EXPECT_EQ(std::vector<int32_t>(record.thumbStretch, record.thumbStretch + 4), (std::vector<int32_t>{4, 0, 8, 20}))
      << "read after stretchable whatever the document order";
  EXPECT_EQ(record.proportionalThumb, 1);
  EXPECT_EQ(record.stretchableProgress, 0);
  // Left, top, right, bottom. The stated top of 3 and bottom of 0x10 = 16 are stored, while left
  // and right keep the values of a fresh record. The 99 of the second track must not appear.
  EXPECT_EQ(std::vector<int32_t>(record.trackMargins, record.trackMargins + 4), (std::vector<int32_t>{0, 3, -1, 16}))
      << "the first track only";
  EXPECT_EQ(record.arrange, MGLSpriteScrollBar::arrangeHorizontal) << "\"VERT\" in capitals is ignored";
  // The same record is used again, so each further read also shows that the fields it does not
  // state stay as they were.
  skin_.ReadScrollBarStyle(&record, Parse("<style><arrange type=\"vert\"/></style>"));
  EXPECT_EQ(record.arrange, MGLSpriteScrollBar::arrangeVertical);
  skin_.ReadScrollBarStyle(&record, Parse("<style><arrange type=\"horz\"/><progress_stretchable y=\"2\"/></style>"));
  EXPECT_EQ(record.arrange, MGLSpriteScrollBar::arrangeHorizontal);
  EXPECT_EQ(record.stretchableProgress, 1);
  // x 4 and height 20 are left from the plain stretchable of the first read, y 2 is new, and the
  // width is still 0 because the 8 went to the thumb only.
  EXPECT_EQ(std::vector<int32_t>(record.progressStretch, record.progressStretch + 4), (std::vector<int32_t>{4, 2, 0, 20}));
  // Back to vertical, so that each of the two words is seen to replace the other.
  skin_.ReadScrollBarStyle(&record, Parse("<style><arrange type=\"vert\"/></style>"));
  EXPECT_EQ(record.arrange, MGLSpriteScrollBar::arrangeVertical);
}

TEST_F(BarSkinStyles, NamedStyleThenTheItemsOwnStyleChild) {
  // Four states with three images each fill all twelve slots. The first bar then restates one
  // thumb in its own style element, and the second changes nothing but its length.
  Load("<style id=\"bars\">"
       "<normal bar=\"i4x4\" column=\"i10x30\" progress=\"i6x6\"/><focus bar=\"i4x4\" column=\"i10x30\" progress=\"i6x6\"/>"
       "<tracking bar=\"i4x4\" column=\"i10x30\" progress=\"i6x6\"/><disabled bar=\"i4x4\" column=\"i10x30\" progress=\"i6x6\"/>"
       "</style>",
       "<scroll_bar id=\"sb\" style=\"bars\"><style><normal bar=\"i8x8:RECT(1,1,2,3)\"/></style></scroll_bar>"
       "<scroll_bar id=\"long\" style=\"bars\" width=\"90\"/>");
  std::unique_ptr<MovenaGL::MGLSpriteFormed> page = BuildPage();
  ASSERT_NE(page, nullptr);
  auto *bar = BSLCast<MGLSpriteScrollBar>(page->FindSprite(L"sb"));
  ASSERT_NE(bar, nullptr);
  const MGLSpriteScrollBar::Skin &record = bar->GetSkin();
  EXPECT_TRUE(record.Image(MGLSpriteScrollBar::partThumb, 0).HasClip());
  // The clip's height counts, not the 8 rows of the whole image.
  EXPECT_EQ(record.Image(MGLSpriteScrollBar::partThumb, 0).Height(), 3);
  int images = 0;
  for (const auto &slot : record.images) images += slot.image.Get() != nullptr ? 1 : 0;
  // The item's own "normal" names only a thumb. The column and progress images of that state stay
  // from the named style, so no slot is empty.
  EXPECT_EQ(images, 12);
  EXPECT_EQ(record.Image(MGLSpriteScrollBar::partThumb, 1).Width(), 4) << "the named style's focus thumb";
  EXPECT_EQ(widget_test::InfoOf(bar->GetComposedTrack(0)).height, 30u) << "no width: the track keeps its size";
  auto *longBar = BSLCast<MGLSpriteScrollBar>(page->FindSprite(L"long"));
  ASSERT_NE(longBar, nullptr);
  // This bar runs downwards, so the width attribute sets its length, seen as the height of the
  // composed track: 90 instead of the image's own 30.
  EXPECT_EQ(widget_test::InfoOf(longBar->GetComposedTrack(0)).height, 90u);
}

TEST_F(BarSkinStyles, ProgressStyleSetsAllPiecesOfAPresentElement) {
  Load("<style id=\"gauge\"><frame left=\"i4x4\" way=\"i16x8\" right=\"i4x4\"/><bar left=\"i4x4\" right=\"i4x4\"/>"
       "<arrange bar_x=\"3\" bar_y=\"-2\"/></style>",
       "<progress_bar id=\"pb\" style=\"gauge\" width=\"70\"><style><frame way=\"i16x8\"/></style></progress_bar>");
  // The style is first read straight into a record, without a widget, so that each field can be
  // inspected between two reads.
  MGLSpriteProgressBar::Skin record;
  skin_.ReadProgressBarStyle(&record, skin_.FindStyle(L"gauge"));
  // The arrange element is present but states no type, so the direction of a fresh record remains.
  EXPECT_EQ(record.arrange, MGLSpriteProgressBar::arrangeHorizontal);
  EXPECT_EQ(record.barX, 3);
  EXPECT_EQ(record.barY, -2);
  EXPECT_NE(record.frameLeft.image.Get(), nullptr);
  // The bar element names only its way piece, which clears the two ends. The scroll-bar reader
  // differs here: it keeps images that a present element does not name.
  skin_.ReadProgressBarStyle(&record, Parse("<style><arrange type=\"vert\"/><bar way=\"i6x6\"/></style>"));
  EXPECT_EQ(record.arrange, MGLSpriteProgressBar::arrangeVertical);
  EXPECT_EQ(record.barLeft.image.Get(), nullptr) << "an absent piece of a present element is cleared";
  EXPECT_EQ(record.barRight.image.Get(), nullptr) << "an absent piece of a present element is cleared";
  EXPECT_NE(record.barWay.image.Get(), nullptr);
  EXPECT_NE(record.frameLeft.image.Get(), nullptr) << "an absent element changes nothing";

  std::unique_ptr<MovenaGL::MGLSpriteFormed> page = BuildPage();
  ASSERT_NE(page, nullptr);
  auto *bar = BSLCast<MGLSpriteProgressBar>(page->FindSprite(L"pb"));
  ASSERT_NE(bar, nullptr);
  // The item's own frame element drops both end pieces, and 70 / 16 leaves four whole tiles: 4 *
  // 16 = 64. The remaining 6 pixels are not filled with a cut tile.
  EXPECT_EQ(widget_test::InfoOf(bar->GetFrameImage()).width, 64u) << "only the way: four whole tiles of 16";
}

TEST_F(BarSkinStyles, RectangleAndFrameItemsAreBuiltFromTheirElements) {
  // All nine pieces are given: corners and edges of 4 x 4 and a pane of 8 x 8, whose size sets the
  // steps in which the frame can grow.
  Load("<style id=\"frame\"><image upper_left=\"i4x4\" upper=\"i4x4\" upper_right=\"i4x4\" left=\"i4x4\""
       " pane=\"i8x8\" right=\"i4x4\" under_left=\"i4x4\" under=\"i4x4\" under_right=\"i4x4\"/></style>",
       "<rectangle id=\"r\" width=\"30\" height=\"0x14\" color=\"0x80FF0000\"/>"
       "<static_frame id=\"f\" style=\"frame\" width=\"30\" height=\"25\"/>"
       "<static_frame id=\"zero\" style=\"frame\" width=\"30\"/>");
  std::unique_ptr<MovenaGL::MGLSpriteFormed> page = BuildPage();
  ASSERT_NE(page, nullptr);
  auto *rectangle = BSLCast<MovenaGL::MGLSpriteRectangle>(page->FindSprite(L"r"));
  ASSERT_NE(rectangle, nullptr);
  auto *drawer = BSLCast<MovenaGL::MGLSpriteRectangle::MGLRectDrawer>(rectangle->GetDrawer());
  ASSERT_NE(drawer, nullptr);
  // The height is written as 0x14, so this also shows that item sizes may be hexadecimal.
  EXPECT_EQ(drawer->height, 20);
  EXPECT_EQ(drawer->colour, 0x80FF0000u);
  auto *frame = BSLCast<MovenaGL::MGLSpriteFrame>(page->FindSprite(L"f"));
  ASSERT_NE(frame, nullptr);
  // The two edges take 8 of the 30, and the 22 left hold two whole panes of 8, so the frame is 24
  // wide and not the 30 asked for.
  EXPECT_EQ(widget_test::InfoOf(frame->GetComposedImage()).width, 4u + 4 + 16);
  // Downwards 25 - 8 = 17 again holds two panes, which gives the same 24.
  EXPECT_EQ(widget_test::InfoOf(frame->GetComposedImage()).height, 4u + 4 + 16);
  EXPECT_EQ(page->FindSprite(L"zero"), nullptr) << "a frame without height is not built";
}

}  // namespace
