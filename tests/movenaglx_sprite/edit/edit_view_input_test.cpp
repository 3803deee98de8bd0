// The edit sprite's view and input: the line cache, caret placement and scrolling, the
// caret blink, keys, the wheel, the tap hand-off and the context menu.
#include <gtest/gtest.h>

#include <SDL3/SDL_log.h>

#include <chrono>
#include <cstddef>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "common/movenagl/window/mgl_window_menu.h"
#include "edit/edit_test_support.h"
#include "system/platform/system_info.h"

namespace {

using MovenaGL::MGLSpriteEdit;

class EditViewTest : public edit_test::EditTest {};

std::u16string EditTestParagraphs(int count) {
  std::u16string text;
  for (int i = 0; i < count; ++i) {
    if (i != 0) text += u"\n";
    text += u"p" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26));
  }
  return text;
}

TEST_F(EditViewTest, WithoutAViewNothingIsLaidOut) {
  SetText(u"");
  MGLSpriteEdit::CaretRect rect{};
  ASSERT_TRUE(edit_->GetCaretRect(rect, 0));
  EXPECT_EQ(rect.x, 0);
  EXPECT_EQ(rect.y, 0);
  EXPECT_EQ(rect.w, 0);
  EXPECT_EQ(rect.h, 16);  // the font size
  SetText(u"abc");
  EXPECT_TRUE(edit_->GetLineCache().empty());
  EXPECT_FALSE(edit_->GetCaretRect(rect, 1));
  EXPECT_FALSE(edit_->IsHitSprite(1, 1));
}

TEST_F(EditViewTest, AnIndexNotLaidOutStepsByEachCharactersAdvance) {
  // No view: nothing is laid out, so the position is worked out from the characters.
  SetText(u"ab\u3042c\U0001F600d");
  struct Row {
    const char *name;
    uint64_t index;
    int32_t pitch;
    int32_t x;
  } rows[] = {
      {"narrow and wide glyphs", 4, 0, 10 + 10 + 20 + 10},
      {"a surrogate pair steps once", 6, 0, 10 + 10 + 20 + 10 + 20},
      {"a fixed pitch for every character", 4, 12, 4 * 12},
  };
  for (const Row &row : rows) {
    MGLSpriteEdit::EditStyle style = edit_->GetEditStyle();
    style.textStyle.context.pitchChar = row.pitch;
    edit_->SetEditStyle(style);
    int32_t x = -1, y = -1;
    edit_->GetCharPosFromIndex(row.index, &x, &y);
    EXPECT_EQ(x, row.x) << row.name;
    EXPECT_EQ(y, 0) << row.name;
  }
}

TEST_F(EditViewTest, CaretAfterAFinalLineBreakStartsTheNextRow) {
  SetView(200, 64);
  SetText(u"ab\n");
  edit_->SetSel(-1, -1);
  MGLSpriteEdit::CaretRect rect{};
  ASSERT_TRUE(edit_->GetCaretRect(rect, edit_->GetCursorIndex()));
  EXPECT_EQ(rect.x, 0);
  EXPECT_EQ(rect.y, 16);
  // Without the break the caret follows the last letter (advance 10 each).
  SetText(u"ab");
  edit_->SetSel(-1, -1);
  ASSERT_TRUE(edit_->GetCaretRect(rect, 2));
  EXPECT_EQ(rect.x, 20);
  EXPECT_EQ(rect.y, 0);
  EXPECT_EQ(edit_->IndexFromPoint(12, 3), 1);
  // Anywhere below the last row of the text is its end, from the row right under it on.
  for (const int32_t y : {16, 40, 63, 600}) EXPECT_EQ(edit_->IndexFromPoint(5, y), 2) << y;
  EXPECT_EQ(edit_->IndexFromPoint(5, 15), 0);
  EXPECT_TRUE(edit_->IsHitSprite(199, 63));
  EXPECT_FALSE(edit_->IsHitSprite(200, 10));
}

