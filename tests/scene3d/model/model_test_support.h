// Shared pieces of the model-data tests: images with known pixels and ones that report their
// own destruction.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "common/movenagl/image/mgl_smart_image.h"
#include "tests/support/system_locks_hold.h"

namespace model_test {

class ModelTest : public ::testing::Test {
 private:
  RuxalTest::SystemLocksHold locks_;
};

// A 32-bit image filled with one colour (0xAARRGGBB).
inline MovenaGL::MGLSmartImage *MakeImage(MovenaGL::MGLSmartImage *image, uint32_t width, uint32_t height,
                                          uint32_t colour) {
  MovenaGL::MGLImageBufferInfo info{};
  info.format = MovenaGL::formatARGB;
  info.depth = 32;
  info.width = width;
  info.height = height;
  EXPECT_EQ(image->CreateBuffer(&info, 0, 1, 0), 0);
  MovenaGL::MGLImageBufferInfo locked{};
  auto *pixels = static_cast<uint8_t *>(image->LockBuffer(&locked, MovenaGL::lockWrite, nullptr));
  EXPECT_NE(pixels, nullptr);
  if (pixels == nullptr) return image;
  for (uint32_t y = 0; y < height; ++y) {
    auto *row = reinterpret_cast<uint32_t *>(pixels + static_cast<int64_t>(y) * locked.pitchLine);
    for (uint32_t x = 0; x < width; ++x) row[x] = colour;
  }
  image->UnlockBuffer(MovenaGL::lockWrite);
  return image;
}

// Every pixel of a 32-bit image, row by row.
inline std::vector<uint32_t> PixelsOf(MovenaGL::MGLImageObject *image) {
  if (image == nullptr) return {};  // a texture that failed to read fails the comparison, not the run
  MovenaGL::MGLImageBufferInfo info{};
  auto *pixels = static_cast<uint8_t *>(image->LockBuffer(&info, MovenaGL::lockRead, nullptr));
  std::vector<uint32_t> out;
  if (pixels == nullptr) return out;
  for (uint32_t y = 0; y < info.height; ++y) {
    auto *row = reinterpret_cast<const uint32_t *>(pixels + static_cast<int64_t>(y) * info.pitchLine);
    out.insert(out.end(), row, row + info.width);
  }
  image->UnlockBuffer(MovenaGL::lockRead);
  return out;
}

// An image that counts its destructions.
class CountedImage : public MovenaGL::MGLSmartImage {
 public:
  explicit CountedImage(int *deaths) : deaths_(deaths) {}
  ~CountedImage() override { ++*deaths_; }

 private:
  int *deaths_;
};

}  // namespace model_test
