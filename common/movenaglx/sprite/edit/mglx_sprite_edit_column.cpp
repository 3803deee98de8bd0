/*
 * Keeps a strip of paragraph numbers beside an edit sprite. Setting a style renders the digit
 * images and their widest advance; layout turns that advance and the paragraph count into the
 * strip's width, moves the edit to its right and sizes both buffers. Layout does nothing until an
 * edit is held and both layout sizes are nonzero. Scrolls and text changes come in through the
 * edit's listener slot and mark the strip stale, and UpdateChildBuffers repaints it before Render
 * draws it. The listener that held the slot earlier is kept in chained_, gets each notice first,
 * and is put back when the edit is let go.
 */
#include "common/movenaglx/sprite/edit/mglx_sprite_edit_column.h"

#include <algorithm>
#include <cstring>

#include "common/movenagl/font/mgl_font.h"
#include "common/movenagl/image/mgl_image_memory.h"
#include "common/movenagl/object/mgl_class_registry.h"
#include "common/movenagl/paint/mgl_paint_context_interface.h"
#include "common/movenagl/pixel/mgl_pixel_convert.h"
#include "common/movenagl/pixel/mgl_pixel_kernels.h"
#include "common/movenagl/pixel/mgl_tone_filter.h"
#include "common/movenaglx/sprite/core/mglx_sprite_stream.h"
#include "common/movenaglx/sprite/edit/mglx_sprite_edit_detail.h"

