// Colour-plane decorrelation of the lossless image coder: one plane passes unchanged as the
// base and is subtracted (modulo 256) from one or both of the other planes. The 4-bit colour
// operation code (4 x base + mask) selects one of 16 kernels.
#pragma once

#include <cstdint>

namespace OLBIN {

// The part of a coder's block state that the kernels read: n samples per plane, three
// planes one after the other in each buffer. Source and destination must not overlap.
struct PlaneDifferenceBlock {
  uint64_t n;
  const uint8_t *source;
  uint8_t *destination;
};

using PlaneDifferenceKernel = void (*)(const PlaneDifferenceBlock &block);

// Indexed by the colour operation code. Codes with base 0 or mask 0 copy the three planes;
// otherwise the base plane (base - 1) is subtracted from the first other plane (mask bit 0)
// and from the second (mask bit 1), the other planes taken in increasing order.
extern const PlaneDifferenceKernel kPlaneDifferenceKernels[16];

// The kernel of code & 15 applied to the block.
inline void ApplyPlaneDifference(uint32_t code, const PlaneDifferenceBlock &block) {
  kPlaneDifferenceKernels[code & 15](block);
}

}  // namespace OLBIN
