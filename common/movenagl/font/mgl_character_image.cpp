/*
 * Renders one glyph into a 32-bit image by asking the font for its size, then for its coverage
 * bytes, and scaling the four channels of argb by each byte. Font failures pass their own code on,
 * a null argument gives 3, and a refused size or a failing image gives 1.
 */
#include <cstdint>
#include <vector>

#include "common/movenagl/font/mgl_font.h"
#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/image/mgl_image_types.h"

namespace MovenaGL {

uint32_t mglCreateCharacterImage(MGLFontObject *font, MGLImageObject *image,
                                 MGLGlyphMetrics *metrics, uint32_t code, uint32_t argb) {
  if (font == nullptr || image == nullptr || metrics == nullptr) return 3;
  if (const int32_t result = font->GetMetrics(nullptr, 0, *metrics, code); result != 0) {
    return static_cast<uint32_t>(result);
  }
  const int64_t width = metrics->words[MGLGlyphMetrics::kWidth];
  const int64_t height = metrics->words[MGLGlyphMetrics::kHeight];
  // Sizes come from the face: negative or absurd ones make no image.
  if (width < 0 || height < 0 || width * height > (int64_t{1} << 28)) return 1;
  // The first GetMetrics call had no buffer and gave the size; this buffer is packed, one byte a
  // pixel and width bytes a row, unlike the image rows, which step by the locked pitch.
  std::vector<uint8_t> coverage(static_cast<size_t>(width * height), 0);
  if (const int32_t result = font->GetMetrics(coverage.data(), coverage.size(), *metrics, code);
      result != 0) {
    return static_cast<uint32_t>(result);
  }
  MGLImageBufferInfo info{};
  info.format = formatARGB;
  info.depth = 32;
  info.width = static_cast<uint32_t>(width);
  info.height = static_cast<uint32_t>(height);
  if (image->CreateBuffer(&info, 0, 1, 0) != 0) return 1;
  if (width == 0 || height == 0) return 0;
  MGLImageBufferInfo locked{};
  auto *pixels = static_cast<uint8_t *>(image->LockBuffer(&locked, lockWrite, nullptr));
  if (pixels == nullptr) return 1;
  for (int64_t y = 0; y < height; ++y) {
    auto *row = reinterpret_cast<uint32_t *>(pixels + y * locked.pitchLine);
    for (int64_t x = 0; x < width; ++x) {
      // Adding 1 lets full coverage keep the colour exactly: 255 becomes 256, and (255 * 256) >> 8
      // is 255. Coverage 127 halves a channel of 128 to 64, and coverage 0 gives 0.
      const uint32_t weight = uint32_t{coverage[static_cast<size_t>(y * width + x)]} + 1;
      uint32_t pixel = 0;
      for (int shift = 0; shift < 32; shift += 8) {
        pixel |= ((((argb >> shift) & 0xFF) * weight) >> 8) << shift;
      }
      row[x] = pixel;
    }
  }
  image->UnlockBuffer(lockWrite);
  return 0;
}

}  // namespace MovenaGL
