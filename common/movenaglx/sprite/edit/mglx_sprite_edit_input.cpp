// The edit sprite's input: editing and movement keys, typed characters, input-method results,
// mouse selection, the wheel, the context menu, named commands and the text-entry request.

#include <algorithm>
#include <atomic>
#include <cwchar>

#include "common/movenagl/window/mgl_abstract_window.h"
#include "common/movenagl/window/mgl_window_menu.h"
#include "common/movenaglx/sprite/edit/mglx_sprite_edit.h"
#include "common/movenaglx/sprite/edit/mglx_sprite_edit_detail.h"
#include "system/platform/message_edit_box.h"
#include "system/platform/system_info.h"
#include "system/thread/s_thread.h"

namespace MovenaGL {

namespace {

// Modifier bits in the flags of a key press. ApplyMovement and VerticalMove test them too, so the
// flags are handed on unmasked.
constexpr uint64_t kEditKeyShift = 0x100000;
constexpr uint64_t kEditKeyCtrl = 0x200000;
constexpr uint32_t kEditTouchPlatform = 0x02000010;

// Atomic because setting and reading take no lock. While it is null, OnRButtonUp opens no menu.
std::atomic<MGLSpriteEdit::WindowLookup> editWindowLookup{nullptr};

// The system text-entry dialog: this platform has none, so the request is logged and
// released.
void EditMessageEditBox(void *data) {
  // Takes ownership of the request, which arrives as a void pointer to suit the thread entry
  // point.
  auto *request = static_cast<MGLSpriteEdit::TextEntryRequest *>(data);
  SSystem::MessageEditBox();
  delete request;
}

// The match is exact, including case, and a null command matches nothing.
bool EditCommandIs(const wchar_t *command, const wchar_t *name) {
  return command != nullptr && std::wcscmp(command, name) == 0;
}

}  // namespace

void MGLSpriteEdit::SetWindowLookup(WindowLookup lookup) { editWindowLookup.store(lookup); }

// Keys.

void MGLSpriteEdit::ApplyMovement(uint64_t caret, uint64_t flags) {
  if ((flags & kEditKeyShift) != 0) {
    // The anchor is the end of the selection away from the caret. With 3 to 7 selected and the
    // caret at 7, moving to 8 selects 3 to 8; with the caret at 3, the anchor is 7. An empty
    // selection anchors at the caret.
    const uint64_t anchor = caret_ == selEnd_ ? selStart_ : selEnd_;
    SetSel(static_cast<int64_t>(anchor), static_cast<int64_t>(caret));
  } else {
    SetSel(static_cast<int64_t>(caret), static_cast<int64_t>(caret));
  }
}

// Finds the index one row up or down by probing the view at a point, which also handles wrapped
// rows. It does not move the caret; it returns false when the caller should pass the key to the
// base class.
bool MGLSpriteEdit::VerticalMove(bool up, uint64_t flags, uint64_t *target) {
  const int32_t lh = GetLineHeight();
  CaretRect r{};
  // With Ctrl the view scrolls first, and the caret stays where it is while still in view. Only
  // when the scroll pushed it past the bottom (up) or the top (down) does the code go on to pull
  // it along.
  if ((flags & kEditKeyCtrl) != 0) {
    ScrollDeltaVertical(up ? -1 : 1);
    if (GetCaretRect(r, caret_)) {
      if (up && int64_t{r.y} + r.h < GetImageSize().height) return false;
      if (!up && r.y >= 0) return false;
    }
  }
  int32_t x = 0, y = 0;
  if (GetCaretRect(r, caret_)) {
    x = r.x;
    // Aims at the middle of the caret's row, so one line height away lands in the middle of the
    // next: a row at 40 with height 20 gives 50, and up probes 30.
    y = r.y + r.h / 2;
  } else {
    GetCharPosFromIndex(caret_, &x, &y);
  }
  // The first vertical move stores the x position and later ones reuse it, so the caret returns to
  // its column after passing a short line. -1 means none is stored.
  if (rememberedX_ == -1) rememberedX_ = x;
  x = rememberedX_;
  int64_t index = -1;
  if (up) {
    // If the row above is outside the view, the view scrolls by one step and the same point is
    // probed again, now over the earlier row. At the very top there is nothing to scroll to and
    // the index stays -1.
    if (y >= lh) {
      index = IndexFromPoint(x, y - lh);
    } else if (topParagraph_ < 1 && topOffset_ < 1 && scrollY_ < 1) {
      index = -1;
    } else {
      ScrollDeltaVertical(-1);
      index = IndexFromPoint(x, y);
    }
  } else {
    index = IndexFromPoint(x, y + lh);
    // Scrolling down is tried only when another paragraph follows the caret's.
    if (index == -1 && GetLineFromIndex(caret_) + 1 < lineStarts_.size()) {
      ScrollDeltaVertical(1);
      index = IndexFromPoint(x, y);
    }
  }
  *target = index == -1 ? caret_ : static_cast<uint64_t>(index);
  // With no row to move to, the target is the caret itself; the key still counts as handled.
  return true;
}

void MGLSpriteEdit::InsertTab(bool shift) {
  // Block indenting needs the flag and a selection that spans paragraphs. Anything else falls
  // through to replacing the selection with one tab.
  if (lineStarts_.size() > 1 && (style_.nEditFlags & flagMultiLineTab) != 0) {
    const uint64_t a = GetLineFromIndex(selStart_), b = GetLineFromIndex(selEnd_);
    if (a != b) {
      // A selection that ends right at the start of a paragraph does not include it. With starts
      // 0, 5 and 9, selecting 0 to 5 changes only the first paragraph.
      const uint64_t last = selEnd_ == lineStarts_[b] ? b - 1 : b;
      const uint64_t after = last + 1;
      // The new text is gathered before anything is replaced, so the line starts stay valid during
      // the loop and the whole block goes in with one replacement.
      std::u16string replaced;
      for (uint64_t q = a; q <= last; ++q) {
        const uint64_t s = lineStarts_[q];
        const uint64_t e = q + 1 < lineStarts_.size() ? lineStarts_[q + 1] : text_.size();
        std::u16string paragraph = text_.substr(s, e - s);
        if (shift) {
          // Removes one leading tab; a paragraph indented with spaces stays as it is.
          if (!paragraph.empty() && paragraph[0] == u'\t') paragraph.erase(0, 1);
        } else {
          paragraph.insert(paragraph.begin(), u'\t');
        }
        replaced += paragraph;
      }
      const uint64_t from = lineStarts_[a];
      const uint64_t to = after < lineStarts_.size() ? lineStarts_[after] : text_.size();
      SetSel(static_cast<int64_t>(from), static_cast<int64_t>(to));
      DoReplace(EditDetail::ToUTF32(replaced).c_str());
      // Read again, because the replacement moved the line starts. The breaks were kept, so the
      // index after the block still names the paragraph that follows it, and the changed block can
      // be selected for another Tab.
      const uint64_t newTo = after < lineStarts_.size() ? lineStarts_[after] : text_.size();
      SetSel(static_cast<int64_t>(lineStarts_[std::min<uint64_t>(a, lineStarts_.size() - 1)]),
             static_cast<int64_t>(newTo));
      return;
    }
  }
  DoReplace(L"\t");
}

bool MGLSpriteEdit::OnKeyDown(uint32_t key, uint64_t flags) {
  const bool ctrl = (flags & kEditKeyCtrl) != 0, shift = (flags & kEditKeyShift) != 0;
  if (ctrl) {
    switch (key) {
      // An end of -1 selects up to the end of the text.
      case 'A': SetSel(0, -1); return true;
      case 'C': DoCopy(); return true;
      case 'V': DoPaste(); return true;
      case 'X': DoCut(); return true;
      case 'Y': Redo(); return true;
      case 'Z': Undo(); return true;
      default: break;
    }
  }
  // Ctrl with a letter not handled above also leaves here, since letters lie above 46.
  if (key < 8 || key > 46) return MGLSprite::OnKeyDown(key, flags);
  EditDetail::LockScope hold(this, __LINE__);
  const uint64_t length = text_.size();
  // These two treat a CR LF pair as one step, so the keys below neither stop between the halves
  // nor delete just one of them.
  auto crlfBefore = [&](uint64_t at) { return at >= 2 && text_[at - 2] == u'\r' && text_[at - 1] == u'\n'; };
  auto crlfAt = [&](uint64_t at) { return at + 1 < length && text_[at] == u'\r' && text_[at + 1] == u'\n'; };
  uint64_t next = caret_;
  switch (key) {
    case 8:
      if (caret_ == 0) return true;
      // Without a selection, the unit before the caret is selected first, or both units of a pair:
      // caret 3 in "a\r\n" selects 1 to 3. An existing selection is removed as it is.
      if (selStart_ == selEnd_) {
        const uint64_t n = crlfBefore(caret_) ? 2 : 1;
        SetSel(static_cast<int64_t>(caret_ - n), static_cast<int64_t>(caret_));
      }
      DoReplace(L"");
      return true;
    case 9:
      if ((style_.nEditFlags & flagAcceptTab) == 0) return MGLSprite::OnKeyDown(key, flags);
      InsertTab(shift);
      return true;
    case 13: {
      if ((style_.nEditFlags & flagAcceptReturn) == 0) return MGLSprite::OnKeyDown(key, flags);
      std::wstring insert = L"\r\n";
      // Repeats the blanks that open the caret's paragraph: in "\t\tfoo" the inserted text is a
      // break and two tabs.
      if ((style_.nEditFlags & flagAutoIndent) != 0) {
        const uint64_t p = GetLineFromIndex(caret_);
        for (uint64_t u = lineStarts_[p]; u < length && (text_[u] == u' ' || text_[u] == u'\t'); ++u) {
          insert.push_back(static_cast<wchar_t>(text_[u]));
        }
      }
      DoReplace(insert.c_str());
      return true;
    }
    case 0x21:
    case 0x22: {
      const int32_t lh = GetLineHeight();
      const int32_t rows = lh > 0 ? ViewHeight() / lh : 0;
      // Moves by half a view, with 4 as the step for small ones: 20 rows give 10, 9 rows give 4.
      // An unknown line height counts as 0 rows.
      const int32_t n = rows < 10 ? 4 : rows / 2;
      int32_t x = 0, y = 0;
      // The caret's place in the view is taken before the scroll and probed after it, so the caret
      // keeps its spot on the screen. If no text lies there, it stays at its old index.
      GetCharPosFromIndex(caret_, &x, &y);
      ScrollDeltaVertical(key == 0x21 ? -n : n);
      const int64_t index = IndexFromPoint(x, y);
      if (index != -1) next = static_cast<uint64_t>(index);
      break;
    }
    case 0x23: {
      const uint64_t p = GetLineFromIndex(caret_);
      if (p + 1 < lineStarts_.size()) {
        // Steps back over the paragraph's break: in "ab\r\ncd" the next start is 4, so next
        // becomes 3 and then 2. The comparison with the paragraph's start keeps an empty line from
        // stepping into the one before.
        next = lineStarts_[p + 1] - 1;
        if (next > lineStarts_[p] && crlfAt(next - 1)) --next;
      } else {
        next = length;
      }
      break;
    }
    case 0x24:
      next = lineStarts_[GetLineFromIndex(caret_)];
      break;
    case 0x25:
      if (caret_ > 0) {
        next = caret_ - (crlfBefore(caret_) ? 2 : 1);
        if (ctrl) {
          uint64_t s = 0, e = 0;
          // Looks up the word around the unit before the caret, so at the start of a word
          // Ctrl+Left goes on to the previous range.
          GetWordRange(next, &s, &e);
          next = s;
        }
      }
      // A sideways move gives up the stored column, so the next vertical move starts from the new
      // place.
      rememberedX_ = -1;
      break;
    case 0x27:
      if (caret_ < length) {
        if (ctrl) {
          uint64_t s = 0, e = 0;
          GetWordRange(caret_, &s, &e);
          next = e;
        } else {
          next = caret_ + (crlfAt(caret_) ? 2 : 1);
        }
      }
      rememberedX_ = -1;
      break;
    case 0x26:
    case 0x28: {
      // The column is saved around ApplyMovement and put back, so that a change made while setting
      // the selection cannot lose it between vertical moves.
      const int32_t remembered = rememberedX_;
      if (!VerticalMove(key == 0x26, flags, &next)) return MGLSprite::OnKeyDown(key, flags);
      const int32_t kept = rememberedX_;
      ApplyMovement(next, flags);
      rememberedX_ = kept != -1 ? kept : remembered;
      return true;
    }
    case 0x2E:
      if (caret_ >= length) return true;
      // The mirror of Backspace: selects the unit after the caret, or a whole pair, and then
      // replaces it with nothing.
      if (selStart_ == selEnd_) {
        const uint64_t n = crlfAt(caret_) ? 2 : 1;
        SetSel(static_cast<int64_t>(caret_), static_cast<int64_t>(caret_ + n));
      }
      DoReplace(L"");
      return true;
    default:
      return MGLSprite::OnKeyDown(key, flags);
  }
  // Keys that only worked out a target end here, so Shift extends the selection the same way for
  // all of them.
  ApplyMovement(next, flags);
  return true;
}

bool MGLSpriteEdit::OnKeyUp(uint32_t key, uint64_t flags) { return MGLSprite::OnKeyUp(key, flags); }

bool MGLSpriteEdit::OnChar(uint16_t character) {
  // Control characters are swallowed: Backspace, Tab and Return already did their work in
  // OnKeyDown and would otherwise act twice.
  if (character < 32) return true;
  EditDetail::LockScope hold(this, __LINE__);
  SSystem::SString text = EditDetail::ToSString(std::u16string(1, static_cast<char16_t>(character)));
  FilterInputText(text);
  // A filter that empties the text cancels the input. Without the check, the empty replacement
  // would delete the selection.
  if (!text.IsEmpty()) DoReplace(EditDetail::ToUTF32(EditDetail::FromSString(text)).c_str());
  return true;
}

bool MGLSpriteEdit::OnStartComposition(MGLSpriteCompositionInfo *info) {
  if (info == nullptr) return true;
  EditDetail::LockScope hold(this, __LINE__);
  info->flags = 7;
  int32_t x = 0, y = 0;
  GetCharPosFromIndex(caret_, &x, &y);
  // Both the caret point and the view rectangle are converted to global coordinates before they
  // are handed over.
  double point[2] = {static_cast<double>(x), static_cast<double>(y)};
  LocalToGlobal(point);
  info->point[0] = static_cast<int32_t>(point[0]);
  info->point[1] = static_cast<int32_t>(point[1]);
  MGLSpriteRect rect{0, 0, ViewWidth() - 1, ViewHeight() - 1};
  LocalToGlobalRect(&rect);
  info->rect[0] = rect.left;
  info->rect[1] = rect.top;
  // The rectangle's edges are inclusive, so the size needs the +1: a view 300 wide ends at 299 and
  // reports 300.
  info->rect[2] = rect.right - rect.left + 1;
  info->rect[3] = rect.bottom - rect.top + 1;
  // The composition shows in the input-method font when the edit names one, else in the
  // text's own font.
  const MGLFontStyle &font = (style_.nEditFlags & flagIMEFont) != 0 ? style_.fontIME : style_.textStyle.font;
  info->fontStyles = font.nStyles;
  info->fontSize = font.nSize;
  info->fontFace = font.strFace;
  return true;
}

bool MGLSpriteEdit::OnEndComposition() { return true; }

bool MGLSpriteEdit::OnCompositionString(const MGLSpriteCompositionString *composition) {
  // Only a composition that carries a result enters the text; other stages are taken as handled
  // and change nothing. A result then follows the same filter and replacement as a typed
  // character.
  if (composition == nullptr || (composition->flags & 0x1) == 0 || composition->result == nullptr) return true;
  EditDetail::LockScope hold(this, __LINE__);
  SSystem::SString text = EditDetail::ToSString(EditDetail::FromUTF32(composition->result));
  FilterInputText(text);
  if (!text.IsEmpty()) DoReplace(EditDetail::ToUTF32(EditDetail::FromSString(text)).c_str());
  return true;
}

// Mouse.

bool MGLSpriteEdit::OnMouseMove(double x, double y, uint64_t flags) {
  if (!dragging_) return MGLSprite::OnMouseMove(x, y, flags);
  EditDetail::LockScope hold(this, __LINE__);
  const int64_t i = IndexFromPoint(static_cast<int32_t>(x), static_cast<int32_t>(y));
  if (i == -1) return MGLSprite::OnMouseMove(x, y, flags);
  const uint64_t index = static_cast<uint64_t>(i);
  if (wordDrag_) {
    uint64_t s = 0, e = 0;
    GetWordRange(index, &s, &e);
    // The selection covers the double-clicked word and the word under the pointer. From 10 to 14,
    // reaching a word at 20 to 25 selects 10 to 25, and one at 2 to 5 selects 2 to 14.
    const uint64_t start = std::min(s, dragAnchorStart_), end = std::max(e, dragAnchorEnd_);
    if (start != selStart_ || end != selEnd_) {
      dragMoved_ = true;
      SetSel(static_cast<int64_t>(start), static_cast<int64_t>(end));
    }
    return true;
  }
  // Worked out anew on each move, so dragging back to the anchor counts as a plain click in
  // OnLButtonUp.
  dragMoved_ = index != dragAnchorStart_;
  // The selection is stored in order while a drag can go either way, so both cases are compared.
  // This avoids setting it again while the pointer stays on one character.
  const bool same = index < dragAnchorStart_ ? (selStart_ == index && selEnd_ == dragAnchorStart_)
                                             : (selStart_ == dragAnchorStart_ && selEnd_ == index);
  if (!same) SetSel(static_cast<int64_t>(dragAnchorStart_), static_cast<int64_t>(index));
  return true;
}

void MGLSpriteEdit::OnMouseLeave(uint64_t flags) {
  dragging_ = false;
  wordDrag_ = false;
  MGLSprite::OnMouseLeave(flags);
}

int32_t MGLSpriteEdit::GetMouseCursor(double, double, uint64_t) { return kIBeamCursor; }

bool MGLSpriteEdit::OnMouseWheel(double, double, int32_t delta, uint64_t) {
  // Turning the wheel forward gives a negative step. The division truncates: 256 gives -4, 120
  // gives -1, and less than 64 gives no scroll. The product is 64-bit so that it cannot overflow.
  ScrollDeltaVertical(static_cast<int32_t>(-4 * int64_t{delta} / 256));
  return true;
}

bool MGLSpriteEdit::OnLButtonDown(double x, double y, uint64_t) {
  SetKeyFocus();
  EditDetail::LockScope hold(this, __LINE__);
  int64_t d = IndexFromPoint(static_cast<int32_t>(x), static_cast<int32_t>(y));
  // The click missed the text, so it is tried again at the same x on the last row of the last
  // paragraph. If that paragraph's start has no caret rectangle, the click is not taken.
  if (d == -1) {
    if (lineStarts_.empty()) return false;
    const uint64_t lastStart = lineStarts_.back();
    CaretRect r{};
    if (!GetCaretRect(r, lastStart)) return false;
    const int32_t lh = GetLineHeight();
    int64_t g = 0;
    for (const LineRecord *line : cache_) {
      if (line->start >= lastStart && !line->boxes.empty() && lh > 0) {
        // Counts the wrapped rows below the paragraph's first one: a last box at y 40 with line
        // height 20 gives 2, and the probe moves down two rows.
        g = line->boxes.back().y / lh;
        break;
      }
    }
    d = IndexFromPoint(static_cast<int32_t>(x), static_cast<int32_t>(r.y + r.h / 2 + g * lh));
    if (d == -1) return false;
  }
  // A hit names a character, so a click to the right of the last one needs this step to reach the
  // end: in a text of 5, index 4 becomes 5.
  if (d != 0 && static_cast<uint64_t>(d) + 1 == text_.size()) {
    CaretRect r{};
    if (GetCaretRect(r, static_cast<uint64_t>(d)) && x >= r.x + r.w) d = static_cast<int64_t>(text_.size());
  }
  SetSel(d, d);
  // The capture belongs to the drag and is released in OnLButtonUp. The end anchor is left unset,
  // as only word drags read it.
  SetMouseCapture();
  dragging_ = true;
  wordDrag_ = false;
  dragMoved_ = false;
  dragAnchorStart_ = static_cast<uint64_t>(d);
  return true;
}

bool MGLSpriteEdit::OnLButtonUp(double, double, uint64_t) {
  if (!dragging_) return false;
  ReleaseMouseCapture();
  dragging_ = false;
  // On this platform variant a click without a drag goes on to ask for text entry; in all other
  // cases the edit just takes the focus.
  if (dragMoved_ || SSystem::SystemInfo.platformVariant != kEditTouchPlatform) {
    SetKeyFocus();
    return false;
  }
  auto *request = new TextEntryRequest();
  {
    EditDetail::LockScope hold(this, __LINE__);
    request->edit = this;
    request->text = EditDetail::ToSString(text_);
    request->auxiliary = auxiliary_;
    const uint32_t f = style_.nEditFlags;
    request->styleBits = ((f & flagMultiLine) != 0 ? 0x1u : 0u) | ((f & flagStyleNumber) != 0 ? 0x2u : 0u) |
                         ((f & flagStylePassword) != 0 ? 0x4u : 0u);
  }
  // If no stock thread takes the request, it runs here instead. Either way EditMessageEditBox is
  // the one to delete it.
  if (SSystem::SThread::RunOnStockThread(EditMessageEditBox, request) == nullptr) EditMessageEditBox(request);
  return false;
}

bool MGLSpriteEdit::OnLButtonDblClk(double x, double y, uint64_t) {
  EditDetail::LockScope hold(this, __LINE__);
  const int64_t i = IndexFromPoint(static_cast<int32_t>(x), static_cast<int32_t>(y));
  if (i == -1) return false;
  uint64_t s = 0, e = 0;
  GetWordRange(static_cast<uint64_t>(i), &s, &e);
  SetSel(static_cast<int64_t>(s), static_cast<int64_t>(e));
  SetMouseCapture();
  dragging_ = true;
  wordDrag_ = true;
  dragMoved_ = false;
  // Both ends of the word are kept, so a drag in either direction still includes it.
  dragAnchorStart_ = s;
  dragAnchorEnd_ = e;
  return true;
}

bool MGLSpriteEdit::OnRButtonDown(double x, double y, uint64_t) {
  EditDetail::LockScope hold(this, __LINE__);
  if (menu_ != nullptr) {
    // The window must drop the menu before it is released, or it would go on referring to it.
    if (MGLAbstractWindow *window = menu_->GetWindow()) window->AttachMenu(nullptr);
    ReleaseMenu();
  }
  const int64_t i = IndexFromPoint(static_cast<int32_t>(x), static_cast<int32_t>(y));
  if (i == -1) return false;
  // A click inside the selection keeps it, so the menu's commands apply to it. The end is
  // exclusive: with 3 to 7 selected, 6 keeps it and 7 moves the caret.
  if (static_cast<uint64_t>(i) < selStart_ || static_cast<uint64_t>(i) >= selEnd_) SetSel(i, i);
  return true;
}

bool MGLSpriteEdit::OnRButtonUp(double x, double y, uint64_t) {
  const WindowLookup lookup = editWindowLookup.load();
  // The menu is built only when the lookup finds a window for this point.
  if (lookup == nullptr || lookup(this, x, y) == nullptr) return false;
  EditDetail::LockScope hold(this, __LINE__);
  const uint64_t disabled = MGLWindowMenu::itemDisabled;
  // Whether an entry is enabled is settled once, as the menu is built. The command names must
  // match those in QueryCommand, and the count passed to CreatePopupMenu must match this array.
  const MGLWindowMenuDescription entries[8] = {
      {CanCutText() ? 0 : disabled, L"切り取り\tCtrl+X", L"ID_EDIT_CUT", nullptr, 0, 0},
      {CanCopyText() ? 0 : disabled, L"コピー\tCtrl+C", L"ID_EDIT_COPY", nullptr, 0, 0},
      {CanPasteText() ? 0 : disabled, L"貼り付け\tCtrl+V", L"ID_EDIT_PASTE", nullptr, 0, 0},
      {CanCutText() ? 0 : disabled, L"削除\tDel", L"ID_EDIT_CLEAR", nullptr, 0, 0},
      {0, L"全て選択\tCtrl+A", L"ID_EDIT_SELECT_ALL", nullptr, 0, 0},
      {MGLWindowMenu::itemSeparator, nullptr, nullptr, nullptr, 0, 0},
      {CanUndo() ? 0 : disabled, L"元に戻す\tCtrl+Z", L"ID_EDIT_UNDO", nullptr, 0, 0},
      {CanRedo() ? 0 : disabled, L"やり直し\tCtrl+Y", L"ID_EDIT_REDO", nullptr, 0, 0},
  };
  ReleaseMenu();
  menu_ = new MGLWindowMenu();
  menuSet_ = 1;
  menu_->CreatePopupMenu(entries, 8);
  SetKeyFocus();
  return true;
}

bool MGLSpriteEdit::QueryCommand(const wchar_t *command, int64_t, int64_t) {
  if (EditCommandIs(command, L"ID_EDIT_CUT")) {
    DoCut();
  } else if (EditCommandIs(command, L"ID_EDIT_COPY")) {
    DoCopy();
  } else if (EditCommandIs(command, L"ID_EDIT_PASTE")) {
    DoPaste();
  } else if (EditCommandIs(command, L"ID_EDIT_CLEAR")) {
    DoClear();
  } else if (EditCommandIs(command, L"ID_EDIT_UNDO")) {
    Undo();
  } else if (EditCommandIs(command, L"ID_EDIT_REDO")) {
    Redo();
  } else if (EditCommandIs(command, L"ID_EDIT_SELECT_ALL")) {
    SetSel(0, -1);
  } else {
    // An unknown or null command is reported as not handled.
    return false;
  }
  return true;
}

}  // namespace MovenaGL
