// Pictures stored as differences: adding a difference picture to a decoded frame and forming
// one by subtraction, byte by byte modulo 256.
#include <cstdint>

#include "common/movenagl/codec/mgl_image_decoder.h"
#include "common/movenagl/image/mgl_image_memory.h"
#include "common/movenagl/pixel/mgl_pixel_kernels.h"

namespace OLBIN {

namespace {

// Both directions share this loop, and the result replaces the destination's pixels. Null pictures
// and pixels of two bytes or fewer give 3.
template <bool Add>
int32_t Combine(MovenaGL::MGLImageMemory *destination, const MovenaGL::MGLImageMemory *source, int32_t x, int32_t y,
                const MovenaGL::MGLRect *rect) {
  if (destination == nullptr || source == nullptr) return 3;
  if (destination->info.pitchPixel <= 2 || source->info.pitchPixel <= 2) return 3;
  MovenaGL::MGLImageMemory d, s;
  // d and s become views of the clipped area, so the loops below use the size of d for both.
  if (const int32_t clipped = MovenaGL::mglClipImageBuffers(&d, &s, destination, source, x, y, rect); clipped != 0) {
    return clipped;
  }
  // The fourth byte takes part only when both pictures have one; otherwise the destination's stays
  // as it was.
  const uint32_t bytes = d.info.pitchPixel == 4 && s.info.pitchPixel == 4 ? 4 : 3;
  for (uint32_t row = 0; row < d.info.height; ++row) {
    uint8_t *dp = d.pixels + static_cast<int64_t>(row) * d.info.pitchLine;
    const uint8_t *sp = s.pixels + static_cast<int64_t>(row) * s.info.pitchLine;
    for (uint32_t column = 0; column < d.info.width; ++column, dp += d.info.pitchPixel, sp += s.info.pitchPixel) {
      // Wrapping makes the two operations exact inverses: 44 - 100 is stored as 200, and 200 + 100
      // gives 44 again.
      for (uint32_t k = 0; k < bytes; ++k) dp[k] = static_cast<uint8_t>(Add ? dp[k] + sp[k] : dp[k] - sp[k]);
    }
  }
  return 0;
}

}  // namespace

int32_t AddImageBuffer(MovenaGL::MGLImageMemory *destination, const MovenaGL::MGLImageMemory *source, int32_t x, int32_t y,
                       const MovenaGL::MGLRect *rect) {
  return Combine<true>(destination, source, x, y, rect);
}

// The destination is the picture subtracted from; it ends up holding the difference.
int32_t SubtractImageBuffer(MovenaGL::MGLImageMemory *destination, const MovenaGL::MGLImageMemory *source, int32_t x,
                            int32_t y, const MovenaGL::MGLRect *rect) {
  return Combine<false>(destination, source, x, y, rect);
}

}  // namespace OLBIN
