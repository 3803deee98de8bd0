#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/image/mgl_image_memory.h"
#include "common/movenaglx/sprite/edit/mglx_sprite_edit.h"
#include "common/movenaglx/sprite/formed/mglx_sprite_formed.h"
#include "common/movenaglx/sprite/skin/mglx_skin_manager.h"
#include "common/movenaglx/sprite/text/mglx_sprite_text.h"
#include "common/movenaglx/sprite/buffer/mglx_sprite_buffer.h"
#include "skin_test_support.h"

namespace {

class SkinTextItemsTest : public skin_test::SkinTest {};

TEST_F(SkinTextItemsTest, StaticTextTakesItsBoxFromTheStyleAndTheItem) {
  MovenaGL::MGLSkinManager skin;
  ASSERT_EQ(skin_test::LoadSkinBytes(
                skin,
                skin_test::SkinOf("<skin><declare_style><style id=\"caption\">"
                                  "<arrange left=\"10\" top=\"5\" width=\"100\" height=\"20\"/></style>"
                                  "</declare_style><page id=\"p\" buffered=\"false\">"
                                  "<static_text id=\"kept\" style=\"caption\" text=\"hi\"/>"
                                  "<static_text id=\"narrow\" style=\"caption\" width=\"50\"/>"
                                  "<static_text id=\"own\" style=\"caption\"><style><arrange left=\"2\" width=\"30\"/></style>"
                                  "</static_text>"
                                  "<static_text id=\"none\" text=\"no box\"/>"
                                  "</page></skin>"),
                true),
            0);
  std::unique_ptr<MovenaGL::MGLSpriteFormed> page(skin.CreateFormedPage(L"p"));
  ASSERT_NE(page, nullptr);
  const struct {
    const wchar_t *id;
    MovenaGL::MGLLetteringRect box;
  } rows[] = {
      {L"kept", {10, 5, 109, 24}},
      {L"narrow", {10, 5, 59, 24}},
      // The item's own style over the named one.
      {L"own", {2, 5, 31, 24}},
  };
  for (const auto &row : rows) {
    const std::wstring id(row.id);
    auto *text = BSLCast<MovenaGL::MGLSpriteText>(page->FindSprite(row.id));
    ASSERT_NE(text, nullptr) << std::string(id.begin(), id.end());
    const MovenaGL::MGLLetteringRect box = text->GetTextStyle().context.rectWritable;
    EXPECT_EQ(std::vector<int32_t>({box.left, box.top, box.right, box.bottom}),
              std::vector<int32_t>({row.box.left, row.box.top, row.box.right, row.box.bottom}))
        << std::string(id.begin(), id.end());
    EXPECT_NE(text->GetUIFlags() & MovenaGL::MGLSprite::uiHitTransparent, 0u);
  }
  const SSystem::SString caption = page->FindSprite(L"kept")->GetText();
  EXPECT_EQ(std::u16string(caption.GetText(), caption.GetLength()), u"hi");
  // Without a box from its style or its own size nothing is built.
  EXPECT_EQ(page->FindSprite(L"none"), nullptr);
  EXPECT_EQ(page->FindSprite(L"own")->GetPriority(), 288);
}

TEST_F(SkinTextItemsTest, EditTextIsABufferedFocusableBoxOfTheItemsSize) {
  MovenaGL::MGLSkinManager skin;
  ASSERT_EQ(skin_test::LoadSkinBytes(
                skin,
                skin_test::SkinOf("<skin><declare_style><style id=\"field\"><arrange left=\"4\" top=\"2\"/></style>"
                                  "</declare_style><page id=\"p\" buffered=\"false\">"
                                  "<edit_text id=\"e\" style=\"field\" width=\"80\" height=\"16\" text=\"abc\""
                                  " item_name=\"nameField\"/>"
                                  "<edit_text id=\"unnamed\" width=\"10\" height=\"10\"/>"
                                  "<edit_text id=\"nosize\" style=\"field\"/>"
                                  "</page></skin>"),
                true),
            0);
  std::unique_ptr<MovenaGL::MGLSpriteFormed> page(skin.CreateFormedPage(L"p"));
  ASSERT_NE(page, nullptr);
  auto *edit = BSLCast<MovenaGL::MGLSpriteEdit>(page->FindSprite(L"e"));
  ASSERT_NE(edit, nullptr);
  const MovenaGL::MGLLetteringRect box = edit->GetEditStyle().textStyle.context.rectWritable;
  EXPECT_EQ(std::vector<int32_t>({box.left, box.top, box.right, box.bottom}), std::vector<int32_t>({4, 2, 83, 17}));
  ASSERT_NE(edit->GetBuffer(), nullptr);
  EXPECT_EQ(ImageWidth(&edit->GetBuffer()->image), 80);
  EXPECT_EQ(ImageHeight(&edit->GetBuffer()->image), 16);
  const SSystem::SString text = edit->GetText();
  EXPECT_EQ(std::u16string(text.GetText(), text.GetLength()), u"abc");
  // The edit is a tab stop by itself, and so its page becomes one.
  EXPECT_NE(edit->GetUIFlags() & MovenaGL::MGLSprite::uiFocusable, 0u);
  EXPECT_NE(page->GetUIFlags() & MovenaGL::MGLSprite::uiFocusable, 0u);
  EXPECT_EQ(page->FindSprite(L"nosize"), nullptr);
  // "item_name" names the box; without it the name is empty.
  EXPECT_EQ(std::u16string(edit->GetItemName().GetText(), edit->GetItemName().GetLength()), u"nameField");
  auto *unnamed = BSLCast<MovenaGL::MGLSpriteEdit>(page->FindSprite(L"unnamed"));
  ASSERT_NE(unnamed, nullptr);
  EXPECT_EQ(unnamed->GetItemName().GetLength(), 0u);
}

}  // namespace

