// Images and golden comparisons shared by the filter and widget tests: a gradient picture, a
// grey mask, pixel reads and the golden PNG check (RUXAL_WRITE_WIDGET_GOLDEN=1 rewrites the
// goldens from what the code draws).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "sprite/sprite_test_support.h"
#include "tests/support/golden_png.h"

namespace widget_test {

// A 32-bit premultiplied image whose pixel (x, y) the function gives as BGRA bytes.
template <class PixelFn>
MovenaGL::MGLImage *MakePatternImage(uint32_t width, uint32_t height, PixelFn pixel) {
  MovenaGL::MGLImage *image = test_images::MakeBufferImage(MovenaGL::formatARGB, 32, width, height);
  if (image == nullptr) return nullptr;
  MovenaGL::MGLImageBufferInfo locked{};
  auto *pixels = static_cast<uint8_t *>(image->LockBuffer(&locked, MovenaGL::lockWrite, nullptr));
  for (uint32_t y = 0; pixels != nullptr && y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) pixel(x, y, pixels + int64_t{locked.pitchLine} * y + 4 * x);
  }
  image->UnlockBuffer(MovenaGL::lockWrite);
  return image;
}

// An 8-bit grey image whose value at (x, y) the function gives.
template <class ValueFn>
MovenaGL::MGLImage *MakeGreyImage(uint32_t width, uint32_t height, ValueFn value) {
  MovenaGL::MGLImage *image = test_images::MakeBufferImage(MovenaGL::formatGray, 8, width, height);
  if (image == nullptr) return nullptr;
  MovenaGL::MGLImageBufferInfo locked{};
  auto *pixels = static_cast<uint8_t *>(image->LockBuffer(&locked, MovenaGL::lockWrite, nullptr));
  for (uint32_t y = 0; pixels != nullptr && y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) pixels[int64_t{locked.pitchLine} * y + x] = value(x, y);
  }
  image->UnlockBuffer(MovenaGL::lockWrite);
  return image;
}

// The image's pixels as BGRA words (0xAARRGGBB), rows top first; empty when unreadable.
inline std::vector<uint32_t> ReadPixels(MovenaGL::MGLImageObject *image) {
  MovenaGL::MGLImageBufferInfo info{};
  auto *pixels = static_cast<const uint8_t *>(image->LockBuffer(&info, MovenaGL::lockRead, nullptr));
  if (pixels == nullptr) return {};
  std::vector<uint32_t> out(size_t{info.width} * info.height);
  for (uint32_t y = 0; y < info.height; ++y) {
    const uint8_t *row = pixels + int64_t{info.pitchLine} * y;
    for (uint32_t x = 0; x < info.width; ++x) {
      const uint8_t *p = row + 4 * x;
      out[size_t{y} * info.width + x] = uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
    }
  }
  image->UnlockBuffer(MovenaGL::lockRead);
  return out;
}

// Every channel within 1.
inline bool NearARGB(uint32_t got, uint32_t want) {
  for (int shift = 0; shift < 32; shift += 8) {
    if (std::abs(static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF)) > 1) return false;
  }
  return true;
}

inline MovenaGL::MGLImageBufferInfo InfoOf(MovenaGL::MGLImageObject *image) {
  MovenaGL::MGLImageBufferInfo info{};
  if (image == nullptr || image->GetImageInfo(&info) != 0) return MovenaGL::MGLImageBufferInfo{};
  return info;
}

// Every channel of the image within 1 of the golden PNG tests/fixtures/images/widget/<name>.
inline void ExpectMatchesGolden(MovenaGL::MGLImageObject *image, const std::string &name) {
  const MovenaGL::MGLImageBufferInfo info = InfoOf(image);
  ASSERT_NE(info.width, 0u) << name;
  const std::vector<uint32_t> got = ReadPixels(image);
  const std::string path = std::string(RUXAL_FIXTURE_DIR) + "/images/widget/" + name;
  if (golden_png::RewriteRequested("RUXAL_WRITE_WIDGET_GOLDEN")) {
    ASSERT_TRUE(golden_png::WriteARGB(path, info.width, info.height, got)) << path;
  }
  const std::vector<uint32_t> want = golden_png::ReadARGB(path, info.width, info.height);
  ASSERT_EQ(want.size(), got.size()) << path;
  int worst = 0;
  size_t worstAt = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    for (int shift = 0; shift < 32; shift += 8) {
      const int d = std::abs(static_cast<int>((got[i] >> shift) & 0xFF) - static_cast<int>((want[i] >> shift) & 0xFF));
      if (d > worst) {
        worst = d;
        worstAt = i;
      }
    }
  }
  EXPECT_LE(worst, 1) << name << ": pixel " << worstAt % info.width << "," << worstAt / info.width;
}

}  // namespace widget_test
