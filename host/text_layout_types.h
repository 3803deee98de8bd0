// The records the text layout reads: the 2D affine of a sprite (matching the image layer's
// MGLAffine field for field) and one laid-out letter of a glyph run (the letterer's letter box).
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/movenagl/text/mgl_letterer.h"

namespace PDRuxalTez {

// A point (x, y) maps to (m11 x + m21 y + dx, m12 x + m22 y + dy).
struct LayoutAffine {
  float m11 = 1.0f, m12 = 0.0f, m21 = 0.0f, m22 = 1.0f, dx = 0.0f, dy = 0.0f;
};
static_assert(sizeof(LayoutAffine) == 24, "six floats, as the image layer stores them");
static_assert(offsetof(LayoutAffine, m21) == 8 && offsetof(LayoutAffine, dy) == 20);

// What separated a letter from the one before it in the laid-out text.
enum GlyphSeparator : std::uint8_t { kSeparatorNone = 0, kSeparatorBlank = 1, kSeparatorLineBreak = 2 };

// One laid-out letter, in the coordinates of the sprite that holds the run: the letterer's
// letter box.
using GlyphRunRecord = MovenaGL::MGLLetterBox;
static_assert(sizeof(GlyphRunRecord) == 28);
static_assert(offsetof(GlyphRunRecord, code) == 0 && offsetof(GlyphRunRecord, second_code) == 4);
static_assert(offsetof(GlyphRunRecord, x) == 8 && offsetof(GlyphRunRecord, height) == 20);
static_assert(offsetof(GlyphRunRecord, separator) == 24);

}  // namespace PDRuxalTez
