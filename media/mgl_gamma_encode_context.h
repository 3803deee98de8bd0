// Encoder of the Gamma coder: each Write codes one complete block of signed bytes (or 16-bit
// values) as a first-kind bit and alternating runs of zeros and of non-zero values.
#pragma once

#include <cstdint>

#include "media/mgl_coding_context.h"

namespace OLBIN {

class MGLGammaEncodeContext : public MGLAbstractEncodeContext {
  BSL_DECLARE_RUNTIME_CLASS(MGLGammaEncodeContext)

 public:
  // Longest run one gamma code of the decoder can carry.
  static constexpr uint64_t kMaxRunLength = 0x7FFFFFFF;

  explicit MGLGammaEncodeContext(MGLEncodeBitStream *bitStream);
  ~MGLGammaEncodeContext() override;

  // One block; values consumed, fewer than count at the first failed write (or at a run too
  // long for the decoder). An empty block is the single bit 0, so that the decoder's
  // BeginGammaBlock stays in step.
  uint64_t Write(const void *buffer, uint64_t count) override;
  uint64_t EncodeGammaBytes(const void *buffer, uint64_t count) { return MGLGammaEncodeContext::Write(buffer, count); }
  uint64_t EncodeGammaWords(const int16_t *buffer, uint64_t count);
  // Flushes the bit stream. 0, or 1 when the output stream failed.
  int32_t Flush() override;

  // The interleaved gamma code of n (below 2: the single bit 0). 0, or 1 on a failed write.
  int32_t WriteGammaCode(uint32_t n) { return bitStream_->WriteGammaCode(n); }

 private:
  template <class T>
  uint64_t Encode(const T *values, uint64_t count);
};

// Bits that EncodeGammaBytes writes for the block, without writing (1 for an empty block).
uint64_t MeasureGammaBytes(const void *buffer, uint64_t count);

}  // namespace OLBIN
