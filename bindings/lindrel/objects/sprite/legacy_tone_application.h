// Rewrites an image's pixels in place through a tone record: grey or luma-chroma before the
// tables, the back conversion and the alpha product after them.
#pragma once

#include <cstdint>

namespace MovenaGL {
class MGLImageObject;
}

namespace BVSSpriteObjects {

struct LegacyToneState;

// 0 done or nothing to do, 1 the buffer could not be locked, 3 not a 32-bit RGB image. The
// alpha byte is mapped only when bit 0 of useAlpha is set and the image's format has alpha.
int32_t ApplyLegacyTone(MovenaGL::MGLImageObject *image, const LegacyToneState &state, int32_t useAlpha);

}  // namespace BVSSpriteObjects
