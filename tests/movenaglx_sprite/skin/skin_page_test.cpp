/*
 * Checks how a skin's page and window elements become trees of sprites. The tests load a small
 * skin document into a manager, have it build a page by name, then read the page's children,
 * buffer, flags and positions back. Elements other than the built-in ones get their sprites from
 * registered builder functions, so several tests swap in probe builders first. These are plain
 * functions without a context argument, so they share file-level variables with the tests, which
 * have to be set or cleared before a build. Failure cases matter as much as the built trees:
 * refused pages, dropped items, and limits on size, nesting and item count.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "common/movenaglx/sprite/buffer/mglx_sprite_buffer.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "common/movenaglx/sprite/formed/mglx_sprite_formed.h"
#include "common/movenaglx/sprite/skin/mglx_skin_manager.h"
#include "common/movenaglx/sprite/widget/mglx_sprite_scroll_listener.h"
#include "skin_test_support.h"

namespace {

using MovenaGL::MGLSkinItemBuilder;
using MovenaGL::MGLSkinManager;
using MovenaGL::MGLSprite;
using MovenaGL::MGLSpriteFormed;
using skin_test::LoadSkinBytes;
using skin_test::SkinImageBytes;
using skin_test::SkinOf;

// Installs a test builder for the length of a test and puts the previous one back.
class SkinBuilderSwap {
 public:
  // The setter hands back the entry it replaces through its second argument, and the destructor
  // registers that entry again. The swap therefore has to exist before the page is built and last
  // as long as builds are to use the probe.
  explicit SkinBuilderSwap(const MGLSkinItemBuilder &builder) {
    EXPECT_TRUE(MovenaGL::mglxSetSkinItemBuilder(builder, &previous_));
  }
  ~SkinBuilderSwap() { MovenaGL::mglxSetSkinItemBuilder(previous_); }
  // A copy would put the previous builder back a second time, possibly over a newer registration,
  // so copying is ruled out.
  SkinBuilderSwap(const SkinBuilderSwap &) = delete;
  SkinBuilderSwap &operator=(const SkinBuilderSwap &) = delete;

 private:
  MGLSkinItemBuilder previous_;
};

// The image every probe button shows: its origin is (3, 5); a later status image's is (1, 2).
MovenaGL::MGLImage *skinProbeButtonImage = nullptr;
// Both pointers only borrow: the fixture owns the images, sets the pointers in SetUp and clears
// them in TearDown.
MovenaGL::MGLImage *skinProbeLaterImage = nullptr;

// Attaches the image and nothing else. The id, position, priority and flags the tests find on the
// sprite are set by the page build afterwards, from the element. The new sprite is handed to the
// caller.
MGLSprite *BuildSkinProbeButton(MGLSkinManager &, SSystem::SXMLDocument &) {
  auto *button = new MGLSprite();
  button->AttachImage(skinProbeButtonImage, nullptr);
  return button;
}

// The first status has no image; the second and third have origins of their own.
uint32_t SkinProbeButtonImages(MGLSprite *, MovenaGL::MGLImageObject **images, uint32_t capacity) {
  // With too little room it reports no images at all rather than a partial list.
  if (capacity < 3) return 0;
  images[0] = nullptr;
  images[1] = skinProbeButtonImage;
  images[2] = skinProbeLaterImage;
  return 3;
}

// Collects the ids of the style elements handed to the styled-button builder. It outlives a single
// test, so a test clears it before counting on its contents.
std::vector<std::wstring> skinProbeStyleIds;

MGLSprite *BuildSkinProbeStyledButton(MGLSkinManager &, SSystem::SXMLDocument &style) {
  const SSystem::SString id = style.GetAttrString(L"id");
  skinProbeStyleIds.emplace_back(id.GetText(), id.GetText() + id.GetLength());
  return new MGLSprite();
}

// Gives each test an empty skin manager and two 10 x 10 images with different origins for the
// probe builders. Pages are locals of the test bodies, so they are gone before TearDown frees the
// images their sprites show.
class SkinPageTest : public skin_test::SkinTest {
 protected:
  void SetUp() override {
    SkinTest::SetUp();
    buttonImage_ = std::make_unique<MovenaGL::MGLImage>();
    MovenaGL::MGLImageBufferInfo info{};
    info.format = MovenaGL::formatARGB;
    info.depth = 32;
    info.width = 10;
    info.height = 10;
    ASSERT_EQ(buttonImage_->CreateBuffer(&info, 0, 1, 0), 0);
    buttonImage_->SetImageOrigin(3, 5);
    skinProbeButtonImage = buttonImage_.get();
    laterImage_ = std::make_unique<MovenaGL::MGLImage>();
    ASSERT_EQ(laterImage_->CreateBuffer(&info, 0, 1, 0), 0);
    laterImage_->SetImageOrigin(1, 2);
    skinProbeLaterImage = laterImage_.get();
  }
  void TearDown() override {
    // The borrowed pointers are cleared before their images are freed, so they do not dangle
    // between tests.
    skinProbeButtonImage = nullptr;
    skinProbeLaterImage = nullptr;
    buttonImage_.reset();
    laterImage_.reset();
    SkinTest::TearDown();
  }

  // Loads a skin with the images "bg" (64 x 32) and "icon" (16 x 8) and the document's pages.
  void Load(const std::string &pages) {
    // The pages go behind the resources and the style "big", which the CreateButton test looks up.
    // A failed ASSERT here leaves only this helper, not the calling test, which then goes on with
    // a skin that did not load.
    ASSERT_EQ(LoadSkinBytes(skin_,
                            SkinOf("<skin><resource><image id=\"bg\" src=\"bg.olb\"/><image id=\"icon\" src=\"icon.olb\"/>"
                                   "</resource><declare_style><style id=\"big\"/></declare_style>" +
                                       pages + "</skin>",
                                   {{L"bg.olb", SkinImageBytes(64, 32)}, {L"icon.olb", SkinImageBytes(16, 8)}}),
                            true),
              0);
  }

  // Lists the direct children's ids in child order. A sprite without an id can have null text,
  // which is turned into an empty string so that it still takes a place in the list.
  static std::vector<std::wstring> ChildIds(MGLSprite *sprite) {
    std::vector<std::wstring> ids;
    for (uint32_t i = 0; i < sprite->GetChildCount(); ++i) {
      const SSystem::SString &id = sprite->GetChildAt(i)->GetId();
      ids.emplace_back(id.GetText() != nullptr ? std::wstring(id.GetText(), id.GetText() + id.GetLength()) : L"");
    }
    return ids;
  }

  MGLSkinManager skin_;
  std::unique_ptr<MovenaGL::MGLImage> buttonImage_;
  std::unique_ptr<MovenaGL::MGLImage> laterImage_;
};

// Priorities start at 256 and grow by 16 for each element in the page, whether or not it builds a
// sprite. "a" is element 0 and gets 256, the spacer uses up 272, and "b" as element 2 gets 256 + 2
// * 16 = 288. The button rows check the origin rule: the probe image's origin is (3, 5), so a
// button at (-3, -5) loses it, while one at (-3, -4) matches in x alone and keeps it.
TEST_F(SkinPageTest, ItemsTakeTheirPlaceIdsFlagsAndPrioritiesFromTheElement) {
  MGLSkinItemBuilder button;
  button.element = L"button";
  button.build = &BuildSkinProbeButton;
  button.statusImages = &SkinProbeButtonImages;
  SkinBuilderSwap swap(button);
  Load("<page id=\"items\" buffered=\"false\">"
       "<image id=\"a\" rsrc=\"icon\" x=\"7\" y=\"-2\"/>"
       "<spacer/>"
       "<button id=\"b\" x=\"-3\" y=\"-5\"/>"
       "<image id=\"c\" group=\"false\" tab_stop=\"true\"><command><basic_flag hit_transparency=\"true\"/>"
       "<unknown/></command></image>"
       "<button id=\"at_zero\"/>"
       "<button id=\"half\" x=\"-3\" y=\"-4\"/>"
       "<button id=\"later\" x=\"-1\" y=\"-2\"/>"
       "<image/>"
       "</page>");
  std::unique_ptr<MGLSpriteFormed> page(skin_.CreateFormedPage(L"items"));
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(page->IsBuffered());
  const struct {
    const wchar_t *id;
    int32_t priority;
    double x, y;
    uint64_t uiFlags;
    double originX, originY;
  } rows[] = {
      {L"a", 256, 7, -2, 0, 0, 0},
      // The element that builds nothing still counts.
      {L"b", 288, -3, -5, 0, 0, 0},
      {L"c", 304, 0, 0, MGLSprite::uiGroupContinued | MGLSprite::uiFocusable | MGLSprite::uiHitTransparent, 0, 0},
      // Only a button placed at minus its image's origin drops the origin.
      {L"at_zero", 320, 0, 0, 0, 3, 5},
      {L"half", 336, -3, -4, 0, 3, 5},
      // Any status image's origin may be the one it is placed at.
      {L"later", 352, -1, -2, 0, 0, 0},
  };
  // The coordinates are small whole numbers, which a double holds exactly, so they can be compared
  // with plain equality. The ids are plain ASCII and can be narrowed character by character for
  // the failure messages.
  for (const auto &row : rows) {
    const std::wstring id(row.id);
    MGLSprite *item = page->FindSprite(row.id);
    ASSERT_NE(item, nullptr) << std::string(id.begin(), id.end());
    EXPECT_EQ(item->GetPriority(), row.priority) << std::string(id.begin(), id.end());
    EXPECT_EQ(item->GetParameter().vDst[0], row.x) << std::string(id.begin(), id.end());
    EXPECT_EQ(item->GetParameter().vDst[1], row.y) << std::string(id.begin(), id.end());
    EXPECT_EQ(item->GetUIFlags(), row.uiFlags) << std::string(id.begin(), id.end());
    EXPECT_EQ(item->GetImageOrigin()[0], row.originX) << std::string(id.begin(), id.end());
    EXPECT_EQ(item->GetImageOrigin()[1], row.originY) << std::string(id.begin(), id.end());
  }
  // The last image has no id; a tab stop makes the page one too.
  EXPECT_EQ(page->GetChildCount(), 7u);
  // Eight elements stand in the page and the spacer builds nothing, which leaves the seven
  // children counted above.
  EXPECT_EQ(ChildIds(page.get()).back(), L"");
  EXPECT_NE(page->GetUIFlags() & MGLSprite::uiFocusable, 0u);
  EXPECT_EQ(ImageWidth(page->FindSprite(L"a")->GetImage()), 16);
}

// A window, unlike a page, takes its size from its background: no width or height is given here.
// The last two numbers of RECT are a width and a height, so RECT(0,0,32,16) yields a 32 x 16
// buffer from the 64 x 32 image. A window whose background is absent or cannot be resolved is not
// built.
TEST_F(SkinPageTest, WindowShowsItsBackgroundInABufferOfTheClipsSize) {
  Load("<window id=\"w\" bg=\"bg:RECT(0,0,32,16)\"><image id=\"x\" rsrc=\"icon\"/></window>"
       "<window id=\"whole\" bg=\"bg\" x=\"5\"/>"
       "<window id=\"nobg\"/>"
       "<window id=\"badbg\" bg=\"nothing\"/>"
       "<window id=\"hugeclip\" bg=\"bg:RECT(0,0,100000,100000)\"/>");
  std::unique_ptr<MGLSpriteFormed> window(skin_.CreateFormedPage(L"w"));
  ASSERT_NE(window, nullptr);
  ASSERT_NE(window->GetBuffer(), nullptr);
  EXPECT_EQ(ImageWidth(&window->GetBuffer()->image), 32);
  EXPECT_EQ(ImageHeight(&window->GetBuffer()->image), 16);
  EXPECT_EQ(window->GetSkinManager(), &skin_);
  MGLSprite *background = window->FindSprite(L"ID_BG");
  ASSERT_NE(background, nullptr);
  // The background is an extra child with the largest possible priority. It takes no step of the
  // item numbering, so the window's first item still gets 256.
  EXPECT_EQ(background->GetPriority(), INT32_MAX);
  EXPECT_EQ(ImageWidth(background->GetImage()), 32);
  EXPECT_EQ(ImageHeight(background->GetImage()), 16);
  EXPECT_NE(background->GetImager(), nullptr);
  ASSERT_NE(window->FindSprite(L"x"), nullptr);
  EXPECT_EQ(window->FindSprite(L"x")->GetPriority(), 256);

  // Without a clip the buffer takes the whole image; a window reads no position.
  std::unique_ptr<MGLSpriteFormed> whole(skin_.CreateFormedPage(L"whole"));
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(ImageWidth(&whole->GetBuffer()->image), 64);
  EXPECT_EQ(whole->GetParameter().vDst[0], 0);

  EXPECT_EQ(skin_.CreateFormedPage(L"nobg"), nullptr);
  EXPECT_EQ(skin_.CreateFormedPage(L"badbg"), nullptr);
  // A clip far beyond any image asks for no buffer of its size.
  EXPECT_EQ(skin_.CreateFormedPage(L"hugeclip"), nullptr);
  EXPECT_EQ(skin_.CreateFormedPage(L"missing"), nullptr);
  // BuildFormedPage fills a page the caller owns and answers 0 for success and 1 for failure,
  // where CreateFormedPage returns a new page or null. A null target is refused in the same way as
  // an unknown name.
  MGLSpriteFormed into;
  EXPECT_EQ(skin_.BuildFormedPage(&into, L"missing"), 1);
  EXPECT_EQ(skin_.BuildFormedPage(&into, L"nobg"), 1);
  EXPECT_EQ(skin_.BuildFormedPage(nullptr, L"w"), 1);
}

// Buffering is on when the attribute is absent, so "zero", which lacks a width, fails. The value
// is case sensitive: "TRUE" does not count as true, and that page is built without a buffer
// although it has a size. Sizes may be hexadecimal, so "0x32" is 50. For "wide", 16384 * 16384
// pixels of 4 bytes make 2^30 bytes, which is refused.
TEST_F(SkinPageTest, PageBufferNeedsASizeWhenBuffered) {
  Load("<page id=\"zero\" height=\"10\"/>"
       "<page id=\"unbuffered\" buffered=\"false\" x=\"12\" y=\"-7\"/>"
       "<page id=\"capitals\" buffered=\"TRUE\" width=\"10\" height=\"10\"/>"
       "<page id=\"sized\" width=\"100\" height=\"0x32\"/>"
       "<page id=\"negative\" width=\"-100\" height=\"50\"/>"
       "<page id=\"huge\" width=\"100000\" height=\"100000\"/>"
       "<page id=\"wide\" width=\"16384\" height=\"16384\"/>");
  const struct {
    const wchar_t *id;
    bool built;
    int32_t width, height;  // the buffer's, -1 without one
  } rows[] = {
      {L"zero", false, -1, -1},  {L"unbuffered", true, -1, -1}, {L"capitals", true, -1, -1},
      {L"sized", true, 100, 50}, {L"negative", false, -1, -1},   {L"huge", false, -1, -1},
      {L"wide", false, -1, -1},  // each side within the limit, a gigabyte in all
  };
  for (const auto &row : rows) {
    const std::wstring id(row.id);
    std::unique_ptr<MGLSpriteFormed> page(skin_.CreateFormedPage(row.id));
    ASSERT_EQ(page != nullptr, row.built) << std::string(id.begin(), id.end());
    // The row expected no page and got none, so there is no buffer to look at.
    if (page == nullptr) continue;
    MGLSprite::Buffer *buffer = page->GetBuffer();
    EXPECT_EQ(buffer != nullptr ? ImageWidth(&buffer->image) : -1, row.width) << std::string(id.begin(), id.end());
    EXPECT_EQ(buffer != nullptr ? ImageHeight(&buffer->image) : -1, row.height) << std::string(id.begin(), id.end());
  }
  std::unique_ptr<MGLSpriteFormed> moved(skin_.CreateFormedPage(L"unbuffered"));
  EXPECT_EQ(moved->GetSkinManager(), &skin_);
  {
    // A page outlives its skin: the reference reads null.
    auto gone = std::make_unique<MGLSkinManager>();
    // A second manager is used so that it can be destroyed while its page is still alive; skin_
    // has to last as long as the fixture.
    ASSERT_EQ(LoadSkinBytes(*gone, SkinOf("<skin><page id=\"q\" buffered=\"false\"/></skin>"), true), 0);
    std::unique_ptr<MGLSpriteFormed> page(gone->CreateFormedPage(L"q"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetSkinManager(), gone.get());
    gone.reset();
    EXPECT_EQ(page->GetSkinManager(), nullptr);
  }
  EXPECT_EQ(moved->GetParameter().vDst[0], 12);
  EXPECT_EQ(moved->GetParameter().vDst[1], -7);
}

// An object item builds the page its style names and puts it in as a child. A page that is already
// being built further out is skipped: A holds B, and B's reference back to A adds nothing. The
// same goes for a style that names no page or a page that fails to build; the items around it are
// still made.
TEST_F(SkinPageTest, ObjectItemsNestPagesButNeverAPageInsideItself) {
  std::string chain;
  // p0 to p299 each name the next page, which makes the chain longer than the nesting limit. No
  // page repeats, so the check for a page inside itself never applies and the depth limit has to
  // end the build.
  for (int i = 0; i < 300; ++i) {
    chain += "<page id=\"p" + std::to_string(i) + "\" buffered=\"false\"><object style=\"p" + std::to_string(i + 1) +
             "\"/></page>";
  }
  Load("<page id=\"self\" buffered=\"false\"><image id=\"a\"/><object id=\"o\" style=\"self\"/><image id=\"b\"/></page>"
       "<page id=\"A\" buffered=\"false\"><image id=\"a1\"/><object id=\"toB\" style=\"B\" x=\"3\"/></page>"
       "<page id=\"B\" buffered=\"false\" x=\"9\"><image id=\"b1\"/><object id=\"toA\" style=\"A\"/></page>"
       "<page id=\"lost\" buffered=\"false\"><object id=\"none\" style=\"nowhere\"/><object id=\"bad\" style=\"zero\"/>"
       "<image id=\"kept\"/></page>"
       "<page id=\"zero\"/>" +
       chain);
  std::unique_ptr<MGLSpriteFormed> self(skin_.CreateFormedPage(L"self"));
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(ChildIds(self.get()), (std::vector<std::wstring>{L"a", L"b"}));
  // The skipped object was element 1 and still used up 272, so "b" as element 2 has 288.
  EXPECT_EQ(self->FindSprite(L"b")->GetPriority(), 288);

  std::unique_ptr<MGLSpriteFormed> a(skin_.CreateFormedPage(L"A"));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(ChildIds(a.get()), (std::vector<std::wstring>{L"a1", L"toB"}));
  MGLSprite *nested = a->FindSprite(L"toB");
  ASSERT_NE(BSLCast<MGLSpriteFormed>(nested), nullptr);
  // The item's "x" wins over the page's own.
  EXPECT_EQ(nested->GetParameter().vDst[0], 3);
  EXPECT_EQ(ChildIds(nested), (std::vector<std::wstring>{L"b1"}));
  // An object item is transparent to id lookups: the outer page finds the nested page's items.
  ASSERT_NE(a->FindSprite(L"b1"), nullptr);
  EXPECT_EQ(a->FindSprite(L"b1"), nested->GetChildAt(0));

  std::unique_ptr<MGLSpriteFormed> lost(skin_.CreateFormedPage(L"lost"));
  ASSERT_NE(lost, nullptr);
  EXPECT_EQ(ChildIds(lost.get()), (std::vector<std::wstring>{L"kept"}));

  // A chain of pages stops at the nesting limit.
  std::unique_ptr<MGLSpriteFormed> deep(skin_.CreateFormedPage(L"p0"));
  ASSERT_NE(deep, nullptr);
  uint32_t levels = 1;
  // The count starts at 1 for p0 itself. Each page in the chain holds one object at most, so the
  // walk follows the single child down and ends at the page whose object was not built.
  for (MGLSprite *level = deep.get(); level->GetChildCount() == 1; level = level->GetChildAt(0)) ++levels;
  EXPECT_EQ(levels, MGLSkinManager::kPageNestingLimit);
}

// Counts a tree's sprites below the root.
uint64_t SkinTreeSize(MGLSprite *sprite) {
  uint64_t count = 0;
  // Each child counts as one plus everything below it; the sprite passed in is not counted.
  for (uint32_t i = 0; i < sprite->GetChildCount(); ++i) count += 1 + SkinTreeSize(sprite->GetChildAt(i));
  return count;
}

TEST_F(SkinPageTest, PagesNamingPagesManyTimesOverStopAtTheItemLimit) {
  // Each page holds the next one twice: 2^40 pages if nothing stopped it.
  std::string pages;
  // f0 to f39 each hold two objects, and f40 ends the chain with one image. The number of pages
  // doubles at each level while the document itself stays small.
  for (int i = 0; i < 40; ++i) {
    const std::string next = std::to_string(i + 1);
    pages += "<page id=\"f" + std::to_string(i) + "\" buffered=\"false\"><object style=\"f" + next +
             "\"/><object style=\"f" + next + "\"/></page>";
  }
  Load(pages + "<page id=\"f40\" buffered=\"false\"><image/></page>");
  std::unique_ptr<MGLSpriteFormed> page(skin_.CreateFormedPage(L"f0"));
  // A build cut short by the limit still returns its page, with the items made up to then.
  ASSERT_NE(page, nullptr);
  const uint64_t built = SkinTreeSize(page.get());
  EXPECT_GT(built, 0u);
  EXPECT_LE(built, MGLSkinManager::kPageItemLimit);
  // The count starts again for the next build.
  std::unique_ptr<MGLSpriteFormed> small(skin_.CreateFormedPage(L"f39"));
  ASSERT_NE(small, nullptr);
  // f39 holds two objects, each a copy of f40 with one image: two pages and two images.
  EXPECT_EQ(SkinTreeSize(small.get()), 2u + 2u);
}

// Building a page again replaces the items of the first build: they are destroyed with their
// entries, while a child the page only holds is let go and lives on.
TEST_F(SkinPageTest, RebuiltPageDestroysTheItemsOfTheFirstBuild) {
  Load("<page id=\"p\" buffered=\"false\"><image id=\"a\" rsrc=\"icon\"/><image id=\"b\"/></page>");
  MGLSpriteFormed page;
  ASSERT_EQ(skin_.BuildFormedPage(&page, L"p"), 0);
  ASSERT_EQ(page.GetChildCount(), 2u);
  // These references turn null when their sprite is destroyed. Comparing raw addresses would prove
  // nothing, since a new item may be placed where an old one was.
  SSystem::SSmartReference<MGLSprite> first(page.FindSprite(L"a"));
  SSystem::SSmartReference<MGLSprite> second(page.FindSprite(L"b"));
  ASSERT_NE(first.Get(), nullptr);
  MGLSprite held;
  // This child lives on the stack and was added from outside, so the rebuild has to detach it
  // without deleting it. Items the build created itself belong to the page and are destroyed.
  page.AddChild(&held);
  ASSERT_EQ(skin_.BuildFormedPage(&page, L"p"), 0);
  EXPECT_EQ(first.Get(), nullptr) << "the first build's item is still alive";
  EXPECT_EQ(second.Get(), nullptr) << "the first build's item is still alive";
  EXPECT_EQ(ChildIds(&page), (std::vector<std::wstring>{L"a", L"b"}));
  EXPECT_EQ(held.GetParent(), nullptr);
  EXPECT_NE(page.FindSprite(L"a"), nullptr);
}

TEST_F(SkinPageTest, ImageItemShowsItsSourceAndOutlivesCleanup) {
  // A source that cannot be found does not cost the item its place: the sprite is made without an
  // image, as when no source is given. The clip starts at (8, 8) and is 16 wide and 4 high, which
  // is what the sprite must show.
  Load("<page id=\"p\" buffered=\"false\"><image id=\"clip\" rsrc=\"bg:RECT(8,8,16,4)\"/><image id=\"plain\"/>"
       "<image id=\"missing\" rsrc=\"nothing\"/></page>");
  std::unique_ptr<MGLSpriteFormed> page(skin_.CreateFormedPage(L"p"));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->GetChildCount(), 3u);
  MGLSprite *clipped = page->FindSprite(L"clip");
  ASSERT_NE(clipped, nullptr);
  EXPECT_EQ(ImageWidth(clipped->GetImage()), 16);
  EXPECT_EQ(ImageHeight(clipped->GetImage()), 4);
  EXPECT_EQ(page->FindSprite(L"plain")->GetImage(), nullptr);
  EXPECT_EQ(page->FindSprite(L"missing")->GetImage(), nullptr);
  // The sprite shows a view of the image; the skin may drop its own copy meanwhile.
  skin_.CleanupResource();
  skin_.RemoveSkinResource();
  EXPECT_EQ(ImageWidth(clipped->GetImage()), 16);
}

TEST_F(SkinPageTest, TextBoxesArePlacedFromTheStyleRectangleAndTheItemSize) {
  // Boxes are left, top, right, bottom with the far edges included, so 10 to 109 is 100 wide. A
  // given width replaces the right edge: 10 + 50 - 1 = 59. Smart text takes its width from the
  // item but gets a fixed height of 32767, which puts the bottom at 4 + 32767 - 1 = 32770, while
  // the reported size keeps the item's 100. An item that is refused leaves the box as it was and
  // the size at zero.
  const struct {
    const char *name;
    const char *element;
    MovenaGL::MGLSkinTextBoxKind kind;
    int32_t style[4];
    // Whether PlaceTextBox accepts the item. Static text can fall back on its style's rectangle;
    // the smart text row without a size is refused although its style has one.
    bool placed;
    int32_t box[4];
    int32_t size[2];
  } rows[] = {
      {"static text keeps its style's box", "<static_text/>", MovenaGL::MGLSkinTextBoxKind::staticText,
       {10, 5, 109, 24}, true, {10, 5, 109, 24}, {100, 20}},
      {"static text with a width", "<static_text width=\"50\"/>", MovenaGL::MGLSkinTextBoxKind::staticText,
       {10, 5, 109, 24}, true, {10, 5, 59, 24}, {50, 20}},
      {"static text without any box", "<static_text/>", MovenaGL::MGLSkinTextBoxKind::staticText,
       {0, 0, -1, -1}, false, {0, 0, -1, -1}, {0, 0}},
      {"smart text runs far down", "<smart_text width=\"200\" height=\"100\"/>",
       MovenaGL::MGLSkinTextBoxKind::smartText, {4, 4, -1, -1}, true, {4, 4, 203, 32770}, {200, 100}},
      {"smart text without a size", "<smart_text/>", MovenaGL::MGLSkinTextBoxKind::smartText, {4, 4, 50, 50},
       false, {4, 4, 50, 50}, {0, 0}},
      {"edit text", "<edit_text width=\"30\" height=\"10\"/>", MovenaGL::MGLSkinTextBoxKind::editText,
       {2, 3, 0, 0}, true, {2, 3, 31, 12}, {30, 10}},
      {"edit text too large to buffer", "<edit_text width=\"30\" height=\"20000\"/>",
       MovenaGL::MGLSkinTextBoxKind::editText, {0, 0, 0, 0}, false, {0, 0, 0, 0}, {0, 0}},
      {"negative size", "<static_text width=\"-5\"/>", MovenaGL::MGLSkinTextBoxKind::staticText,
       {10, 5, 109, 24}, false, {10, 5, 109, 24}, {0, 0}},
  };
  for (const auto &row : rows) {
    SSystem::SXMLDocument document;
    SSystem::SByteBuffer file;
    skin_test::SkinLoadBuffer(file, row.element);
    ASSERT_EQ(document.ReadDocument(&file, &document, -1), 0) << row.name;
    // The box is both input and output: it goes in as the style's rectangle and comes back as the
    // placed one. A copy keeps the table's row intact for comparison.
    int32_t box[4] = {row.style[0], row.style[1], row.style[2], row.style[3]};
    int32_t size[2] = {0, 0};
    EXPECT_EQ(MGLSkinManager::PlaceTextBox(*document.GetChildAt(0), row.kind, box, size), row.placed) << row.name;
    EXPECT_EQ(std::vector<int32_t>(box, box + 4), std::vector<int32_t>(row.box, row.box + 4)) << row.name;
    EXPECT_EQ(std::vector<int32_t>(size, size + 2), std::vector<int32_t>(row.size, row.size + 2)) << row.name;
  }
}

TEST_F(SkinPageTest, ItemBuildersAreRegisteredByElementName) {
  MGLSkinItemBuilder builder;
  builder.build = &BuildSkinProbeButton;
  // The first three names are handled by the page build itself and cannot be taken over. "Button"
  // is refused for its capital letter, and an empty or null name is refused too. The lookup of
  // "image" below shows that a refused call leaves no entry behind.
  for (const wchar_t *name : {L"image", L"object", L"page", L"Button", L""}) {
    builder.element = name;
    EXPECT_FALSE(MovenaGL::mglxSetSkinItemBuilder(builder));
  }
  builder.element = nullptr;
  EXPECT_FALSE(MovenaGL::mglxSetSkinItemBuilder(builder));
  EXPECT_EQ(MovenaGL::mglxFindSkinItemBuilder(L"image"), nullptr);
  ASSERT_NE(MovenaGL::mglxFindSkinItemBuilder(L"rectangle"), nullptr);

  // Without a class behind it, an element builds nothing; with one, its sprite.
  Load("<page id=\"p\" buffered=\"false\"><rectangle id=\"r\" x=\"4\"/></page>");
  {
    MGLSkinItemBuilder rectangle;
    rectangle.element = L"rectangle";
    // An entry without a build function is accepted and replaces the existing one. The block ends
    // this swap before the next begins, so the second swap again saves the entry that was there at
    // first.
    SkinBuilderSwap none(rectangle);
    std::unique_ptr<MGLSpriteFormed> page(skin_.CreateFormedPage(L"p"));
    EXPECT_EQ(page->GetChildCount(), 0u);
  }
  {
    MGLSkinItemBuilder rectangle;
    rectangle.element = L"rectangle";
    rectangle.build = &BuildSkinProbeButton;
    SkinBuilderSwap probe(rectangle);
    std::unique_ptr<MGLSpriteFormed> page(skin_.CreateFormedPage(L"p"));
    ASSERT_NE(page->FindSprite(L"r"), nullptr);
    EXPECT_EQ(page->FindSprite(L"r")->GetParameter().vDst[0], 4);
  }

  // CreateButton goes to the button class with the style element.
  MGLSkinItemBuilder button;
  button.element = L"button";
  // Only the style function is set, because CreateButton starts from a declared style and not from
  // an element in a page.
  button.buildFromStyle = &BuildSkinProbeStyledButton;
  SkinBuilderSwap styled(button);
  skinProbeStyleIds.clear();
  // An unknown style returns null before any builder runs: the list checked at the end holds "big"
  // alone.
  EXPECT_EQ(skin_.CreateButton(L"nothing"), nullptr);
  std::unique_ptr<MGLSprite> made(skin_.CreateButton(L"big"));
  EXPECT_NE(made, nullptr);
  EXPECT_EQ(skinProbeStyleIds, (std::vector<std::wstring>{L"big"}));
}

// A sprite that follows a scroll bar, and one that does not.
class SkinProbeListener : public MGLSprite, public MovenaGL::MGLSpriteScrollListener {
  BSL_DECLARE_RUNTIME_CLASS(SkinProbeListener)

 public:
  bool OnScroll(MGLSprite *, int32_t) override { return true; }
  // Every call is recorded, so a bar attached twice would show up as two entries.
  void AttachScrollBar(MGLSprite *bar) override { attached.push_back(bar); }
  std::vector<MGLSprite *> attached;
};

// Both bases are named here, so the runtime class information covers the scroll listener side as
// well as the sprite side.
BSL_IMPLEMENT_RUNTIME_CLASS(SkinProbeListener, "RuxalTest::SkinProbeListener", MGLSprite,
                            MovenaGL::MGLSpriteScrollListener)

class SkinProbeFollower : public MGLSprite {
 public:
  // The hook is a virtual of MGLSprite, so a sprite can be told of its bar without being a scroll
  // listener.
  void AttachScrollBar(MGLSprite *bar) override { attached.push_back(bar); }
  std::vector<MGLSprite *> attached;
};

// Pairs of bar and listener, in the order in which the bar's builder was asked to link them.
std::vector<std::pair<MGLSprite *, MGLSprite *>> skinProbeLinks;

MGLSprite *BuildSkinProbeListener(MGLSkinManager &, SSystem::SXMLDocument &) { return new SkinProbeListener(); }
MGLSprite *BuildSkinProbeFollower(MGLSkinManager &, SSystem::SXMLDocument &) { return new SkinProbeFollower(); }
// A plain sprite will do as a bar, because the link is made through the builder's
// linkScrollListener function and not through the bar's class.
MGLSprite *BuildSkinProbeBar(MGLSkinManager &, SSystem::SXMLDocument &) { return new MGLSprite(); }
void LinkSkinProbeListener(MGLSprite *bar, MGLSprite *listener) { skinProbeLinks.emplace_back(bar, listener); }

// An item's scroll_bar attribute is resolved while that item is being built, so it can only find
// bars that stand before it in the page. "view" and "plain" come after "bar" and get it; "early"
// names a bar that follows it and gets none, without failing the page.
TEST_F(SkinPageTest, ScrollBarsAreAttachedByPathToItemsBuiltAfterThem) {
  MGLSkinItemBuilder bar, listener, follower;
  bar.element = L"scroll_bar";
  bar.build = &BuildSkinProbeBar;
  bar.linkScrollListener = &LinkSkinProbeListener;
  listener.element = L"smart_text";
  listener.build = &BuildSkinProbeListener;
  follower.element = L"static_text";
  follower.build = &BuildSkinProbeFollower;
  SkinBuilderSwap swapBar(bar), swapListener(listener), swapFollower(follower);
  skinProbeLinks.clear();
  Load("<page id=\"p\" buffered=\"false\"><scroll_bar id=\"bar\"/>"
       "<smart_text id=\"view\" scroll_bar=\"bar\"/><static_text id=\"plain\" scroll_bar=\"bar\"/>"
       "<smart_text id=\"early\" scroll_bar=\"later\"/><scroll_bar id=\"later\"/></page>");
  std::unique_ptr<MGLSpriteFormed> page(skin_.CreateFormedPage(L"p"));
  ASSERT_NE(page, nullptr);
  MGLSprite *scrollBar = page->FindSprite(L"bar");
  // These casts rely on the swapped builders: smart_text elements yield a SkinProbeListener and
  // static_text elements a SkinProbeFollower. A sprite that was not found stays null through the
  // cast and is caught by the check below.
  auto *view = static_cast<SkinProbeListener *>(page->FindSprite(L"view"));
  auto *plain = static_cast<SkinProbeFollower *>(page->FindSprite(L"plain"));
  auto *early = static_cast<SkinProbeListener *>(page->FindSprite(L"early"));
  ASSERT_TRUE(scrollBar != nullptr && view != nullptr && plain != nullptr && early != nullptr);
  EXPECT_EQ(view->attached, (std::vector<MGLSprite *>{scrollBar}));
  EXPECT_EQ(plain->attached, (std::vector<MGLSprite *>{scrollBar}));
  EXPECT_TRUE(early->attached.empty());
  // Only a scroll listener becomes the bar's listener.
  ASSERT_EQ(skinProbeLinks.size(), 1u);
  EXPECT_EQ(skinProbeLinks[0].first, scrollBar);
  EXPECT_EQ(skinProbeLinks[0].second, view);
}

}  // namespace