TEST_F(EditViewTest, CaretIntoViewPlacesTheTopParagraph) {
  SetView(100, 100);
  SetText(EditTestParagraphs(40));
  edit_test::RecordingEditListener listener_;
  edit_->AttachEditListener(&listener_);
  edit_->SetSel(edit_->GetLineStarts()[20], edit_->GetLineStarts()[20]);
  EXPECT_EQ(edit_->GetTopParagraph(), 17);
  MGLSpriteEdit::CaretRect rect{};
  ASSERT_TRUE(edit_->GetCaretRect(rect, edit_->GetCursorIndex()));
  EXPECT_EQ(rect.y, 48);
  EXPECT_GE(listener_.scrolls, 1);
  // Scrolling up one row inside the scrolled part moves only scroll y.
  edit_->SetScrollPos(0, 17, 0, 32);
  edit_->ScrollDeltaVertical(-1);
  EXPECT_EQ(edit_->GetScrollY(), 16);
  EXPECT_EQ(edit_->GetTopParagraph(), 17);
  edit_->SetScrollPos(0, 0, 0, 0);
  edit_->ScrollDeltaVertical(-1);
  EXPECT_EQ(edit_->GetTopParagraph(), 0);
}

TEST_F(EditViewTest, WheelScrollsByRowsOfItsNotch) {
  SetView(100, 100);
  SetText(EditTestParagraphs(40));
  const struct {
    int32_t delta;
    int32_t top;
  } rows[] = {{120, 19}, {-120, 21}, {60, 20}, {256, 16}};
  for (const auto &row : rows) {
    edit_->SetScrollPos(0, 20, 0, 0);
    edit_->OnMouseWheel(0, 0, row.delta, 0);
    EXPECT_EQ(edit_->GetTopParagraph() * 16 + edit_->GetScrollY(), row.top * 16) << row.delta;
  }
}

TEST_F(EditViewTest, PasswordShowsStarsAndKeepsBreaks) {
  SetView(200, 64, MGLSpriteEdit::flagStylePassword);
  SetText(u"\u3042b\nc");
  ASSERT_EQ(edit_->GetLineCache().size(), 2u);
  const auto &boxes = edit_->GetLineCache()[0]->boxes;
  ASSERT_GE(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].w, 10);  // a star, not the wide letter
  EXPECT_EQ(edit_->GetLineCache()[1]->y, 16);
}

TEST_F(EditViewTest, CaretFadesOutAndInOverItsPeriod) {
  SetView(200, 64);
  SetText(u"abc");
  const struct {
    uint32_t elapsed;
    int32_t opacity;
  } rows[] = {{0, 256}, {250, 128}, {250, 0}, {250, 128}, {250, 256}};
  for (const auto &row : rows) {
    edit_->OnTimer(row.elapsed);
    EXPECT_EQ(edit_->GetCaretOpacity(), row.opacity) << edit_->GetBlinkPhase();
  }
  edit_->OnTimer(300);
  edit_->SetSel(1, 1);
  EXPECT_EQ(edit_->GetCaretOpacity(), 256);
}

TEST_F(EditViewTest, AFontThatLaysOutNothingStillSettles) {
  SetView(100, 100);
  MGLSpriteEdit::EditStyle style = edit_->GetEditStyle();
  style.textStyle.font.nSize = 0;  // the face makes no font of size 0
  edit_->SetEditStyle(style);
  SetText(EditTestParagraphs(50));
  edit_->SetSel(-1, -1);
  EXPECT_EQ(edit_->GetCursorIndex(), edit_->GetTextLength());
}

class EditKeysTest : public edit_test::EditTest {};

TEST_F(EditKeysTest, BreaksMoveAndDeleteAsOneStep) {
  SetView(200, 64);
  SetText(u"a\r\nb");
  edit_->SetSel(3, 3);
  edit_->OnKeyDown(8, 0);
  EXPECT_EQ(Text(), u"ab");
  SetText(u"a\r\nb");
  edit_->SetSel(1, 1);
  edit_->OnKeyDown(0x27, 0);
  EXPECT_EQ(edit_->GetCursorIndex(), 3u);
  edit_->OnKeyDown(0x25, 0);
  EXPECT_EQ(edit_->GetCursorIndex(), 1u);
  edit_->OnKeyDown(0x2E, 0);
  EXPECT_EQ(Text(), u"ab");
  // End stops before a CR LF; the last paragraph ends at the text end.
  SetText(u"ab\r\ncd");
  edit_->SetSel(0, 0);
  edit_->OnKeyDown(0x23, 0);
  EXPECT_EQ(edit_->GetCursorIndex(), 2u);
  edit_->SetSel(5, 5);
  edit_->OnKeyDown(0x23, 0);
  EXPECT_EQ(edit_->GetCursorIndex(), 6u);
  edit_->OnKeyDown(0x24, 0);
  EXPECT_EQ(edit_->GetCursorIndex(), 4u);
  // Backspace at 0 and Delete at the end do nothing, even over a selection.
  edit_->SetSel(2, 0);
  edit_->OnKeyDown(8, 0);
  edit_->SetSel(4, 6);
  edit_->OnKeyDown(0x2E, 0);
  EXPECT_EQ(Text(), u"ab\r\ncd");
}

