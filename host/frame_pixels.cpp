#include "host/frame_pixels.h"

#include <bit>
#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace PDRuxalTez {

namespace {

static_assert(std::endian::native == std::endian::little, "alpha is taken as the top byte of a pixel word");
constexpr std::uint32_t kAlpha = 0xFF000000u;  // byte 3 of a pixel

std::uint32_t LoadPixel(const std::uint8_t *p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

std::uint32_t HostPixel(std::uint32_t v, bool bgra) {
  if (bgra) v = (v & 0x0000FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16);
  return v | kAlpha;
}

// One row to host order; `Bgra` exchanges bytes 0 and 2 of every pixel.
template <bool Bgra>
void RowToHost(const std::uint8_t *from, std::uint8_t *to, std::size_t bytes) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(kAlpha));
  const __m128i green = _mm_set1_epi32(0x0000FF00);
  const __m128i low = _mm_set1_epi32(0x000000FF);
  const auto convert = [&](__m128i p) {
    if constexpr (Bgra) {
      const __m128i red = _mm_and_si128(_mm_srli_epi32(p, 16), low);
      const __m128i blue = _mm_slli_epi32(_mm_and_si128(p, low), 16);
      p = _mm_or_si128(_mm_or_si128(red, blue), _mm_and_si128(p, green));
    }
    return _mm_or_si128(p, alpha);
  };
  // The host reads the frame long after this pass: where the row allows it, stores that go
  // straight to memory leave the cache to the engine and skip reading the old frame in first.
  const bool stream = (reinterpret_cast<std::uintptr_t>(to) & 15) == 0;
  for (; i + 32 <= bytes; i += 32) {
    const auto *src = reinterpret_cast<const __m128i *>(from + i);
    auto *dst = reinterpret_cast<__m128i *>(to + i);
    const __m128i p0 = convert(_mm_loadu_si128(src)), p1 = convert(_mm_loadu_si128(src + 1));
    if (stream) {
      _mm_stream_si128(dst, p0);
      _mm_stream_si128(dst + 1, p1);
    } else {
      _mm_storeu_si128(dst, p0);
      _mm_storeu_si128(dst + 1, p1);
    }
  }
#endif
  for (; i + 4 <= bytes; i += 4) {
    const std::uint32_t v = HostPixel(LoadPixel(from + i), Bgra);
    std::memcpy(to + i, &v, 4);
  }
}

void RowToHost(const std::uint8_t *from, std::uint8_t *to, std::size_t bytes, bool bgra) {
  if (bgra) {
    RowToHost<true>(from, to, bytes);
  } else {
    RowToHost<false>(from, to, bytes);
  }
}

std::size_t RowBytes(const GlFrame &frame) { return static_cast<std::size_t>(frame.width) * 4; }

const std::uint8_t *GlRowOfHostRow(const GlFrame &frame, int k) {
  return frame.pixels + RowBytes(frame) * static_cast<std::size_t>(frame.height - 1 - k);
}

}  // namespace

bool SameColours(const std::uint8_t *a, const std::uint8_t *b, std::size_t bytes) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i colours = _mm_set1_epi32(static_cast<int>(~kAlpha));
  // 64 bytes a step: the differences are gathered before one test, so the loop runs at the
  // speed memory delivers.
  for (; i + 64 <= bytes; i += 64) {
    const auto *pa = reinterpret_cast<const __m128i *>(a + i);
    const auto *pb = reinterpret_cast<const __m128i *>(b + i);
    __m128i d = _mm_xor_si128(_mm_loadu_si128(pa), _mm_loadu_si128(pb));
    d = _mm_or_si128(d, _mm_xor_si128(_mm_loadu_si128(pa + 1), _mm_loadu_si128(pb + 1)));
    d = _mm_or_si128(d, _mm_xor_si128(_mm_loadu_si128(pa + 2), _mm_loadu_si128(pb + 2)));
    d = _mm_or_si128(d, _mm_xor_si128(_mm_loadu_si128(pa + 3), _mm_loadu_si128(pb + 3)));
    d = _mm_and_si128(d, colours);
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(d, _mm_setzero_si128())) != 0xFFFF) return false;
  }
#endif
  for (; i + 4 <= bytes; i += 4) {
    if (((LoadPixel(a + i) ^ LoadPixel(b + i)) & ~kAlpha) != 0) return false;
  }
  return true;
}

void ToHostPixels(const GlFrame &frame, std::uint8_t *out) {
  const std::size_t row = RowBytes(frame);
  for (int k = 0; k < frame.height; ++k) {
    RowToHost(GlRowOfHostRow(frame, k), out + row * static_cast<std::size_t>(k), row, frame.bgra);
  }
#if defined(__SSE2__)
  _mm_sfence();  // the streamed stores are complete before the frame is handed over
#endif
}

bool SameHostPixels(const GlFrame &frame, const GlFrame &published, std::uint8_t *scratch) {
  const std::size_t bytes = RowBytes(frame) * static_cast<std::size_t>(frame.height);
  if (frame.width == published.width && frame.height == published.height && frame.bgra == published.bgra) {
    return SameColours(frame.pixels, published.pixels, bytes);
  }
  // Rows no longer line up, or the byte order changed: compare what the host saw, row by row.
  ToHostPixels(frame, scratch);
  const std::size_t row = RowBytes(published);
  std::vector<std::uint8_t> seen(row);
  for (int k = 0; k < published.height; ++k) {
    RowToHost(GlRowOfHostRow(published, k), seen.data(), row, published.bgra);
    if (std::memcmp(seen.data(), scratch + row * static_cast<std::size_t>(k), row) != 0) return false;
  }
  return true;
}

}  // namespace PDRuxalTez
