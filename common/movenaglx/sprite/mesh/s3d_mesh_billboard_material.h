// The unlit material billboards and letters draw an image with, chosen by render flags.
#pragma once

#include <cstdint>

#include "common/movenagl/image/mgl_image_types.h"

namespace MovenaGL {

class MGLImageObject;
class S3DMaterial;

// From the image's no-shade material set (found, or made and attached to the image): mode by
// flag 0x800 (trimmed and dithered), 0x800000000 (additive), 0x20000000 (vertex alpha), else
// smoothed; letters take the plain mode instead unless flag 0x400 asks for smoothing. Depth
// by flag 0x20000 (no depth buffer) or 0x40000 (tested without writing). place receives where
// the lookup found the image (may be null). Null when no set can be had.
S3DMaterial *S3DMeshBillboardMaterial(MGLImageObject *image, uint64_t renderFlags, bool lettering,
                                      MGLRect *place);

}  // namespace MovenaGL
