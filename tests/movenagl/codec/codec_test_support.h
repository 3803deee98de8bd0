// Helpers of the codec tests: coding one frame into bytes and reading it back, and signals
// and pictures to code.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "media/mgl_decode_bit_stream.h"
#include "media/mgl_encode_bit_stream.h"
#include "tests/media/media_test_support.h"

namespace codec_test {

using media_test::Bytes;

// Runs `write` on a fresh encoding bit stream and returns what reached the output.
inline Bytes Encode(const std::function<int32_t(OLBIN::MGLEncodeBitStream &)> &write, int32_t *result = nullptr) {
  media_test::CollectingStream out;
  OLBIN::MGLEncodeBitStream bits(65536);
  bits.AttachOutputStream(&out);
  const int32_t r = write(bits);
  if (result != nullptr) *result = r;
  return out.bytes;
}

// A decoding bit stream over bytes (kept alive by the returned holder).
struct Decoding {
  explicit Decoding(Bytes data, uint64_t piece = UINT64_MAX) : source(std::move(data), piece), bits(&source, 16384) {}
  media_test::PieceStream source;
  OLBIN::MGLDecodeBitStream bits;
};

inline double SignalToNoise(const std::vector<int16_t> &reference, const std::vector<int16_t> &decoded) {
  double signal = 0.0, noise = 0.0;
  for (size_t i = 0; i < reference.size(); ++i) {
    signal += double(reference[i]) * reference[i];
    const double d = double(reference[i]) - decoded[i];
    noise += d * d;
  }
  return noise == 0.0 ? 200.0 : 10.0 * std::log10(signal / noise);
}

}  // namespace codec_test
