// The records the text layout reads: the 2D affine of a sprite (the image layer's MGLAffine)
// and one laid-out letter of a glyph run (the letterer's letter box).
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/movenagl/paint/mgl_paint_types.h"
#include "common/movenagl/text/mgl_letterer.h"

namespace PDRuxalTez {

// A point (x, y) maps to (a11 x + a12 y + a13, a21 x + a22 y + a23): the image layer's own
// affine, so a sprite's matrix is read as it is stored.
using LayoutAffine = MovenaGL::MGLAffine;
static_assert(offsetof(LayoutAffine, a12) == 8 && offsetof(LayoutAffine, a23) == 20);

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
