// Message markup: how text, fonts, styles, phrases, line breaks, ruby, links, extension
// glyphs, speed and wait elements become items; line and vertical alignment; and the message
// style documents.
#include <algorithm>
#include <cmath>
#include <limits>

#include "common/movenagl/image/mgl_image_memory.h"
#include "common/movenagl/pixel/mgl_pixel_kernels.h"
#include "common/movenagl/text/mgl_letterer.h"
#include "common/movenaglx/sprite/message/mglx_sprite_message.h"
#include "common/movenaglx/sprite/message/mglx_sprite_message_lock.h"
#include "common/movenaglx/sprite/skin/mglx_skin_manager.h"

namespace MovenaGL {

namespace {

using SSystem::SXMLDocument;

// Positions and sizes are added in 64 bits and narrowed here, so extreme markup values stop at the
// 32-bit limits instead of wrapping.
int32_t LayoutSaturate32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

uint32_t LayoutAddTime(uint32_t time, int64_t delta) {
  // Times only move forward and stop at the end of the clock; a negative step adds nothing.
  return delta <= 0 ? time : static_cast<uint32_t>(std::min<int64_t>(int64_t{time} + delta, UINT32_MAX));
}

// The plain form of a size value: a sign before the first digit, digits, blanks skipped
// anywhere, anything else ends the number.
int64_t ParsePlainSize(const SSystem::SString &text) {
  int64_t value = 0;
  bool negative = false, digits = false;
  for (uint32_t i = 0; i < text.GetLength(); ++i) {
    const char16_t c = text.GetText()[i];
    // Control characters and blanks are passed over even between digits, so "1 2px" reads as 12:
    // the blank is skipped and the "p" ends the number. Text without digits gives 0.
    if (c <= 0x20) continue;
    if (!digits && (c == u'-' || c == u'+')) {
      negative = c == u'-';
      continue;
    }
    if (c < u'0' || c > u'9') break;
    digits = true;
    // The cap of 2^40 is applied after each digit, so the multiplication by ten cannot overflow
    // however long the text is.
    value = std::min<int64_t>(value * 10 + (c - u'0'), int64_t{1} << 40);
  }
  return negative ? -value : value;
}

// How a size attribute acts on the present value: a plain number replaces it, a signed one is
// added to it and a percentage scales it.
enum class MessageSizeForm { kPlain, kSigned, kPercent };

// Numbers are held to 32 bits, so that products with sizes stay inside 64 bits.
int64_t ClampSizeNumber(int64_t value) { return std::clamp<int64_t>(value, INT32_MIN, INT32_MAX); }

// The leading sign is tested before the percent mark, so "+50%" counts as signed. "+4" is signed
// 4, "150%" is a percentage of 150 and "24" is plain. With a blank in front, " -5" is a plain -5.
MessageSizeForm ReadSizeValue(const SSystem::SString &text, int64_t *number) {
  const uint32_t n = text.GetLength();
  if (n > 0 && (text.GetText()[0] == u'-' || text.GetText()[0] == u'+')) {
    *number = ClampSizeNumber(text.AsInteger(10, true));
    return MessageSizeForm::kSigned;
  }
  if (n > 0 && text.GetText()[n - 1] == u'%') {
    *number = ClampSizeNumber(text.Left(n - 1).AsInteger(10, true));
    return MessageSizeForm::kPercent;
  }
  *number = ClampSizeNumber(ParsePlainSize(text));
  return MessageSizeForm::kPlain;
}

bool IsMessageTextNode(const SXMLDocument *node) {
  return node != nullptr && (node->type == SXMLDocument::xmlText || node->type == SXMLDocument::xmlCDATA);
}

bool IsMessageTag(const SXMLDocument *node, const wchar_t *tag) {
  return node->tag.Compare(tag) == 0 && node->tag.GetLength() == SSystem::WideTextLength(tag);
}

// A private copy of a letter image, or null.
std::unique_ptr<MGLImageObject> CloneLetterImage(const MGLImageMemory *memory) {
  // The result owns its own pixels, so the caller may release the letter's image straight
  // afterwards, as LayoutLink does. Null input and a failed copy both give null.
  if (memory == nullptr) return nullptr;
  auto image = std::make_unique<MGLImage>();
  if (MGLImage::CreateCloneBuffer(image.get(), memory, 0) != 0) return nullptr;
  return image;
}

// Grows the merged letter so that the rectangle (layout coordinates) lies inside its image.
bool CoverLetterRect(MGLLetter *letter, int64_t left, int64_t top, int64_t right, int64_t bottom) {
  // The letter must have an image. Edges are inclusive: x 10 with origin -2 and width 20 covers 8
  // to 27. Asking for 5 to 30 gives a width of 26, puts the old pixels at 3 and makes the origin
  // -5, so the old picture stays where it was.
  MGLImageMemory *old = letter->image;
  const int64_t x0 = int64_t{letter->x} + letter->originX, y0 = int64_t{letter->y} + letter->originY;
  const int64_t x1 = x0 + old->info.width - 1, y1 = y0 + old->info.height - 1;
  if (left >= x0 && top >= y0 && right <= x1 && bottom <= y1) return true;
  const int64_t nl = std::min(left, x0), nt = std::min(top, y0);
  const int64_t nr = std::max(right, x1), nb = std::max(bottom, y1);
  const int64_t width = nr - nl + 1, height = nb - nt + 1;
  // Past this size, or when the allocation fails, the letter keeps its old image and origin, so
  // the caller can go on with it.
  if (width > 16384 || height > 16384) return false;
  MGLImageBufferInfo info{};
  info.format = formatARGB;
  info.depth = 32;
  info.width = static_cast<uint32_t>(width);
  info.height = static_cast<uint32_t>(height);
  info.pitchPixel = 4;
  info.pitchLine = static_cast<int32_t>(4 * width);
  MGLImageMemory *grown = MGLImageMemory::Create(info, 0);
  if (grown == nullptr || grown->pixels == nullptr) {
    MGLImageMemory::Release(grown);
    return false;
  }
  // The new buffer is set to zero first, so the margin around the old picture holds no stray
  // pixels. The old image is released after the blend, which still reads it.
  const uint32_t clear = 0;
  mglFillImageBuffer(grown, &clear, nullptr);
  mglBlendImageBuffer(grown, old, static_cast<int32_t>(x0 - nl), static_cast<int32_t>(y0 - nt), nullptr);
  MGLImageMemory::Release(old);
  letter->image = grown;
  letter->originX = LayoutSaturate32(nl - letter->x);
  letter->originY = LayoutSaturate32(nt - letter->y);
  return true;
}

// What the letterer asks of the font during the message's layout. A font without a glyph
// for a line feed (most outline faces) would give a line of one pixel: line feeds and carriage
// returns take the space's cell instead, without pixels.
class MessageLineFont : public MGLFontObject {
 public:
  // Just a pointer is kept, so the wrapped font must outlive this object. The layout methods
  // create it on the stack for the length of one call.
  explicit MessageLineFont(MGLFontObject *font) : font_(font) {}
  MGLFontObject *CreateFontObject(const MGLFontStyle &style) override { return font_->CreateFontObject(style); }
  int32_t CreateFont(const MGLFontStyle &style) override { return font_->CreateFont(style); }
  int32_t GetMetrics(uint8_t *pixels, uint64_t capacity, MGLGlyphMetrics &metrics, uint32_t code) override {
    // The font is asked first and the space stands in just when that fails, so a face with its own
    // line feed glyph keeps it. If the space fails too, the error goes back to the letterer.
    if ((code == 10 || code == 13) && font_->GetMetrics(nullptr, 0, metrics, code) != 0) {
      if (font_->GetMetrics(nullptr, 0, metrics, 0x20) != 0) return 1;
      // The break takes no room along the line and has no picture, while the other metrics of the
      // space are left as the font gave them.
      metrics.words[MGLGlyphMetrics::kAdvanceX] = 0;
      metrics.words[MGLGlyphMetrics::kWidth] = metrics.words[MGLGlyphMetrics::kHeight] = 0;
      return 0;
    }
    return font_->GetMetrics(pixels, capacity, metrics, code);
  }