namespace {

// Eight edit boxes of 4096 x 4096 each fit the page buffer limit but not, together, the image
// memory budget: the page keeps the boxes that fit and leaves the rest out, never holding
// more than the budget.
TEST_F(SkinTextItemsTest, EditBoxesPastTheImageMemoryBudgetAreLeftOut) {
  std::string items;
  for (int i = 0; i < 8; ++i) {
    items += "<edit_text id=\"e" + std::to_string(i) + "\" width=\"4096\" height=\"4096\"/>";
  }
  MovenaGL::MGLSkinManager skin;
  ASSERT_EQ(skin_test::LoadSkinBytes(skin, skin_test::SkinOf("<skin><page id=\"p\" buffered=\"false\">" + items +
                                                             "</page></skin>"),
                                     true),
            0);
  MovenaGL::mglResetImageMemoryPeak();
  const int64_t base = MovenaGL::mglGetImageMemoryStatistics().bytes;
  const uint64_t budget = static_cast<uint64_t>(base) + (130u << 20);
  MovenaGL::mglSetImageMemoryBudget(budget);
  std::unique_ptr<MovenaGL::MGLSpriteFormed> page(skin.CreateFormedPage(L"p"));
  const MovenaGL::MGLImageMemoryStatistics after = MovenaGL::mglGetImageMemoryStatistics();
  MovenaGL::mglSetImageMemoryBudget(MovenaGL::kDefaultImageMemoryBudget);
  ASSERT_NE(page, nullptr);
  EXPECT_LE(after.peak, static_cast<int64_t>(budget));
  int kept = 0;
  for (int i = 0; i < 8; ++i) {
    const std::wstring id = L"e" + std::to_wstring(i);
    if (auto *edit = BSLCast<MovenaGL::MGLSpriteEdit>(page->FindSprite(id.c_str()))) {
      EXPECT_NE(edit->GetBuffer(), nullptr) << i;
      ++kept;
    }
  }
  EXPECT_EQ(kept, 2) << "two boxes of 64 MiB fit";
}

}  // namespace
