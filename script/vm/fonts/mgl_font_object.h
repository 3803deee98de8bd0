// The font interface that text drawing asks for glyphs: a font made for a specification, and
// per character the glyph's metrics and, on request, its pixels.
#pragma once

#include <cstddef>
#include <cstdint>

#include "system/object/s_object.h"

namespace MovenaGL {

struct MGLFontSpecification {
  uint32_t flags = 0;
  uint32_t size = 0;  // requested size in pixels
  uint64_t style = 0;
};
static_assert(sizeof(MGLFontSpecification) == 16);

// Ten 32-bit words; words 6-9: origin x, origin y, width, height.
struct MGLGlyphMetrics {
  int32_t words[10] = {};
};
static_assert(sizeof(MGLGlyphMetrics) == 40);

class MGLFontObject : public SSystem::SObject {
  BSL_DECLARE_RUNTIME_CLASS(MGLFontObject)

 public:
  // A new font for the specification (owned by the caller), or null.
  virtual MGLFontObject *DuplicateFont(const MGLFontSpecification &specification) = 0;
  // 0 when the font now serves the specification, 1 otherwise.
  virtual int32_t CreateFont(const MGLFontSpecification &specification) = 0;
  // 0 with the glyph's metrics (and up to `capacity` bytes of pixels when `pixels` is not
  // null), 1 when the glyph cannot be had.
  virtual int32_t GetMetrics(uint8_t *pixels, uint64_t capacity, MGLGlyphMetrics &metrics,
                             uint32_t code) = 0;
};

}  // namespace MovenaGL
