/*
 * Turns a style element into a TextStyle record, and a record plus a string into one image.
 * ReadTextStyle passes the arrange child to ReadTextStyleArrange, the font child to ReadFontStyle,
 * which narrows a face list through ResolveFontFace, and the paint children to ReadTextDecoration.
 * CreateTextImage is the drawing end: it lays out on a copy of the context, limits the decoration
 * through BoundDecoration and copies the finished pixels into an image the caller owns. No state
 * is kept between calls, but the face string passed in must outlive the record that points into
 * it.
 */
#include "common/movenaglx/sprite/text/mglx_text_style.h"

#include <algorithm>
#include <limits>

#include "common/movenagl/font/mgl_font.h"
#include "common/movenagl/font/mgl_font_face_table.h"
#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/image/mgl_image_memory.h"
#include "common/movenagl/pixel/mgl_pixel_convert.h"
#include "common/movenagl/pixel/mgl_pixel_kernels.h"
#include "system/string/s_string.h"
#include "system/thread/system_locks.h"
#include "system/xml/s_xml_document.h"

namespace MovenaGL {

const wchar_t MGLSpriteTextStyle::kStandardFont[] = L"Default";

namespace {

// Holds a 64-bit value at the nearest 32-bit limit instead of letting it wrap: 3000000000 becomes
// 2147483647.
int32_t TextStyleSaturate(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// The white space the string parser skips.
bool IsTextStyleSpace(char16_t unit) { return unit <= 32 || unit == 0xA0 || unit == 0xFEFF; }

// Both ends must meet: running out of word inside the loop rejects "bottoms" against "bottom", and
// the final test for the terminator rejects "bot".
bool TextStyleUnitsEqual(const SSystem::SString &text, uint32_t start, uint32_t length, const char16_t *word) {
  uint32_t i = 0;
  for (; i < length; ++i) {
    if (word[i] == 0 || text.GetText()[start + i] != word[i]) return false;
  }
  return word[i] == 0;
}

// Combines the flags of the words found, in whatever order they come: "right bottom" gives 0x01 |
// 0x10 = 0x11. Left and top are the zero values, so those words need no row in the table, and
// unknown words add nothing.
int32_t ParseTextStyleBoxAlign(const SSystem::SString &text) {
  static constexpr struct {
    const char16_t *word;
    int32_t value;
  } kWords[] = {{u"right", MGLSpriteTextStyle::alignBoxRight},
                {u"center", MGLSpriteTextStyle::alignBoxCenter},
                {u"bottom", MGLSpriteTextStyle::alignBoxBottom},
                {u"vcenter", MGLSpriteTextStyle::alignBoxVCenter}};
  int32_t result = 0;
  const uint32_t n = text.GetLength();
  uint32_t i = 0;
  while (i < n) {
    while (i < n && IsTextStyleSpace(text.GetText()[i])) ++i;
    const uint32_t start = i;
    while (i < n && !IsTextStyleSpace(text.GetText()[i])) ++i;
    // Only white space was left after the last word.
    if (i == start) break;
    for (const auto &word : kWords) {
      if (TextStyleUnitsEqual(text, start, i - start, word.word)) result |= word.value;
    }
  }
  return result;
}

int32_t TextStyleInt(const SSystem::SXMLDocument *element, const wchar_t *name, int32_t current) {
  return TextStyleSaturate(element->GetAttrIntegerLiteral(name, current));
}

void ReadTextStyleArrange(MGLSpriteTextStyle::TextStyle &style, const SSystem::SXMLDocument *arrange) {
  if (const SSystem::SString *boxAlign = arrange->FindAttrText(L"box_align")) {
    style.boxAlign = ParseTextStyleBoxAlign(*boxAlign);
  }
  if (const SSystem::SString *align = arrange->FindAttrText(L"align")) {
    static constexpr struct {
      const wchar_t *word;
      uint16_t alignment, vertical;
    } kAligns[] = {{L"left", 0, 0}, {L"right", 1, 0}, {L"center", 2, 0}, {L"accordance", 3, 0}, {L"top", 0, 1}};
    // A word outside the table leaves both alignment and direction as they were. A match sets the
    // two together, so "left" also turns vertical text back to horizontal.
    for (const auto &row : kAligns) {
      if (align->Compare(row.word) == 0 && align->GetLength() == SSystem::WideTextLength(row.word)) {
        style.context.typeAlignment = row.alignment;
        style.context.flagVertical = row.vertical;
        break;
      }
    }
  }
  MGLLetteringContext &context = style.context;
  context.pitchLine = TextStyleInt(arrange, L"line_height", context.pitchLine);
  context.widthIndent = TextStyleInt(arrange, L"indent", context.widthIndent);
  context.pitchChar = TextStyleInt(arrange, L"pitch", context.pitchChar);
  context.pitchTab = TextStyleInt(arrange, L"tab_pitch", context.pitchTab);
  MGLLetteringRect &rect = context.rectWritable;
  // Width and height default to what keeps right and bottom where they are.
  rect.left = TextStyleInt(arrange, L"left", rect.left);
  rect.top = TextStyleInt(arrange, L"top", rect.top);
  // The edges are inclusive, hence + 1 here and - 1 below: left 10 with width 200 gives right 209.
  // Over the default rectangle, whose right is -1, left 10 alone gives a default width of -10, and
  // 10 - 10 - 1 leaves right at -1. Left and top must already hold their new values here.
  const int64_t width = int64_t{rect.right} - rect.left + 1;
  const int64_t height = int64_t{rect.bottom} - rect.top + 1;
  rect.right = TextStyleSaturate(int64_t{rect.left} + arrange->GetAttrIntegerLiteral(L"width", width) - 1);
  rect.bottom = TextStyleSaturate(int64_t{rect.top} + arrange->GetAttrIntegerLiteral(L"height", height) - 1);
}

}  // namespace

MGLLetteringContext MGLSpriteTextStyle::DefaultLetteringContext() {
  MGLLetteringContext context;
  // With inclusive edges, right and bottom at -1 make a rectangle of zero width and height.
  context.rectWritable = {0, 0, -1, -1};
  context.strProhibition = kDefaultLineStartProhibition;
  return context;
}

// Works on a copy, so the style keeps the values it was given and only the drawing is limited: a
// border of 100 is drawn as 32, a shadow offset of -1000 as -256.
MGLLetteringDecoration MGLSpriteTextStyle::BoundDecoration(const LetteringDecoration &decoration) {
  LetteringDecoration bounded = decoration;
  bounded.widthBorder = std::min(bounded.widthBorder, kMaxBorderWidth);
  bounded.widthBorder2 = std::min(bounded.widthBorder2, kMaxBorderWidth);
  bounded.ptShadowX = std::clamp(bounded.ptShadowX, -kMaxShadowOffset, kMaxShadowOffset);
  bounded.ptShadowY = std::clamp(bounded.ptShadowY, -kMaxShadowOffset, kMaxShadowOffset);
  return bounded;
}

uint32_t MGLSpriteTextStyle::ReadStyleColor(const SSystem::SXMLDocument *element, uint32_t current) {
  // Transparency runs from 0 (opaque) to 256 (invisible). Its default is the missing part of the
  // current alpha rescaled from 255ths to 256ths, the multiply and shift standing in for a
  // division by 255: alpha 255 gives 0, alpha 0 gives 256.
  const uint32_t alpha = current >> 24;
  const uint32_t rgb = static_cast<uint32_t>(element->GetAttrIntegerLiteral(L"color", current & 0xFFFFFF)) & 0xFFFFFF;
  // Unsigned: for alpha 0 the product passes the signed 32-bit range.
  const uint64_t defaultTransparency = ((uint64_t{255 - alpha} * 256u) * 0x8081u) >> 23;
  const int64_t t = element->GetAttrIntegerLiteral(L"transparency", static_cast<int64_t>(defaultTransparency));
  // The opacity in 256ths; a transparency below 0 counts as opaque and one above 256 as invisible.
  const uint32_t a = t < 0 ? 256u : t <= 256 ? static_cast<uint32_t>(256 - t) : 0u;
  const uint32_t color = alpha << 24 | rgb;
  uint32_t result = 0;
  for (int shift = 0; shift < 32; shift += 8) result |= ((((color >> shift) & 0xFF) * a) >> 8) << shift;
  // The alpha byte is replaced by the opacity brought back to 255ths. Over an opaque colour, color
  // 0xFF8040 with transparency 128 gives a = 128, channels 127, 64 and 32 and alpha 127, so
  // 0x7F7F4020.
  return (result & 0x00FFFFFF) | ((a * 255) >> 8) << 24;
}

void MGLSpriteTextStyle::ReadTextStyle(TextStyle &style, SSystem::SString &face, const SSystem::SXMLDocument *element) {
  if (element == nullptr) return;
  if (const SSystem::SXMLDocument *arrange = element->FindElement(SSystem::SXMLDocument::xmlTag, L"arrange")) {
    ReadTextStyleArrange(style, arrange);
  }
  if (const SSystem::SXMLDocument *font = element->FindElement(SSystem::SXMLDocument::xmlTag, L"font")) {
    ReadFontStyle(style.font, face, font);
  }
  // The paint children are siblings of arrange and font, so this step gets the style element
  // itself.
  ReadTextDecoration(style.decoration, element);
}

void MGLSpriteTextStyle::ReadFontStyle(FontStyle &font, SSystem::SString &face, const SSystem::SXMLDocument *fontElement) {
  if (fontElement == nullptr) return;
  // The current face may live in `face` itself: take the copy before assigning.
  SSystem::SString text = fontElement->GetAttrString(L"face", font.strFace);
  face = text.IsNull() ? SSystem::SString(L"") : text;
  ResolveFontFace(face);
  // From here the record borrows the buffer of face; changing or destroying face before the record
  // is used would leave strFace pointing at stale text.
  font.strFace = face.GetWideCharArray();
  font.nSize = static_cast<uint32_t>(TextStyleInt(fontElement, L"size", static_cast<int32_t>(font.nSize)));
  const uint32_t old = font.nStyles;
  // Both bits are cleared and then set again from the attributes, whose defaults come from the old
  // bits: a missing attribute keeps its style, and a value other than exactly "true" turns it off.
  font.nStyles &= ~(FontStyle::styleItalic | FontStyle::styleBold);
  const SSystem::SString bold =
      fontElement->GetAttrString(L"bold", (old & FontStyle::styleBold) != 0 ? L"true" : L"false");
  if (bold.Compare(L"true") == 0 && bold.GetLength() == 4) font.nStyles |= FontStyle::styleBold;
  const SSystem::SString italic =
      fontElement->GetAttrString(L"italic", (old & FontStyle::styleItalic) != 0 ? L"true" : L"false");
  if (italic.Compare(L"true") == 0 && italic.GetLength() == 4) font.nStyles |= FontStyle::styleItalic;
}

void MGLSpriteTextStyle::ReadTextDecoration(LetteringDecoration &decoration, const SSystem::SXMLDocument *element) {
  if (element == nullptr) return;
  using Doc = SSystem::SXMLDocument;
  if (const Doc *text = element->FindElement(Doc::xmlTag, L"text")) {
    decoration.rgbaBody = ReadStyleColor(text, decoration.rgbaBody);
  }
  if (const Doc *shadow = element->FindElement(Doc::xmlTag, L"shadow")) {
    decoration.rgbaShadow = ReadStyleColor(shadow, decoration.rgbaShadow);
    // The flag follows the alpha just computed, so a transparent colour switches the shadow off.
    // Transparency 255 already does so: the opacity is 1, and 1 * 255 >> 8 is 0.
    if ((decoration.rgbaShadow >> 24) != 0) {
      decoration.nFlags |= LetteringDecoration::flagShadow;
    } else {
      decoration.nFlags &= ~uint32_t{LetteringDecoration::flagShadow};
    }
    decoration.ptShadowX = TextStyleInt(shadow, L"x", decoration.ptShadowX);
    decoration.ptShadowY = TextStyleInt(shadow, L"y", decoration.ptShadowY);
  }
  if (const Doc *border = element->FindElement(Doc::xmlTag, L"border")) {
    decoration.rgbaBorder = ReadStyleColor(border, decoration.rgbaBorder);
    if ((decoration.rgbaBorder >> 24) != 0) {
      decoration.nFlags |= LetteringDecoration::flagBorder;
      // The element carries no width here: a visible border is one wide, replacing a larger width
      // the record held.
      decoration.widthBorder = 1;
    } else {
      decoration.nFlags &= ~uint32_t{LetteringDecoration::flagBorder};
      decoration.widthBorder = 0;
    }
  }
}

// Tries the names from left to right and keeps the first that is an alias or a registered face.
// The last name is taken untested, as the fallback: with neither A nor B known, "A;B;C" becomes
// "C". Names are compared with their spaces, since nothing is trimmed. Each pass drops at least
// one semicolon, so the loop ends.
void MGLSpriteTextStyle::ResolveFontFace(SSystem::SString &face) {
  for (;;) {
    const char16_t *units = face.GetText();
    const uint32_t n = face.GetLength();
    uint32_t semicolon = 0;
    while (semicolon < n && units[semicolon] != u';') ++semicolon;
    if (semicolon == n) return;
    SSystem::SString candidate = face.Left(semicolon);
    bool accepted = false;
    // An empty entry, as in ";A", is skipped without a lookup.
    if (semicolon > 0) {
      const wchar_t *wide = candidate.GetWideCharArray();
      const wchar_t *resolved = MGLFont::ResolveFontAlias(wide);
      accepted = resolved != nullptr && resolved[0] != 0;
      if (!accepted) {
        // A registered face by exactly this name (aliases were asked above).
        SSystem::SCriticalSection::ScopedLock hold(SSystem::ReferenceLock);
        // The table is fetched and searched under one hold of the lock.
        const MGLFontFaceTable *table = MGLFontFaceTable::Get();
        accepted = table != nullptr && table->Find(wide) >= 0;
      }
    }
    if (accepted) {
      face = candidate;
      return;
    }
    SSystem::SString rest = face.Middle(semicolon + 1, n - semicolon - 1);
    face = rest.IsNull() ? SSystem::SString(L"") : rest;
    // A list ending in a semicolon with no known name comes out as the empty string.
    if (face.GetLength() == 0) return;
  }
}

MGLImage *MGLSpriteTextStyle::CreateTextImage(int32_t offset[2], const TextStyle &style, const wchar_t *text,
                                              std::vector<MGLLetterBox> *boxes) {
  MGLFont font;
  font.CreateFont(style.font);
  MGLLetteringContext context = style.context;
  // The pen starts at the top of the writable rectangle; vertical text begins at its first column,
  // whose position depends on the font size, and horizontal text at the left edge.
  context.penX = (context.flagVertical & 1) != 0
                     ? mglVerticalFirstColumnX(context, static_cast<int32_t>(style.font.nSize))
                     : context.rectWritable.left;
  context.penY = context.rectWritable.top;
  MGLLetterer letterer;
  if (text != nullptr) letterer.LayoutText(&font, &context, text);
  // Taken before CreateLettersImage, because from there on letter 0 is treated as the picture of
  // the whole text.
  if (boxes != nullptr) {
    boxes->clear();
    letterer.GetLetterBoxes(boxes, 0.0f, 0.0f);
  }
  if (letterer.CreateLettersImage() != 0) {
    if (boxes != nullptr) boxes->clear();
    return nullptr;
  }
  const LetteringDecoration decoration = BoundDecoration(style.decoration);
  letterer.DecorateLetters(&decoration, 0, -1);
  const MGLLetter *letter = letterer.GetLetter(0);
  if (letter == nullptr || letter->image == nullptr) return nullptr;
  // Written before the new buffer exists, so callers must go by the returned pointer and not by a
  // changed offset.
  if (offset != nullptr) {
    offset[0] = TextStyleSaturate(int64_t{letter->x} + letter->originX);
    offset[1] = TextStyleSaturate(int64_t{letter->y} + letter->originY);
  }
  // The letter's image belongs to the local letterer and goes away with it, so its pixels are
  // copied into a separate image of the same description.
  auto *image = new MGLImage;
  MGLImageBufferInfo info = letter->image->info;
  if (image->CreateBuffer(&info, 0, 1, 0) != 0) {
    delete image;
    return nullptr;
  }
  MGLImageBufferInfo locked{};
  void *pixels = image->LockBuffer(&locked, lockReadWrite, nullptr);
  if (pixels == nullptr) {
    delete image;
    return nullptr;
  }
  MGLImageMemory target = mglMakeImageBuffer(locked, pixels, nullptr);
  mglCopyImageBuffer(&target, letter->image, 0, 0, nullptr);
  image->UnlockBuffer(lockReadWrite);
  return image;
}

}  // namespace MovenaGL
