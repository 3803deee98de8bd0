#include "media/mgl_gamma_decode_context.h"

#include <cstring>
#include <type_traits>

BSL_IMPLEMENT_RUNTIME_CLASS(OLBIN::MGLGammaDecodeContext, "OLBIN::MGLGammaDecodeContext",
                            OLBIN::MGLAbstractDecodeContext)

namespace OLBIN {

MGLGammaDecodeContext::MGLGammaDecodeContext(MGLDecodeBitStream *bitStream)
    : MGLAbstractDecodeContext(bitStream) {}

MGLGammaDecodeContext::~MGLGammaDecodeContext() = default;

void MGLGammaDecodeContext::BeginGammaBlock() {
  const int32_t bit = bitStream_ != nullptr ? bitStream_->ReadBit() : -1;
  runKind_ = bit == 0 ? 0 : 1;
  runRemaining_ = 0;
}

template <class T>
uint64_t MGLGammaDecodeContext::Decode(T *out, uint64_t count) {
  if (count == 0 || bitStream_ == nullptr) return 0;
  MGLDecodeBitStream &bits = *bitStream_;
  if (runRemaining_ == 0) {
    const int32_t length = bits.ReadGammaCode();
    if (length == 0) return 0;
    runRemaining_ = static_cast<uint64_t>(length);
  }
  uint64_t produced = 0;
  for (;;) {
    const uint64_t n = runRemaining_ < count - produced ? runRemaining_ : count - produced;
    runRemaining_ -= n;
    if (runKind_ == 0) {
      std::memset(out + produced, 0, n * sizeof(T));
      produced += n;
    } else {
      const uint64_t got = bits.ReadSignedGammaValues(out + produced, n);
      produced += got;
      if (got != n) return produced;  // the input has ended
    }
    if (produced == count) break;
    runKind_ ^= 1;
    const int32_t length = bits.ReadGammaCode();
    if (length == 0) return produced;
    runRemaining_ = static_cast<uint64_t>(length);
  }
  if (runRemaining_ == 0) runKind_ ^= 1;  // the next call starts with the next run
  return produced;
}

uint64_t MGLGammaDecodeContext::Read(void *buffer, uint64_t count) {
  return Decode(static_cast<int8_t *>(buffer), count);
}

uint64_t MGLGammaDecodeContext::DecodeGammaWords(int16_t *buffer, uint64_t count) {
  return Decode(buffer, count);
}

}  // namespace OLBIN
