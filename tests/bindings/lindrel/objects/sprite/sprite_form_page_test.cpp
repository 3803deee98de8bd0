// Skin pages built into a script sprite: script children survive the build, the page's id names
// the sprite, and a page the skin lacks changes nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/movenaglx/sprite/button/mglx_sprite_button.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "common/movenaglx/sprite/skin/mglx_skin_manager.h"
#include "bindings/lindrel/objects/sprite/form_pages.h"
#include "sprite/sprite_method_fixture.h"
#include "tests/movenaglx_sprite/skin/skin_test_support.h"

namespace {

class SpriteFormPageTest : public spritetest::SpriteMethodFixture {
 protected:
  void SetUp() override {
    MovenaGL::MGLImage::RegisterStandardDecoders();
    skin = std::make_shared<MovenaGL::MGLSkinManager>();
    ASSERT_EQ(skin_test::LoadSkinBytes(*skin,
                                       skin_test::SkinOf("<skin>"
                                                         "<page id=\"menu\" buffered=\"false\">"
                                                         "<object style=\"empty\" id=\"first\"/>"
                                                         "<object style=\"empty\" id=\"second\"/></page>"
                                                         "<page id=\"other\" buffered=\"false\">"
                                                         "<object style=\"empty\" id=\"third\"/></page>"
                                                         "<page id=\"empty\" buffered=\"false\"/>"
                                                         "<page id=\"broken\" buffered=\"true\" width=\"0\" height=\"0\">"
                                                         "<object style=\"empty\" id=\"lost\"/></page></skin>"),
                                       true),
              0);
  }
  void TearDown() override { MovenaGL::MGLImage::ReleaseStandardDecoders(); }