 private:
  MGLFontObject *font_;
};

}  // namespace

// ---- Lettering state ----

void MGLSpriteMessage::SaveLettering(SavedLettering *saved) {
  saved->context = context_;
  saved->decoration = decoration_;
  const LetteringDecoration &d = decoration_;
  // The decoration holds just a pointer to its colours, so the colours themselves, 16 at most, are
  // copied. Otherwise a change inside the element could alter what is restored.
  const uint32_t colours = d.gradationColors != nullptr ? std::min(d.gradationCount, 16u) : 0;
  saved->gradation.assign(d.gradationColors, d.gradationColors + colours);
  saved->face = currentFaceHolder_;
  saved->fontStyle = fontStyle_;
}

void MGLSpriteMessage::RestoreLettering(const SavedLettering &saved) {
  // The pen, the spacings, the tab pitch and the prohibition set persist past an element.
  const LetteringContext now = context_;
  context_ = saved.context;
  context_.penX = now.penX;
  context_.penY = now.penY;
  context_.spaceAfterWide = now.spaceAfterWide;
  context_.spaceBeforeWide = now.spaceBeforeWide;
  context_.pitchTab = now.pitchTab;
  context_.strProhibition = now.strProhibition;
  decoration_ = saved.decoration;
  if (decoration_.gradationColors != nullptr) {
    // The saved record is a local of the caller and soon gone, so the colours move into a member
    // and the decoration points there. A nested restore may overwrite that member, since the outer
    // one fills it again from its own copy.
    restoredGradation_ = saved.gradation;
    decoration_.gradationColors = restoredGradation_.empty() ? nullptr : restoredGradation_.data();
    decoration_.gradationCount = static_cast<uint32_t>(restoredGradation_.size());
  }
  fontStyle_ = saved.fontStyle;
  // The font object does not follow the style by itself: the face is set first and then the font
  // is made again from the restored values.
  SetCurrentFace(saved.face);
  CreateCurrentFont();
}

// Capacity grows by half, in steps of 8 records, so a long page reallocates its list rarely.
void MGLSpriteMessage::ReserveItems(size_t count) {
  if (items_.capacity() >= count) return;
  const size_t grown = items_.capacity() + items_.capacity() / 2;
  // Starting empty, single appends ask for 8, 16, 24 and then 40 records: from 24, half as much
  // again is 36, rounded up to 40. The second term covers a caller that needs more at once.
  items_.reserve(std::max((grown + 7) / 8 * 8, (count + 7) / 8 * 8));
}

// The layout methods call this with the message lock held, because growing the list may move the
// records that the draw walk is reading.
void MGLSpriteMessage::AppendItem(std::unique_ptr<MessageItem> item) {
  ReserveItems(items_.size() + 1);
  items_.push_back(std::move(item));
}

void MGLSpriteMessage::SetItemCount(uint32_t count) {
  MessageLockGuard hold(this, __LINE__);
  if (count <= items_.size()) {
    // A link under the mouse may be among the records that go.
    for (size_t i = count; i < items_.size(); ++i) {
      if (items_[i] != nullptr && items_[i]->link.get() == hoverLink_) hoverLink_ = nullptr;
    }
    items_.resize(count);
    return;
  }
  ReserveItems(count);
  // Growing adds null records, which is why the walks over the list test each item before using
  // it.
  items_.resize(count);
}

// Needs the message lock like AppendItem. If the atlas does not take the glyph, the item keeps its
// own image and is drawn from that.
void MGLSpriteMessage::PlaceInAtlas(std::unique_ptr<MGLImageObject> &image) {
  if (atlas_ == nullptr || image == nullptr) return;
  MGLImageBufferInfo info{};
  // The origin is read before the glyph moves and set again on the atlas reference, because the
  // first image is freed by the reset and BuildDrawList needs a link picture's origin.
  const bool hasOrigin = image->GetImageInfo(&info) == 0;
  if (MGLImageObject *placed = atlas_->AddGlyph(image.get())) {
    if (hasOrigin) placed->SetImageOrigin(info.ptOriginX, info.ptOriginY);
    image.reset(placed);
  }
}

// The line feed runs through the letterer, so the pen moves by the same rules as a break inside
// text. No item is made.
void MGLSpriteMessage::LayoutLineFeed() {
  MGLLetterer letterer;
  MessageLineFont font(&font_);
  letterer.LayoutText(&font, &context_, L"\n");
}

// ---- Dispatch ----

// While glyphs go into an atlas the display clock stands still, whoever lays the markup out
// (added text, a script bridge's element, a new font, a restored state).
class MGLSpriteMessage::AtlasFillHold {
 public:
  // Whether an atlas was present is remembered, so that the destructor undoes exactly what was
  // done here even if the atlas comes or goes in between.
  explicit AtlasFillHold(MGLSpriteMessage &message) : message_(message), held_(message.atlasPresent_ != 0) {
    if (held_) message_.busyCount_.fetch_add(1);
  }
  ~AtlasFillHold() {
    if (held_) message_.busyCount_.fetch_sub(1);
  }
  // A copy would lower the count a second time on its destruction, and the clock could run during
  // a later fill.
  AtlasFillHold(const AtlasFillHold &) = delete;
  AtlasFillHold &operator=(const AtlasFillHold &) = delete;

