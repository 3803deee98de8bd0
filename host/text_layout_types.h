// Host-side stand-ins for the two sprite-layer records the text layout reads: the 2D affine of a
// sprite and one laid-out letter of a glyph run. They match the image layer's MGLAffine and
// MGLGlyphRunRecord field for field, so that once that layer exists these become aliases of its
// types and the layout code keeps compiling unchanged.
#pragma once

#include <cstddef>
#include <cstdint>

namespace PDRuxalTez {

// A point (x, y) maps to (m11 x + m21 y + dx, m12 x + m22 y + dy).
struct LayoutAffine {
  float m11 = 1.0f, m12 = 0.0f, m21 = 0.0f, m22 = 1.0f, dx = 0.0f, dy = 0.0f;
};
static_assert(sizeof(LayoutAffine) == 24, "six floats, as the image layer stores them");
static_assert(offsetof(LayoutAffine, m21) == 8 && offsetof(LayoutAffine, dy) == 20);

// What separated a letter from the one before it in the laid-out text.
enum GlyphSeparator : std::uint8_t { kSeparatorNone = 0, kSeparatorBlank = 1, kSeparatorLineBreak = 2 };

// One laid-out letter, in the coordinates of the sprite that holds the run.
struct GlyphRunRecord {
  std::uint32_t code = 0;         // substituted code when the letter has one, else its own
  std::uint32_t second_code = 0;  // 0 when none
  float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
  std::uint8_t separator = kSeparatorNone;
};

}  // namespace PDRuxalTez
