#pragma once

#include <cstdint>

namespace MovenaGL {
class MGLImage;
}

namespace BVSSpriteObjects {

// Makes the image's buffer the wanted shape unless it already is (the super sprite's effects
// keep their work images across frames); the buffer creation's answer, 0 when nothing changed.
int32_t EnsureWorkImage(MovenaGL::MGLImage &image, uint32_t format, uint32_t depth, uint32_t width, uint32_t height);

}  // namespace BVSSpriteObjects
