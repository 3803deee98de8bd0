// The font interface that text drawing asks for glyphs: a font made for a style, and
// per character the glyph's metrics and, on request, its pixels.
#pragma once

#include <cstddef>
#include <cstdint>

#include "system/object/s_object.h"

namespace MovenaGL {

// A font request: style flags, size in pixels and face name (UTF-32, zero-terminated; null is
// the empty name).
struct MGLFontStyle {
  uint32_t nStyles = 0;
  uint32_t nSize = 0;
  const wchar_t *strFace = nullptr;

  static constexpr uint32_t styleItalic = 0x1;
  static constexpr uint32_t styleBold = 0x2;
  static constexpr uint32_t styleNoSmooth = 0x10000;
};
static_assert(sizeof(MGLFontStyle) == 16);
static_assert(offsetof(MGLFontStyle, strFace) == 8);

// Ten 32-bit words: four face values (reserved, ascent, descent, leading for outline faces),
// advance x, advance y (the cell height), origin x, origin y (from the cell top, the pen),
// bitmap width and height.
struct MGLGlyphMetrics {
  enum : int { kAdvanceX = 4, kAdvanceY = 5, kOriginX = 6, kOriginY = 7, kWidth = 8, kHeight = 9 };
  int32_t words[10] = {};
};
static_assert(sizeof(MGLGlyphMetrics) == 40);

class MGLFontObject : public SSystem::SObject {
  BSL_DECLARE_RUNTIME_CLASS(MGLFontObject)

 public:
  // A new font for the style (owned by the caller), or null.
  virtual MGLFontObject *CreateFontObject(const MGLFontStyle &style) = 0;
  // 0 when the font now serves the style, 1 otherwise.
  virtual int32_t CreateFont(const MGLFontStyle &style) = 0;
  // 0 with the glyph's metrics (and up to `capacity` bytes of pixels when `pixels` is not
  // null), 1 when the glyph cannot be had.
  virtual int32_t GetMetrics(uint8_t *pixels, uint64_t capacity, MGLGlyphMetrics &metrics,
                             uint32_t code) = 0;
};

}  // namespace MovenaGL
