/*
 * Turns text into placed letters, line by line, in a horizontal or vertical writing area.
 * LayoutText makes each letter from the font, measures until the line ends or overflows, chooses
 * the break, then passes the line to ShapeAndReorderLine and to PlaceLine, which fixes positions
 * and moves the pen along the line. The pen lives in the context, so a later call can continue the
 * same line. Letters hold their images, so shrinking the list or making a letter again releases
 * the old image first.
 */
#include "common/movenagl/text/mgl_letterer.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <limits>

#include "common/movenagl/image/mgl_image_memory.h"
#include "system/font/mgl_font_object.h"

BSL_IMPLEMENT_RUNTIME_CLASS(MovenaGL::MGLLetterer, "MovenaGL::MGLLetterer", BSLObject)

namespace MovenaGL {

const wchar_t kDefaultLineStartProhibition[] =
    L",.!?;:)]\uFF0C\uFF0E\u3001\u3002\uFF01\uFF1F\uFF1B\uFF1A\u300D\u3011\uFF09\u3015\uFF5D\u3009\u300B"
    L"\u300F\u3041\u3043\u3045\u3047\u3049\u3063\u3083\u3085\u3087\u30A1\u30A3\u30A5\u30A7\u30A9\u30C3"
    L"\u30E3\u30E5\u30E7\u30FC\uFF5E";

namespace {

// Pen and advances are worked out in 64 bits and saturated where they are stored.
int32_t LayoutSaturate(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// Class 0 is spaces and controls, 1 the rest up to U+00FF, 2 everything above. LayoutText adds
// extra space where classes 1 and 2 meet.
int LayoutSpacingClass(uint32_t c) { return c <= 0x20 ? 0 : c <= 0xFF ? 1 : 2; }

bool IsLayoutBreakOpportunity(uint32_t c) { return c == 9 || c == 0x20 || c == 0xA0 || c == 0x200B; }

// Letters of scripts that are kept together as words: overflow at one of them looks back for a
// space. Ideographs and kana are not among them, so a line may break right before those. U+00D7
// and U+00F7 are signs inside the Latin range.
bool IsLayoutWordCharacter(uint32_t c) {
  if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  if (c == 0x27 || c == 0x2D || c == 0x5F || c == 0x2019) return true;
  if (c >= 0xC0 && c <= 0x24F) return c != 0xD7 && c != 0xF7;
  return (c >= 0x370 && c <= 0x52F) || (c >= 0x590 && c <= 0x8FF) || (c >= 0x1100 && c <= 0x11FF) ||
         (c >= 0x3130 && c <= 0x318F) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xFB1D && c <= 0xFDFF) ||
         (c >= 0xFE70 && c <= 0xFEFF);
}

bool IsLineStartProhibited(const wchar_t *list, uint32_t c) {
  if (list == nullptr) return false;
  for (; *list != 0; ++list) {
    if (static_cast<uint32_t>(*list) == c) return true;
  }
  return false;
}

int32_t &LetterAdvanceAlong(MGLLetter &letter, bool vertical) {
  return vertical ? letter.advanceY : letter.advanceX;
}

}  // namespace

MGLLetterer::~MGLLetterer() {
  for (MGLLetter &letter : letters_) MGLImageMemory::Release(letter.image);
  images_.Clear();
}

void MGLLetterer::SetLength(uint32_t count) {
  // The images must be released before the resize drops the letters that point to them. When the
  // list grows, this loop does not run.
  for (size_t i = count; i < letters_.size(); ++i) MGLImageMemory::Release(letters_[i].image);
  letters_.resize(count, MGLLetter{});
}

// Asks the font twice: first without a buffer for the metrics, then with one for the bitmap. Every
// early return leaves a usable letter without an image; its advances are zero if the first query
// failed and the font's own otherwise.
void MGLLetterer::MakeLetter(MGLFontObject *font, MGLLetter *letter, std::vector<uint8_t> *scratch,
                             uint32_t code) {
  if (letter->image != nullptr) MGLImageMemory::Release(letter->image);
  letter->image = nullptr;
  letter->code = code;
  letter->sourceCode = code;
  letter->originX = letter->originY = 0;
  letter->advanceX = letter->advanceY = 0;
  letter->baselineShift = 0;
  letter->joinedCode = 0;
  if (font == nullptr) return;
  MGLGlyphMetrics metrics;
  if (font->GetMetrics(nullptr, 0, metrics, code) != 0) return;
  letter->originX = metrics.words[MGLGlyphMetrics::kOriginX];
  letter->originY = metrics.words[MGLGlyphMetrics::kOriginY];
  letter->advanceX = metrics.words[MGLGlyphMetrics::kAdvanceX];
  letter->advanceY = metrics.words[MGLGlyphMetrics::kAdvanceY];
  // Blanks and controls keep their advance but need no bitmap.
  if (code == 0x3000 || code <= 0x20) return;
  const int64_t width = metrics.words[MGLGlyphMetrics::kWidth];
  const int64_t height = metrics.words[MGLGlyphMetrics::kHeight];
  // Sizes come from the font: negative or empty ones give no image.
  if (width <= 0 || height <= 0) return;
  const uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  if (bytes > MGLImageMemory::kMaxBytes) return;
  if (scratch->size() < bytes) {
    const uint64_t capacity = scratch->capacity();
    // Grows by half, rounded to 8 bytes, so that slightly larger glyphs do not reallocate each
    // time: a capacity of 100 becomes 152, unless the glyph needs more.
    uint64_t grown = (capacity + capacity / 2 + 7) & ~uint64_t{7};
    if (grown < bytes) grown = (bytes + 7) & ~uint64_t{7};
    scratch->reserve(static_cast<size_t>(grown));
    scratch->resize(static_cast<size_t>(bytes), 0);
  }
  if (font->GetMetrics(scratch->data(), bytes, metrics, code) != 0) return;
  // The second answer must describe the same bitmap.
  if (metrics.words[MGLGlyphMetrics::kWidth] != width || metrics.words[MGLGlyphMetrics::kHeight] != height) return;
  MGLImageBufferInfo info{};
  info.format = formatGray;
  info.depth = 8;
  info.width = static_cast<uint32_t>(width);
  info.height = static_cast<uint32_t>(height);
  info.pitchPixel = 1;
  info.pitchLine = static_cast<int32_t>(width);
  MGLImageMemory *block = MGLImageMemory::Create(info, 0);
  if (block == nullptr || block->pixels == nullptr) {
    MGLImageMemory::Release(block);
    return;
  }
  for (int64_t row = 0; row < height; ++row) {
    // The scratch rows are exactly width bytes apart, while the block is stepped by its own
    // pitchLine, so rows are copied one by one.
    std::memcpy(block->pixels + row * block->info.pitchLine, scratch->data() + row * width,
                static_cast<size_t>(width));
  }
  letter->image = block;
}

int32_t mglVerticalFirstColumnX(const MGLLetteringContext &context, int32_t fontSize) {
  // The column ends at the inclusive right edge: with right 99, pitchLine 20 and fontSize 16 it
  // starts at 80.
  const int64_t width = std::max<int64_t>({int64_t{context.pitchLine}, int64_t{fontSize}, 1});
  return LayoutSaturate(int64_t{context.rectWritable.right} + 1 - width);
}

// Measures the line first, because centring, end alignment and spreading need its total length,
// then gives each letter its position. Only the pen along the line is written back; LayoutText
// moves it to the next line.
void MGLLetterer::PlaceLine(MGLLetteringContext *context, uint32_t mode, uint32_t first, uint32_t count) {
  if (first >= letters_.size()) return;
  count = static_cast<uint32_t>(std::min<uint64_t>(count, letters_.size() - first));
  const bool vertical = (context->flagVertical & 1) != 0;
  const int64_t pitch = context->pitchChar;
  int64_t sum = 0, cross = 0;
  for (uint32_t j = 0; j < count; ++j) {
    MGLLetter &letter = letters_[first + j];
    const int64_t along = vertical ? letter.advanceY : letter.advanceX;
    // With a fixed pitch each letter takes at least one cell, and a wider letter takes its own
    // advance.
    sum += pitch != 0 ? std::max(pitch, along) : along;
    cross = std::max<int64_t>(cross, vertical ? letter.advanceX : letter.advanceY);
  }
  int64_t shift = 0;
  if (!vertical) {
    const int64_t spare = int64_t{context->pitchLine} - cross;
    // Three quarters of the unused line height go into originY: pitchLine 20 with a tallest
    // advance of 12 leaves 8, so the shift is 8 - 2 = 6.
    shift = spare > 0 ? spare - (spare >> 2) : 0;
  }
  const int64_t limit = vertical ? context->rectWritable.bottom : context->rectWritable.right;
  int64_t pen = vertical ? context->penY : context->penX;
  const int64_t across = vertical ? context->penX : context->penY;
  int64_t spread = 0;
  if (mode == 2) {
    // With limit 99, pen 0 and sum 60 the pen moves to 20, which leaves 20 free on both sides.
    pen += (limit - (sum + pen) + 1) / 2;
  } else if (mode == 1) {
    pen = limit - sum;
  } else if (mode == 3 && pitch == 0) {
    spread = limit - (sum + pen) + 1;
  }
  for (uint32_t j = 0; j < count; ++j) {
    MGLLetter &letter = letters_[first + j];
    letter.x = LayoutSaturate(vertical ? across : pen);
    letter.y = LayoutSaturate(vertical ? pen : across);
    letter.originY = LayoutSaturate(int64_t{letter.originY} + shift);
    letter.baselineShift = static_cast<int32_t>(shift);
    int64_t gap = 0;
    if (spread != 0 && j + 1 < count) {
      // 128-bit products: advances come from fonts and can be anything.
      const __int128 gaps = count - 1;
      // Differences of running totals make the gaps add up to exactly the spread: 10 over 4 gaps
      // gives 2, 3, 2, 3. The last letter gets no gap, which also keeps a line of one letter from
      // dividing by zero.
      gap = static_cast<int64_t>(__int128{spread} * (j + 1) / gaps - __int128{spread} * j / gaps);
    }
    const int64_t along = vertical ? letter.advanceY : letter.advanceX;
    pen += pitch != 0 ? std::max(pitch, along) : along + gap;
  }
  (vertical ? context->penY : context->penX) = LayoutSaturate(pen);
}

// Answers how many characters were used up, which is less than the text's length when the area is
// full. Positions in letters_ are offset by base, the letters of earlier calls; text is indexed
// without it.
uint32_t MGLLetterer::LayoutText(MGLFontObject *font, MGLLetteringContext *context, const wchar_t *text) {
  if (text == nullptr || context == nullptr) return 0;
  const uint32_t n = static_cast<uint32_t>(std::min<size_t>(std::wcslen(text), UINT32_MAX / 2));
  if (n == 0) return 0;
  const uint32_t base = GetLetterCount();
  letters_.resize(size_t{base} + n, MGLLetter{});
  // Both are set while this call runs, and each return below must clear them again.
  layoutFont_ = font;
  layoutContext_ = context;
  const bool vertical = (context->flagVertical & 1) != 0;
  const MGLLetteringRect &rect = context->rectWritable;
  const int64_t limit = vertical ? rect.bottom : rect.right;
  int64_t pen = vertical ? context->penY : context->penX;
  // These maxima run over the whole call, so a tall letter also widens the spacing of the lines
  // after it.
  int64_t maxAdvanceX = 0, maxAdvanceY = 0;
  uint32_t lineStart = base;
  uint32_t i = 0;
  const int64_t scale = context->scalePitch;
  // A call whose pen is past the start of a line (its indented start included) continues a
  // line that already holds letters: its first letter is kept as a line's first letter is,
  // unless it would start past the edge; then it goes to the next line.
  const int64_t lineHome = (vertical ? rect.top : rect.left) + std::max<int64_t>(context->widthIndent, 0);
  bool continuesLine = pen > lineHome;

  for (;;) {
    int previousClass = 0;
    enum class LineEnd { kText, kLineFeed, kSoft, kForced } ending = LineEnd::kText;
    uint32_t lineEnd = base + n, nextStart = base + n;
    while (i < n) {
      const uint32_t k = base + i;
      const uint32_t c = static_cast<uint32_t>(text[i]);
      MakeLetter(font, &letters_[k], &scratch_, c);
      MGLLetter &letter = letters_[k];
      maxAdvanceX = std::max<int64_t>(maxAdvanceX, letter.advanceX);
      maxAdvanceY = std::max<int64_t>(maxAdvanceY, letter.advanceY);
      if (letter.code == 9) {
        const int64_t start = vertical ? rect.top : rect.left;
        int64_t distance = context->pitchTab;
        if (distance <= 0) {
          distance = context->pitchChar > 0 ? 4 * (int64_t{context->pitchChar} + context->offsetChar) : 64;
          if (distance <= 0) distance = 64;
        }
        // Goes to the next stop strictly after the pen: with start 0 and distance 64, a pen at 70
        // moves to 128, and so does one at 64.
        const int64_t stop = start + ((pen - start) / distance + 1) * distance;
        LetterAdvanceAlong(letter, vertical) = LayoutSaturate(stop - pen);
        pen = stop;
        previousClass = 0;
        ++i;
        continue;
      }
      if (letter.code == 10) {
        letter.advanceX = letter.advanceY = 0;
        ending = LineEnd::kLineFeed;
        lineEnd = k;
        nextStart = k + 1;
        break;
      }
      const int64_t advance = vertical ? letter.advanceY : letter.advanceX;
      int64_t step = 0;
      if (context->pitchChar == 0) {
        // scalePitch is 16.16 fixed point: 0x10000 keeps the advance, 0x18000 turns 10 into 15.
        step = context->offsetChar + ((scale * advance) >> 16);
      } else {
        step = std::max<int64_t>(advance, context->offsetChar + ((scale * context->pitchChar) >> 16));
      }
      // A line's first letter gets no extra space. The space is added to the previous letter's
      // advance, so that PlaceLine counts it too.
      if (k > lineStart) {
        MGLLetter &previous = letters_[k - 1];
        int64_t extra = 0;
        if (c >= 0x100 && previousClass == 1) {
          extra = context->spaceBeforeWide;
        } else if (previousClass == 2 && c >= 0x21 && c <= 0xFF) {
          extra = context->spaceAfterWide;
        }
        if (extra != 0) {
          int32_t &along = LetterAdvanceAlong(previous, vertical);
          along = LayoutSaturate(int64_t{along} + extra);
          pen += extra;
        }
      }
      const bool startsPastEdge = pen > limit;
      pen += step;
      // A line's first letter is accepted even when it is too wide; otherwise the same letter
      // would overflow on every new line and the loop would not end.
      if (k != lineStart ? pen > limit : continuesLine && startsPastEdge) {
        // The line overflows at letter k.
        if (c == 0x20 || c == 0xA0 || c == 0x200B) {
          // The overflowing blank is swallowed: it belongs to neither line.
          letter.advanceX = letter.advanceY = 0;
          ending = LineEnd::kSoft;
          lineEnd = k;
          nextStart = k + 1;
        } else if (IsLayoutWordCharacter(c)) {
          uint32_t found = k;
          for (uint32_t j = k; j-- > lineStart;) {
            if (IsLayoutBreakOpportunity(letters_[j].code)) {
              found = j;
              break;
            }
          }
          // In "ab cdef" overflowing at "e", the space at 2 ends the line and the next starts at
          // "c". A blank at the line's start does not count, since breaking there would leave an
          // empty line; the word is then split at k.
          if (found != k && found != lineStart) {
            letters_[found].advanceX = letters_[found].advanceY = 0;
            ending = LineEnd::kSoft;
            lineEnd = found;
            nextStart = found + 1;
          } else {
            ending = LineEnd::kForced;
            lineEnd = nextStart = k;
          }
        } else if (IsLineStartProhibited(context->strProhibition, c)) {
          // Letters before k on this line: k is the line's first when a continued line starts
          // past the edge (k - m would wrap below 0 there).
          const uint32_t before = k - lineStart;
          uint32_t m = 1;
          // Carries letters over until the next line can start with an allowed one. If "abc)."
          // overflows at the full stop, m becomes 2 and the next line starts with "c", given
          // maxProhibition of at least 2. When no allowed letter remains that would leave
          // something on this line, the break stays at k.
          while (m < before && m < context->maxProhibition &&
                 IsLineStartProhibited(context->strProhibition, static_cast<uint32_t>(text[k - m - base]))) {
            ++m;
          }
          ending = LineEnd::kForced;
          lineEnd = nextStart = m < before ? k - m : k;
        } else {
          ending = LineEnd::kForced;
          lineEnd = nextStart = k;
        }
        break;
      }
      previousClass = LayoutSpacingClass(c);
      ++i;
    }

    if (ending == LineEnd::kText) {
      if (lineStart < base + n) {
        const bool rtl = ShapeAndReorderLine(lineStart, base + n - lineStart);
        uint32_t mode = context->typeAlignment;
        // Right-to-left lines with the default alignment 0 are set against the far edge instead.
        if (rtl && mode == 0) mode = 1;
        PlaceLine(context, mode, lineStart, base + n - lineStart);
      }
      layoutFont_ = nullptr;
      layoutContext_ = nullptr;
      return n;
    }

    if (lineEnd > lineStart) {
      const bool rtl = ShapeAndReorderLine(lineStart, lineEnd - lineStart);
      // A line broken between letters is spread to the full width; one that ended at a blank or a
      // line feed keeps the context's alignment.
      uint32_t mode = (ending == LineEnd::kForced && !rtl) ? 3u : context->typeAlignment;
      if (rtl && mode == 0) mode = 1;
      PlaceLine(context, mode, lineStart, lineEnd - lineStart);
    }
    // The indent applies to wrapped lines, not to those after a line feed.
    const bool indent = ending != LineEnd::kLineFeed;
    bool more = false;
    if (!vertical) {
      int64_t height = context->pitchLine == 0 ? maxAdvanceY : std::max<int64_t>(context->pitchLine, maxAdvanceY);
      if (height < 1) height = 1;
      int64_t penX = rect.left + (indent ? int64_t{context->widthIndent} : 0);
      const int64_t penY = int64_t{context->penY} + height;
      context->penX = LayoutSaturate(penX);
      context->penY = LayoutSaturate(penY);
      // The next line must fit whole: with height 20 and bottom 59, lines at 0, 20 and 40 fit and
      // one at 60 does not.
      more = penY + height - 1 <= rect.bottom;
      pen = context->penX;
    } else {
      int64_t width = context->pitchLine == 0 ? maxAdvanceX : std::max<int64_t>(context->pitchLine, maxAdvanceX);
      if (width < 1) width = 1;
      const int64_t before = context->penX;
      context->penX = LayoutSaturate(before - width);
      context->penY = LayoutSaturate(int64_t{rect.top} + (indent ? int64_t{context->widthIndent} : 0));
      more = before >= rect.left;
      pen = context->penY;
    }
    if (!more) {
      // Drops the letters that were made beyond the break, so the list matches the answer.
      SetLength(nextStart);
      layoutFont_ = nullptr;
      layoutContext_ = nullptr;
      return nextStart - base;
    }
    lineStart = nextStart;
    // Steps back to the break. Letters already measured past it are made again, which clears the
    // extra space added to their advances.
    i = nextStart - base;
    // Without this, a letter moved to a new line could be sent on again and again.
    continuesLine = false;
  }
}

}  // namespace MovenaGL
