#include "media/plane_difference.h"

#include <cstring>

namespace OLBIN {

namespace {

void CopyPlanes(const PlaneDifferenceBlock &block) {
  if (block.n == 0) return;
  std::memcpy(block.destination, block.source, 3 * block.n);
}

// One branch-free pass: the base plane is kept, the planes of the mask get the base
// subtracted, the remaining plane is copied.
template <uint32_t Base, uint32_t Mask>
void DifferencePlanes(const PlaneDifferenceBlock &block) {
  constexpr uint32_t first = Base == 0 ? 1 : 0;
  constexpr uint32_t second = Base == 2 ? 1 : 2;
  const uint64_t n = block.n;
  const uint8_t *base = block.source + Base * n;
  const uint8_t *a = block.source + first * n;
  const uint8_t *b = block.source + second * n;
  uint8_t *outBase = block.destination + Base * n;
  uint8_t *outA = block.destination + first * n;
  uint8_t *outB = block.destination + second * n;
  for (uint64_t i = 0; i < n; ++i) {
    const uint8_t v = base[i];
    outBase[i] = v;
    outA[i] = (Mask & 1) ? static_cast<uint8_t>(a[i] - v) : a[i];
    outB[i] = (Mask & 2) ? static_cast<uint8_t>(b[i] - v) : b[i];
  }
}

}  // namespace

const PlaneDifferenceKernel kPlaneDifferenceKernels[16] = {
    CopyPlanes, CopyPlanes,                CopyPlanes,                CopyPlanes,
    CopyPlanes, DifferencePlanes<0, 1>,    DifferencePlanes<0, 2>,    DifferencePlanes<0, 3>,
    CopyPlanes, DifferencePlanes<1, 1>,    DifferencePlanes<1, 2>,    DifferencePlanes<1, 3>,
    CopyPlanes, DifferencePlanes<2, 1>,    DifferencePlanes<2, 2>,    DifferencePlanes<2, 3>,
};

}  // namespace OLBIN
