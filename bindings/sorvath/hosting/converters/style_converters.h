// Engine text styles to and from the script structures FontStyle, LetteringContext,
// LetteringDecoration and TextSprite.TextStyle. Members are read by name; the embedded
// lettering and decoration blocks are fixed byte layouts. What the engine record points at
// (face, prohibition text, decoration values) is a copy in the caller's storage, never script
// memory, so the script may change its objects while the engine still holds the record.
#pragma once

#include <array>
#include <cstdint>

#include "common/movenagl/text/mgl_letterer.h"
#include "common/movenaglx/sprite/edit/mglx_sprite_edit.h"
#include "common/movenaglx/sprite/text/mglx_text_style.h"
#include "sorvath/text/l_string.h"

namespace Sorvath {

class LObject;

// Script layouts of the raw blocks.
constexpr uint64_t kLetteringBytes = 68;
constexpr uint64_t kDecorationBytes = 108;
constexpr uint32_t kDecorationValueCapacity = 16;

// What an engine style record points into, kept by the caller as long as the record is used.
struct LStyleStorage {
  std::u32string face;
  std::u32string prohibition;
  std::array<uint32_t, kDecorationValueCapacity> decorationValues{};
};

void ConvertFontStyle(MovenaGL::MGLFontStyle &out, std::u32string &face, LObject *fontStyle);
void ConvertFontStyleBack(LObject *fontStyle, const MovenaGL::MGLFontStyle &style);

// The 68-byte lettering block: pen position, x/y/w/h as the writable rectangle, the rest raw.
void ConvertLettering(MovenaGL::MGLLetteringContext &out, const uint8_t block[kLetteringBytes]);
void ConvertLetteringBack(uint8_t block[kLetteringBytes], const MovenaGL::MGLLetteringContext &context);
// The 108-byte decoration block: the value count (at byte 36, limited to 16) and span (at 40)
// with the values from byte 44 copied into the caller's storage.
void ConvertDecoration(MovenaGL::MGLLetteringDecoration &out, std::array<uint32_t, kDecorationValueCapacity> &values,
                       const uint8_t block[kDecorationBytes]);
void ConvertDecorationBack(uint8_t block[kDecorationBytes], const MovenaGL::MGLLetteringDecoration &decoration);

void ConvertTextStyle(MovenaGL::MGLSpriteTextStyle::TextStyle &out, LStyleStorage &storage, LObject *textStyle);
void ConvertTextStyleBack(LObject *textStyle, const MovenaGL::MGLSpriteTextStyle::TextStyle &style);

// An edit style adds the IME font's face and the selection decoration's values.
struct LEditStyleStorage {
  LStyleStorage text;
  std::u32string faceIME;
  std::array<uint32_t, kDecorationValueCapacity> selectionValues{};
};

// The edit sprite's style structure: its text-style members, then the edit members by name.
void ConvertEditStyle(MovenaGL::MGLSpriteEdit::EditStyle &out, LEditStyleStorage &storage, LObject *editStyle);
void ConvertEditStyleBack(LObject *editStyle, const MovenaGL::MGLSpriteEdit::EditStyle &style);

}  // namespace Sorvath
