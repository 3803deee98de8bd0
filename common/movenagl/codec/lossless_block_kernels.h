// The lossless decoder's block kernels: reconstruction of one block from its decoded bytes
// (the scan order put back, the colour planes' sums with their base plane, and the running
// sums along rows and down columns that carry on from the blocks to the left and above), and
// the interleaving of a block's planes into 32-bit pixels. The SSE2 forms fuse the sums into
// one pass per plane; the scalar forms are kept for the tests and for builds without SSE2, and
// both leave the same bytes in the block, the edges and the pixels.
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

// Writes `count` 4-byte pixels, byte k of pixel i from plane k's byte i (the restore of a
// block into a 32-bit buffer).
void InterleavePlanes4(const uint8_t *const planes[4], uint32_t count, uint8_t *out);
void InterleavePlanes4Scalar(const uint8_t *const planes[4], uint32_t count, uint8_t *out);
// The same for a whole 8 x 8 block whose planes hold 64 bytes each, row by row: row y of the
// pixels goes to out + y x pitch. Two rows are one vector of each plane, so a block takes four
// steps and no call per row.
void InterleaveBlock8Planes4(const uint8_t *const planes[4], uint8_t *out, ptrdiff_t pitch);
void InterleaveBlock8Planes4Scalar(const uint8_t *const planes[4], uint8_t *out, ptrdiff_t pitch);

}  // namespace OLBIN
