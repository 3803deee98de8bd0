// The button's XML: the style reader, the button's own command elements, the status
// reflection and scroll listeners, and the skin's button item.
#include <gtest/gtest.h>

#include <memory>
#include <cwchar>
#include <string>

#include "common/movenagl/audio/mgl_audio_player.h"
#include "common/movenaglx/sprite/button/mglx_sprite_button.h"
#include "common/movenaglx/sprite/button/mglx_sprite_button_listeners.h"
#include "common/movenaglx/sprite/formed/mglx_sprite_formed.h"
#include "common/movenaglx/sprite/skin/mglx_skin_manager.h"
#include "sprite/sprite_test_support.h"
#include "system/file/s_memory_reference_file.h"
#include "system/xml/s_xml_document.h"

namespace {

using MovenaGL::MGLSprite;
using MovenaGL::MGLSpriteButton;

// A sprite that keeps one scroll position per bar.
class ButtonXmlScrollTarget : public MGLSprite {
 public:
  // The bars start at 10 rather than 0, so steps in either direction show and an untouched bar can
  // be recognised.
  int32_t positions[3] = {10, 10, 10};
  int32_t GetScrollPos(int32_t bar) override { return bar >= 0 && bar < 3 ? positions[bar] : 0; }
  void SetScrollPos(int32_t position, int32_t bar) override {
    // Bars outside 0 to 2 are ignored here and read as 0 above, which keeps the array index in
    // range.
    if (bar >= 0 && bar < 3) positions[bar] = position;
  }
};

class ButtonXmlTest : public sprite_test::SpriteTest {
 protected:
  // The first element of the text (kept alive by the fixture).
  SSystem::SXMLDocument *Parse(const std::string &text) {
    documents_.emplace_back(std::make_unique<SSystem::SXMLDocument>());
    // The file is given a pointer into this string. Each string has its own heap block, so growth
    // of the vector does not move it.
    texts_.emplace_back(std::make_unique<std::string>(text));
    SSystem::SMemoryReferenceFile file(texts_.back()->data(), texts_.back()->size());
    // A plain expectation is used because the fatal kind returns without a value and so does not
    // compile in a function that returns a pointer.
    EXPECT_EQ(documents_.back()->ReadDocument(&file, documents_.back().get(), 1), 0) << text;
    for (uint32_t i = 0; i < documents_.back()->GetChildCount(); ++i) {
      SSystem::SXMLDocument *child = documents_.back()->GetChildAt(i);
      // Children that are not elements are skipped.
      if (child != nullptr && child->type == SSystem::SXMLDocument::xmlTag) return child;
    }
    ADD_FAILURE() << "no element in " << text;
    // The failure is already recorded, so the document itself is returned to give callers
    // something other than null.
    return documents_.back().get();
  }

  void AddSkinImage(const wchar_t *name, uint32_t width, uint32_t height) {
    skin_.SetResource(name, sprite_test::MakeSolidImage(width, height, 0xFFFFFFFF));
  }

