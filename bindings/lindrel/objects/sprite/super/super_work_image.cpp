/*
 * Lets effects reuse their work images from frame to frame, creating a buffer only when format,
 * depth or size differs.
 */
#include "bindings/lindrel/objects/sprite/super/super_work_image.h"

#include "common/movenagl/image/mgl_image.h"

namespace BVSSpriteObjects {

int32_t EnsureWorkImage(MovenaGL::MGLImage &image, uint32_t format, uint32_t depth, uint32_t width, uint32_t height) {
  MovenaGL::MGLImageBufferInfo info = {};
  // An image whose information cannot be read counts as a mismatch and gets a new buffer.
  if (image.GetImageInfo(&info) == 0 && info.format == format && info.depth == depth && info.width == width &&
      info.height == height) {
    return 0;
  }
  MovenaGL::MGLImageBufferInfo wanted = {};
  wanted.format = format;
  wanted.depth = depth;
  wanted.width = width;
  wanted.height = height;
  return image.CreateBuffer(&wanted, 0, 1, 0);
}

}  // namespace BVSSpriteObjects
