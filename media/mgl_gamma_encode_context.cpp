/*
 * Splits a block into maximal runs of zeros and of non-zero values, and writes a first-kind bit
 * followed by each run's length. Only non-zero runs carry values, each as a sign bit and a
 * gamma-coded magnitude. The byte and 16-bit entry points share one template, and the measuring
 * function repeats the same run split to count bits without a stream.
 */
#include "media/mgl_gamma_encode_context.h"

#include <type_traits>

BSL_IMPLEMENT_RUNTIME_CLASS(OLBIN::MGLGammaEncodeContext, "MGLGammaEncodeContext",
                            OLBIN::MGLAbstractEncodeContext)

namespace OLBIN {

namespace {

// Bits of the gamma code of a length of any size.
uint64_t GammaLength(uint64_t n) {
  // From 256 up, a steps through 1, 3, 7 and so on, adding two bits per doubling: 256 stops at 511
  // after eight steps, giving 17 bits.
  if (n < 256) return GammaCodeLength(static_cast<uint32_t>(n));
  uint64_t a = 1;
  uint64_t bits = 1;
  while (a < n) {
    a = 2 * a + 1;
    bits += 2;
  }
  return bits;
}

}  // namespace

MGLGammaEncodeContext::MGLGammaEncodeContext(MGLEncodeBitStream *bitStream)
    : MGLAbstractEncodeContext(bitStream) {}

MGLGammaEncodeContext::~MGLGammaEncodeContext() = default;

template <class T>
uint64_t MGLGammaEncodeContext::Encode(const T *values, uint64_t count) {
  using Unsigned = std::make_unsigned_t<T>;
  if (bitStream_ == nullptr) return 0;
  MGLEncodeBitStream &bits = *bitStream_;
  if (count == 0) {
    bits.WriteBits(0, 1);
    return 0;
  }
  if (bits.WriteBits(values[0] != 0 ? 0x80000000u : 0, 1) != 0) return 0;
  uint64_t i = 0;
  while (i < count) {
    const bool nonZero = values[i] != 0;
    uint64_t end = i + 1;
    while (end < count && (values[end] != 0) == nonZero) ++end;
    // Tested before the length goes out, so the cast below cannot truncate it; earlier runs are
    // already in the stream.
    if (end - i > kMaxRunLength) return i;
    if (bits.WriteGammaCode(static_cast<uint32_t>(end - i)) != 0) return i;
    // A zero run is complete with its length, and the next run's kind follows from alternation.
    if (!nonZero) {
      i = end;
      continue;
    }
    for (; i < end; ++i) {
      const T v = values[i];
      // The magnitude of the most negative value is one past the type's maximum.
      const auto magnitude = static_cast<Unsigned>(v < 0 ? 0u - static_cast<Unsigned>(v) : static_cast<Unsigned>(v));
      if (bits.WriteBits(v < 0 ? 0x80000000u : 0, 1) != 0 || bits.WriteGammaCode(magnitude) != 0) return i;
    }
  }
  return count;
}

uint64_t MGLGammaEncodeContext::Write(const void *buffer, uint64_t count) {
  return Encode(static_cast<const int8_t *>(buffer), count);
}

uint64_t MGLGammaEncodeContext::EncodeGammaWords(const int16_t *buffer, uint64_t count) {
  return Encode(buffer, count);
}

// A missing stream reports 1, like a failed flush.
int32_t MGLGammaEncodeContext::Flush() { return bitStream_ != nullptr ? bitStream_->FlushBits() : 1; }

// For the bytes 0, 0, 5: 1 + 3 for the zero run, 1 for the next length, 1 + 5 for the value, 11
// bits in all.
uint64_t MeasureGammaBytes(const void *buffer, uint64_t count) {
  const auto *values = static_cast<const int8_t *>(buffer);
  uint64_t bits = 1;
  uint64_t i = 0;
  while (i < count) {
    const bool nonZero = values[i] != 0;
    uint64_t end = i + 1;
    while (end < count && (values[end] != 0) == nonZero) ++end;
    bits += GammaLength(end - i);
    if (nonZero) {
      for (; i < end; ++i) {
        const int32_t v = values[i];
        bits += 1 + GammaCodeLength(static_cast<uint32_t>(v < 0 ? -v : v));
      }
    }
    i = end;
  }
  return bits;
}

}  // namespace OLBIN
