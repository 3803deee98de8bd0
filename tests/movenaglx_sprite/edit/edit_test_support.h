// The edit sprite tests' fixture: a fake font face as "Default", an edit with an optional
// view image under a parent sprite, and a listener that records notifications.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../../movenagl/font/fake_font_face.h"
#include "common/movenagl/font/mgl_font.h"
#include "common/movenaglx/sprite/edit/mglx_sprite_edit.h"
#include "sprite/sprite_test_support.h"

namespace edit_test {

// Each callback adds one to its own counter and ignores which edit sent it, so a listener attached
// to two edits counts both together. Nothing resets the counters; a test that needs the effect of
// one step compares against the count before it.
class RecordingEditListener : public MovenaGL::MGLSpriteEditListener {
 public:
  int textChanges = 0;
  int selectionChanges = 0;
  int scrolls = 0;
  void OnTextChanged(MovenaGL::MGLSpriteEdit *) override { ++textChanges; }
  void OnSelectionChanged(MovenaGL::MGLSpriteEdit *) override { ++selectionChanges; }
  void OnScrolled(MovenaGL::MGLSpriteEdit *) override { ++scrolls; }
};

class EditTest : public sprite_test::SpriteTest {
 protected:
  void SetUp() override {
    sprite_test::SpriteTest::SetUp();
    // The face is registered before the edit exists, so the name already resolves when the edit
    // first asks for it.
    MovenaGL::MGLFont::RegisterFontFace(L"Default", new fonttest::FakeFontFace);
    edit_ = new MovenaGL::MGLSpriteEdit();
    parent_.AddOwnedChild(edit_);
  }
  void TearDown() override {
    // The edit goes before the fonts it draws with; the other order would leave it alive over
    // released fonts.
    parent_.RemoveAllChildren();
    MovenaGL::MGLFont::ReleaseAllFonts();
  }

  // Gives the edit a view of that size and a line height of 16.
  void SetView(uint32_t width, uint32_t height, uint32_t extraFlags = 0, uint32_t clearFlags = 0) {
    view_.reset(sprite_test::MakeSolidImage(width, height, 0));
    edit_->AttachImage(view_.get(), nullptr);
    MovenaGL::MGLSpriteEdit::EditStyle style = edit_->GetEditStyle();
    style.textStyle.context.pitchLine = 16;
    // Clearing comes last, so a bit in both masks ends up off: 0x33 with extra 0x40 and clear 0x2
    // gives 0x71.
    style.nEditFlags = (style.nEditFlags | extraFlags) & ~clearFlags;
    edit_->SetEditStyle(style);
  }

  void SetFlags(uint32_t flags) {
    MovenaGL::MGLSpriteEdit::EditStyle style = edit_->GetEditStyle();
    // Replaces the whole set instead of adding to it, so callers list each bit they want kept.
    style.nEditFlags = flags;
    edit_->SetEditStyle(style);
  }

  void SetText(const std::u16string &units) {
    SSystem::SString text;
    if (!units.empty()) text.AssignUTF16(units.data(), static_cast<int64_t>(units.size()));
    edit_->SetText(text);
  }

  std::u16string Text() const { return edit_->GetTextUnits(); }

  std::pair<uint64_t, uint64_t> Sel() {
    uint64_t start = 0, end = 0;
    edit_->GetSel(start, end);
    return {start, end};
  }

  // Declared before the parent and so destroyed after it: the edit holds a plain pointer to this
  // image.
  std::unique_ptr<MovenaGL::MGLImage> view_;
  MovenaGL::MGLSprite parent_;
  MovenaGL::MGLSpriteEdit *edit_ = nullptr;
};

}  // namespace edit_test