TEST_F(EditKeysTest, ShiftExtendsFromTheAnchor) {
  SetView(200, 64);
  SetText(u"abcdef");
  edit_->SetSel(2, 2);
  edit_->OnKeyDown(0x27, MovenaGL::MGLSprite::kKeyShift);
  edit_->OnKeyDown(0x27, MovenaGL::MGLSprite::kKeyShift);
  EXPECT_EQ(Sel(), std::make_pair(uint64_t{2}, uint64_t{4}));
  EXPECT_EQ(edit_->GetCursorIndex(), 4u);
  edit_->OnKeyDown(0x25, MovenaGL::MGLSprite::kKeyShift);
  EXPECT_EQ(Sel(), std::make_pair(uint64_t{2}, uint64_t{3}));
}

TEST_F(EditKeysTest, MultiLineTabIndentsAndUnindentsTheSelectedParagraphs) {
  SetView(200, 64, MGLSpriteEdit::flagAcceptTab | MGLSpriteEdit::flagMultiLineTab);
  SetText(u"ab\ncd\nef");
  edit_->SetSel(1, 6);  // the middle of paragraph 0 to the start of paragraph 2
  edit_->OnKeyDown(9, 0);
  EXPECT_EQ(Text(), u"\tab\n\tcd\nef");
  EXPECT_EQ(Sel(), std::make_pair(uint64_t{0}, uint64_t{8}));
  edit_->OnKeyDown(9, MovenaGL::MGLSprite::kKeyShift);
  EXPECT_EQ(Text(), u"ab\ncd\nef");
  // A selection inside one paragraph is replaced by a tab.
  edit_->SetSel(0, 1);
  edit_->OnKeyDown(9, 0);
  EXPECT_EQ(Text(), u"\tb\ncd\nef");
}

TEST_F(EditKeysTest, ReturnCopiesTheIndentAndFilteredCharactersLeaveNoUndo) {
  SetView(200, 64, MGLSpriteEdit::flagAutoIndent);
  SetText(u"  ab");
  edit_->SetSel(4, 4);
  edit_->OnKeyDown(13, 0);
  EXPECT_EQ(Text(), u"  ab\r\n  ");
  const size_t entries = edit_->GetUndoCount();
  SetFlags(0x33 | MGLSpriteEdit::flagStyleNumber);
  edit_->OnChar('x');
  EXPECT_EQ(edit_->GetUndoCount(), entries);
  EXPECT_EQ(Text(), u"  ab\r\n  ");
  // Ctrl+Z undoes; a composition result goes through the filter too.
  MovenaGL::MGLSpriteCompositionString composition{0x1, L"7y"};
  edit_->OnCompositionString(&composition);
  EXPECT_EQ(Text(), u"  ab\r\n  7");
  MovenaGL::MGLSpriteCompositionString composing{0, L"9"};
  edit_->OnCompositionString(&composing);
  EXPECT_EQ(Text(), u"  ab\r\n  7");
  // The result joined the line break's entry: one Ctrl+Z takes both.
  edit_->OnKeyDown('Z', 0x200000);
  EXPECT_EQ(Text(), u"  ab");
}

// The input method shows its composition in the edit's input-method font when the edit flags
// name one, else in the text's own font.
TEST_F(EditKeysTest, ACompositionStartsInTheInputMethodFontOrTheTextsFont) {
  SetView(200, 64);
  for (const bool imeFont : {false, true}) {
    SCOPED_TRACE(imeFont);
    // Read again each time: the style's texts point into the edit, which a set replaces.
    MGLSpriteEdit::EditStyle style = edit_->GetEditStyle();
    style.textStyle.font = MovenaGL::MGLFontStyle{MovenaGL::MGLFontStyle::styleBold, 20, L"Text Face"};
    style.fontIME = MovenaGL::MGLFontStyle{MovenaGL::MGLFontStyle::styleItalic, 12, L"IME Face"};
    style.nEditFlags = 0x33 | (imeFont ? uint32_t{MGLSpriteEdit::flagIMEFont} : 0u);
    edit_->SetEditStyle(style);
    MovenaGL::MGLSpriteCompositionInfo info{};
    ASSERT_TRUE(edit_->OnStartComposition(&info));
    EXPECT_EQ(info.flags, 7u);
    EXPECT_EQ(info.fontStyles, imeFont ? MovenaGL::MGLFontStyle::styleItalic : MovenaGL::MGLFontStyle::styleBold);
    EXPECT_EQ(info.fontSize, imeFont ? 12u : 20u);
    ASSERT_NE(info.fontFace, nullptr);
    EXPECT_STREQ(info.fontFace, imeFont ? L"IME Face" : L"Text Face");
  }
}

