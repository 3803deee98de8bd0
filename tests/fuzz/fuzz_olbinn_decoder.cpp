// fuzz-libs: ruxal_media ruxal_system ruxal_base
// The OLBINN decoder on arbitrary code, or, when the first byte is odd, the rest as plain bytes
// through the encoder (bits 1 and 2 of the first byte pick the phrase flags) and back. Output per
// input is bounded: arbitrary code decodes to endless output, and a short input already reaches
// every model state; the round trip codes the first 256 bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "media/mgl_olbinn_decode_context.h"
#include "media/mgl_olbinn_encode_context.h"
#include "tests/fuzz/fuzz_coders.h"

namespace {

constexpr size_t kMaxInput = 4096;
constexpr size_t kMaxOutput = 4096;
// The encoder searches its history for every phrase: the round trip takes the first bytes only.
constexpr size_t kMaxRoundTrip = 256;

using Coders = fuzz::Coders<OLBIN::MGLOLBINNDecodeContext, OLBIN::MGLOLBINNEncodeContext>;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Coders coders;
  if (size == 0 || size > kMaxInput) return 0;
  if ((data[0] & 1) == 0) {
    OLBIN::MGLOLBINNDecodeContext &decoder = coders.DecoderOver(data + 1, size - 1);
    if (decoder.PrepareToDecode() != 0) return 0;
    std::vector<uint8_t> out(kMaxOutput);
    if (decoder.Read(out.data(), out.size()) > out.size()) __builtin_trap();
    return 0;
  }
  const uint8_t *plain = data + 1;
  const size_t length = size - 1 < kMaxRoundTrip ? size - 1 : kMaxRoundTrip;
  fuzz::Sink sink;
  OLBIN::MGLOLBINNEncodeContext &encoder = coders.EncoderInto(sink);
  if (encoder.PrepareToEncode((data[0] >> 1) & 3u) != 0) return 0;
  encoder.Write(plain, length);
  if (encoder.Flush() != 0) __builtin_trap();
  OLBIN::MGLOLBINNDecodeContext &decoder = coders.DecoderOver(sink.bytes.data(), sink.bytes.size());
  if (decoder.PrepareToDecode() != 0) return 0;
  std::vector<uint8_t> back(length);
  if (decoder.Read(back.data(), length) != length || (length > 0 && std::memcmp(back.data(), plain, length) != 0)) {
    __builtin_trap();
  }
  return 0;
}
