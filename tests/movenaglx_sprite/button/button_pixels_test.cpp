// A button drawn with real pixels: back colour and the text "OK" in DejaVu Sans at 16 pixels,
// in its focus status, through a paint buffer.
#include <gtest/gtest.h>

#include "button/widget_pixels_support.h"
#include "common/movenagl/font/mgl_font.h"
#include "common/movenaglx/sprite/button/mglx_sprite_button.h"

namespace {

using MovenaGL::MGLSpriteButton;

// Draws one button through a root sprite into an RGBA buffer and compares the result with a stored
// golden picture. The style, size and text are set first, then a pointer move puts the button in
// its focus status, and only then is it drawn. Fonts are released after each test, so the one
// registered here does not carry over.
class ButtonPixelsTest : public sprite_test::SpriteTest {
 protected:
  void TearDown() override { MovenaGL::MGLFont::ReleaseAllFonts(); }
};

TEST_F(ButtonPixelsTest, FocusLookWithBackColourAndTextMatchesTheGolden) {
  ASSERT_TRUE(widget_pixels::RegisterWidgetFont(widget_pixels::kDejaVuSansPath, L"WidgetDejaVu"));
  MovenaGL::MGLSprite root;
  auto *button = new MGLSpriteButton();
  root.AddOwnedChild(button);
  MGLSpriteButton::ButtonStyle style;
  style.maskStatus = MGLSpriteButton::flagNormal | MGLSpriteButton::flagFocus;
  // Index 0 is the normal look and 1 the focus look; both get the same font and text area, so only
  // the colours differ.
  for (int k = 0; k < 2; ++k) {
    style.textStyle[k].font.strFace = L"WidgetDejaVu";
    style.textStyle[k].font.nSize = 16;
    style.textStyle[k].context.rectWritable = {44, 10, 119, 39};
  }
  style.rgbaBackColor[0] = 0xFF303030;
  style.rgbaBackColor[1] = 0xFF2050A0;
  style.textStyle[1].decoration.rgbaBody = 0xFFFFE080;
  button->SetButtonStyle(style);
  button->SetButtonSize(120, 40);
  button->SetText(SSystem::SString(L"OK"));
  button->OnMouseMove(5, 5, 0);
  ASSERT_EQ(button->GetButtonStatus(), MGLSpriteButton::statusFocus);
  // Checked before drawing, so a missing text shows up here rather than as a pixel mismatch.
  ASSERT_NE(button->GetTextImage(MGLSpriteButton::statusFocus), nullptr);
  const std::vector<uint8_t> rgba = widget_pixels::DrawWidgetRGBA(root, 120, 40, 0xFF000000);
  widget_pixels::ExpectWidgetGolden(rgba, "button_focus_ok_120x40.png", 120, 40, 2);
}

}  // namespace
