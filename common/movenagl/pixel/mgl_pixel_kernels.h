// Whole-rectangle pixel operations: clipping a copy between two buffers, filling, raw
// copying, the four 32-bit blends, masking, halving, quarter turns and 1-bit coverage.
// 0 done; 1 nothing to do; 3 the buffers do not suit the operation.
#pragma once

#include <cstdint>

#include "common/movenagl/image/mgl_image_memory.h"

namespace MovenaGL {

// Fills the two view records with the clipped destination and source areas.
int32_t mglClipImageBuffers(MGLImageMemory *dstView, MGLImageMemory *srcView,
                            const MGLImageMemory *dst, const MGLImageMemory *src, int32_t x,
                            int32_t y, const MGLRect *rect);
int32_t mglFillImageBuffer(MGLImageMemory *buffer, const void *value, const MGLRect *rect);
int32_t mglCopyImageBuffer(MGLImageMemory *dst, const MGLImageMemory *src, int32_t x, int32_t y,
                           const MGLRect *rect);
int32_t mglBlendImageBuffer(MGLImageMemory *dst, const MGLImageMemory *src, int32_t x, int32_t y,
                            const MGLRect *rect);
int32_t mglBlendBackImageBuffer(MGLImageMemory *dst, const MGLImageMemory *src, int32_t x,
                                int32_t y, const MGLRect *rect);
int32_t mglAdditionalBlendImageBuffer(MGLImageMemory *dst, const MGLImageMemory *src, int32_t x,
                                      int32_t y, const MGLRect *rect);
int32_t mglMultiplierBlendImageBuffer(MGLImageMemory *dst, const MGLImageMemory *src, int32_t x,
                                      int32_t y, const MGLRect *rect);
int32_t mglMultiplyMaskImageBuffer(MGLImageMemory *dst, const MGLImageMemory *mask, int32_t x,
                                   int32_t y, const MGLRect *rect);
int32_t mglEnlargeHalfImageBuffer(MGLImageMemory *dst, const MGLImageMemory *src);
int32_t mglOrthogonalRotateImageBuffer(MGLImageMemory *dst, const MGLImageMemory *src,
                                       int32_t angle);
int32_t mglMakeCoverageImageBuffer(MGLImageMemory *dst, const MGLImageMemory *src);

}  // namespace MovenaGL
