// Whole-buffer filters on 32-bit premultiplied pixels: tone curves, a background colour put
// behind, scaling by an 8-bit alpha channel, a weighted channel mix, and the Gaussian blur.
#pragma once

#include <cstdint>

#include "common/movenagl/image/mgl_image_memory.h"

namespace MovenaGL {

enum MGLToneType : uint32_t {
  toneBrightness = 0,
  toneMultiple = 1,
  toneAdditional = 2,
  toneOffsetMultiple = 3,
  toneGamma = 4,
};

int32_t mglMakeToneFilter(uint8_t table[256], int32_t value, uint32_t type);
// Null tables leave their channel alone. 1 for a buffer that is not 32-bit with pitchPixel 4
// or an area outside it.
int32_t mglApplyToneImageFilter(MGLImageMemory *buffer, const MGLRect *area, const uint8_t *red,
                                const uint8_t *green, const uint8_t *blue, const uint8_t *alpha);
int32_t mglBlendImageBackgroundColor(MGLImageMemory *buffer, const uint32_t *argb);
int32_t mglBlendWithAlphaChannel(MGLImageMemory *dst, const MGLImageMemory *alpha,
                                 int32_t coefficient, int32_t intercept, int32_t x, int32_t y,
                                 const MGLRect *area);
int32_t mglPutImageMAddChannelTo(MGLImageMemory *dst, uint32_t channel, const MGLImageMemory *src,
                                 const uint32_t *weights, int32_t x, int32_t y, const MGLRect *area);
// Blurs src into dst through work (horizontal pass into work, then vertical into dst).
// -1 when a buffer's pitchPixel is not 4; 3 when their sizes differ.
int32_t mglGaussianBlur(MGLImageMemory *dst, const MGLImageMemory *src, MGLImageMemory *work,
                        int32_t radius, float deviation);

}  // namespace MovenaGL
