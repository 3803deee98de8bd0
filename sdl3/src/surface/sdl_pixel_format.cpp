/*
 * Describes packed pixel formats in one table and converts pixel rectangles between any two of
 * them. SDL_ConvertPixels validates its arguments, looks up both layouts and works row by row,
 * copying when the formats match. Otherwise ConvertRow takes each pixel apart, passes every
 * component through an 8-bit value and packs the result. Supporting another packed format takes a
 * table row, provided the pixel fits in 32 bits.
 */
#include "sdl3/src/surface/sdl_pixel_format.h"

#include <SDL3/SDL_error.h>

#include <cstring>

namespace sdl3 {
namespace {

struct Entry {
  SDL_PixelFormat format;
  const char *name;
  PixelLayout layout;
};

// Expands to the constant and its spelling, so that a format and its reported name cannot drift
// apart.
#define FORMAT(f) f, #f
// Components as (shift, bits) inside the pixel read as a little-endian integer.
//                                  bytes  shift R, G, B, A      bits R, G, B, A   padding
const Entry kFormats[] = {
    {FORMAT(SDL_PIXELFORMAT_RGB332), {1, {5, 2, 0, 0}, {3, 3, 2, 0}, 0}},
    {FORMAT(SDL_PIXELFORMAT_XRGB4444), {2, {8, 4, 0, 0}, {4, 4, 4, 0}, 0xF000}},
    {FORMAT(SDL_PIXELFORMAT_XBGR4444), {2, {0, 4, 8, 0}, {4, 4, 4, 0}, 0xF000}},
    {FORMAT(SDL_PIXELFORMAT_XRGB1555), {2, {10, 5, 0, 0}, {5, 5, 5, 0}, 0x8000}},
    {FORMAT(SDL_PIXELFORMAT_XBGR1555), {2, {0, 5, 10, 0}, {5, 5, 5, 0}, 0x8000}},
    {FORMAT(SDL_PIXELFORMAT_ARGB4444), {2, {8, 4, 0, 12}, {4, 4, 4, 4}, 0}},
    {FORMAT(SDL_PIXELFORMAT_RGBA4444), {2, {12, 8, 4, 0}, {4, 4, 4, 4}, 0}},
    {FORMAT(SDL_PIXELFORMAT_ABGR4444), {2, {0, 4, 8, 12}, {4, 4, 4, 4}, 0}},
    {FORMAT(SDL_PIXELFORMAT_BGRA4444), {2, {4, 8, 12, 0}, {4, 4, 4, 4}, 0}},
    {FORMAT(SDL_PIXELFORMAT_ARGB1555), {2, {10, 5, 0, 15}, {5, 5, 5, 1}, 0}},
    {FORMAT(SDL_PIXELFORMAT_RGBA5551), {2, {11, 6, 1, 0}, {5, 5, 5, 1}, 0}},
    {FORMAT(SDL_PIXELFORMAT_ABGR1555), {2, {0, 5, 10, 15}, {5, 5, 5, 1}, 0}},
    {FORMAT(SDL_PIXELFORMAT_BGRA5551), {2, {1, 6, 11, 0}, {5, 5, 5, 1}, 0}},
    {FORMAT(SDL_PIXELFORMAT_RGB565), {2, {11, 5, 0, 0}, {5, 6, 5, 0}, 0}},
    {FORMAT(SDL_PIXELFORMAT_BGR565), {2, {0, 5, 11, 0}, {5, 6, 5, 0}, 0}},
    {FORMAT(SDL_PIXELFORMAT_RGB24), {3, {0, 8, 16, 0}, {8, 8, 8, 0}, 0}},
    {FORMAT(SDL_PIXELFORMAT_BGR24), {3, {16, 8, 0, 0}, {8, 8, 8, 0}, 0}},
    {FORMAT(SDL_PIXELFORMAT_XRGB8888), {4, {16, 8, 0, 0}, {8, 8, 8, 0}, 0xFF000000u}},
    {FORMAT(SDL_PIXELFORMAT_RGBX8888), {4, {24, 16, 8, 0}, {8, 8, 8, 0}, 0x000000FFu}},
    {FORMAT(SDL_PIXELFORMAT_XBGR8888), {4, {0, 8, 16, 0}, {8, 8, 8, 0}, 0xFF000000u}},
    {FORMAT(SDL_PIXELFORMAT_BGRX8888), {4, {8, 16, 24, 0}, {8, 8, 8, 0}, 0x000000FFu}},
    {FORMAT(SDL_PIXELFORMAT_ARGB8888), {4, {16, 8, 0, 24}, {8, 8, 8, 8}, 0}},
    {FORMAT(SDL_PIXELFORMAT_RGBA8888), {4, {24, 16, 8, 0}, {8, 8, 8, 8}, 0}},
    {FORMAT(SDL_PIXELFORMAT_ABGR8888), {4, {0, 8, 16, 24}, {8, 8, 8, 8}, 0}},
    {FORMAT(SDL_PIXELFORMAT_BGRA8888), {4, {8, 16, 24, 0}, {8, 8, 8, 8}, 0}},
    {FORMAT(SDL_PIXELFORMAT_XRGB2101010), {4, {20, 10, 0, 0}, {10, 10, 10, 0}, 0xC0000000u}},
    {FORMAT(SDL_PIXELFORMAT_XBGR2101010), {4, {0, 10, 20, 0}, {10, 10, 10, 0}, 0xC0000000u}},
    {FORMAT(SDL_PIXELFORMAT_ARGB2101010), {4, {20, 10, 0, 30}, {10, 10, 10, 2}, 0}},
    {FORMAT(SDL_PIXELFORMAT_ABGR2101010), {4, {0, 10, 20, 30}, {10, 10, 10, 2}, 0}},
};
#undef FORMAT

const Entry *Find(SDL_PixelFormat format) {
  for (const Entry &e : kFormats)
    if (e.format == format) return &e;
  return nullptr;
}

inline Uint32 LoadPixel(const Uint8 *p, int bytes) {
  // Must start at zero, since formats under four bytes fill only the low bytes.
  Uint32 v = 0;
  std::memcpy(&v, p, static_cast<size_t>(bytes));  // little-endian machines only
  return v;
}

inline void StorePixel(Uint8 *p, int bytes, Uint32 v) { std::memcpy(p, &v, static_cast<size_t>(bytes)); }

// A component of `bits` bits widened to 8 by repeating its high bits (31 -> 255, 0 -> 0).
inline Uint32 Widen(Uint32 v, int bits) {
  // Wider components lose their low bits: 10-bit 1023 becomes 255.
  if (bits >= 8) return v >> (bits - 8);
  Uint32 out = v << (8 - bits);
  // Each pass doubles back over the bits filled so far. For 5-bit 17, the shift gives 136, and 136
  // | (136 >> 5) gives 140. `bits` must not be 0, or the loop would never advance.
  for (int have = bits; have < 8; have += bits) out |= out >> have;
  return out & 0xFF;
}

// An 8-bit component narrowed (or widened, for 10-bit components) to `bits` bits.
inline Uint32 Narrow(Uint32 v8, int bits) {
  // Drops low bits without rounding, so 140 returns to 17 at 5 bits, and a component widened from
  // that size survives the round trip.
  if (bits <= 8) return v8 >> (8 - bits);
  // Repeats the high bits at the bottom so that full scale stays full: for 10 bits, 255 gives 1020
  // | 3 = 1023.
  return (v8 << (bits - 8)) | (v8 >> (16 - bits));
}

// Red in RGB565, 0xF800, becomes 0xFFFF0000 in ARGB8888: 31 widens to 255, green and blue stay 0,
// and the missing alpha is filled in.
void ConvertRow(const Uint8 *src, const PixelLayout &s, Uint8 *dst, const PixelLayout &d, int width) {
  for (int x = 0; x < width; ++x, src += s.bytes, dst += d.bytes) {
    const Uint32 in = LoadPixel(src, s.bytes);
    // Padding bits start as ones, and the components are then merged into the remaining zero bits.
    Uint32 out = d.padding;
    for (int c = 0; c < 4; ++c) {
      if (!d.bits[c]) continue;
      Uint32 v8 = 0xFF;  // a missing alpha is opaque
      if (s.bits[c]) v8 = Widen((in >> s.shift[c]) & ((1u << s.bits[c]) - 1), s.bits[c]);
      out |= Narrow(v8, d.bits[c]) << d.shift[c];
    }
    StorePixel(dst, d.bytes, out);
  }
}

}  // namespace

// The result points into the constant table, so it stays valid for the whole run and must not be
// freed.
const PixelLayout *FindPixelLayout(SDL_PixelFormat format) {
  const Entry *e = Find(format);
  return e ? &e->layout : nullptr;
}

}  // namespace sdl3