std::mutex editLogMutex;
std::condition_variable editLogSignal;
std::vector<std::string> editLogLines;

void EditCaptureLog(void *, int category, SDL_LogPriority priority, const char *message) {
  if (category != SDL_LOG_CATEGORY_APPLICATION || priority != SDL_LOG_PRIORITY_WARN) return;
  std::lock_guard<std::mutex> hold(editLogMutex);
  editLogLines.emplace_back(message);
  editLogSignal.notify_all();
}

TEST_F(EditKeysTest, ATapHandsTheTextToTheLoggingEntryDialog) {
  SSystem::SystemInfo.platformVariant = 0x02000010;
  SDL_SetLogOutputFunction(EditCaptureLog, nullptr);
  SetView(200, 64);
  SetText(u"tap me");
  EXPECT_TRUE(edit_->OnLButtonDown(5, 5, 1));
  EXPECT_FALSE(edit_->OnLButtonUp(5, 5, 1));
  {
    std::unique_lock<std::mutex> hold(editLogMutex);
    ASSERT_TRUE(editLogSignal.wait_for(hold, std::chrono::seconds(10), [] { return !editLogLines.empty(); }));
    EXPECT_EQ(editLogLines[0], "SSystem::MessageEditBox: not supported by the SDL backend yet");
  }
  SDL_SetLogOutputFunction(nullptr, nullptr);
  EXPECT_EQ(Text(), u"tap me");
}

SSystem::SObject *EditTestWindowLookup(MovenaGL::MGLSprite *, double, double) {
  static MovenaGL::MGLSprite window;
  return &window;
}

TEST_F(EditKeysTest, ContextMenuOfAReadOnlyEditDisablesChanges) {
  SetView(200, 64);
  SetText(u"abc");
  EXPECT_FALSE(edit_->OnRButtonUp(5, 5, 0));  // no window for the point
  MGLSpriteEdit::SetWindowLookup(EditTestWindowLookup);
  // Both lists hold an entry: the UNDO and REDO rows are disabled by the flag alone.
  edit_->OnChar('x');
  edit_->OnKeyDown(8, 0);
  edit_->Undo();
  ASSERT_TRUE(edit_->CanUndo());
  ASSERT_TRUE(edit_->CanRedo());
  SetFlags(0x33 | MGLSpriteEdit::flagReadOnly);
  edit_->SetSel(0, 2);
  EXPECT_TRUE(edit_->OnRButtonDown(5, 5, 0));
  EXPECT_EQ(Sel(), std::make_pair(uint64_t{0}, uint64_t{2}));
  EXPECT_TRUE(edit_->OnRButtonUp(5, 5, 0));
  MGLSpriteEdit::SetWindowLookup(nullptr);
  MovenaGL::MGLWindowMenu *menu = edit_->GetContextMenu();
  ASSERT_NE(menu, nullptr);
  const struct {
    const wchar_t *name;
    bool disabled;
  } rows[] = {
      {L"ID_EDIT_CUT", true},          {L"ID_EDIT_COPY", false}, {L"ID_EDIT_PASTE", true}, {L"ID_EDIT_CLEAR", true},
      {L"ID_EDIT_SELECT_ALL", false}, {L"ID_EDIT_UNDO", true},  {L"ID_EDIT_REDO", true},
  };
  for (const auto &row : rows) {
    MovenaGL::MGLWindowMenuItem *item = menu->FindMenuItem(row.name);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ((item->flags & MovenaGL::MGLWindowMenu::itemDisabled) != 0, row.disabled);
  }
  // "xabc": the x typed above stayed after the undone deletion.
  EXPECT_TRUE(edit_->QueryCommand(L"ID_EDIT_SELECT_ALL", 0, 0));
  EXPECT_EQ(Sel(), std::make_pair(uint64_t{0}, uint64_t{4}));
  EXPECT_FALSE(edit_->QueryCommand(L"ID_EDIT_FIND", 0, 0));
}

}  // namespace

