// The information record the image tests create their images from.
#pragma once

#include <cstdint>

#include "common/movenagl/image/mgl_image_types.h"

namespace movenagl_test {

inline MovenaGL::MGLImageBufferInfo Info(uint32_t format, uint32_t depth, uint32_t width, uint32_t height) {
  MovenaGL::MGLImageBufferInfo info{};
  info.format = format;
  info.depth = depth;
  info.width = width;
  info.height = height;
  return info;
}

}  // namespace movenagl_test
