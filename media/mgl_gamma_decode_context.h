// Decoder of the Gamma coder: a block of signed bytes or 16-bit values coded as alternating
// runs of zeros and of non-zero values, every length and magnitude an interleaved gamma code.
#pragma once

#include <cstdint>

#include "media/mgl_coding_context.h"

namespace OLBIN {

class MGLGammaDecodeContext : public MGLAbstractDecodeContext {
  BSL_DECLARE_RUNTIME_CLASS(MGLGammaDecodeContext)

 public:
  explicit MGLGammaDecodeContext(MGLDecodeBitStream *bitStream);
  ~MGLGammaDecodeContext() override;

  // Reads the block's first-kind bit (an exhausted input counts as 1) and forgets any
  // unfinished run. Before each block.
  void BeginGammaBlock();

  // Signed bytes of the block; runs carry over between calls. Fewer than count when the
  // input is exhausted (the buffer past them may then hold zeros).
  uint64_t Read(void *buffer, uint64_t count) override;
  uint64_t DecodeGammaBytes(void *buffer, uint64_t count) { return MGLGammaDecodeContext::Read(buffer, count); }
  // The same with 16-bit values.
  uint64_t DecodeGammaWords(int16_t *buffer, uint64_t count);

 protected:
  uint8_t runKind_ = 0;        // 1 while the current run holds non-zero values
  uint64_t runRemaining_ = 0;  // values left in the current run; 0: next length unread

 private:
  // Runs at most this long go through DecodeShortRuns.
  static constexpr uint32_t kShortRun = 8;

  template <class T>
  uint64_t Decode(T *out, uint64_t count);
  template <class T>
  uint64_t DecodeShortRuns(T *out, uint64_t produced, uint64_t count, bool *ended);
};

}  // namespace OLBIN