 private:
  MGLSpriteMessage &message_;
  const bool held_;
};

// Entry point for one element. The hold is taken here and the recursion below goes through
// LayoutNode, so nested elements do not raise the count again.
int32_t MGLSpriteMessage::LayoutElement(const SXMLDocument *node) {
  AtlasFillHold hold(*this);
  return LayoutNode(node, 0);
}

int32_t MGLSpriteMessage::LayoutChildren(const SXMLDocument *node) {
  AtlasFillHold hold(*this);
  return LayoutChildNodes(node, 0);
}

// The first result other than 0 ends the walk and is handed up through the callers, so a full page
// or a failed copy stops the siblings that follow.
int32_t MGLSpriteMessage::LayoutChildNodes(const SXMLDocument *node, uint32_t depth) {
  if (node == nullptr) return 0;
  for (uint32_t i = 0; i < node->GetChildCount(); ++i) {
    if (const int32_t r = LayoutNode(node->GetChildAt(i), depth + 1)) return r;
  }
  return 0;
}

int32_t MGLSpriteMessage::LayoutNode(const SXMLDocument *node, uint32_t depth) {
  // Markup nested deeper than the limit is left out without an error, which bounds the recursion
  // on the stack.
  if (node == nullptr || depth >= kMaxLayoutDepth) return 0;
  switch (node->type) {
    case SXMLDocument::xmlNone:
      return LayoutChildNodes(node, depth);
    case SXMLDocument::xmlText:
    case SXMLDocument::xmlCDATA:
      return LayoutText(node->contents);
    case SXMLDocument::xmlTag:
      break;
    default:
      return 0;
  }
  if (IsMessageTag(node, L"font")) return LayoutFont(node, depth);
  if (IsMessageTag(node, L"style")) return LayoutStyle(node, depth);
  // The index doubles as the mode of AlignLines: 0 left, 1 right, 2 center. Left needs no shift,
  // so AlignLines returns at once for it.
  for (int32_t mode = 0; mode < 3; ++mode) {
    static constexpr const wchar_t *kAlignTags[3] = {L"left", L"right", L"center"};
    if (IsMessageTag(node, kAlignTags[mode])) {
      const uint32_t first = static_cast<uint32_t>(items_.size());
      const int32_t r = LayoutChildNodes(node, depth);
      // Lines are aligned even when the children stopped early, so what was laid out before a full
      // page still stands in its place.
      AlignLines(first, mode);
      return r;
    }
  }
  if (IsMessageTag(node, L"phrase")) return LayoutPhrase(node, depth);
  if (IsMessageTag(node, L"br")) {
    LayoutLineFeed();
    // The value 2 marks a line break before the next letter and 1 a mere blank. The next text item
    // takes it over and resets it.
    pendingSeparator_ = 2;
    return 0;
  }
  if (IsMessageTag(node, L"ruby")) return LayoutRuby(node, depth);
  if (IsMessageTag(node, L"a")) return LayoutLink(node);
  if (IsMessageTag(node, L"xfont")) return LayoutExtensionFont(node);
  if (IsMessageTag(node, L"speed")) return LayoutSpeed(node, depth);
  if (IsMessageTag(node, L"wait")) {
    MessageLockGuard hold(this, __LINE__);
    // A wait moves the start time of what follows. The end time is worked out from it when the
    // next item is laid out.
    timeNext_ = LayoutAddTime(timeNext_, node->GetAttrInteger(L"time", 0));
    return 0;
  }
  // The children of an unknown tag are still laid out, so its text appears without any effect of
  // the tag.
  return LayoutChildNodes(node, depth);
}

// ---- Text ----

int32_t MGLSpriteMessage::LayoutText(const SSystem::SString &source) {
  SSystem::SString text = source;
  const wchar_t *wide = text.GetWideCharArray();
  const uint32_t length = SSystem::WideTextLength(wide);
  if (length == 0) return 0;
  uint32_t kept = 0;
  if (const int32_t error = LayoutMessageRun(wide, &kept)) return error;
  // The result 2 says that the letterer kept fewer characters than it was given. Any result other
  // than 0 stops LayoutChildNodes, so nothing is laid out after the cut.
  return kept < length ? 2 : 0;
}

// The letterer places the run and moves the pen in the context, the letters are decorated, and
// then each letter with pixels becomes an item under the lock. The number of characters kept goes
// to the caller through laidOut, also when a copy fails later.
int32_t MGLSpriteMessage::LayoutMessageRun(const wchar_t *run, uint32_t *laidOut) {
  MGLLetterer letterer;
  MessageLineFont font(&font_);
  // The letterer always keeps the first letter of a call. After a line break that ended the
  // last line of a page (an escape's line feed) the pen stands past the area: nothing more
  // fits, and the writer must learn that the page is full.
  const bool vertical = (context_.flagVertical & 1) != 0;
  // Vertical columns run from right to left, so the pen has left the area when it is left of it.
  // In horizontal writing that means below the bottom edge.
  const bool pastArea = paged_ && (vertical ? context_.penX < context_.rectWritable.left
                                            : context_.penY > context_.rectWritable.bottom);
  const uint32_t kept =
      run != nullptr && run[0] != 0 && !pastArea ? letterer.LayoutText(&font, &context_, run) : 0;
  if (laidOut != nullptr) *laidOut = kept;
  const uint32_t count = letterer.GetLetterCount();
  const LetteringDecoration drawn = MGLSpriteTextStyle::BoundDecoration(decoration_);
  if (count != 0) letterer.DecorateLetters(&drawn, 0, -1);
  {
    MessageLockGuard hold(this, __LINE__);
    bool any = false;
    int64_t left = 0, top = 0, right = 0, bottom = 0;
    for (uint32_t i = 0; i < count; ++i) {
      const MGLLetter *letter = letterer.GetLetter(i);
      const int64_t x = int64_t{letter->x} + letter->originX, y = int64_t{letter->y} + letter->originY;
      // A letter without pixels, such as a blank, counts with its advance, so it still widens the
      // text rectangle. The edges are inclusive: x 10 and width 8 end at 17.
      const int64_t w = letter->image != nullptr ? int64_t{letter->image->info.width} : letter->advanceX;
      const int64_t h = letter->image != nullptr ? int64_t{letter->image->info.height} : letter->advanceY;
      left = any ? std::min(left, x) : x;
      top = any ? std::min(top, y) : y;
      right = any ? std::max(right, x + w - 1) : x + w - 1;
      bottom = any ? std::max(bottom, y + h - 1) : y + h - 1;
      any = true;
    }
    if (any) MergeTextRect(left, top, right, bottom);
    const ViewActionStyle &action = style_.viewAction;
    for (uint32_t i = 0; i < count; ++i) {
      const MGLLetter *letter = letterer.GetLetter(i);
      const uint32_t c = letter->code != 0 ? letter->code : letter->sourceCode;
      if (c == 9 || c == 32 || c == 0x3000) {
        // A blank does not weaken a break already noted. In "a", blank, line feed, blank, "b" the
        // value goes 1, 2 and stays 2, so "b" records a line break before it.
        if (pendingSeparator_ == 0) pendingSeparator_ = 1;
        continue;
      }
      if (c == 10 || c == 13) {
        pendingSeparator_ = 2;
        continue;
      }
      // Blanks, breaks and letters without pixels leave the loop before the time step, so they
      // cost no display time.
      if (letter->image == nullptr) continue;
      auto item = std::make_unique<MessageItem>();
      auto image = std::make_unique<MGLImage>();
      // Each item gets its own copy, since the letters belong to the letterer, which is gone after
      // this call. On an error the items added so far remain.
      if (const int32_t error = MGLImage::CreateCloneBuffer(image.get(), letter->image, 0)) return error;
      item->image = std::move(image);
      item->position[0] = letter->x;
      item->position[1] = letter->y;
      item->offset[0] = letter->originX;
      item->offset[1] = letter->originY;
      item->size[0] = letter->advanceX;
      item->size[1] = letter->advanceY;
      // Here the source character goes first, while the display code prefers the code that was
      // laid out. Each falls back on the other when it is 0.
      item->charCode = static_cast<int32_t>(letter->sourceCode != 0 ? letter->sourceCode : letter->code);
      item->letterMetric = letter->baselineShift;
      item->letterExtra = static_cast<int32_t>(letter->joinedCode);
      item->displayCode = static_cast<int32_t>(c);
      item->timeStart = timeNext_;
      item->separatorBefore = pendingSeparator_;
      pendingSeparator_ = 0;
      PlaceInAtlas(item->image);
      AppendItem(std::move(item));
      timeNext_ = LayoutAddTime(timeNext_, action.msecPerChar);
    }
    // The end includes the last letter's fade. With 50 ms per letter and a fade of 200, three
    // letters from time 0 start at 0, 50 and 100, the next start is 150 and the end is 350.
    timeEnd_ = LayoutAddTime(timeNext_, action.msecFade);
  }
  RedrawLaidOutText();
  return 0;
}

void MGLSpriteMessage::RedrawLaidOutText() { PostUpdateToParent(); }

// ---- font, style, speed ----

int32_t MGLSpriteMessage::LayoutFont(const SXMLDocument *element, uint32_t depth) {
  // The state is saved before the first attribute is read, so size, face, styles and colours end
  // with the element while the pen moves on.
  SavedLettering saved;
  SaveLettering(&saved);
  if (const SSystem::SString *size = element->FindAttrText(L"size")) {
    // A pitch of 0 means that none is set. The font size takes its place, so that a signed or
    // percentage value has a base to work on.
    if (context_.pitchLine == 0) context_.pitchLine = LayoutSaturate32(fontStyle_.nSize);
    int64_t s = fontStyle_.nSize, l = context_.pitchLine, number = 0;
    switch (ReadSizeValue(*size, &number)) {
      // Font size and line pitch change together. From size 20 and pitch 28, "+4" gives 24 and 32,
      // and "150%" gives 30 and 42. A plain "40" gives 40 and 40, while a plain "10" leaves the
      // pitch at 28.
      case MessageSizeForm::kSigned:
        s += number;
        l += number;
        break;
      case MessageSizeForm::kPercent:
        s = s * number / 100;
        l = number * l / 100;
        break;
      case MessageSizeForm::kPlain:
        s = number;
        if (l < s) l = s;
        break;
    }
    // A signed value may take the size below zero: "-30" on 20 would be -10. It is held at 0,
    // because the field is unsigned.
    fontStyle_.nSize = static_cast<uint32_t>(std::clamp<int64_t>(s, 0, std::numeric_limits<int32_t>::max()));
    context_.pitchLine = LayoutSaturate32(l);
  }
  if (const SSystem::SString *face = element->FindAttrText(L"face")) SetCurrentFace(*face);
  static constexpr struct {
    const wchar_t *name;
    uint32_t bit;
  } kStyleBits[] = {{L"italic", FontStyle::styleItalic}, {L"bold", FontStyle::styleBold}};
  for (const auto &row : kStyleBits) {
    if (const SSystem::SString *value = element->FindAttrText(row.name)) {
      // An attribute that is present decides alone: any value but "true" switches the style off. A
      // missing one leaves the inherited style.
      fontStyle_.nStyles &= ~row.bit;
      if (value->Compare(L"true") == 0 && value->GetLength() == 4) fontStyle_.nStyles |= row.bit;
    }
  }
  CreateCurrentFont();
  // Read after the size, so a relative value works on the pitch that the size attribute has just
  // produced.
  if (const SSystem::SString *lineHeight = element->FindAttrText(L"line_height")) {
    if (context_.pitchLine == 0) context_.pitchLine = LayoutSaturate32(fontStyle_.nSize);
    int64_t l = context_.pitchLine, number = 0;
    switch (ReadSizeValue(*lineHeight, &number)) {
      case MessageSizeForm::kSigned:
        l += number;
        break;
      case MessageSizeForm::kPercent:
        l = number * l / 100;
        break;
      case MessageSizeForm::kPlain:
        l = number;
        break;
    }
    context_.pitchLine = LayoutSaturate32(l);
  }
  LetteringDecoration &d = decoration_;
  // The present value is the default of each read, so an attribute that is left out inherits from
  // the surrounding text.
  d.rgbaBody = static_cast<uint32_t>(element->GetAttrHexInteger(L"body_argb", d.rgbaBody));
  d.rgbaBorder = static_cast<uint32_t>(element->GetAttrHexInteger(L"border_argb", d.rgbaBorder));
  d.widthBorder = static_cast<uint32_t>(element->GetAttrHexInteger(L"border_width", d.widthBorder));
  d.rgbaBorder2 = static_cast<uint32_t>(element->GetAttrHexInteger(L"border2_argb", d.rgbaBorder2));
  d.widthBorder2 = static_cast<uint32_t>(element->GetAttrHexInteger(L"border2_width", d.widthBorder2));
  d.rgbaShadow = static_cast<uint32_t>(element->GetAttrHexInteger(L"shadow_argb", d.rgbaShadow));
  const uint32_t first = static_cast<uint32_t>(items_.size());
  const int32_t r = LayoutChildNodes(element, depth);
  // Alignment comes before the restore: AlignLines takes the area and the writing direction from
  // the element's context and shifts the pen, which the restore then keeps.
  if (const SSystem::SString *align = element->FindAttrText(L"align")) {
    if (align->Compare(L"center") == 0 && align->GetLength() == 6) AlignLines(first, 2);
    if (align->Compare(L"right") == 0 && align->GetLength() == 5) AlignLines(first, 1);
  }
  RestoreLettering(saved);
  return r;
}

int32_t MGLSpriteMessage::LayoutStyle(const SXMLDocument *element, uint32_t depth) {
  SavedLettering saved;
  SaveLettering(&saved);
  // Without a skin, or with an id it does not know, the children are laid out in the style that is
  // current.
  if (MGLSkinManager *skin = skin_.Get()) {
    SSystem::SString id = element->GetAttrString(L"id", L"");
    if (const SXMLDocument *found = skin->FindStyle(id.GetWideCharArray())) {
      TextStyle text;
      SSystem::SString face;
      MGLSpriteTextStyle::ReadTextStyle(text, face, found);
      // The pen is put back after the new style is set, so the text goes on where the line stood
      // before the element.
      const int32_t penX = context_.penX, penY = context_.penY;
      SetTextStyle(text);
      context_.penX = penX;
      context_.penY = penY;
    }
  }
  const int32_t r = LayoutChildNodes(element, depth);
  RestoreLettering(saved);
  return r;
}

int32_t MGLSpriteMessage::LayoutSpeed(const SXMLDocument *element, uint32_t depth) {
  // The methods that make items read the speed from the style, so it is changed there for the
  // children and put back afterwards. A nested element takes the outer values for attributes it
  // leaves out.
  const ViewActionStyle saved = style_.viewAction;
  style_.viewAction.msecPerChar = LayoutSaturate32(element->GetAttrInteger(L"ms_per_char", saved.msecPerChar));
  style_.viewAction.msecFade = LayoutSaturate32(element->GetAttrInteger(L"fade", saved.msecFade));
  const int32_t r = LayoutChildNodes(element, depth);
  style_.viewAction = saved;
  return r;
}

// ---- phrase ----

int32_t MGLSpriteMessage::LayoutPhrase(const SXMLDocument *element, uint32_t depth) {
  // The children are laid out once. If their items end up on more than one line they are taken
  // away, a line feed moves the pen and the children are laid out again, so that a phrase that
  // fits in a line is not split.
  SavedLettering saved;
  SaveLettering(&saved);
  const int32_t penX = context_.penX, penY = context_.penY;
  // Held over both passes, so a draw cannot show the first attempt. The children's layout takes
  // the lock again, so it must allow nesting on one thread.
  MessageLockGuard hold(this, __LINE__);
  const uint32_t first = static_cast<uint32_t>(items_.size());
  ++phraseDepth_;
  int32_t r = LayoutChildNodes(element, depth);
  // Only the outermost phrase tries again: nested retries would cost 2^depth.
  if (phraseDepth_ == 1 && CountLineChanges(first) > 0) {
    for (size_t i = first; i < items_.size(); ++i) {
      if (items_[i] != nullptr && hoverLink_ == items_[i]->link.get()) hoverLink_ = nullptr;
    }
    // The hover link was let go just above, because this frees the links among the items and the
    // mouse handlers would otherwise use a dead pointer.
    items_.resize(first);
    RestoreLettering(saved);
    // RestoreLettering keeps the present pen, so the pen from before the phrase is put back by
    // hand. The line feed then starts from the place where the phrase began.
    context_.penX = penX;
    context_.penY = penY;
    LayoutLineFeed();
    r = LayoutChildNodes(element, depth);
  }
  --phraseDepth_;
  return r;
}

// Compares each item with the one before it across the line: y in horizontal writing, x in
// vertical. Positions 0, 0, 30, 30 give 1. Null records are passed over.
int32_t MGLSpriteMessage::CountLineChanges(uint32_t first) {
  const int axis = (context_.flagVertical & 1) != 0 ? 0 : 1;
  int32_t changes = 0;
  bool have = false;
  int32_t line = 0;
  for (size_t i = first; i < items_.size(); ++i) {
    if (items_[i] == nullptr) continue;
    const int32_t at = items_[i]->position[axis];
    if (have && at != line) ++changes;
    line = at;
    have = true;
  }
  return changes;
}

// ---- ruby ----

int32_t MGLSpriteMessage::LayoutRuby(const SXMLDocument *element, uint32_t depth) {
  // The children form the base text, whose items start at this index. The reading is laid out
  // separately and its letters are spread evenly over the total advance of the base.
  const uint32_t first = static_cast<uint32_t>(items_.size());
  const int32_t px = context_.penX, py = context_.penY;
  const int32_t r = LayoutChildNodes(element, depth);
  const bool vertical = (context_.flagVertical & 1) != 0;
  const int along = vertical ? 1 : 0;
  int64_t extent = 1;
  {
    MessageLockGuard hold(this, __LINE__);
    for (size_t i = first; i < items_.size(); ++i) {
      if (items_[i] != nullptr) extent += items_[i]->size[along];
    }
  }
  // The reading gets a context of its own with a practically endless area, so it does not wrap and
  // the message's pen is not moved.
  LetteringContext ruby = MGLSpriteTextStyle::DefaultLetteringContext();
  ruby.rectWritable = {0, 0, 0x7FFFFFFF, 0x7FFFFFFF};
  ruby.flagVertical = context_.flagVertical;
  ruby.pitchLine = LayoutSaturate32(style_.fontRuby.nSize);
  if (context_.pitchLine != 0) {
    // A set line pitch leaves a gap above the font size, and the ruby line takes it if it is
    // larger than the ruby font. Pitch 40, size 24 and ruby size 8 give a ruby pitch of 16.
    const int64_t gap = int64_t{context_.pitchLine} - fontStyle_.nSize;
    if (gap > ruby.pitchLine) ruby.pitchLine = LayoutSaturate32(gap);
  }
  MGLFont rubyFont;
  rubyFont.CreateFont(style_.fontRuby);
  SSystem::SString reading = element->GetAttrString(L"reading", L"");
  const wchar_t *wide = reading.GetWideCharArray();
  // Without a reading the base text stands as it is, and the children's result is still passed on.
  if (wide == nullptr || wide[0] == 0) return r;
  MGLLetterer letterer;
  MessageLineFont font(&rubyFont);
  letterer.LayoutText(&font, &ruby, wide);
  const LetteringDecoration drawn = MGLSpriteTextStyle::BoundDecoration(decoration_);
  letterer.DecorateLetters(&drawn, 0, -1);
  const uint32_t n = letterer.GetLetterCount();
  if (n == 0) return r;
  // Two base letters of 20 give an extent of 41 with its starting 1. Three ruby letters then have
  // a step of 13 and begin at 6, so their centres lie at 6, 19 and 32.
  const int64_t step = extent / n;
  int64_t c = step / 2;
  MessageLockGuard hold(this, __LINE__);
  // The walk covers the base text alone: the ruby letters appended below are no base.
  const size_t baseEnd = items_.size();
  size_t j = first;
  int64_t w = 0, bx = px, by = py, bAcross = 0;
  uint32_t bt = 0;
  for (uint32_t i = 0; i < n; ++i) {
    // Steps on to the base letter that covers the centre and makes c relative to it: in that
    // example 32 passes the first letter, 20 wide, and becomes 12 in the second. Centres thus
    // follow the base across a line change.
    while (c >= w && j < baseEnd) {
      if (const MessageItem *base = items_[j].get()) {
        c -= w;
        bx = base->position[0];
        by = base->position[1];
        w = base->size[along];
        bAcross = base->size[0];
        bt = base->timeStart;
      }
      ++j;
    }
    const MGLLetter *letter = letterer.GetLetter(i);
    if (letter->image != nullptr) {
      auto item = std::make_unique<MessageItem>();
      item->image = CloneLetterImage(letter->image);
      if (item->image != nullptr) {
        const int64_t gw = letter->image->info.width, gh = letter->image->info.height;
        item->offset[0] = letter->originX;
        item->offset[1] = letter->originY;
        item->size[0] = letter->advanceX;
        item->size[1] = letter->advanceY;
        item->charCode = static_cast<int32_t>(letter->sourceCode != 0 ? letter->sourceCode : letter->code);
        item->displayCode = static_cast<int32_t>(letter->code != 0 ? letter->code : letter->sourceCode);
        item->letterMetric = letter->baselineShift;
        item->letterExtra = static_cast<int32_t>(letter->joinedCode);
        // A ruby letter appears together with the base letter below it and does not move the time
        // of the text that follows.
        item->timeStart = bt;
        item->isRuby = 1;
        // Above the base in horizontal writing; right of its column in vertical writing.
        item->position[0] = LayoutSaturate32(vertical ? bx + bAcross : bx + c - gw / 2);
        item->position[1] = LayoutSaturate32(vertical ? by + c - gh / 2 : by);
        const int64_t x = int64_t{item->position[0]} + item->offset[0];
        const int64_t y = int64_t{item->position[1]} + item->offset[1];
        MergeTextRect(x, y, x + gw - 1, y + gh - 1);
        PlaceInAtlas(item->image);
        AppendItem(std::move(item));
      }
    }
    // Advanced for letters without pixels too, so a gap in the reading does not pull the later
    // letters forward.
    c += step;
  }
  PostUpdateToParent();
  return r;
}

// ---- links ----

int32_t MGLSpriteMessage::LayoutLink(const SXMLDocument *element) {
  // The first text child alone becomes the link. It is laid out as one item with a picture for
  // each of three states and a list of rectangles for the mouse.
  const SXMLDocument *textNode = nullptr;
  for (uint32_t i = 0; i < element->GetChildCount() && textNode == nullptr; ++i) {
    if (IsMessageTextNode(element->GetChildAt(i))) textNode = element->GetChildAt(i);
  }
  if (textNode == nullptr) return 0;
  auto item = std::make_unique<MessageItem>();
  item->link = std::make_unique<MessageLink>();
  item->link->href = element->GetAttrString(L"href", L"");
  SSystem::SString text = textNode->contents;
  const wchar_t *wide = text.GetWideCharArray();
  MGLLetterer letterer;
  MessageLineFont font(&font_);
  // The message's own context is used, so the pen ends behind the link and the following text
  // continues there.
  if (wide != nullptr) letterer.LayoutText(&font, &context_, wide);
  const bool vertical = (context_.flagVertical & 1) != 0;
  std::vector<MGLSpriteRect> &rects = item->link->hitRects;
  {
    MessageLockGuard hold(this, __LINE__);
    bool open = false;
    MGLSpriteRect current{0, 0, -1, -1};
    for (uint32_t i = 0; i < letterer.GetLetterCount(); ++i) {
      const MGLLetter *letter = letterer.GetLetter(i);
      int64_t w = letter->advanceX, h = letter->advanceY;
      // In horizontal writing the hit area takes the full line pitch when that is larger than the
      // letter, so the mouse also hits the space between lines.
      if (!vertical && context_.pitchLine != 0 && context_.pitchLine > h) h = context_.pitchLine;
      if (w <= 0 || h <= 0) continue;
      const MGLSpriteRect r{letter->x, letter->y, LayoutSaturate32(letter->x + w - 1),
                            LayoutSaturate32(letter->y + h - 1)};
      MergeTextRect(r.left, r.top, r.right, r.bottom);
      // Letters with the same top and bottom join into one rectangle: 0 to 9 and 10 to 19 become 0
      // to 19. A new line opens the next one. Letters down a vertical column differ in top and
      // keep their own.
      if (open && r.top == current.top && r.bottom == current.bottom) {
        current.left = std::min(current.left, r.left);
        current.right = std::max(current.right, r.right);
        continue;
      }
      if (open) rects.push_back(current);
      current = r;
      open = true;
    }
    if (open) rects.push_back(current);
  }
  if (letterer.CreateLettersImage() == 0) {
    MGLLetter *merged = letterer.GetLetter(0);
    for (const MGLSpriteRect &r : rects) {
      // The underline is one pixel high and lies one row above the last row of the hit rectangle:
      // a bottom of 19 puts it in row 18. It goes into the merged letters before decoration, so
      // each state decorates it with them.
      const int64_t row = int64_t{r.bottom} - 1;
      if (merged->image == nullptr || !CoverLetterRect(merged, r.left, row, r.right, row)) continue;
      // The origin is read again for each line, because CoverLetterRect may just have moved it
      // along with a larger image.
      const int64_t x0 = int64_t{merged->x} + merged->originX, y0 = int64_t{merged->y} + merged->originY;
      const uint32_t white = 0xFFFFFFFF;
      const MGLRect line{static_cast<int32_t>(r.left - x0), static_cast<int32_t>(row - y0),
                         static_cast<int32_t>(int64_t{r.right} - r.left + 1), 1};
      mglFillImageBuffer(merged->image, &white, &line);
    }
    std::unique_ptr<MGLImageObject> *targets[3] = {&item->link->imageNormal, &item->link->imageFocus,
                                                   &item->link->imagePushing};
    for (int state = 0; state < 3; ++state) {
      MGLLetter rendered{};
      const LetteringDecoration look = MGLSpriteTextStyle::BoundDecoration(style_.decoLink[state]);
      // A state that cannot be rendered is passed over, and its picture stays null while the
      // others are still made.
      if (letterer.GetDecoratedLetter(&rendered, &look, 0) != 0) continue;
      // The normal state sets the item's place. The other pictures may have other borders and thus
      // other origins, which are stored relative to this one.
      if (state == 0) {
        item->position[0] = rendered.x;
        item->position[1] = rendered.y;
        item->offset[0] = rendered.originX;
        item->offset[1] = rendered.originY;
        item->size[0] = rendered.advanceX;
        item->size[1] = rendered.advanceY;
      }
      std::unique_ptr<MGLImageObject> image = CloneLetterImage(rendered.image);
      // The rendered letter's image has to be released here. The item keeps the clone made just
      // before.
      MGLImageMemory::Release(rendered.image);
      if (image == nullptr) continue;
      // If the normal state has origin -1 and this one -3, then -1 - (-3) = 2 is stored.
      // BuildDrawList subtracts it from the item's offset and gets -3 again. For the normal state
      // itself it is 0.
      image->SetImageOrigin(LayoutSaturate32(int64_t{item->offset[0]} - rendered.originX),
                            LayoutSaturate32(int64_t{item->offset[1]} - rendered.originY));
      {
        MessageLockGuard hold(this, __LINE__);
        PlaceInAtlas(image);
      }
      *targets[state] = std::move(image);
    }
  }
  MessageLockGuard hold(this, __LINE__);
  // The whole link appears at once and takes the time of a single letter.
  item->timeStart = timeNext_;
  AppendItem(std::move(item));
  timeNext_ = LayoutAddTime(timeNext_, style_.viewAction.msecPerChar);
  timeEnd_ = LayoutAddTime(timeNext_, style_.viewAction.msecFade);
  PostUpdateToParent();
  return 0;
}

// ---- extension glyphs ----

int32_t MGLSpriteMessage::LayoutExtensionFont(const SXMLDocument *element) {
  MGLSkinManager *skin = skin_.Get();
  // A missing skin, an unknown id or a resource that is no image skips the glyph and returns 0, so
  // the rest of the message is still laid out.
  if (skin == nullptr) return 0;
  SSystem::SString id = element->GetAttrString(L"id", L"");
  SSystem::SObject *resource = skin->GetResource(id.GetWideCharArray());
  auto *image = resource != nullptr ? BSLCast<MGLImageObject>(resource) : nullptr;
  if (image == nullptr) return 0;
  AddExtensionGlyph(image, LayoutSaturate32(element->GetAttrInteger(L"pitch", 0)),
                    LayoutSaturate32(element->GetAttrInteger(L"offset_x", 0)),
                    LayoutSaturate32(element->GetAttrInteger(L"offset_y", 0)));
  return 0;
}

void MGLSpriteMessage::AddExtensionGlyph(MGLImageObject *image, int32_t pitch, int32_t offsetX, int32_t offsetY) {
  if (image == nullptr) return;
  auto item = std::make_unique<MessageItem>();
  item->image.reset(image->NewReference(nullptr, -1, -1));
  if (item->image == nullptr) return;
  item->offset[0] = offsetX;
  item->offset[1] = offsetY;
  // A pitch other than 0 is the advance in both directions. With 0 the picture's own width and
  // height are used, and if they cannot be read the glyph takes no room.
  int64_t aw = pitch, ah = pitch;
  if (pitch == 0) {
    MGLImageBufferInfo info{};
    if (image->GetImageInfo(&info) == 0) {
      aw = info.width;
      ah = info.height;
    } else {
      aw = ah = 0;
    }
  }
  item->size[0] = LayoutSaturate32(aw);
  item->size[1] = LayoutSaturate32(ah);
  MessageLockGuard hold(this, __LINE__);
  item->position[0] = context_.penX;
  item->position[1] = context_.penY;
  item->timeStart = timeNext_;
  const MGLLetteringRect &rect = context_.rectWritable;
  if ((context_.flagVertical & 1) == 0) {
    int64_t penX = int64_t{context_.penX} + aw;
    // A glyph that would pass the right edge moves to the next line. With an area from 0 to 100,
    // no indent, the pen at 90 and an advance of 24, it is placed at 0 and the pen goes to 24.
    // Ending exactly on the edge still fits.
    if (penX > rect.right) {
      const int64_t penY = int64_t{context_.penY} + context_.pitchLine;
      item->position[0] = LayoutSaturate32(int64_t{rect.left} + context_.widthIndent);
      item->position[1] = LayoutSaturate32(penY);
      context_.penY = LayoutSaturate32(penY);
      penX = int64_t{item->position[0]} + aw;
    }
    context_.penX = LayoutSaturate32(penX);
  } else {
    int64_t penY = int64_t{context_.penY} + ah;
    // In vertical writing the same test runs against the bottom edge, and the next column lies one
    // pitch to the left.
    if (penY > rect.bottom) {
      const int64_t penX = int64_t{context_.penX} - context_.pitchLine;
      item->position[0] = LayoutSaturate32(penX);
      item->position[1] = LayoutSaturate32(int64_t{rect.top} + context_.widthIndent);
      context_.penX = LayoutSaturate32(penX);
      penY = int64_t{item->position[1]} + ah;
    }
    context_.penY = LayoutSaturate32(penY);
  }
  AppendItem(std::move(item));
  timeNext_ = LayoutAddTime(timeNext_, style_.viewAction.msecPerChar);
  timeEnd_ = LayoutAddTime(timeNext_, style_.viewAction.msecFade);
  PostUpdateToParent();
}

// ---- alignment ----

void MGLSpriteMessage::AlignLines(uint32_t first, int32_t mode) {
  // Mode 1 moves lines to the far edge, the right one or the bottom one in vertical writing, and
  // mode 2 to the middle. Any other mode leaves the items alone.
  if (mode != 1 && mode != 2) return;
  MessageLockGuard hold(this, __LINE__);
  const bool vertical = (context_.flagVertical & 1) != 0;
  const int along = vertical ? 1 : 0, across = vertical ? 0 : 1;
  const int64_t edge = vertical ? context_.rectWritable.bottom : context_.rectWritable.right;
  size_t i = first;
  while (i < items_.size()) {
    if (items_[i] == nullptr) {
      ++i;
      continue;
    }
    const size_t start = i;
    size_t last = i;
    // A line is a run of items with the same position across the writing direction. Null records
    // do not end it, and the first item with another position starts the next line.
    const int32_t line = items_[i]->position[across];
    for (size_t k = i + 1; k < items_.size(); ++k) {
      if (items_[k] == nullptr) continue;
      if (items_[k]->position[across] != line) break;
      last = k;
    }
    const MessageItem &f = *items_[start];
    const MessageItem &g = *items_[last];
    // Measured from the first item's start to the last one's end. A line from 10 to 70 with the
    // edge at 100 has 30 left over: mode 1 moves it to 40 to 100, mode 2 by 15 to 25 to 85.
    const int64_t extent = int64_t{g.position[along]} + g.size[along] - f.position[along];
    const int64_t room = edge - extent - f.position[along];
    const int64_t shift = mode == 2 ? room / 2 : room;
    for (size_t k = start; k <= last; ++k) {
      if (items_[k] != nullptr) items_[k]->position[along] = LayoutSaturate32(items_[k]->position[along] + shift);
    }
    // If no item follows, the pen stands behind this line and must move with it. Otherwise later
    // text would run into the shifted letters or leave a gap.
    bool atEnd = true;
    for (size_t k = last + 1; k < items_.size(); ++k) atEnd = atEnd && items_[k] == nullptr;
    if (atEnd) {
      int32_t &pen = vertical ? context_.penY : context_.penX;
      pen = LayoutSaturate32(pen + shift);
    }
    i = last + 1;
  }
}

void MGLSpriteMessage::VerticalAlignmentMessage() {
  // The high four bits of the box alignment choose the vertical place: 0 leaves the text as laid
  // out, 0x10 moves it to the bottom and 0x20 to the middle.
  const int32_t v = style_.boxAlign & 0xF0;
  if (v == 0) return;
  MGLSpriteRect text{};
  // Without a surrounding rectangle there is nothing to measure, and the items stay where they
  // are.
  if (!GetCircumscribedRect(&text)) return;
  MessageLockGuard hold(this, __LINE__);
  const int64_t h = int64_t{style_.context.rectWritable.bottom} - style_.context.rectWritable.top;
  int64_t shift = 0;
  if (v == 0x20) {
    // In an area from 0 to 200, text from 10 to 50 gets (200 + 10 - 50) / 2 - 10 = 70 and lies
    // from 80 to 120. At the bottom the shift would be 200 - 50 = 150.
    shift = (h + text.top - text.bottom) / 2 - text.top;
  } else if (v == 0x10) {
    shift = h - text.bottom;
  }
  if (shift == 0) return;
  for (auto &item : items_) {
    if (item != nullptr) item->position[1] = LayoutSaturate32(item->position[1] + shift);
  }
}

// ---- style documents ----

void MGLSpriteMessage::ReadBaseStyleXML(MessageStyle &style, SSystem::SString &face, SSystem::SString &rubyFace,
                                        const SXMLDocument *element) {
  if (element == nullptr) return;
  TextStyle text;
  // The style's present values go into the reader and the result is copied back, so whatever the
  // reader leaves alone survives.
  text.boxAlign = style.boxAlign;
  text.font = style.font;
  text.context = style.context;
  text.decoration = style.decoration;
  MGLSpriteTextStyle::ReadTextStyle(text, face, element);
  style.boxAlign = text.boxAlign;
  style.font = text.font;
  style.context = text.context;
  style.decoration = text.decoration;
  SSystem::SString mainFace = style.font.strFace != nullptr ? SSystem::SString(style.font.strFace) : SSystem::SString(L"");
  rubyFace = mainFace;
  style.fontRuby.nStyles = style.font.nStyles;
  // Ruby takes the main face and styles at two fifths of the size, rounded down: 20 gives 8 and 24
  // gives 9.
  style.fontRuby.nSize = (2u * style.font.nSize) / 5u;
  // This points into the caller's string, so both face strings must stay alive and unchanged for
  // as long as the style is used.
  style.fontRuby.strFace = rubyFace.GetWideCharArray();
  // Read after the defaults above, so a "ruby" element replaces just what it names.
  if (const SXMLDocument *ruby = element->FindElement(SXMLDocument::xmlTag, L"ruby")) {
    MGLSpriteTextStyle::ReadFontStyle(style.fontRuby, rubyFace, ruby);
  }
  if (const SXMLDocument *link = element->FindElement(SXMLDocument::xmlTag, L"link")) {
    // The order matters: the index is the link's state number, 0 normal, 1 under the mouse, 2
    // pressed, and LayoutLink uses it to pick the decoration.
    static constexpr const wchar_t *kLinkStates[3] = {L"normal", L"focus", L"pushing"};
    for (int i = 0; i < 3; ++i) {
      if (const SXMLDocument *state = link->FindElement(SXMLDocument::xmlTag, kLinkStates[i])) {
        MGLSpriteTextStyle::ReadTextDecoration(style.decoLink[i], state);
      }
    }
  }
}

void MGLSpriteMessage::ReadStyleXML(MessageStyle &style, SSystem::SString &face, SSystem::SString &rubyFace,
                                    const SXMLDocument *element) {
  if (element == nullptr) return;
  ReadBaseStyleXML(style, face, rubyFace, element);
  // Without an "action" element the style keeps the fade-in it had. With one, each of these values
  // is set, and an attribute left out counts as 0.
  if (const SXMLDocument *action = element->FindElement(SXMLDocument::xmlTag, L"action")) {
    ViewActionStyle &v = style.viewAction;
    v.msecPerChar = LayoutSaturate32(action->GetAttrInteger(L"speed", 0));
    v.msecFade = LayoutSaturate32(action->GetAttrInteger(L"fade", 0));
    v.vMove[0] = static_cast<float>(action->GetAttrReal(L"move_x", 0));
    v.vMove[1] = static_cast<float>(action->GetAttrReal(L"move_y", 0));
    // A zoom of 1 means no change, but a missing attribute gives 0: the items then grow from
    // nothing, and at q 0.25 they stand at (0 - 1) * 0.25 + 1 = 0.75 of their size.
    v.vZoom[0] = static_cast<float>(action->GetAttrReal(L"zoom_x", 0));
    v.vZoom[1] = static_cast<float>(action->GetAttrReal(L"zoom_y", 0));
    v.zRotation = static_cast<float>(action->GetAttrReal(L"rotation", 0));
  }
}

}  // namespace MovenaGL
