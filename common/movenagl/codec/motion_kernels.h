// Motion compensation of 16 x 16 blocks of 32-bit pixels: a prediction from one reference at
// whole or half pixels, or the average of a second prediction into the block already there.
// Every operation works on each byte of a pixel on its own; averages round down.
#pragma once

#include <cstddef>
#include <cstdint>

namespace OLBIN {

// Half-pixel modes: bit 0 half a pixel across, bit 1 half a pixel down.
inline constexpr uint32_t kHalfPixelAcross = 1;
inline constexpr uint32_t kHalfPixelDown = 2;

// The source is readable for `columns` pixels right of and `rows` lines below its corner
// (both at least 1); reads past them repeat the last readable column or line, so a block at
// a picture's edge never reads outside its reference.
struct MotionSource {
  const uint8_t *pixels;
  ptrdiff_t pitch;
  uint32_t columns;
  uint32_t rows;
};

// Writes (or, for the averaging kernels, averages into) the 16 x 16 destination block.
using MotionKernel = void (*)(uint8_t *destination, ptrdiff_t destinationPitch, const MotionSource &source);

// [swap][mode]: swap 1 exchanges bytes 0 and 2 of the prediction (a reference stored with
// red first).
extern const MotionKernel kPredictionKernels[2][4];
extern const MotionKernel kAveragingKernels[2][4];

// Per byte: (a + b) / 2 rounded down, four bytes at once.
inline uint32_t AverageBytes(uint32_t a, uint32_t b) {
  return ((a >> 1) & 0x7F7F7F7Fu) + ((b >> 1) & 0x7F7F7F7Fu) + (a & b & 0x01010101u);
}

// Exchanges bytes 0 and 2.
inline uint32_t SwapRedBlue(uint32_t p) { return (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16); }

}  // namespace OLBIN
