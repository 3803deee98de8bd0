// Reconstruction of one lossless block from its decoded bytes: the scan order put back, the
// colour planes' sums with their base plane, and the running sums along rows and down columns
// that carry on from the blocks to the left and above. The SSE2 form fuses these into one pass
// per plane; the scalar form is kept for the tests and for builds without SSE2, and both leave
// the same bytes in the block and in the edges.
#pragma once

#include <cstddef>
#include <cstdint>

namespace OLBIN {

struct LosslessBlockView {
  uint8_t *block;              // planes x side x side bytes, reconstructed
  const uint8_t *decoded;      // planes x side x side bytes as the coder gave them
  uint8_t *left;               // planes x side: each row's last running sum, carried to the right
  uint8_t *top;                // this block's column of the top row of plane 0 (side bytes)
  size_t topStride;            // from one plane's top row to the next
  const uint32_t *scanOrders;  // 4 x planes x side x side
  uint32_t planes;
  uint32_t side;
};

void ReconstructLosslessBlock(const LosslessBlockView &view, uint32_t operation);
void ReconstructLosslessBlockScalar(const LosslessBlockView &view, uint32_t operation);

}  // namespace OLBIN