  std::shared_ptr<MovenaGL::MGLSkinManager> skin;
};

TEST_F(SpriteFormPageTest, ScriptChildrenStayAmongThePageItems) {
  auto sprite = NewSprite();
  auto low = NewSprite();
  auto high = NewSprite();
  ASSERT_EQ(Call(*sprite, L"AddSprite", {Int(0), low.get()}).Integer(), 0);
  ASSERT_EQ(Call(*sprite, L"AddSprite", {Int(1000), high.get()}).Integer(), 0);
  std::shared_ptr<MovenaGL::MGLSkinManager> manager = skin;
  ASSERT_FALSE(BVSSpriteObjects::CreateFormPage(sprite.get(), manager, L"menu"));
  EXPECT_EQ(manager, nullptr) << "the provider is taken over";
  EXPECT_EQ(sprite->skinProvider, skin);
  EXPECT_EQ(std::wstring(sprite->formPageName.GetText()), L"menu");
  MovenaGL::MGLSprite *native = sprite->GetNative();
  ASSERT_EQ(native->GetChildCount(), 4u);
  EXPECT_NE(native->FindSprite(L"first"), nullptr);
  EXPECT_NE(native->FindSprite(L"second"), nullptr);
  EXPECT_EQ(low->GetNative()->GetParent(), native);
  EXPECT_EQ(high->GetNative()->GetParent(), native);
  SSystem::SString id = native->GetId();
  EXPECT_EQ(std::wstring(id.GetWideCharArray()), L"menu");

  // A second page replaces the first page's items; the script children stay.
  manager = skin;
  ASSERT_FALSE(BVSSpriteObjects::CreateFormPage(sprite.get(), manager, L"other"));
  EXPECT_EQ(native->FindSprite(L"first"), nullptr);
  EXPECT_NE(native->FindSprite(L"third"), nullptr);
  EXPECT_EQ(native->GetChildCount(), 3u);
  EXPECT_EQ(std::wstring(sprite->formPageName.GetText()), L"other");
}

TEST_F(SpriteFormPageTest, CheckButtonChecksAndRecordsOnlyButtonItems) {
  auto sprite = NewSprite();
  std::shared_ptr<MovenaGL::MGLSkinManager> manager = skin;
  ASSERT_FALSE(BVSSpriteObjects::CreateFormPage(sprite.get(), manager, L"menu"));
  MovenaGL::MGLSprite *native = sprite->GetNative();
  auto *button = new MovenaGL::MGLSpriteButton();
  button->SetId(SSystem::SString(L"ok"));
  native->AddOwnedChild(button);

  EXPECT_EQ(Call(*sprite, L"CheckButton", {Text(L"ok"), Int(1)}).Integer(), 0);
  EXPECT_TRUE(button->IsButtonChecked());
  EXPECT_EQ(Call(*sprite, L"IsButtonChecked", {Text(L"ok")}).Integer(), -1);
  ASSERT_NE(sprite->GetItemPropertyHash(L"ok"), nullptr);
  EXPECT_NE(sprite->GetItemPropertyHash(L"ok")->Find(L"checked"), nullptr) << "recorded for the save";
  EXPECT_EQ(Call(*sprite, L"CheckButton", {Text(L"ok"), Int(0)}).Integer(), 0);
  EXPECT_FALSE(button->IsButtonChecked());

  // A plain item is no button: nothing is checked or recorded.
  EXPECT_EQ(Call(*sprite, L"CheckButton", {Text(L"first"), Int(1)}).Integer(), 0);
  BVSHash *plain = sprite->GetItemPropertyHash(L"first");
  EXPECT_TRUE(plain == nullptr || plain->Find(L"checked") == nullptr);
}

// The sprite's id text is the page element's "id", and the page name when the element has none.
// A loaded skin keeps only pages with an id (under that id), so the stored element is edited
// here to reach both branches.
TEST_F(SpriteFormPageTest, ThePageIdNamesTheSpriteAndThePageNameStandsInForAMissingOne) {
  SSystem::SXMLDocument *page = skin->FindPage(L"empty");
  ASSERT_NE(page, nullptr);
  struct Row {
    const wchar_t *idAttribute;  // null: removed
    const wchar_t *expected;
  };
  for (const Row &row : {Row{L"renamed", L"renamed"}, Row{nullptr, L"empty"}}) {
    if (row.idAttribute != nullptr) {
      page->SetAttrString(L"id", row.idAttribute);
    } else {
      page->RemoveAttribute(L"id");
    }
    auto sprite = NewSprite();
    std::shared_ptr<MovenaGL::MGLSkinManager> manager = skin;
    ASSERT_FALSE(BVSSpriteObjects::CreateFormPage(sprite.get(), manager, L"empty")) << row.expected;
    SSystem::SString id = sprite->GetNative()->GetId();
    EXPECT_EQ(std::wstring(id.GetWideCharArray()), row.expected);
  }
}

TEST_F(SpriteFormPageTest, APageTheSkinLacksChangesNothing) {
  auto sprite = NewSprite();
  ASSERT_EQ(Call(*sprite, L"CreateSprite", {Int(1), Int(8), Int(8)}).Integer(), 0);
  std::shared_ptr<MovenaGL::MGLSkinManager> manager = skin;
  EXPECT_TRUE(BVSSpriteObjects::CreateFormPage(sprite.get(), manager, L"missing"));
  EXPECT_TRUE(log.Has("LegacyLindrel: CreateFormPage: the skin has no form missing")) << log.All();
  EXPECT_NE(sprite->GetNative()->GetBuffer(), nullptr) << "not emptied";
  EXPECT_EQ(manager, skin) << "the caller keeps its provider";
  EXPECT_EQ(sprite->createdFormat, 1);
}

// A page the skin declares but cannot build (a buffer of no size) leaves the sprite empty with
// its script children still attached, and the caller keeps its provider.
TEST_F(SpriteFormPageTest, APageThatDoesNotBuildLeavesTheSpriteEmptyWithItsScriptChildren) {
  auto sprite = NewSprite();
  auto child = NewSprite();
  ASSERT_EQ(Call(*sprite, L"CreateSprite", {Int(1), Int(8), Int(8)}).Integer(), 0);
  ASSERT_EQ(Call(*sprite, L"AddSprite", {Int(0), child.get()}).Integer(), 0);
  std::shared_ptr<MovenaGL::MGLSkinManager> manager = skin;
  EXPECT_TRUE(BVSSpriteObjects::CreateFormPage(sprite.get(), manager, L"broken"));
  EXPECT_TRUE(log.Has("LegacyLindrel: CreateFormPage: form broken did not build")) << log.All();
  MovenaGL::MGLSprite *native = sprite->GetNative();
  EXPECT_EQ(native->GetBuffer(), nullptr) << "emptied";
  EXPECT_EQ(native->FindSprite(L"lost"), nullptr);
  EXPECT_EQ(child->GetNative()->GetParent(), native);
  EXPECT_EQ(native->GetChildCount(), 1u);
  EXPECT_EQ(manager, skin) << "the caller keeps its provider";
  EXPECT_EQ(sprite->skinProvider, nullptr);
  EXPECT_TRUE(sprite->formPageName.IsEmpty());
}

TEST_F(SpriteFormPageTest, TheManagerRecordsItselfAsThePageSource) {
  auto sprite = NewSprite();
  BVSObject *manager = Int(5);  // stands for the script ResourceManager
  EXPECT_EQ(BVSSpriteObjects::BuildFormPageForScript(sprite.get(), skin, L"menu", manager), 0);
  EXPECT_EQ(sprite->formManagerRef.GetTarget(), manager);
  // The page shares its skin: the manager letting go of it leaves the page's skin alive.
  const std::weak_ptr<MovenaGL::MGLSkinManager> built = skin;
  skin.reset();
  EXPECT_FALSE(built.expired());
  EXPECT_EQ(sprite->skinProvider, built.lock());
  skin = built.lock();
  EXPECT_EQ(BVSSpriteObjects::BuildFormPageForScript(Int(1), skin, L"menu", manager), 1);
  EXPECT_EQ(BVSSpriteObjects::BuildFormPageForScript(sprite.get(), nullptr, L"menu", manager), 1);
}

}  // namespace
