// An edit drawn with real pixels: two Japanese lines in Konatu at 16 pixels, a selection and
// the caret at phase 0, through a paint buffer.
#include <gtest/gtest.h>

#include "button/widget_pixels_support.h"
#include "common/movenagl/font/mgl_font.h"
#include "common/movenaglx/sprite/edit/mglx_sprite_edit.h"

namespace {

using MovenaGL::MGLSpriteEdit;

class EditPixelsTest : public sprite_test::SpriteTest {
 protected:
  void TearDown() override { MovenaGL::MGLFont::ReleaseAllFonts(); }
};

TEST_F(EditPixelsTest, TwoJapaneseLinesWithSelectionAndCaretMatchTheGolden) {
  ASSERT_TRUE(widget_pixels::RegisterWidgetFont(widget_pixels::kKonatuFontPath, L"WidgetKonatu"));
  MovenaGL::MGLSprite root;
  auto *edit = new MGLSpriteEdit();
  root.AddOwnedChild(edit);
  std::unique_ptr<MovenaGL::MGLImage> view(sprite_test::MakeSolidImage(200, 64, 0x00000000));
  edit->AttachImage(view.get(), nullptr);
  MGLSpriteEdit::EditStyle style = edit->GetEditStyle();
  style.textStyle.font.strFace = L"WidgetKonatu";
  style.textStyle.font.nSize = 16;
  style.textStyle.context.pitchLine = 20;
  style.rgbaSelBackColor = 0xFF3060C0;
  style.decoSel.rgbaBody = 0xFFFFFFFF;
  style.textStyle.decoration.rgbaBody = 0xFFE0E0E0;
  style.rgbaCaretColor = 0xFFFF4040;
  edit->SetEditStyle(style);
  edit->SetText(SSystem::SString(L"こんにちは、世界\n日本語の編集"));
  edit->SetKeyFocus();
  edit->SetSel(10, 12);
  ASSERT_EQ(edit->GetBlinkPhase(), 0u);
  const std::vector<uint8_t> rgba = widget_pixels::DrawWidgetRGBA(root, 200, 64, 0xFF101010);
  root.RemoveAllChildren();
  // The caret is drawn at full opacity in its own colour.
  int caretPixels = 0;
  for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
    if (rgba[i] == 0xFF && rgba[i + 1] == 0x40 && rgba[i + 2] == 0x40) ++caretPixels;
  }
  EXPECT_EQ(caretPixels, 2 * 20);  // two pixels wide, one line high
  widget_pixels::ExpectWidgetGolden(rgba, "edit_konatu_selection_200x64.png", 200, 64, 2);
}

}  // namespace
