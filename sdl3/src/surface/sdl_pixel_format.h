// Where each component sits in a pixel of the formats the layer converts.
#pragma once

#include <SDL3/SDL_pixels.h>

namespace sdl3 {

struct PixelLayout {
  int bytes;                 // per pixel; the pixel is read as a little-endian integer
  int shift[4];              // R, G, B, A
  int bits[4];               // 0 for a missing component (alpha of X formats)
  Uint32 padding;            // bits that belong to no component (filled with ones)
};

// Null for formats the layer does not convert.
const PixelLayout *FindPixelLayout(SDL_PixelFormat format);

}  // namespace sdl3
