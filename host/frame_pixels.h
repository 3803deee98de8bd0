// The pixel passes of the frame hook. GL hands a frame over bottom row first, in RGBA or BGRA
// order, with whatever alpha the pbuffer holds; the host gets it top row first in RGBA with
// alpha 255. Frames are compared as GL hands them over, so an unchanged frame is dropped
// without ever being copied.
#pragma once

#include <cstddef>
#include <cstdint>

namespace PDRuxalTez {

// A frame as read from GL: rows bottom first, packed (stride width * 4).
struct GlFrame {
  const std::uint8_t *pixels;
  int width;
  int height;
  bool bgra;  // blue in byte 0, red in byte 2
};

// True when the two buffers of `bytes` bytes (a multiple of 4) hold the same colours in the
// same byte order; alpha (byte 3 of each pixel) is not compared, because the host's frames
// have it forced to 255 anyway. Stops at the first difference.
bool SameColours(const std::uint8_t *a, const std::uint8_t *b, std::size_t bytes);

// Writes `frame` to `out` (width * height * 4 bytes) as the host sees it: top row first,
// RGBA, alpha 255. One pass: every pixel is read once and written once.
void ToHostPixels(const GlFrame &frame, std::uint8_t *out);

// The identical-frame test on the host's view: true when `frame` published would give the
// same bytes as `published` gave (both of width * height * 4 bytes, as many bytes in both).
// Frames of one shape and order are compared as they are; otherwise `scratch` (as many bytes)
// receives the new frame's host pixels for a row-by-row comparison.
bool SameHostPixels(const GlFrame &frame, const GlFrame &published, std::uint8_t *scratch);

}  // namespace PDRuxalTez
