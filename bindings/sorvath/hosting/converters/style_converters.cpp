/*
 * Converts text and edit styles both ways between script structures and engine records. The larger
 * conversions are built from the smaller ones: an edit style converts its text style first, which
 * in turn converts its font, lettering block and decoration block. Loading puts the pointed-to
 * texts and values in the caller's storage, and storing writes into the script object's existing
 * blocks and font objects. A null script object makes the object-based conversions do nothing.
 */
#include "bindings/sorvath/hosting/converters/style_converters.h"

#include <algorithm>
#include <cstring>

#include "bindings/sorvath/hosting/raw_bytes.h"
#include "sorvath/objects/l_obj_ptr.h"
#include "sorvath/objects/l_object.h"

namespace Sorvath {

namespace {

// 32-bit fields of the rectangle arithmetic wrap as the engine's do, without overflow traps.
int32_t Wrapped(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

// Makes no copy: the pointer holds only until the string is changed or destroyed.
const wchar_t *Wide(const std::u32string &text) { return reinterpret_cast<const wchar_t *>(text.c_str()); }

}  // namespace

// The record's face pointer refers to the caller's string, so that string must stay unchanged
// while the record is in use.
void ConvertFontStyle(MovenaGL::MGLFontStyle &out, std::u32string &face, LObject *fontStyle) {
  if (fontStyle == nullptr) return;
  LObjPtr hold(fontStyle);
  out.nStyles = static_cast<uint32_t>(fontStyle->GetIntegerAs(U"styles", 0));
  out.nSize = static_cast<uint32_t>(fontStyle->GetIntegerAs(U"size", 0));
  // The string has to be assigned before its pointer is taken, since assignment may move the
  // characters.
  face = fontStyle->GetStringAs(U"face", U"").Text();
  out.strFace = Wide(face);
}

void ConvertFontStyleBack(LObject *fontStyle, const MovenaGL::MGLFontStyle &style) {
  if (fontStyle == nullptr) return;
  LObjPtr hold(fontStyle);
  fontStyle->SetIntegerAs(U"styles", style.nStyles);
  fontStyle->SetIntegerAs(U"size", style.nSize);
  fontStyle->SetStringAs(U"face", LString(reinterpret_cast<const char32_t *>(style.strFace)));
}

// Reads fixed byte offsets from the block. The prohibition text is not part of it;
// ConvertTextStyle sets that pointer separately.
void ConvertLettering(MovenaGL::MGLLetteringContext &out, const uint8_t block[kLetteringBytes]) {
  out.penX = LoadRaw<int32_t>(block);
  out.penY = LoadRaw<int32_t>(block + 4);
  const int32_t x = LoadRaw<int32_t>(block + 8), y = LoadRaw<int32_t>(block + 12);
  const int32_t w = LoadRaw<int32_t>(block + 16), h = LoadRaw<int32_t>(block + 20);
  // The engine's right and bottom edges are inclusive: x 10 with width 100 gives right 109, and
  // width 0 gives right 9. The sum is made in 64 bits and then cut to 32.
  out.rectWritable = {x, y, Wrapped(int64_t{x} + w - 1), Wrapped(int64_t{y} + h - 1)};
  out.typeAlignment = LoadRaw<uint16_t>(block + 24);
  out.flagVertical = LoadRaw<uint16_t>(block + 26);
  int32_t *const raw[] = {&out.pitchChar, &out.offsetChar, &out.scalePitch, &out.spaceAfterWide,
                          &out.spaceBeforeWide, &out.pitchTab, &out.pitchLine, &out.widthIndent,
                          &out.minHyphening};
  // Nine fields fill bytes 28 to 63, the last one at 60, so the next field starts at 64. The order
  // of the list above is the block's layout.
  for (size_t i = 0; i < std::size(raw); ++i) *raw[i] = LoadRaw<int32_t>(block + 28 + 4 * i);
  out.maxProhibition = LoadRaw<uint32_t>(block + 64);
}

void ConvertLetteringBack(uint8_t block[kLetteringBytes], const MovenaGL::MGLLetteringContext &context) {
  StoreRaw(block, context.penX);
  StoreRaw(block + 4, context.penY);
  const MovenaGL::MGLLetteringRect &r = context.rectWritable;
  StoreRaw(block + 8, r.left);
  StoreRaw(block + 12, r.top);
  // Undoes the inclusive edge: left 10 and right 109 give width 100 again.
  StoreRaw(block + 16, Wrapped(int64_t{r.right} - r.left + 1));
  StoreRaw(block + 20, Wrapped(int64_t{r.bottom} - r.top + 1));
  StoreRaw(block + 24, context.typeAlignment);
  StoreRaw(block + 26, context.flagVertical);
  // This order must match the list in ConvertLettering, or the fields change places on a round
  // trip.
  const int32_t raw[] = {context.pitchChar,       context.offsetChar, context.scalePitch,
                         context.spaceAfterWide,  context.spaceBeforeWide, context.pitchTab,
                         context.pitchLine,       context.widthIndent, context.minHyphening};
  for (size_t i = 0; i < std::size(raw); ++i) StoreRaw(block + 28 + 4 * i, raw[i]);
  StoreRaw(block + 64, context.maxProhibition);
}

void ConvertDecoration(MovenaGL::MGLLetteringDecoration &out, std::array<uint32_t, kDecorationValueCapacity> &values,
                       const uint8_t block[kDecorationBytes]) {
  out.nFlags = LoadRaw<uint32_t>(block);
  out.rgbaBody = LoadRaw<uint32_t>(block + 4);
  out.widthBorder = LoadRaw<uint32_t>(block + 8);
  out.rgbaBorder = LoadRaw<uint32_t>(block + 12);
  out.rgbaShadow = LoadRaw<uint32_t>(block + 16);
  out.ptShadowX = LoadRaw<int32_t>(block + 20);
  out.ptShadowY = LoadRaw<int32_t>(block + 24);
  out.widthBorder2 = LoadRaw<uint32_t>(block + 28);
  out.rgbaBorder2 = LoadRaw<uint32_t>(block + 32);
  // The limit keeps a reader of the record inside the 16 values held by the caller: a stored count
  // of 40 becomes 16.
  out.gradationCount = std::min(LoadRaw<uint32_t>(block + 36), kDecorationValueCapacity);
  out.gradationSpan = LoadRaw<uint32_t>(block + 40);
  // All 16 slots are copied whatever the count. They take 64 bytes from byte 44 and so end exactly
  // at the block's 108.
  std::memcpy(values.data(), block + 44, sizeof(uint32_t) * kDecorationValueCapacity);
  // The record now points into the caller's array, which must outlive it and not be reused for
  // another decoration.
  out.gradationColors = values.data();
}

void ConvertDecorationBack(uint8_t block[kDecorationBytes], const MovenaGL::MGLLetteringDecoration &decoration) {
  StoreRaw(block, decoration.nFlags);
  StoreRaw(block + 4, decoration.rgbaBody);
  StoreRaw(block + 8, decoration.widthBorder);
  StoreRaw(block + 12, decoration.rgbaBorder);
  StoreRaw(block + 16, decoration.rgbaShadow);
  StoreRaw(block + 20, decoration.ptShadowX);
  StoreRaw(block + 24, decoration.ptShadowY);
  StoreRaw(block + 28, decoration.widthBorder2);
  StoreRaw(block + 32, decoration.rgbaBorder2);
  StoreRaw(block + 36, decoration.gradationCount);
  StoreRaw(block + 40, decoration.gradationSpan);
  // With no colours the block keeps its former value bytes. Otherwise just the counted slots are
  // overwritten: a count of 3 changes bytes 44 to 55 and leaves the rest.
  if (decoration.gradationColors != nullptr) {
    const uint32_t copied = std::min(decoration.gradationCount, kDecorationValueCapacity);
    std::memcpy(block + 44, decoration.gradationColors, sizeof(uint32_t) * copied);
  }
}

// A missing font, lettering or decoration member leaves that part of the record as it was, while a
// missing alignment becomes 0 and a missing prohibition text becomes empty.
void ConvertTextStyle(MovenaGL::MGLSpriteTextStyle::TextStyle &out, LStyleStorage &storage, LObject *textStyle) {
  if (textStyle == nullptr) return;
  LObjPtr hold(textStyle);
  out.boxAlign = static_cast<int32_t>(textStyle->GetIntegerAs(U"boxAlign", 0));
  LObjPtr font = LObjPtr::Adopt(textStyle->GetElementAs(U"font"));
  if (font) ConvertFontStyle(out.font, storage.face, font.Get());
  if (const auto *block = static_cast<const uint8_t *>(textStyle->GetPointerAs(U"lettering", kLetteringBytes))) {
    ConvertLettering(out.context, block);
  }
  // Kept in the storage because the record stores just a pointer to it.
  storage.prohibition = textStyle->GetStringAs(U"prohibition", U"").Text();
  out.context.strProhibition = Wide(storage.prohibition);
  if (const auto *block = static_cast<const uint8_t *>(textStyle->GetPointerAs(U"decoration", kDecorationBytes))) {
    ConvertDecoration(out.decoration, storage.decorationValues, block);
  }
}

// Writes through the font object and blocks the structure already has. No font is created, so a
// structure without one does not receive the font values.
void ConvertTextStyleBack(LObject *textStyle, const MovenaGL::MGLSpriteTextStyle::TextStyle &style) {
  if (textStyle == nullptr) return;
  LObjPtr hold(textStyle);
  textStyle->SetIntegerAs(U"boxAlign", style.boxAlign);
  LObjPtr font = LObjPtr::Adopt(textStyle->GetElementAs(U"font"));
  if (font) ConvertFontStyleBack(font.Get(), style.font);
  // The pointer leads into the script's own block, so the conversion changes it in place.
  if (auto *block = static_cast<uint8_t *>(textStyle->GetPointerAs(U"lettering", kLetteringBytes))) {
    ConvertLetteringBack(block, style.context);
  }
  textStyle->SetStringAs(U"prohibition", LString(reinterpret_cast<const char32_t *>(style.context.strProhibition)));
  if (auto *block = static_cast<uint8_t *>(textStyle->GetPointerAs(U"decoration", kDecorationBytes))) {
    ConvertDecorationBack(block, style.decoration);
  }
}

namespace {

// A 32-bit colour member copied as its bytes, when the structure has one.
void LoadColour(uint32_t &out, LObject *structure, const char32_t *name) {
  if (const auto *at = static_cast<const uint8_t *>(structure->GetPointerAs(name, 4))) out = LoadRaw<uint32_t>(at);
}

// Does nothing when the structure has no four-byte member of that name.
void StoreColour(LObject *structure, const char32_t *name, uint32_t value) {
  if (auto *at = static_cast<uint8_t *>(structure->GetPointerAs(name, 4))) StoreRaw(at, value);
}

}  // namespace

// The text members sit directly on the edit structure, so the same object is passed on as the text
// style. The IME font and the selection decoration have their own storage, as sharing it would
// overwrite the text style's face and decoration values.
void ConvertEditStyle(MovenaGL::MGLSpriteEdit::EditStyle &out, LEditStyleStorage &storage, LObject *editStyle) {
  if (editStyle == nullptr) return;
  LObjPtr hold(editStyle);
  ConvertTextStyle(out.textStyle, storage.text, editStyle);
  out.nEditFlags = static_cast<uint32_t>(editStyle->GetIntegerAs(U"nEditFlags", 0));
  out.nCaretWidth = static_cast<int32_t>(editStyle->GetIntegerAs(U"nCaretWidth", 0));
  out.nCaretBlinkInterval = static_cast<uint32_t>(editStyle->GetIntegerAs(U"nCaretBlinkInterval", 0));
  // A missing colour keeps the value already in the record, unlike the integers above, which fall
  // back to 0.
  LoadColour(out.rgbaCaretColor, editStyle, U"rgbaCaretColor");
  LoadColour(out.rgbaSelBackColor, editStyle, U"rgbaSelBackColor");
  if (const auto *block = static_cast<const uint8_t *>(editStyle->GetPointerAs(U"decoSel", kDecorationBytes))) {
    ConvertDecoration(out.decoSel, storage.selectionValues, block);
  }
  LObjPtr font = LObjPtr::Adopt(editStyle->GetElementAs(U"fontIME"));
  if (font) ConvertFontStyle(out.fontIME, storage.faceIME, font.Get());
}

// Mirrors ConvertEditStyle. Members that are blocks or font objects are updated in place when
// present and skipped when not.
void ConvertEditStyleBack(LObject *editStyle, const MovenaGL::MGLSpriteEdit::EditStyle &style) {
  if (editStyle == nullptr) return;
  LObjPtr hold(editStyle);
  ConvertTextStyleBack(editStyle, style.textStyle);
  editStyle->SetIntegerAs(U"nEditFlags", style.nEditFlags);
  editStyle->SetIntegerAs(U"nCaretWidth", style.nCaretWidth);
  editStyle->SetIntegerAs(U"nCaretBlinkInterval", style.nCaretBlinkInterval);
  StoreColour(editStyle, U"rgbaCaretColor", style.rgbaCaretColor);
  StoreColour(editStyle, U"rgbaSelBackColor", style.rgbaSelBackColor);
  if (auto *block = static_cast<uint8_t *>(editStyle->GetPointerAs(U"decoSel", kDecorationBytes))) {
    ConvertDecorationBack(block, style.decoSel);
  }
  LObjPtr font = LObjPtr::Adopt(editStyle->GetElementAs(U"fontIME"));
  if (font) ConvertFontStyleBack(font.Get(), style.fontIME);
}

}  // namespace Sorvath
