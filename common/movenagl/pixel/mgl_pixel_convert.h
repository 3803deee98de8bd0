// Pixel formats and format conversion: row kernels that widen every stored depth to the 32-bit
// working pixel and narrow it back, colour-space kernels on working pixels, and the
// rectangle conversion between two image buffers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/movenagl/image/mgl_image_memory.h"

namespace MovenaGL {

// One row: (destination, source, pixel count). Colour-space kernels may work in place.
using MGLPixelRowKernel = void (*)(void *dst, const void *src, std::size_t count);

// Widening (stored -> working).
void mglUnpackPixels8(void *dst, const void *src, std::size_t count);
void mglUnpackPixels16(void *dst, const void *src, std::size_t count);   // 5-6-5
void mglUnpackPixels16A(void *dst, const void *src, std::size_t count);  // 4-4-4-4
void mglUnpackPixels24(void *dst, const void *src, std::size_t count);
void mglUnpackYUYV(void *dst, const void *src, std::size_t count);
void mglUnpackYVYU(void *dst, const void *src, std::size_t count);
void mglUnpackUYVY(void *dst, const void *src, std::size_t count);
// Narrowing (working -> stored).
void mglPackPixels8(void *dst, const void *src, std::size_t count);
void mglPackPixels16(void *dst, const void *src, std::size_t count);
void mglPackPixels16A(void *dst, const void *src, std::size_t count);
void mglPackPixels24(void *dst, const void *src, std::size_t count);
// Colour space (working -> working).
void mglFillAlpha(void *dst, const void *src, std::size_t count);
void mglMultiplyAlpha(void *dst, const void *src, std::size_t count);
void mglDivideAlpha(void *dst, const void *src, std::size_t count);
void mglSwapRedBlue(void *dst, const void *src, std::size_t count);
void mglSwapRedBlueFillAlpha(void *dst, const void *src, std::size_t count);
void mglGrayToRGB(void *dst, const void *src, std::size_t count);
void mglRGBToGray(void *dst, const void *src, std::size_t count);
void mglYUVToRGB(void *dst, const void *src, std::size_t count);
void mglYUVToRGBFillAlpha(void *dst, const void *src, std::size_t count);
void mglRGBToYUV(void *dst, const void *src, std::size_t count);
void mglHSBToRGB(void *dst, const void *src, std::size_t count);
void mglHSBToRGBFillAlpha(void *dst, const void *src, std::size_t count);
void mglRGBToHSB(void *dst, const void *src, std::size_t count);
// floor(16384 / (255 - i)) for i < 255 and 16384 for 255: alpha division by table.
const uint32_t *mglAlphaReciprocalTable();
// n 32-bit pixels.
void mglCopyPixels32(void *dst, const void *src, std::size_t count);
// Every pixel replaced by the palette entry its byte 0 indexes (in place allowed).
void mglExpandPalette(uint32_t *pixels, std::size_t count, const uint32_t *palette);

// The widening kernel of a format and depth (packed YUV by sub-format), or null.
MGLPixelRowKernel mglSelectUnpacker(uint32_t format, uint32_t depth);
// The narrowing kernel of a format and depth, or null.
MGLPixelRowKernel mglSelectPacker(uint32_t format, uint32_t depth);
// The colour-space kernel from source to destination format, or null.
MGLPixelRowKernel mglSelectColorConverter(uint32_t dstFormat, uint32_t srcFormat);

// Copies rect (null: all) of src to (x, y) of dst, converting the format. 0 done, 1 nothing
// left after clipping, 3 a buffer without pixels or unsuitable.
int32_t mglConvertImageBuffer(MGLImageMemory *dst, const MGLImageMemory *src, int32_t x,
                              int32_t y, const MGLRect *rect);
// Relabels RGB <-> BGR and swaps bytes 0 and 2 of 24- and 32-bit pixels. 0 swapped, else 3.
int32_t mglSwapRGBOrder(MGLImageMemory *buffer);

// A stack buffer record over caller pixels (no listeners, no parent, layer count 1).
MGLImageMemory mglMakeImageBuffer(const MGLImageBufferInfo &info, void *pixels,
                                  uint32_t *palette = nullptr);

// Checks that a buffer's description is addressable: pitchPixel holds the depth, pitchLine a
// row, and every byte of the last row lies within 32-bit offsets. False refuses the buffer.
bool mglIsBufferLayoutValid(const MGLImageMemory &buffer);

}  // namespace MovenaGL
