// Images the renderer tests draw into and read back: a 32-bit ARGB image in memory whose
// pixels are read after a renderer finished (finishing copies the GL pixels back).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/movenagl/image/mgl_image_memory.h"
#include "common/movenagl/image/mgl_smart_image.h"

namespace gltest {

class RendererImage {
 public:
  RendererImage(uint32_t width, uint32_t height, uint32_t argb = 0xFF000000u) {
    MovenaGL::MGLImageBufferInfo info{};
    info.format = MovenaGL::formatARGB;
    info.depth = 32;
    info.width = width;
    info.height = height;
    ok = image.CreateBuffer(&info, 0, 1, 0) == 0;
    if (!ok) return;
    MovenaGL::MGLImageMemory *block = image.GetImageMemory();
    for (uint32_t y = 0; y < height; ++y) {
      for (uint32_t x = 0; x < width; ++x) Row(block, y)[x] = argb;
    }
  }
  ~RendererImage() { image.ReleaseBuffer(); }
  RendererImage(const RendererImage &) = delete;
  RendererImage &operator=(const RendererImage &) = delete;

  // The ARGB word of (x, y), y from the top.
  uint32_t At(uint32_t x, uint32_t y) { return Row(image.GetImageMemory(), y)[x]; }
  void Set(uint32_t x, uint32_t y, uint32_t argb) { Row(image.GetImageMemory(), y)[x] = argb; }

  MovenaGL::MGLSmartImage image;
  bool ok = false;

 private:
  static uint32_t *Row(MovenaGL::MGLImageMemory *block, uint32_t y) {
    return reinterpret_cast<uint32_t *>(block->pixels + static_cast<uint64_t>(y) * block->info.pitchLine);
  }
};

// (r, g, b) of an ARGB word, each within 2 of the expected.
inline ::testing::AssertionResult RendererColourNear(uint32_t actual, uint32_t expectedRGB) {
  for (int shift : {16, 8, 0}) {
    const int a = static_cast<int>((actual >> shift) & 0xFF), e = static_cast<int>((expectedRGB >> shift) & 0xFF);
    if (a - e > 2 || e - a > 2) {
      char text[64];
      std::snprintf(text, sizeof(text), "%06X, expected %06X", actual & 0xFFFFFF, expectedRGB & 0xFFFFFF);
      return ::testing::AssertionFailure() << text;
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace gltest