// A saved edit style whose metrics a damaged save made huge or negative: the load holds each to
// what the style setter keeps, and caret moves, page keys, scrolling the caret into view and
// drawing the caret then stay within their arithmetic.
class EditDamagedSaveTest : public edit_test::EditTest {};

TEST_F(EditDamagedSaveTest, MetricsAreHeldToWhatTheSetterKeeps) {
  // Wrapped, and with long lines that scroll sideways.
  for (const uint32_t unwrapped : {0u, uint32_t{MGLSpriteEdit::flagLineWrap}}) {
    SCOPED_TRACE(unwrapped != 0 ? "unwrapped" : "wrapped");
    SetView(120, 64, 0, unwrapped);
    SetText(EditTestParagraphs(40) + u" and a line longer than the view is wide");
    sprite_test::MemoryStream base, whole;
    ASSERT_EQ(edit_->MGLSprite::SaveObject(&base.file), 0);
    ASSERT_EQ(edit_->SaveObject(&whole.file), 0);
    const size_t style = base.Written().size();
    const std::vector<uint8_t> good = whole.Written();
    constexpr int32_t kMax = MGLSpriteEdit::kMaxStyleMetric;
    const struct Row {
      const char *name;
      size_t offset;
      uint32_t value;
      uint32_t fontSize;
      int32_t lineHeight, caretWidth;
    } rows[] = {
        {"font size 2^32 - 1", 12, 0xFFFFFFFFu, kMax, 16, 2},
        {"font size 2^31 - 1 without a line height", 12, 0x7FFFFFFFu, kMax, 16, 2},
        {"line height 2^31 - 1", 76, 0x7FFFFFFFu, 16, kMax, 2},
        {"line height -2^31", 76, 0x80000000u, 16, -kMax, 2},
        {"character pitch 2^31 - 1", 52, 0x7FFFFFFFu, 16, 16, 2},
        {"tab pitch 2^31 - 1", 72, 0x7FFFFFFFu, 16, 16, 2},
        {"caret width -2^31", offsetof(MGLSpriteEdit::EditStyle, nCaretWidth), 0x80000000u, 16, 16, -kMax},
        {"caret width 2^31 - 1", offsetof(MGLSpriteEdit::EditStyle, nCaretWidth), 0x7FFFFFFFu, 16, 16, kMax},
    };
    for (const Row &row : rows) {
      SCOPED_TRACE(row.name);
      std::vector<uint8_t> bytes = good;
      std::memcpy(bytes.data() + style + row.offset, &row.value, 4);
      if (row.offset == 12 && row.value == 0x7FFFFFFFu) {
        const int32_t none = 0;
        std::memcpy(bytes.data() + style + 76, &none, 4);
      }
      auto *loaded = new MGLSpriteEdit();
      parent_.AddOwnedChild(loaded);
      loaded->AttachImage(view_.get(), nullptr);
      SSystem::SByteBuffer in;
      sprite_test::LoadStream(&in, bytes);
      ASSERT_EQ(loaded->LoadObject(&in), 0);
      const MGLSpriteEdit::EditStyle &held = loaded->GetEditStyle();
      EXPECT_EQ(held.textStyle.font.nSize, row.fontSize);
      if (row.offset != 12) {
        EXPECT_EQ(held.textStyle.context.pitchLine, row.lineHeight);
      }
      EXPECT_EQ(held.nCaretWidth, row.caretWidth);
      EXPECT_LE(held.textStyle.context.pitchChar, kMax);
      EXPECT_LE(held.textStyle.context.pitchTab, kMax);
      loaded->SetSel(0, 0);
      for (uint32_t key : {0x28u, 0x28u, 0x22u, 0x22u, 0x23u, 0x26u, 0x21u, 0x28u}) loaded->OnKeyDown(key, 0);
      loaded->SetSel(-1, -1);
      loaded->OnKeyDown(0x26, 0);
      MGLSpriteEdit::CaretRect caret{};
      loaded->GetCaretRect(caret, loaded->GetCursorIndex());
      loaded->UpdateBufferImage(0);
    }
  }
}