namespace MovenaGL {

namespace {

// The class has two bases, so the cast names the sprite side as the one the BSLObject pointer
// comes from.
BSLObject *CreatePlainEditColumn() { return static_cast<MGLSprite *>(new MGLSpriteEditColumn()); }

const MGLClassRegistration kEditColumnRegistration(MGLSpriteEditColumn::kClassRecord);

// Gives 0 for a null image or a failed query, so callers can compare sizes without first asking
// whether the image has a buffer.
int32_t ColumnImageWidth(MGLImageObject *image) {
  MGLImageBufferInfo info{};
  return image != nullptr && image->GetImageInfo(&info) == 0 ? static_cast<int32_t>(info.width) : 0;
}

int32_t ColumnImageHeight(MGLImageObject *image) {
  MGLImageBufferInfo info{};
  return image != nullptr && image->GetImageInfo(&info) == 0 ? static_cast<int32_t>(info.height) : 0;
}

// A size of zero or less returns false and leaves the image as it was. That happens for the tint
// image when no digit could be rendered.
bool ColumnCreateImage(MGLImage *image, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return false;
  MGLImageBufferInfo info{};
  info.format = formatARGB;
  info.depth = 32;
  info.width = static_cast<uint32_t>(width);
  info.height = static_cast<uint32_t>(height);
  return image->CreateBuffer(&info, 0, 1, 0) == 0;
}

}  // namespace

BSL_IMPLEMENT_RUNTIME_CLASS(MGLSpriteEditColumn::Listener, "MovenaGL::MGLSpriteEditColumn::Listener", SSystem::SObject)
BSL_IMPLEMENT_CREATABLE_CLASS(MGLSpriteEditColumn, "MovenaGL::MGLSpriteEditColumn", CreatePlainEditColumn, MGLSprite,
                              MGLSpriteEditListener)

MGLSpriteEditColumn::MGLSpriteEditColumn() { uiFlags_ |= uiFocusable; }

MGLSpriteEditColumn::~MGLSpriteEditColumn() {
  // The edit must get its earlier listener back before chained_ is dropped, and both happen before
  // the members are destroyed.
  LockAt(MGLSpriteEdit::kEditLockSource, __LINE__, -1);
  LetEditGo();
  chained_ = nullptr;
  Unlock();
}

// Undoes TakeEdit, for callers that hold the lock. It leaves chained_ set, because it reads it
// here; the callers clear it afterwards.
void MGLSpriteEditColumn::LetEditGo() {
  if (edit_ == nullptr) return;
  MGLSpriteEdit *edit = edit_;
  // Cleared before the calls below, so a notice arriving during the detach finds no edit and
  // starts no layout.
  edit_ = nullptr;
  // Comes before the possible delete, while the edit still exists. An empty chained_ leaves the
  // edit with no listener.
  edit->AttachEditListener(chained_.Get());
  if (owned_) {
    // A child that the column did not add stays with the tree that holds it.
    if (DetachChild(edit) != nullptr) delete edit;
  }
  owned_ = false;
}

void MGLSpriteEditColumn::TakeEdit(MGLSpriteEdit *edit) {
  {
    // The old edit goes even when the new one is null, so TakeEdit(nullptr) simply lets go.
    EditDetail::LockScope hold(this, __LINE__);
    LetEditGo();
    chained_ = nullptr;
  }
  if (edit == nullptr) return;
  EditDetail::LockScope hold(this, __LINE__);
  AddChild(edit);
  edit_ = edit;
  owned_ = true;
  // Read before this column attaches itself, or the earlier listener would be lost. The column
  // must not chain to itself: each notice would then forward to itself without end.
  MGLSpriteEditListener *previous = edit->GetEditListener();
  if (previous != nullptr && previous != static_cast<MGLSpriteEditListener *>(this)) chained_ = previous;
  edit->AttachEditListener(this);
}

// Copies the style and the edit only. The layout size stays 0 in the copy, so it shows no numbers
// until SetLayoutSize is called on it.
MGLObject *MGLSpriteEditColumn::Duplicate() {
  auto *copy = new MGLSpriteEditColumn();
  copy->SetColumnStyle(style_);
  if (edit_ != nullptr) {
    MGLObject *made = edit_->Duplicate();
    if (auto *edit = BSLCast<MGLSpriteEdit>(made)) {
      copy->TakeEdit(edit);
    } else {
      // The duplicate is not an edit, so nothing would own it; a null result is harmless to
      // delete.
      delete made;
    }
  }
  return copy;
}

// Style and layout.

void MGLSpriteEditColumn::SetColumnStyle(const ColumnStyle &style) {
  EditDetail::LockScope hold(this, __LINE__);
  // A copy of its own, because GetColumnStyle hands out style_ by reference and style_ is
  // rewritten below.
  const ColumnStyle given = style;
  style_ = given;
  faceName_ = given.face != nullptr ? SSystem::SString(given.face) : SSystem::SString();
  // From here the pointer refers to the column's own string, so the caller's text may go away on
  // return. Code that changes faceName_ must set this pointer again.
  style_.face = faceName_.GetWideCharArray();
  MGLFont font;
  font.CreateFont(MGLFontStyle{static_cast<uint32_t>(style_.fontStyles), static_cast<uint32_t>(style_.fontSize),
                               style_.face});
  // Starts at 0, so if no digit renders the number width falls back to minWidth. Otherwise the
  // widest advance wins, which makes room for any number with the same count of digits.
  digitAdvance_ = 0;
  int32_t largestWidth = 0, largestHeight = 0;
  for (int32_t d = 0; d < 10; ++d) {
    DigitGlyph &glyph = digits_[d];
    glyph.metrics = MGLGlyphMetrics{};
    // Rendered in white, so that the tables in DrawLineNumber can give the glyph any colour by
    // scaling. A digit that fails stays invalid and is skipped in both measuring and drawing.
    glyph.valid = mglCreateCharacterImage(&font, &glyph.image, &glyph.metrics, static_cast<uint32_t>('0' + d),
                                          0xFFFFFFFF) == 0;
    if (!glyph.valid) continue;
    digitAdvance_ = std::max(digitAdvance_, glyph.metrics.words[MGLGlyphMetrics::kAdvanceX]);
    largestWidth = std::max(largestWidth, ColumnImageWidth(&glyph.image));
    largestHeight = std::max(largestHeight, ColumnImageHeight(&glyph.image));
  }
  // One scratch image as large as the largest digit serves every digit when tinting.
  ColumnCreateImage(&tintImage_, largestWidth, largestHeight);
  UpdateColumnLayout();
}

void MGLSpriteEditColumn::SetLayoutSize(int32_t width, int32_t height) {
  {
    EditDetail::LockScope hold(this, __LINE__);
    layoutWidth_ = width;
    layoutHeight_ = height;
  }
  UpdateColumnLayout();
}

void MGLSpriteEditColumn::UpdateColumnLayout() {
  // SetColumnStyle calls this with the lock already held, so the sprite's lock has to allow nested
  // entry on one thread.
  EditDetail::LockScope hold(this, __LINE__);
  if (edit_ == nullptr || layoutWidth_ == 0 || layoutHeight_ == 0) return;
  const uint64_t paragraphs = edit_->GetParagraphCount();
  // Counts decimal digits: 99 paragraphs give 2, 100 give 3. The limit of 20 ends the loop just
  // after p passes 10^19, where the next multiplication wraps 64 bits.
  uint64_t digits = 1;
  for (uint64_t p = 10; p <= paragraphs && digits < 20; p *= 10) ++digits;
  // OnTextChanged compares against this value to decide whether a new layout is needed.
  shownParagraphs_ = paragraphs;
  // With 120 paragraphs and an advance of 8 this is 3 * 8 = 24, or minWidth if that is larger.
  numberWidth_ = std::max<int64_t>(static_cast<int64_t>(digits) * digitAdvance_, style_.minWidth);
  // Summed in 64 bits so that large margins cannot overflow. A number width of 24 with margins 4
  // and 6 gives 34, which leaves 366 of a 400 wide layout for the edit.
  const int64_t columnWidth =
      static_cast<int64_t>(numberWidth_) + int64_t{style_.leftMargin} + int64_t{style_.rightMargin};
  edit_->SetPosition(static_cast<double>(columnWidth), 0);
  const int64_t editWidth = int64_t{layoutWidth_} - columnWidth;
  if (editWidth > 0 && layoutHeight_ > 0) {
    const MGLSprite::ImageSize size = edit_->GetImageSize();
    // The edit's buffer is rebuilt only on a real size change, so a layout caused by a new
    // paragraph count is cheap while the digit count stays the same.
    if (size.width != editWidth || size.height != layoutHeight_) {
      edit_->CreateBuffer(static_cast<uint32_t>(editWidth), static_cast<uint32_t>(layoutHeight_), 0, 32, 0, false,
                          false, 1);
      MGLSpriteEdit::EditStyle style = edit_->GetEditStyle();
      // The rectangle's right and bottom edges are inclusive, hence the -1: a width of 366 ends at
      // 365.
      style.textStyle.context.rectWritable = {0, 0, static_cast<int32_t>(editWidth - 1), layoutHeight_ - 1};
      edit_->SetEditStyle(style);
    }
  }
  // A new image has no numbers yet, so it is painted at once instead of waiting for needsRedraw_.
  // The upper bound protects the narrowing cast in the call.
  if (columnWidth > 0 && columnWidth <= INT32_MAX && layoutHeight_ > 0 &&
      (ColumnImageWidth(&numberImage_) != columnWidth || ColumnImageHeight(&numberImage_) != layoutHeight_)) {
    if (ColumnCreateImage(&numberImage_, static_cast<int32_t>(columnWidth), layoutHeight_)) RedrawLineNumbers();
  }
}

// Numbers.

void MGLSpriteEditColumn::RedrawLineNumbers() {
  EditDetail::LockScope hold(this, __LINE__);
  MGLImageBufferInfo locked{};
  if (void *pixels = numberImage_.LockBuffer(&locked, lockWrite, nullptr)) {
    MGLImageMemory buffer = mglMakeImageBuffer(locked, pixels, nullptr);
    // Digits are blended onto the image, so the old ones would show through unless every pixel is
    // first set to transparent.
    const uint32_t zero = 0;
    mglFillImageBuffer(&buffer, &zero, nullptr);
    numberImage_.UnlockBuffer(lockWrite);
  }
  if (edit_ != nullptr) {
    int32_t offset = 0, scrollX = 0, top = 0;
    edit_->GetScrollPos(&offset, &scrollX, &top);
    const std::vector<uint32_t> &starts = edit_->GetLineStarts();
    const uint64_t length = edit_->GetTextLength();
    // Starts at the paragraph the edit is scrolled to and stops at the first one without a caret
    // rectangle, so the cost follows the view and not the text. An empty text gets no number.
    for (uint64_t i = static_cast<uint64_t>(std::max(top, 0)); i < starts.size(); ++i) {
      const uint64_t s = starts[i];
      MGLSpriteEdit::CaretRect rect{};
      if (s >= length || !edit_->GetCaretRect(rect, s)) break;
      uint32_t colour = 0xFFFFFFFF;
      // The image is unlocked at this point, so the listener may paint behind a number before its
      // digits are blended on top. Without a listener the number is white.
      if (Listener *listener = columnListener_.Get()) {
        colour = listener->OnDrawLineNumber(this, edit_, s, &numberImage_, rect.y);
      }
      // Paragraph indexes count from 0 and the shown numbers from 1; the value is capped to fit
      // the int32_t parameter.
      DrawLineNumber(&numberImage_, style_.leftMargin, rect.y, static_cast<int32_t>(std::min<uint64_t>(i + 1, INT32_MAX)),
                     static_cast<int32_t>(numberWidth_), colour);
    }
  }
  needsRedraw_ = false;
}

void MGLSpriteEditColumn::DrawLineNumber(MGLImage *image, int32_t x, int32_t y, int32_t number, int32_t width,
                                         uint32_t colour) {
  int32_t digits[15];
  int32_t count = 0;
  // Widened before negating, since the lowest int32_t has no positive counterpart. The sign itself
  // is not drawn.
  int64_t value = number < 0 ? -int64_t{number} : number;
  // Splits off the lowest digit first: 120 becomes 0, 2, 1. The body runs once even for 0, which
  // still needs a digit.
  do {
    digits[count++] = static_cast<int32_t>(value % 10);
    value /= 10;
  } while (value != 0 && count < 15);
  int64_t total = 0;
  int32_t glyphHeight = 0;
  for (int32_t k = 0; k < count; ++k) {
    const DigitGlyph &glyph = digits_[digits[k]];
    if (!glyph.valid) continue;
    total += glyph.metrics.words[MGLGlyphMetrics::kAdvanceX];
    glyphHeight = std::max(glyphHeight, glyph.metrics.words[MGLGlyphMetrics::kHeight]);
  }
  // Uses the edit's line pitch, or its font size when the pitch is not positive.
  int32_t lineHeight = edit_ != nullptr ? edit_->GetEditStyle().textStyle.context.pitchLine : 0;
  if (lineHeight <= 0 && edit_ != nullptr) lineHeight = static_cast<int32_t>(edit_->GetEditStyle().textStyle.font.nSize);
  // Right-aligns the number: x 4, width 24 and two digits of 8 start the pen at 4 + 24 - 16 = 12.
  int64_t pen = int64_t{x} + width - total;
  // Centres the digits in the line: a height of 20 with glyphs of 12 moves them down by 4. Taller
  // glyphs give a negative shift.
  const int64_t top = int64_t{y} + ((int64_t{lineHeight} - glyphHeight) >> 1);
  uint8_t tables[4][256];
  // One table per colour byte, lowest byte first. The shift by 8 loses a little: 255 * 255 >> 8 is
  // 254, so even a full channel darkens by one step.
  for (int channel = 0; channel < 4; ++channel) {
    const uint32_t c = (colour >> (8 * channel)) & 0xFF;
    for (uint32_t v = 0; v < 256; ++v) tables[channel][v] = static_cast<uint8_t>((c * v) >> 8);
  }
  // The digits were stored lowest first, so drawing walks backwards to put the highest on the
  // left.
  for (int32_t k = count - 1; k >= 0; --k) {
    DigitGlyph &glyph = digits_[digits[k]];
    if (!glyph.valid) continue;
    const int32_t gx = static_cast<int32_t>(pen + glyph.metrics.words[MGLGlyphMetrics::kOriginX]);
    const int32_t gy = static_cast<int32_t>(top + glyph.metrics.words[MGLGlyphMetrics::kOriginY]);
    // Plain white needs no tables and keeps the glyph's exact values.
    if (colour == 0xFFFFFFFF) {
      MGLImage::BlendImage(image, &glyph.image, gx, gy, nullptr);
    } else {
      const MGLRect area{0, 0, ColumnImageWidth(&glyph.image), ColumnImageHeight(&glyph.image)};
      // Tinting works on a copy, because the cached glyph must stay white for later numbers. The
      // area limits filter and blend to this glyph, leaving out what a larger digit may have left
      // in the scratch image.
      MGLImage::CopyImage(&tintImage_, &glyph.image, 0, 0, nullptr);
      MGLImageBufferInfo locked{};
      if (void *pixels = tintImage_.LockBuffer(&locked, lockReadWrite, nullptr)) {
        MGLImageMemory buffer = mglMakeImageBuffer(locked, pixels, nullptr);
        // Pixels are stored blue, green, red, alpha.
        mglApplyToneImageFilter(&buffer, &area, tables[2], tables[1], tables[0], tables[3]);
        tintImage_.UnlockBuffer(lockReadWrite);
      }
      MGLImage::BlendImage(image, &tintImage_, gx, gy, &area);
    }
    pen += glyph.metrics.words[MGLGlyphMetrics::kAdvanceX];
  }
}

// Drawing.

void MGLSpriteEditColumn::UpdateChildBuffers(int32_t view) {
  MGLSprite::UpdateChildBuffers(view);
  // Several scrolls since the last pass cost a single repaint here.
  if (needsRedraw_) RedrawLineNumbers();
}

void MGLSpriteEditColumn::Render(MGLPaintContextInterface *context, int32_t view) {
  MGLSprite::Render(context, view);
  // The image has no size until the first successful layout, and then there is nothing to draw.
  if (ColumnImageWidth(&numberImage_) <= 0) return;
  const MGLPaintParam param{};
  context->DrawImage(&param, &numberImage_, nullptr);
}

// The edit listener side.

void MGLSpriteEditColumn::OnTextChanged(MGLSpriteEdit *edit) {
  if (MGLSpriteEditListener *chained = chained_.Get()) chained->OnTextChanged(edit);
  // Set before the layout, which may repaint and clear the flag itself. The layout runs only when
  // the paragraph count changed, as from 99 to 100 where the strip needs a third digit.
  needsRedraw_ = true;
  if (edit_ != nullptr && edit_->GetParagraphCount() != shownParagraphs_) UpdateColumnLayout();
}

void MGLSpriteEditColumn::OnSelectionChanged(MGLSpriteEdit *edit) {
  // A selection does not alter the numbers, so the notice is only passed on.
  if (MGLSpriteEditListener *chained = chained_.Get()) chained->OnSelectionChanged(edit);
}

void MGLSpriteEditColumn::OnScrolled(MGLSpriteEdit *edit) {
  if (MGLSpriteEditListener *chained = chained_.Get()) chained->OnScrolled(edit);
  needsRedraw_ = true;
}

void MGLSpriteEditColumn::OnFilterInput(MGLSpriteEdit *edit, SSystem::SString &text) {
  // The text goes on by reference, so changes the chained listener makes reach the edit.
  if (MGLSpriteEditListener *chained = chained_.Get()) chained->OnFilterInput(edit, text);
}

// Saving.

int32_t MGLSpriteEditColumn::SaveObject(SSystem::SFileInterface *stream) {
  if (int32_t result = MGLSprite::SaveObject(stream)) return result;
  EditDetail::LockScope hold(this, __LINE__);
  uint8_t bytes[sizeof(ColumnStyle)];
  std::memcpy(bytes, &style_, sizeof(bytes));
  // A pointer means nothing in a stream; the face name follows as a unit count and UTF-16 units.
  std::memset(bytes + offsetof(ColumnStyle, face), 0, sizeof(const wchar_t *));
  if (!SpriteStream::WriteBytes(stream, bytes, sizeof(bytes))) return 1;
  const std::u16string face = EditDetail::FromSString(faceName_);
  if (!SpriteStream::WriteValue<uint32_t>(stream, static_cast<uint32_t>(face.size()))) return 1;
  for (char16_t unit : face) {
    if (!SpriteStream::WriteValue<uint16_t>(stream, static_cast<uint16_t>(unit))) return 1;
  }
  // The edit is saved as its position among the children, or -1 when there is none, so LoadObject
  // can find it again.
  int32_t index = -1;
  if (edit_ != nullptr) {
    for (uint32_t i = 0; i < GetChildCount(); ++i) {
      if (GetChildAt(i) == edit_) {
        index = static_cast<int32_t>(i);
        break;
      }
    }
  }
  // The order and widths of these values must match the reads in LoadObject.
  if (!SpriteStream::WriteValue<int32_t>(stream, layoutWidth_) ||
      !SpriteStream::WriteValue<int32_t>(stream, layoutHeight_) || !SpriteStream::WriteValue<int32_t>(stream, index) ||
      !SpriteStream::WriteValue<uint32_t>(stream, owned_ ? 1u : 0u)) {
    return 1;
  }
  return 0;
}

int32_t MGLSpriteEditColumn::LoadObject(SSystem::SFileInterface *stream) {
  // The sprite's load drops every child: the edit goes first, while it is still a child (an
  // owned one is deleted, a loaded one is only forgotten and goes with the children).
  {
    EditDetail::LockScope hold(this, __LINE__);
    LetEditGo();
    chained_ = nullptr;
  }
  // The column has no edit from here on, and a failed load leaves it that way.
  if (int32_t result = MGLSprite::LoadObject(stream)) return result;
  uint8_t bytes[sizeof(ColumnStyle)];
  if (!SpriteStream::ReadBytes(stream, bytes, sizeof(bytes))) return 1;
  std::memset(bytes + offsetof(ColumnStyle, face), 0, sizeof(const wchar_t *));
  ColumnStyle style;
  std::memcpy(static_cast<void *>(&style), bytes, sizeof(bytes));
  uint32_t n = 0;
  if (!SpriteStream::ReadValue(stream, &n)) return 1;
  std::u16string face;
  // This count stands for no name and has no units after it.
  if (n != 0xFFFFFFFFu) {
    // The count is checked against the stream before the resize, so a damaged one cannot cause a
    // huge allocation.
    if (!SpriteStream::CountFits(stream, n, 2)) return 1;
    face.resize(n);
    for (uint32_t i = 0; i < n; ++i) {
      uint16_t unit = 0;
      if (!SpriteStream::ReadValue(stream, &unit)) return 1;
      face[i] = static_cast<char16_t>(unit);
    }
  }
  int32_t layout[2] = {0, 0};
  int32_t index = -1;
  uint32_t owned = 0;
  if (!SpriteStream::ReadValue(stream, &layout[0]) || !SpriteStream::ReadValue(stream, &layout[1]) ||
      !SpriteStream::ReadValue(stream, &index) || !SpriteStream::ReadValue(stream, &owned)) {
    return 1;
  }
  {
    EditDetail::LockScope hold(this, __LINE__);
    layoutWidth_ = 0;
    layoutHeight_ = 0;
    if (index >= 0) {
      // An index past the children, or a child of another type, leaves the column without an edit
      // but does not fail the load.
      auto *edit = BSLCast<MGLSpriteEdit>(static_cast<uint32_t>(index) < GetChildCount()
                                              ? GetChildAt(static_cast<uint32_t>(index))
                                              : nullptr);
      if (edit != nullptr) {
        edit_ = edit;
        owned_ = false;
        edit->AttachEditListener(this);
      }
    }
  }
  SSystem::SString name = EditDetail::ToSString(face);
  style.face = name.GetWideCharArray();
  // SetColumnStyle copies the face name, so the local string may end with this function.
  SetColumnStyle(style);
  return 0;
}

}  // namespace MovenaGL
