// Images the tests and fuzz targets build from nothing (no test framework needed).
#pragma once

#include <cstdint>

#include "common/movenagl/image/mgl_image.h"

namespace test_images {

// A new image with a fresh one-frame buffer of the format, bit depth and size; null when the
// buffer cannot be made.
inline MovenaGL::MGLImage *MakeBufferImage(uint32_t format, uint32_t depth, uint32_t width, uint32_t height) {
  auto *image = new MovenaGL::MGLImage();
  MovenaGL::MGLImageBufferInfo info{};
  info.format = format;
  info.depth = depth;
  info.width = width;
  info.height = height;
  if (image->CreateBuffer(&info, 0, 1, 0) != 0) {
    delete image;
    return nullptr;
  }
  return image;
}

}  // namespace test_images