extern "C" {

const char *SDL_GetPixelFormatName(SDL_PixelFormat format) {
  const sdl3::Entry *e = sdl3::Find(format);
  return e ? e->name : "SDL_PIXELFORMAT_UNKNOWN";
}

bool SDL_ConvertPixels(int width, int height, SDL_PixelFormat src_format, const void *src, int src_pitch,
                       SDL_PixelFormat dst_format, void *dst, int dst_pitch) {
  if (width < 0) return SDL_InvalidParamError("width");
  if (height < 0) return SDL_InvalidParamError("height");
  // An empty rectangle succeeds before the pointers and formats are looked at, so null pixels are
  // fine here.
  if (width == 0 || height == 0) return true;
  if (!src) return SDL_InvalidParamError("src");
  if (!dst) return SDL_InvalidParamError("dst");
  const sdl3::PixelLayout *s = sdl3::FindPixelLayout(src_format);
  const sdl3::PixelLayout *d = sdl3::FindPixelLayout(dst_format);
  if (!s || !d) return SDL_SetError("Unsupported pixel format conversion");
  // Computed in 64 bits because width times bytes can exceed an int.
  const Sint64 src_row = static_cast<Sint64>(width) * s->bytes;
  const Sint64 dst_row = static_cast<Sint64>(width) * d->bytes;
  // This also rejects negative pitches, as the row size is positive by now.
  if (src_pitch < src_row) return SDL_InvalidParamError("src_pitch");
  if (dst_pitch < dst_row) return SDL_InvalidParamError("dst_pitch");
  const auto *in = static_cast<const Uint8 *>(src);
  auto *out = static_cast<Uint8 *>(dst);
  for (int y = 0; y < height; ++y, in += src_pitch, out += dst_pitch) {
    // Equal formats are copied bit for bit, so padding bits keep their source values rather than
    // being set to ones. Only the row's pixels are written; bytes between the row end and the
    // pitch stay untouched.
    if (src_format == dst_format)
      std::memmove(out, in, static_cast<size_t>(src_row));
    else
      sdl3::ConvertRow(in, *s, out, *d, width);
  }
  return true;
}

}  // extern "C"
