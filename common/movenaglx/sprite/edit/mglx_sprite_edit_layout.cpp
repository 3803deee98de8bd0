// The edit sprite's layout: the cache of laid-out paragraphs, the mapping between indices
// and view points, scrolling, the caret, drawing and the hit test.
#include <algorithm>

#include "common/movenagl/font/mgl_font.h"
#include "common/movenagl/image/mgl_image_memory.h"
#include "common/movenagl/pixel/mgl_pixel_convert.h"
#include "common/movenagl/pixel/mgl_pixel_kernels.h"
#include "common/movenagl/paint/mgl_paint_context_interface.h"
#include "common/movenaglx/sprite/edit/mglx_sprite_edit.h"
#include "common/movenaglx/sprite/edit/mglx_sprite_edit_detail.h"

namespace MovenaGL {

namespace {

// The record owns its image, so both go together. A record without an image holds null, which
// delete accepts.
void DeleteEditLine(MGLSpriteEdit::LineRecord *line) {
  delete line->image;
  delete line;
}

// Turns a signed distance from a paragraph's start into an offset inside it. With a count of 5, a
// value of -7 gives 0 and a value of 8 gives 5, so a selection that lies wholly outside the
// paragraph collapses to an empty range at one end.
uint64_t EditClampToCount(int64_t value, uint64_t count) {
  if (value < 0) return 0;
  return std::min<uint64_t>(static_cast<uint64_t>(value), count);
}

}  // namespace

// The view is as large as the sprite's image. Without an image, or when its info can't be read,
// the result is 0, which UpdateLayout takes as nothing to lay out.
int32_t MGLSpriteEdit::ViewWidth() {
  MGLImageObject *image = GetImage();
  MGLImageBufferInfo info{};
  if (image == nullptr || image->GetImageInfo(&info) != 0) return 0;
  return static_cast<int32_t>(std::min<uint64_t>(info.width, INT32_MAX));
}

int32_t MGLSpriteEdit::ViewHeight() {
  MGLImageObject *image = GetImage();
  MGLImageBufferInfo info{};
  if (image == nullptr || image->GetImageInfo(&info) != 0) return 0;
  return static_cast<int32_t>(std::min<uint64_t>(info.height, INT32_MAX));
}

// scalePitch is 16.16 fixed point, so 0x10000 leaves the pitch unchanged. A base of 10 with a
// scale of 0x18000 gives 15, and offsetChar is then added unscaled.
int64_t MGLSpriteEdit::CharPitch(MGLFont &font, uint32_t code) {
  const MGLLetteringContext &context = style_.textStyle.context;
  int64_t base = context.pitchChar;
  if (base < 1) {
    // Without a fixed pitch each character steps by its own glyph's advance.
    MGLGlyphMetrics metrics;
    base = font.GetMetrics(nullptr, 0, metrics, code) == 0 ? metrics.words[MGLGlyphMetrics::kAdvanceX] : 0;
  }
  return ((base * context.scalePitch) >> 16) + context.offsetChar;
}

// The cache.

void MGLSpriteEdit::UpdateLayout() {
  // Walks the paragraphs from the top position down to the bottom of the view and leaves cache_
  // holding one record for each paragraph visited, in text order. Clean records are kept and only
  // repositioned; the others are rebuilt with boxes, backgrounds and image. Positions count from
  // the top paragraph and offset, with scrollX_ and scrollY_ subtracted only when mapping to the
  // view.
  EditDetail::LockScope hold(this, __LINE__);
  const int32_t viewWidth = ViewWidth(), viewHeight = ViewHeight();
  if (viewWidth <= 0 || viewHeight <= 0) {
    ClearLineCache();
    return;
  }
  const int32_t lh = GetLineHeight();
  MGLLetteringContext params = style_.textStyle.context;
  params.penX = params.penY = 0;
  params.rectWritable.left = 0;
  params.rectWritable.top = 0;
  // Without wrapping the right edge is put out of reach, so a paragraph stays on one row until a
  // break.
  params.rectWritable.right = (style_.nEditFlags & flagLineWrap) != 0 ? viewWidth : 0x7FFFFFFF;
  // The writable area ends a little below the visible part, so a long paragraph need not be laid
  // out whole. The sum is made in 64 bits and capped so that a large scrollY_ can't overflow it.
  params.rectWritable.bottom = static_cast<int32_t>(
      std::min<int64_t>(int64_t{std::max(style_.textStyle.context.pitchLine, 0)} + scrollY_ + viewHeight - 1, INT32_MAX));
  params.minHyphening = 0;
  MGLFont font;
  font.CreateFont(style_.textStyle.font);

  size_t i = 0;
  uint64_t p = topParagraph_ < 0 ? 0 : static_cast<uint64_t>(topParagraph_);
  uint64_t o = topOffset_ < 0 ? 0 : static_cast<uint64_t>(topOffset_);
  int32_t x = 0, y = 0;
  const int64_t bottom = int64_t{scrollY_} + viewHeight;
  while (y < bottom) {
    if (p >= lineStarts_.size()) break;
    const uint64_t paragraphEnd = p + 1 < lineStarts_.size() ? lineStarts_[p + 1] : text_.size();
    const uint64_t s = std::min<uint64_t>(lineStarts_[p] + o, text_.size());
    // The cache is ordered by start, so records that begin before this paragraph's start can't
    // match it or a later one and are dropped.
    while (i < cache_.size() && cache_[i]->start < s) {
      DeleteEditLine(cache_[i]);
      cache_.erase(cache_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (i < cache_.size() && cache_[i]->start == s) {
      // Box and image positions are relative to the record, so a clean record can move when the
      // heights above it change without being laid out again.
      if (!cache_[i]->needsLayout) {
        cache_[i]->x = x;
        cache_[i]->y = y;
        y += cache_[i]->height;
        x = 0;
        // topOffset_ applies only to the first paragraph; the ones after it begin at their own
        // start.
        ++i, ++p, o = 0;
        continue;
      }
      DeleteEditLine(cache_[i]);
      cache_.erase(cache_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    std::u16string units = s < paragraphEnd ? text_.substr(s, paragraphEnd - s) : std::u16string();
    // The cache owns the record from here on, so it is freed with the rest by ClearLineCache or a
    // later pass.
    auto *line = new LineRecord();
    cache_.insert(cache_.begin() + static_cast<std::ptrdiff_t>(i), line);
    line->x = x;
    line->y = y;
    line->width = viewWidth;
    line->start = s;
    // The selection is stored relative to the record's start. InvalidateRange compares against
    // these values to find the records whose highlight changed.
    line->selStart = EditClampToCount(static_cast<int64_t>(selStart_) - static_cast<int64_t>(s), units.size());
    line->selEnd = EditClampToCount(static_cast<int64_t>(selEnd_) - static_cast<int64_t>(s), units.size());
    // Masking replaces unit for unit, so boxes still line up with indices into text_. Units below
    // 32 are kept because line breaks and tabs must still act as such. A surrogate pair becomes
    // two stars with a box each.
    if ((style_.nEditFlags & flagStylePassword) != 0) {
      for (char16_t &unit : units) {
        if (unit >= 32) unit = u'*';
      }
    }
    const std::wstring wide = EditDetail::ToUTF32(units);
    params.penX = x;
    params.penY = y;
    MGLLetterer letterer;
    const uint32_t kept = letterer.LayoutText(&font, &params, wide.c_str());
    const uint32_t letterCount = std::min<uint32_t>(kept, letterer.GetLetterCount());

    // One box per unit (both units of a pair share their letter's box).
    std::vector<int32_t> unitLetter;
    uint32_t k = 0;
    // k counts letters and u counts UTF-16 units. The inner loop advances u, by two for a
    // surrogate pair, so the two counts stay in step.
    for (size_t u = 0; u < units.size() && k < letterCount; ++k) {
      const MGLLetter *letter = letterer.GetLetter(k);
      int32_t w = letter->advanceX;
      // A box reaches to the next letter on the same row, which takes in spacing the advance alone
      // would miss: letters at x 10 and 18 give a width of 8 even if the advance is 7. The last
      // letter of a row has no such neighbour and keeps its advance.
      if (const MGLLetter *next = letterer.GetLetter(k + 1); next != nullptr && k + 1 < letterCount &&
                                                              next->y == letter->y && next->x > letter->x) {
        w = next->x - letter->x;
      }
      const CharBox box{letter->x - line->x, letter->y - line->y, w, lh};
      const bool pair = units[u] >= 0xD800 && units[u] < 0xDC00 && u + 1 < units.size() && units[u + 1] >= 0xDC00 &&
                        units[u + 1] < 0xE000;
      for (int n = pair ? 2 : 1; n > 0; --n, ++u) {
        line->boxes.push_back(box);
        unitLetter.push_back(static_cast<int32_t>(k));
      }
    }
    // A line break sits at the end of its row with no width, wherever the letterer put its
    // letter; the row after it starts one line height below.
    for (size_t u = 0; u < line->boxes.size(); ++u) {
      // Boxes are corrected in ascending order, so consecutive breaks each build on the already
      // corrected box before them.
      if (!EditDetail::IsBreakUnit(units[u])) continue;
      const CharBox previous = u > 0 ? line->boxes[u - 1] : CharBox{0, 0, 0, lh};
      line->boxes[u] = CharBox{previous.x + previous.w, previous.y, 0, lh};
    }
    // Fewer boxes than units means the letterer stopped early. The record stays marked, so the
    // next UpdateLayout tries again, possibly with more room after scrollY_ has grown.
    line->needsLayout = line->boxes.size() < units.size();
    // The height comes from the last box's row: with a line height of 20 and a last box at y 40,
    // the record is 60 high.
    line->height = line->boxes.empty() ? 0 : line->boxes.back().y + lh;

    const SSystem::SString paragraph = EditDetail::ToSString(units);
    PrepareLineLayout(paragraph, s);
    int32_t back = 0;
    GetLineBackColor(back, line, s, p);
    line->backColor = static_cast<uint32_t>(back);

    uint64_t r = 0;
    // r enters GetDecorationRun as the run's start and comes back as its end, both counted from
    // the record's start.
    while (r < units.size()) {
      MGLLetteringDecoration decoration = style_.textStyle.decoration;
      uint32_t background = 0;
      const uint64_t runStart = r;
      GetDecorationRun(decoration, background, r, paragraph, s);
      // A run that doesn't advance is stretched to the paragraph's end, otherwise this loop would
      // never finish.
      if (r <= runStart) r = units.size();
      // One background is stored for each unit, parallel to the boxes, and 0 means that nothing is
      // filled.
      for (uint64_t u = runStart; u < r; ++u) line->backgrounds.push_back(background);
      int64_t first = -1, last = -1;
      // DecorateLetters works on letters, not units, so the run is translated through unitLetter.
      // Units that received no letter are left out.
      for (uint64_t u = runStart; u < r && u < unitLetter.size(); ++u) {
        if (first < 0) first = unitLetter[u];
        last = unitLetter[u];
      }
      if (first >= 0) letterer.DecorateLetters(&decoration, first, last - first + 1);
    }

    int32_t size[2] = {0, 0};
    int32_t offset[2] = {0, 0};
    int32_t topLeft[2] = {0, 0};
    MGLImageMemory *letters = nullptr;
    // After this call the first letter carries the merged image. That image belongs to the
    // letterer, which dies at the end of this pass, so the pixels are copied into an image of the
    // record's own.
    if (letterer.CreateLettersImage() == 0) {
      const MGLLetter *merged = letterer.GetLetter(0);
      if (merged != nullptr && merged->image != nullptr) {
        letters = merged->image;
        topLeft[0] = merged->x + merged->originX;
        topLeft[1] = merged->y + merged->originY;
        offset[0] = topLeft[0] - line->x;
        offset[1] = topLeft[1] - line->y;
        size[0] = static_cast<int32_t>(letters->info.width);
        size[1] = static_cast<int32_t>(letters->info.height);
      }
    }
    const std::wstring shown = EditDetail::ToUTF32(units);
    // Runs before the buffer is created, so a changed size or offset decides how large the line's
    // image is and where it is painted.
    AdjustLineImage(size, offset, line, shown.c_str());
    line->imageX = offset[0];
    line->imageY = offset[1];
    if (size[0] > 0 && size[1] > 0) {
      auto *image = new MGLImage();
      MGLImageBufferInfo info{};
      info.format = formatARGB;
      info.depth = 32;
      info.width = static_cast<uint32_t>(size[0]);
      info.height = static_cast<uint32_t>(size[1]);
      if (image->CreateBuffer(&info, 0, 1, 0) == 0) {
        MGLImageBufferInfo locked{};
        if (void *pixels = image->LockBuffer(&locked, lockReadWrite, nullptr)) {
          // There may be no letters although the size is positive, when AdjustLineImage asked for
          // an image by itself. The buffer is then created without a copy.
          if (letters != nullptr) {
            MGLImageMemory target = mglMakeImageBuffer(locked, pixels, nullptr);
            // The letters keep their place on screen when the offset was changed. If it went from
            // 3 to 1 to gain a margin, they are copied to x 2 in the larger image, and 1 + 2 is 3
            // again.
            mglCopyImageBuffer(&target, letters, topLeft[0] - line->x - offset[0], topLeft[1] - line->y - offset[1],
                               nullptr);
          }
          image->UnlockBuffer(lockReadWrite);
        }
        line->image = image;
        // Called after the buffer is unlocked and the record owns the image, so the callee can
        // reach it through line->image.
        FinishLineImage(line, shown.c_str());
      } else {
        delete image;
      }
    }
    // A paragraph that was fully laid out and ends in a break sends the next one to the left edge
    // below it. Otherwise the position continues right after the last box.
    if (!line->boxes.empty() && line->boxes.size() == units.size() && EditDetail::IsBreakUnit(units.back())) {
      x = 0;
      y = line->y + line->height;
    } else if (!line->boxes.empty()) {
      x = line->x + line->boxes.back().x + line->boxes.back().w;
      y = line->y + line->boxes.back().y;
    }
    ++i, ++p, o = 0;
  }
  // Whatever remains past the last visited paragraph lies below the view or beyond the text, and
  // is freed.
  while (cache_.size() > i) {
    DeleteEditLine(cache_.back());
    cache_.pop_back();
  }
}

// These four steps do nothing here. UpdateLayout calls them in a fixed order: before the colours,
// for the record's back colour, before the image is created, and after it is filled.
void MGLSpriteEdit::PrepareLineLayout(const SSystem::SString &, uint64_t) {}
void MGLSpriteEdit::GetLineBackColor(int32_t &out, LineRecord *, uint64_t, uint64_t) { out = 0; }
void MGLSpriteEdit::AdjustLineImage(int32_t *, int32_t *, LineRecord *, const wchar_t *) {}
void MGLSpriteEdit::FinishLineImage(LineRecord *, const wchar_t *) {}

// Splits a paragraph into the parts before, inside and after the selection, one per call. With
// start 10, a selection of 13 to 15 and 8 units, successive calls move run from 0 to 3, then 5,
// then 8. Clamping to the length keeps a selection that continues into later paragraphs within
// this one.
void MGLSpriteEdit::GetDecorationRun(MGLLetteringDecoration &out, uint32_t &background, uint64_t &run,
                                     const SSystem::SString &paragraph, uint64_t start) {
  const uint64_t n = paragraph.GetLength();
  const uint64_t at = start + run;
  if (at < selStart_) {
    run = std::min<uint64_t>(selStart_ - start, n);
    out = style_.textStyle.decoration;
    background = 0;
  } else if (at < selEnd_) {
    run = std::min<uint64_t>(selEnd_ - start, n);
    out = style_.decoSel;
    background = style_.rgbaSelBackColor;
  } else {
    run = n;
    out = style_.textStyle.decoration;
    background = 0;
  }
}

// Marks records for rebuilding but lays nothing out itself; the next UpdateLayout does that. In
// text mode a to b is the edited range and delta the change in length. Otherwise a to b is the
// selection to compare with the one each record was built for.
void MGLSpriteEdit::InvalidateRange(uint64_t a, uint64_t b, int64_t delta, bool textMode) {
  EditDetail::LockScope hold(this, __LINE__);
  for (LineRecord *line : cache_) {
    // Shifting the starts lets UpdateLayout recognise untouched paragraphs behind the edit and
    // reuse them. This comes before the overlap tests, which therefore use the shifted start.
    if (line->start > a) line->start = static_cast<uint64_t>(static_cast<int64_t>(line->start) + delta);
    const uint64_t count = line->Count();
    if (textMode) {
      // Both ends are inclusive, so an edit exactly at a record's end, such as typing after its
      // last unit, marks it too.
      if (line->start <= b && a <= line->start + count) line->needsLayout = true;
    } else {
      // For a record starting at 10 with 5 units, a selection of 12 to 14 becomes 2 to 4. Records
      // wholly inside both the old and the new selection compare equal and are kept.
      const uint64_t s = EditClampToCount(static_cast<int64_t>(a) - static_cast<int64_t>(line->start), count);
      const uint64_t e = EditClampToCount(static_cast<int64_t>(b) - static_cast<int64_t>(line->start), count);
      if (s != line->selStart || e != line->selEnd) line->needsLayout = true;
    }
  }
  // m advances only for a marker that stays, because an erase moves the next marker into the same
  // slot.
  for (size_t m = 0; m < markers_.size();) {
    Marker *marker = markers_[m];
    if (marker->index >= a) {
      marker->index = static_cast<uint64_t>(static_cast<int64_t>(marker->index) + delta);
      if (marker->index < a) {
        delete marker;
        markers_.erase(markers_.begin() + static_cast<std::ptrdiff_t>(m));
        continue;
      }
    }
    ++m;
  }
  PostUpdate(nullptr);
}

// Index and point mapping.

bool MGLSpriteEdit::GetCaretRect(CaretRect &rect, uint64_t index) {
  // Answers from the cache alone, in view coordinates. False means that the index isn't laid out,
  // which makes GetCharPosFromIndex estimate and ScrollCaretIntoView move the top.
  EditDetail::LockScope hold(this, __LINE__);
  const int32_t lh = GetLineHeight();
  for (const LineRecord *line : cache_) {
    if (line->start <= index && index < line->start + line->Count()) {
      const CharBox &box = line->boxes[index - line->start];
      rect = CaretRect{box.x + line->x - scrollX_, box.y + line->y - scrollY_, box.w, box.h};
      return true;
    }
  }
  const uint64_t length = text_.size();
  // The position after the last unit has no box of its own, so it is derived from the last record
  // that reaches the end of the text. It has zero width.
  if (index >= length) {
    for (const LineRecord *line : cache_) {
      if (line->start + line->Count() < length) continue;
      int32_t px = 0, py = 0;
      if (line->Count() > 0) {
        const CharBox &last = line->boxes.back();
        // After a final newline the caret belongs on the empty row below, at its left edge.
        // Otherwise it stands one step to the right of the last box.
        if (!text_.empty() && text_.back() == u'\n') {
          px = 0;
          py = last.y + lh;
        } else {
          const MGLLetteringContext &context = style_.textStyle.context;
          const int64_t advance = context.pitchChar >= 1 ? (int64_t{context.pitchChar} * context.scalePitch) >> 16
                                                         : (int64_t{last.w} * context.scalePitch) >> 16;
          px = static_cast<int32_t>(last.x + context.offsetChar + advance);
          py = last.y;
        }
      }
      rect = CaretRect{px + line->x - scrollX_, py + line->y - scrollY_, 0, lh};
      return true;
    }
  }
  // An empty text may have no record at all, yet the caret still needs a place.
  if (text_.empty()) {
    rect = CaretRect{0, 0, 0, lh};
    return true;
  }
  return false;
}

void MGLSpriteEdit::GetCharPosFromIndex(uint64_t index, int32_t *x, int32_t *y) {
  EditDetail::LockScope hold(this, __LINE__);
  CaretRect rect{};
  if (GetCaretRect(rect, index)) {
    *x = rect.x;
    *y = rect.y;
    return;
  }
  // The index is not in the cache, so its position is estimated by adding up character steps from
  // the paragraph's start. Wrapping is ignored here: each paragraph counts as one row.
  const uint64_t p = GetLineFromIndex(index);
  MGLFont font;
  font.CreateFont(style_.textStyle.font);
  const MGLLetteringContext &context = style_.textStyle.context;
  const int64_t tab = context.pitchTab >= 1 ? context.pitchTab : 4 * static_cast<int64_t>(style_.textStyle.font.nSize);
  int64_t px = 0;
  const uint64_t end = std::min<uint64_t>(index, text_.size());
  for (uint64_t u = p < lineStarts_.size() ? lineStarts_[p] : end; u < end; ++u) {
    if (text_[u] == u'\t' && tab > 0) {
      // A tab moves to the next multiple of the tab width, and always by at least one pixel: with
      // a width of 40, x 50 goes to 80 and x 80 goes to 120.
      px = tab * (px / tab + 1);
      continue;
    }
    uint32_t code = text_[u];
    // A surrogate pair is one character: it steps once.
    if (code >= 0xD800 && code < 0xDC00 && u + 1 < end && text_[u + 1] >= 0xDC00 && text_[u + 1] < 0xE000) {
      // For example, D83D followed by DE00 gives 1F600.
      code = 0x10000 + ((code - 0xD800) << 10) + (text_[u + 1] - 0xDC00u);
      ++u;
    }
    px += CharPitch(font, code);
  }
  // Rows are counted from the top paragraph, so an index above it gets a negative y.
  const int64_t py = int64_t{GetLineHeight()} * (static_cast<int64_t>(p) - topParagraph_);
  *x = static_cast<int32_t>(std::clamp<int64_t>(px - scrollX_, INT32_MIN, INT32_MAX));
  *y = static_cast<int32_t>(std::clamp<int64_t>(py - scrollY_, INT32_MIN, INT32_MAX));
}

int64_t MGLSpriteEdit::IndexFromPoint(int32_t x, int32_t y) {
  // Searches the cached boxes for the row and column under a view point. The result is an index
  // into the text, or -1 when nothing laid out matches.
  EditDetail::LockScope hold(this, __LINE__);
  const int32_t lh = GetLineHeight();
  if (lh <= 0) return -1;
  const int64_t row = (int64_t{y} + scrollY_) / lh;
  const int64_t px = int64_t{x} + scrollX_;
  for (const LineRecord *line : cache_) {
    const uint32_t count = line->Count();
    for (uint32_t k = 0; k < count; ++k) {
      const CharBox &box = line->boxes[k];
      if ((int64_t{box.y} + line->y) / lh != row || px < box.x) continue;
      const uint64_t candidate = line->start + k;
      const bool isBreak = candidate < text_.size() && EditDetail::IsBreakUnit(text_[candidate]);
      // A point to the right of a row's text still finds that row's break, or the record's last
      // unit if there is no break.
      if (px < int64_t{box.x} + box.w || isBreak || k + 1 == count) return static_cast<int64_t>(candidate);
    }
  }
  // Below the last row of a text laid out to its end: the end of the text (in pixels, as the
  // record's height is).
  if (!cache_.empty()) {
    const LineRecord *last = cache_.back();
    if (last->start + last->Count() >= text_.size() && int64_t{y} + scrollY_ >= int64_t{last->y} + last->height) {
      return static_cast<int64_t>(text_.size());
    }
  }
  return -1;
}

// Scrolling.

bool MGLSpriteEdit::ScrollCaretIntoView() {
  EditDetail::LockScope hold(this, __LINE__);
  const int32_t lh = GetLineHeight();
  const int32_t viewWidth = ViewWidth(), viewHeight = ViewHeight();
  if (lh <= 0) return false;
  const int32_t rows = viewHeight / lh;
  bool changed = false;
  CaretRect r{};
  // The caret is not laid out, so the top is moved near its paragraph first; the fine adjustment
  // below needs a rectangle to work with.
  if (!GetCaretRect(r, caret_)) {
    const int64_t p = static_cast<int64_t>(GetLineFromIndex(caret_));
    int64_t top = topParagraph_;
    // Moving down keeps some context above the caret: for paragraph 20 with 10 rows in the view,
    // the top becomes 13. Moving up, or in a view of at most two rows, puts the caret's paragraph
    // at the top.
    top = (top < p && rows > 2) ? std::max<int64_t>(0, p - rows + 3) : p;
    topParagraph_ = static_cast<int32_t>(top);
    topOffset_ = 0;
    scrollX_ = 0;
    scrollY_ = 0;
    UpdateLayout();
    // Each pass lays out one more row or paragraph; a font that lays out nothing would never
    // bring the caret in, so the passes are bounded.
    if (viewWidth > 0 && viewHeight > 0) {
      const uint64_t passes = lineStarts_.size() + static_cast<uint64_t>(rows) + 1;
      for (uint64_t pass = 0; pass < passes && !GetCaretRect(r, caret_); ++pass) {
        // Wrapped paragraphs in between can take more rows than assumed. The top advances until it
        // reaches the caret's paragraph, after which scrolling goes row by row inside it.
        if (topParagraph_ < p) {
          ++topParagraph_;
        } else {
          scrollY_ += lh;
        }
        UpdateLayout();
      }
    }
    changed = true;
  }
  if (GetCaretRect(r, caret_)) {
    if (r.y < 0) {
      scrollY_ += r.y;
      changed = true;
    } else if (rows > 0 && r.y >= lh * rows) {
      // Brings the caret's row to the last full row. With 5 rows of 20 and the caret at y 105,
      // scrollY_ grows by 25 and the caret lands at y 80.
      scrollY_ += r.y - (rows - 1) * lh;
      changed = true;
    }
    const int32_t fontSize = static_cast<int32_t>(style_.textStyle.font.nSize);
    if ((style_.nEditFlags & flagLineWrap) != 0) {
      scrollX_ = 0;
      changed = true;
    } else if (r.x < 0) {
      scrollX_ += r.x;
      changed = true;
    } else if (int64_t{r.x} + fontSize > viewWidth) {
      // Leaves two font sizes between the caret and the right edge: in a view of 200 with font
      // size 10, a caret at 195 moves to 180.
      scrollX_ += r.x - viewWidth + 2 * fontSize;
      changed = true;
    }
    // Layout reaches only as far as scrollY_ plus the view height, so new scroll values may need
    // further rows.
    if (changed) UpdateLayout();
  }
  PostUpdate(nullptr);
  return changed;
}

void MGLSpriteEdit::ScrollDeltaVertical(int32_t rows) {
  EditDetail::LockScope hold(this, __LINE__);
  const int32_t lh = GetLineHeight();
  if (rows == 0 || lh <= 0) return;
  if (rows < 0) {
    int64_t remaining = -int64_t{rows};
    // Enough rows of the top record are hidden above the view, so the top paragraph can stay.
    if (scrollY_ / lh >= remaining) {
      scrollY_ -= static_cast<int32_t>(remaining * lh);
    } else {
      remaining -= scrollY_ / lh;
      scrollY_ = 0;
      if ((style_.nEditFlags & flagLineWrap) == 0) {
        // Without wrapping a paragraph is one row, so the remaining rows are subtracted from its
        // index directly.
        topParagraph_ = static_cast<int32_t>(std::max<int64_t>(0, topParagraph_ - remaining));
        UpdateLayout();
      } else {
        bool first = true;
        for (uint64_t guard = 0; guard <= lineStarts_.size() + 1; ++guard) {
          // t is the text index that begins the top record before this step. The step back has to
          // lay out the text up to this point before its rows can be counted.
          const uint64_t t = lineStarts_[std::min<size_t>(topParagraph_, lineStarts_.size() - 1)] +
                             static_cast<uint64_t>(std::max(topOffset_, 0));
          if (topOffset_ > 0) {
            topOffset_ = 0;
          } else if (topParagraph_ == 0) {
            if (first) return;
            break;
          } else {
            --topParagraph_;
          }
          first = false;
          UpdateLayout();
          if (cache_.empty()) break;
          // A long paragraph may be laid out only in part. Moving the offset past the part already
          // laid out brings the front record closer to t.
          for (int n = 0; n < 8 && cache_.front()->start + cache_.front()->Count() < t; ++n) {
            topOffset_ += static_cast<int32_t>(cache_.front()->Count());
            UpdateLayout();
            PostUpdate(nullptr);
            if (cache_.empty()) break;
          }
          if (cache_.empty() || cache_.front()->start + cache_.front()->Count() < t) break;
          const int64_t rowsOfFirst = cache_.front()->height / lh;
          if (rowsOfFirst >= remaining) {
            // If the record above has 5 rows and 2 are still to go, 3 rows are hidden and its last
            // 2 appear.
            scrollY_ = static_cast<int32_t>((rowsOfFirst - remaining) * lh);
            break;
          }
          remaining -= rowsOfFirst;
        }
      }
    }
  } else {
    int64_t remaining = rows;
    const int32_t viewHeight = ViewHeight();
    for (uint64_t guard = 0; guard <= lineStarts_.size() + 1 && remaining > 0; ++guard) {
      uint64_t t = lineStarts_[std::min<size_t>(topParagraph_, lineStarts_.size() - 1)] +
                   static_cast<uint64_t>(std::max(topOffset_, 0));
      for (const LineRecord *line : cache_) {
        // The target row lies inside this record. With a height of 100, rows of 20, scrollY_ at 20
        // and 2 rows to go, 60 is below 100 and becomes the new scrollY_.
        if (int64_t{scrollY_} + remaining * lh < line->height) {
          scrollY_ += static_cast<int32_t>(remaining * lh);
          remaining = 0;
          break;
        }
        // Scrolling stops once the record that holds the end of the text is at the top or its
        // first row fits in the view.
        if (line->start + line->Count() >= text_.size() && (line->y < 1 || line->y + lh <= viewHeight)) {
          remaining = 0;
          break;
        }
        // Only the rows not yet hidden count as scrolled. scrollY_ then restarts at 0 for the next
        // record.
        remaining -= (line->height - scrollY_) / lh;
        scrollY_ = 0;
        t = line->start + line->Count();
      }
      // t may lie inside a paragraph that was laid out only in part, so it is split into a
      // paragraph and an offset within it.
      const uint64_t p = GetLineFromIndex(t);
      topParagraph_ = static_cast<int32_t>(p);
      topOffset_ = static_cast<int32_t>(t - lineStarts_[p]);
      UpdateLayout();
      if (cache_.empty()) break;
    }
  }
  PostUpdate(nullptr);
  NotifyScrolled();
}

void MGLSpriteEdit::GetScrollPos(int32_t *topOffset, int32_t *scrollX, int32_t *topParagraph) {
  EditDetail::LockScope hold(this, __LINE__);
  int32_t top = topParagraph_, offset = topOffset_;
  const int32_t lh = GetLineHeight();
  if (scrollY_ < 0 && lh > 0 && !cache_.empty() && !cache_.front()->boxes.empty()) {
    const int64_t rowsOfFirst = cache_.front()->boxes.back().y / lh + 1;
    // Changes only the reported values, not the members. With rows of 20, two rows in the first
    // record and scrollY_ at -40, the next paragraph is reported with offset 0.
    if (-int64_t{scrollY_} >= rowsOfFirst * lh) {
      ++top;
      offset = 0;
    }
  }
  if (topOffset != nullptr) *topOffset = offset;
  if (scrollX != nullptr) *scrollX = scrollX_;
  if (topParagraph != nullptr) *topParagraph = top;
}

void MGLSpriteEdit::SetScrollPos(int32_t x, int32_t paragraph, int32_t offset, int32_t y) {
  EditDetail::LockScope hold(this, __LINE__);
  scrollX_ = x;
  scrollY_ = y;
  // Needs at least one entry in lineStarts_, since the size is unsigned and subtracting from 0
  // would wrap.
  const int32_t last = static_cast<int32_t>(std::min<size_t>(lineStarts_.size() - 1, INT32_MAX));
  paragraph = std::clamp(paragraph, 0, last);
  // Only a new top position needs layout and a notification here; a change of scrollX_ or scrollY_
  // alone just requests a repaint.
  if (paragraph != topParagraph_ || offset != topOffset_) {
    topParagraph_ = paragraph;
    topOffset_ = std::max(offset, 0);
    UpdateLayout();
    NotifyScrolled();
  }
  PostUpdate(nullptr);
}

// The caret and drawing.

int32_t MGLSpriteEdit::GetCaretOpacity() const {
  const uint32_t interval = style_.nCaretBlinkInterval;
  if (interval == 0) return 256;
  // The opacity falls from 256 to 0 over the first half of the interval and rises again over the
  // second. For an interval of 1000, phase 0 gives 256, phase 500 gives 0 and phase 750 gives 128.
  const int64_t q = int64_t{blinkPhase_} * 512 / interval;
  return static_cast<int32_t>(q <= 256 ? 256 - q : q - 256);
}

bool MGLSpriteEdit::GetCaretDrawRect(CaretRect &rect) {
  EditDetail::LockScope hold(this, __LINE__);
  CaretRect r{};
  if (!GetCaretRect(r, caret_)) return false;
  const int32_t fontSize = static_cast<int32_t>(style_.textStyle.font.nSize);
  const int32_t width = style_.nCaretWidth;
  if ((style_.nEditFlags & flagUnderbarCaret) == 0) {
    // Without a set width the caret covers the character it stands on. Line breaks and the end of
    // the text have no width, so half the font size is used there.
    rect = CaretRect{r.x, r.y, width != 0 ? width : (r.w != 0 ? r.w : fontSize / 2), r.h};
  } else {
    const int32_t height = width != 0 ? width : GetLineHeight();
    rect = CaretRect{r.x, r.y + r.h - width, std::max(r.w, fontSize / 2), height};
  }
  return true;
}

void MGLSpriteEdit::Render(MGLPaintContextInterface *context, int32_t view) {
  {
    // The lock covers the drawing of the cached records and the caret, and is released before the
    // base class renders.
    EditDetail::LockScope hold(this, __LINE__);
    MGLRect viewport{};
    context->GetViewPort(&viewport);
    for (const LineRecord *line : cache_) {
      if (line->backColor != 0) {
        context->FillRectangle(line->x - scrollX_, line->y - scrollY_, viewport.width, line->height, line->backColor,
                               0, 0.0);
      }
      for (size_t k = 0; k < line->boxes.size() && k < line->backgrounds.size(); ++k) {
        if (line->backgrounds[k] == 0) continue;
        const CharBox &box = line->boxes[k];
        context->FillRectangle(box.x + line->x - scrollX_, box.y + line->y - scrollY_, box.w, box.h,
                               line->backgrounds[k], 0, 0.0);
      }
    }
    // Images are drawn in a second pass, after the backgrounds of all records, so that no fill
    // covers glyphs reaching out of a neighbouring record.
    for (const LineRecord *line : cache_) {
      if (line->image == nullptr) continue;
      MGLPaintParam param{};
      param.ptPaintX = line->x + line->imageX - scrollX_;
      param.ptPaintY = line->y + line->imageY - scrollY_;
      context->DrawImage(&param, line->image, nullptr);
    }
    CaretRect caret{};
    if ((uiFlags_ & uiKeyFocused) != 0 && GetCaretDrawRect(caret)) {
      const uint32_t a = static_cast<uint32_t>(GetCaretOpacity());
      uint32_t colour = 0;
      for (int shift = 0; shift < 32; shift += 8) {
        // All four channels, alpha included, are scaled by the same opacity. At 128 a channel of
        // 255 becomes 127, and at 256 it is unchanged.
        colour |= ((((style_.rgbaCaretColor >> shift) & 0xFF) * a) >> 8 & 0xFF) << shift;
      }
      context->FillRectangle(caret.x, caret.y, caret.w, caret.h, colour, 0, 0.0);
    }
  }
  MGLSprite::Render(context, view);
}

void MGLSpriteEdit::OnTimer(uint32_t elapsed) {
  MGLSprite::OnTimer(elapsed);
  EditDetail::LockScope hold(this, __LINE__);
  const uint32_t interval = style_.nCaretBlinkInterval;
  CaretRect caret{};
  if (interval == 0 || !GetCaretDrawRect(caret)) return;
  // The sum is made in 64 bits so that a large elapsed time can't wrap before the remainder is
  // taken.
  blinkPhase_ = static_cast<uint32_t>((uint64_t{blinkPhase_} + elapsed) % interval);
  // The right and bottom edges of this rectangle are inclusive, hence the -1. Only the caret's
  // area is repainted.
  MGLSpriteRect rect{caret.x, caret.y, caret.x + caret.w - 1, caret.y + caret.h - 1};
  PostUpdate(&rect);
}

bool MGLSpriteEdit::IsHitSprite(double x, double y) {
  if (!visible_ || param_.nTransparency > 255) return false;
  if (mglxIsLegacyGameMode() && (uiFlags_ & uiDisabled) != 0) return false;
  const int32_t *clickable = GetClickableRect();
  // The clickable rectangle holds left, top, width and height. It adds to the hit area and doesn't
  // limit it: a point outside it can still hit the view below. An empty one is ignored.
  if (clickable[2] > 0 && clickable[3] > 0 && x >= clickable[0] && y >= clickable[1] &&
      x < static_cast<double>(clickable[0]) + clickable[2] && y < static_cast<double>(clickable[1]) + clickable[3]) {
    return true;
  }
  const int32_t width = ViewWidth(), height = ViewHeight();
  return x >= 0 && y >= 0 && x < width && y < height;
}

}  // namespace MovenaGL
