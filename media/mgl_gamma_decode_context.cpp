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

// Runs of a few values between runs of a few zeros (a picture's scales, mostly one of each):
// each run's length and values straight from a cursor kept in locals, with no call per run.
// It starts at a run whose length has been read and stops at a longer run, at a value its
// window does not hold, or once at most kShortRun values are wanted, with run kind and run
// remaining as the general loop expects them at its head. Values are still wanted after every
// run it takes, so it reads the next length as that loop would. A zero run is one fixed store
// of kShortRun zeros: the ones past the run lie within count and are written again by what
// follows (only when the input ends first do they stay, past the count returned). *ended when
// the input ran out in a length.
template <class T>
uint64_t MGLGammaDecodeContext::DecodeShortRuns(T *out, uint64_t produced, uint64_t count, bool *ended) {
  MGLDecodeBitStream &bits = *bitStream_;
  MGLDecodeBitStream::Cursor cursor = bits.Borrow();
  while (runRemaining_ <= kShortRun && count - produced > kShortRun) {
    const auto n = static_cast<uint32_t>(runRemaining_);
    if (runKind_ == 0) {
      std::memset(out + produced, 0, kShortRun * sizeof(T));
      produced += n;
    } else {
      for (uint32_t i = 0; i < n; ++i) {
        uint32_t held;
        const uint64_t window = bits.PeekWindow(cursor, &held);
        const SignedGammaTableEntry small = kSignedGammaTable[window >> 54];
        if (small.length - 1u >= held) [[unlikely]] {
          // A larger magnitude, or the input's end: the general loop takes the rest of the run.
          runRemaining_ = n - i;
          bits.Return(cursor);
          return produced;
        }
        out[produced++] = static_cast<T>(small.value);
        MGLDecodeBitStream::Skip(cursor, small.length);
      }
    }
    // Values are still wanted, so the next run's length is read, as the general loop does.
    runKind_ ^= 1;
    uint32_t held;
    const uint64_t window = bits.PeekWindow(cursor, &held);
    uint32_t used;
    int32_t length = MGLDecodeBitStream::GammaAtTop(window, held, &used);
    if (length > 0) [[likely]] {
      MGLDecodeBitStream::Skip(cursor, used);
    } else {
      bits.Return(cursor);
      length = bits.ReadGammaCode();
      cursor = bits.Borrow();
      if (length == 0) {
        runRemaining_ = 0;
        *ended = true;
        break;
      }
    }
    runRemaining_ = static_cast<uint64_t>(length);
  }
  bits.Return(cursor);
  return produced;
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
    if (runRemaining_ <= kShortRun && count - produced > kShortRun) {
      bool ended = false;
      produced = DecodeShortRuns(out, produced, count, &ended);
      if (ended) return produced;
    }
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