  MovenaGL::MGLSkinManager skin_;
  std::vector<std::unique_ptr<std::string>> texts_;
  std::vector<std::unique_ptr<SSystem::SXMLDocument>> documents_;
};

TEST_F(ButtonXmlTest, StyleReaderTakesOnlyWhatTheElementGives) {
  AddSkinImage(L"img_normal", 20, 10);
  MGLSpriteButton::ButtonStyle style;
  // The type and the hit flag start away from their defaults, so the test can tell a value that
  // was kept from one that was written.
  style.typeButton = MGLSpriteButton::typeCheck;
  style.flagHitRect = true;
  SSystem::SString faces[MGLSpriteButton::statusCount];
  MGLSpriteButton::LoadButtonStyleXML(
      skin_, style, faces,
      Parse("<style><arrange type=\"toggle\"/><arrange type=\"radio\"/><mask rect=\"TRUE\" image=\"\"/>"
            "<normal image=\"img_normal:RECT(2,3,8,4)\" color=\"0xFF00FF00\"><font size=\"20\"/></normal>"
            "<pushed/><pushed/></style>"));
  // The element names normal (bit 0) and pushed (bit 2), so the mask is 0x01 + 0x04 = 0x05; the
  // repeated pushed element changes nothing.
  EXPECT_EQ(style.maskStatus, 0x05u);
  // The first arrange element has an unknown type and leaves the style as it was, and the second
  // one, with a valid type, is not consulted.
  EXPECT_EQ(style.typeButton, MGLSpriteButton::typeCheck);
  // The attribute is present but written in capitals, which does not count as true, so the flag is
  // overwritten with false.
  EXPECT_FALSE(style.flagHitRect);
  EXPECT_EQ(style.imgMask.image.Get(), nullptr);
  ASSERT_NE(style.imgButton[0].image.Get(), nullptr);
  ASSERT_TRUE(style.imgButton[0].HasClip());
  // RECT takes position and size: x 2, y 3, width 8, height 4.
  EXPECT_EQ(style.imgButton[0].rect.width, 8);
  EXPECT_EQ(style.rgbaBackColor[0], 0xFF00FF00u);
  EXPECT_EQ(style.textStyle[0].font.nSize, 20u);
  // The pushed element gives no font, so its size is 16 and the 20 of the normal status does not
  // spread to it.
  EXPECT_EQ(style.textStyle[2].font.nSize, 16u);
  EXPECT_EQ(style.rgbaBackColor[2], 0u);

  // The names are case-sensitive: "Radio" and the empty name match nothing and keep the check
  // type, 1, set before each row.
  const struct {
    const char *arrange;
    int32_t type;
  } rows[] = {{"button", 0}, {"check", 1}, {"radio", 2}, {"Radio", 1}, {"", 1}};
  for (const auto &row : rows) {
    MGLSpriteButton::ButtonStyle typed;
    typed.typeButton = MGLSpriteButton::typeCheck;
    MGLSpriteButton::LoadButtonStyleXML(skin_, typed, faces,
                                        Parse(std::string("<style><arrange type=\"") + row.arrange + "\"/></style>"));
    EXPECT_EQ(typed.typeButton, row.type) << row.arrange;
  }
}

TEST_F(ButtonXmlTest, CommandElementsSetRepeatDragAndNotifications) {
  MGLSpriteButton button;
  // Without attributes the element turns repeat on with the defaults 500 and 100. A result of 0
  // means the element was accepted.
  EXPECT_EQ(button.LoadXMLAttributes(Parse("<push_repeat/>"), nullptr), 0);
  EXPECT_TRUE(button.IsPushRepeat());
  EXPECT_EQ(button.GetRepeatBefore(), 500);
  EXPECT_EQ(button.GetRepeatInterval(), 100);
  // Numbers may be hexadecimal, so 0x20 is read as 32, and a negative interval is stored
  // unchanged.
  EXPECT_EQ(button.LoadXMLAttributes(Parse("<push_repeat before_repeat=\"0x20\" interval=\"-7\"/>"), nullptr), 0);
  EXPECT_EQ(button.GetRepeatBefore(), 32);
  EXPECT_EQ(button.GetRepeatInterval(), -7);
  EXPECT_EQ(button.LoadXMLAttributes(Parse("<drag/>"), nullptr), 0);
  EXPECT_TRUE(button.IsDragEnabled());
  EXPECT_EQ(button.GetDragThreshold(), 8);
  // The threshold is taken over even when the same element switches dragging off.
  EXPECT_EQ(button.LoadXMLAttributes(Parse("<drag enable=\"false\" threshold=\"3\"/>"), nullptr), 0);
  EXPECT_FALSE(button.IsDragEnabled());
  EXPECT_EQ(button.GetDragThreshold(), 3);
  EXPECT_EQ(button.LoadXMLAttributes(Parse("<right_click parameter=\"9\"/>"), nullptr), 0);
  EXPECT_TRUE(button.IsRightClickNotify());
  EXPECT_EQ(button.GetRightClickParam(), 9);
  EXPECT_EQ(button.LoadXMLAttributes(Parse("<status_notification/>"), nullptr), 0);
  EXPECT_TRUE(button.IsStatusNotification());
  EXPECT_EQ(button.GetStatusParam(), 0);
  // Other elements go to the base sprite.
  EXPECT_EQ(button.LoadXMLAttributes(Parse("<basic_flag hit_transparency=\"true\"/>"), nullptr), 0);
  // The button does not know this element itself; the flag shows that the base class has applied
  // it.
  EXPECT_NE(button.GetUIFlags() & MGLSprite::uiHitTransparent, 0u);
  // Element names are case-sensitive too, so neither the button nor its base accepts this one and
  // the result is 1.
  EXPECT_EQ(button.LoadXMLAttributes(Parse("<Push_Repeat/>"), nullptr), 1);
}

TEST_F(ButtonXmlTest, ScrollListenerMovesTheTargetOnEveryPushAndRepeat) {
  // The target is looked up by id in the formed parent, so both sprites have to be its children
  // before the element is loaded.
  MovenaGL::MGLSpriteFormed formed;
  auto *target = new ButtonXmlScrollTarget();
  target->SetId(SSystem::SString(L"list"));
  formed.AddOwnedChild(target);
  auto *button = new MGLSpriteButton();
  formed.AddOwnedChild(button);
  // A target that names no sprite is ignored.
  EXPECT_EQ(button->LoadXMLAttributes(Parse("<scroll target=\"none\"/>"), nullptr), 0);
  // The unknown target is not an error: loading returns 0 and the button is simply left without a
  // listener.
  EXPECT_EQ(button->GetButtonListener(), nullptr);
  EXPECT_EQ(button->LoadXMLAttributes(Parse("<scroll target=\"list\" type=\"vert\" offset=\"-1\"/>"), nullptr), 0);
  ASSERT_NE(BSLCast<MovenaGL::MGLSpriteScrollButtonListener>(button->GetButtonListener()), nullptr);
  button->SetButtonRepeat(true, 500, 100);
  button->OnLButtonDown(1, 1, 1);
  for (int i = 0; i < 6; ++i) button->OnTimer(100);  // repeats at 500 and 600
  button->OnLButtonUp(1, 1, 1);
  // Two repeats and the release each add the offset of -1, so 10 becomes 7.
  EXPECT_EQ(target->positions[MGLSprite::scrollVert], 7);
  EXPECT_EQ(target->positions[MGLSprite::scrollHorz], 10);

  // Without a formed parent nothing is built.
  MGLSprite plain;
  auto *orphan = new MGLSpriteButton();
  plain.AddOwnedChild(orphan);
  EXPECT_EQ(orphan->LoadXMLAttributes(Parse("<scroll target=\"list\"/>"), nullptr), 0);
  EXPECT_EQ(orphan->GetButtonListener(), nullptr);
}

TEST_F(ButtonXmlTest, StatusReflectionShowsTheStatusImageOnTheTarget) {
  AddSkinImage(L"r_normal", 3, 3);
  AddSkinImage(L"r_pushed", 5, 5);
  MovenaGL::MGLSpriteFormed formed;
  auto *target = new MGLSprite();
  target->SetId(SSystem::SString(L"lamp"));
  formed.AddOwnedChild(target);
  auto *button = new MGLSpriteButton();
  formed.AddOwnedChild(button);
  // The closing tag is left off and added at the call.
  const std::string reflection = "<status_reflection target=\"lamp\"><normal image=\"r_normal\"/>";
  // A formed parent without its skin manager builds nothing.
  EXPECT_EQ(button->LoadXMLAttributes(Parse(reflection + "</status_reflection>"), nullptr), 0);
  EXPECT_EQ(button->GetButtonListener(), nullptr);
  // The images are looked up by name in the skin, so the same kind of element succeeds once the
  // manager is set.
  formed.SetSkinManager(&skin_);
  EXPECT_EQ(button->LoadXMLAttributes(Parse("<status_reflection target=\"lamp\"><normal image=\"r_normal\"/>"
                                            "<pushed image=\"r_pushed\"/><focus image=\"missing\"/>"
                                            "</status_reflection>"),
                                      nullptr),
            0);
  auto *listener = BSLCast<MovenaGL::MGLSpriteButtonStatusReflectionListener>(button->GetButtonListener());
  ASSERT_NE(listener, nullptr);
  // The focus image is not in the skin, so its bit stays clear and only normal (0x01) and pushed
  // (0x04) remain.
  EXPECT_EQ(listener->mask, 0x05u);
  // Hover: focus is missing, so the pushed image shows.
  button->OnMouseMove(1, 1, 0);
  // The target has no image of its own, so its width tells which one the listener put there: 5 for
  // pushed, 3 for normal.
  EXPECT_EQ(target->GetImageSize().width, 5);
  button->OnMouseLeave(0);
  EXPECT_EQ(target->GetImageSize().width, 3);
}

TEST_F(ButtonXmlTest, SkinButtonItemTakesSizeTextAndInlineStyle) {
  // The skin finds its item builders by element name, so "button" has to be registered for skins
  // to create buttons.
  ASSERT_NE(MovenaGL::mglxFindSkinItemBuilder(L"button"), nullptr);
  // The caller owns the created item.
  std::unique_ptr<MGLSprite> item(skin_.CreateButtonItem(
      Parse("<button width=\"40\" height=\"20\" text=\"OK\"><style><normal/><pushed/></style></button>")));
  auto *button = BSLCast<MGLSpriteButton>(item.get());
  ASSERT_NE(button, nullptr);
  // The inline style names only normal and pushed, and that is enough to set their bits without
  // any image.
  EXPECT_EQ(button->GetButtonStyle().maskStatus, 0x05u);
  EXPECT_EQ(button->GetButtonWidth(), 40);
  EXPECT_EQ(button->GetButtonHeight(), 20);
  EXPECT_EQ(button->GetText().Compare(L"OK"), 0);
}

// The item looks its sounds up by "focus_se" and "pushed_se" (the skin's default names when
// absent, the empty name when empty); each sound found moves into the system volume line.
TEST_F(ButtonXmlTest, SkinButtonItemLooksItsSoundsUpByName) {
  const struct {
    const char *element;
    const wchar_t *focus, *push;  // the players that must be looked up
  } rows[] = {
      {"<button/>", L"IDSE_BUTTON_FOCUS", L"IDSE_BUTTON_PUSHED"},
      {"<button focus_se=\"mine\" pushed_se=\"\"/>", L"mine", L""},
  };
  for (const auto &row : rows) {
    // A fresh skin and fresh players for each row, since a player moved to the system line in one
    // row would otherwise still be there in the next.
    MovenaGL::MGLSkinManager skin;
    const wchar_t *names[] = {L"IDSE_BUTTON_FOCUS", L"IDSE_BUTTON_PUSHED", L"mine", L""};
    // Players are stored under all four names, the empty one included, so a wrong lookup leaves
    // its mark on a player instead of finding nothing.
    for (const wchar_t *name : names) skin.SetResource(name, new MovenaGL::MGLAudioPlayer());
    std::unique_ptr<MGLSprite> item(skin.CreateButtonItem(Parse(row.element)));
    ASSERT_NE(item, nullptr) << row.element;
    for (const wchar_t *name : names) {
      MovenaGL::MGLAudioPlayer *player = skin.GetAudioPlayer(name);
      ASSERT_NE(player, nullptr) << row.element;
      // In the second row the players "mine" and "" are wanted and both default names are not: an
      // empty attribute is looked up as it stands and does not bring the default back.
      const bool wanted = std::wstring(name) == row.focus || std::wstring(name) == row.push;
      EXPECT_EQ((player->GetVolumeLineMask() & 8u) != 0, wanted)
          << row.element << " " << std::string(name, name + std::wcslen(name));
    }
  }
}

}  // namespace
