/*
 * Predicts a block from a reference, clamping coordinates to the readable area. One template holds
 * the loop; its parameters settle interpolation, byte swap and averaging at compile time, and
 * callers pick an instance through the two tables.
 */
#include "common/movenagl/codec/motion_kernels.h"

#include <cstring>

namespace OLBIN {

namespace {

inline uint32_t Load(const uint8_t *p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

inline void Store(uint8_t *p, uint32_t v) { std::memcpy(p, &v, 4); }

template <uint32_t Mode, bool Swap, bool Average>
void Kernel(uint8_t *destination, ptrdiff_t destinationPitch, const MotionSource &source) {
  // A count of 0 would wrap to the largest uint32_t and disable the clamping.
  const uint32_t lastColumn = source.columns - 1;
  const uint32_t lastRow = source.rows - 1;
  for (uint32_t y = 0; y < 16; ++y) {
    const uint8_t *row = source.pixels + source.pitch * static_cast<ptrdiff_t>(y < lastRow ? y : lastRow);
    // With 16 rows, y = 15 gives below = 15: the last line is averaged with itself and stays
    // unchanged.
    const uint32_t below = y + 1 <= lastRow ? y + 1 : lastRow;
    const uint8_t *next = source.pixels + source.pitch * static_cast<ptrdiff_t>(below);
    uint8_t *out = destination + destinationPitch * static_cast<ptrdiff_t>(y);
    for (uint32_t x = 0; x < 16; ++x) {
      const uint32_t cx = x < lastColumn ? x : lastColumn;
      uint32_t p = Load(row + 4 * cx);
      if constexpr (Mode != 0) {
        const uint32_t rx = x + 1 <= lastColumn ? x + 1 : lastColumn;
        if constexpr (Mode == kHalfPixelAcross) {
          p = AverageBytes(p, Load(row + 4 * rx));
        } else if constexpr (Mode == kHalfPixelDown) {
          p = AverageBytes(p, Load(next + 4 * cx));
        } else {
          // Rounding down twice makes the result differ from a four-way mean: columns (1, 2) and
          // (2, 3) give 1 and 2, then 1, not 8 / 4 = 2.
          p = AverageBytes(AverageBytes(p, Load(next + 4 * cx)), AverageBytes(Load(row + 4 * rx), Load(next + 4 * rx)));
        }
      }
      // The swap must precede the averaging, which would otherwise exchange the destination's
      // bytes too.
      if constexpr (Swap) p = SwapRedBlue(p);
      if constexpr (Average) p = AverageBytes(Load(out + 4 * x), p);
      Store(out + 4 * x, p);
    }
  }
}

}  // namespace

const MotionKernel kPredictionKernels[2][4] = {
    {Kernel<0, false, false>, Kernel<1, false, false>, Kernel<2, false, false>, Kernel<3, false, false>},
    {Kernel<0, true, false>, Kernel<1, true, false>, Kernel<2, true, false>, Kernel<3, true, false>},
};

const MotionKernel kAveragingKernels[2][4] = {
    {Kernel<0, false, true>, Kernel<1, false, true>, Kernel<2, false, true>, Kernel<3, false, true>},
    {Kernel<0, true, true>, Kernel<1, true, true>, Kernel<2, true, true>, Kernel<3, true, true>},
};

}  // namespace OLBIN
