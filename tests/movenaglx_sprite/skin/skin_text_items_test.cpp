#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/movenaglx/sprite/formed/mglx_sprite_formed.h"
#include "common/movenaglx/sprite/skin/mglx_skin_manager.h"
#include "common/movenaglx/sprite/text/mglx_sprite_text.h"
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

}  // namespace
