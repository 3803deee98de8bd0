// fuzz-libs: ruxal_media ruxal_system ruxal_base
// The OLBIN arithmetic decoder on arbitrary code (byte and word forms), or, when the first byte
// is odd, the rest as plain bytes through the encoder and back. Output per input is bounded:
// arbitrary code decodes to endless output, and a short input already reaches nearly every
// model state; bit 1 of the first byte asks for the long output a model needs before it halves
// its counts.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "media/mgl_olbin_decode_context.h"
#include "media/mgl_olbin_encode_context.h"
#include "tests/fuzz/fuzz_coders.h"

namespace {

constexpr size_t kMaxInput = 1024;
constexpr size_t kMaxOutput = 1024;
constexpr size_t kLongOutput = 16384;
// The encoder searches its model for every byte: the round trip takes the first bytes only.
constexpr size_t kMaxRoundTrip = 256;

using Coders = fuzz::Coders<OLBIN::MGLOLBINDecodeContext, OLBIN::MGLOLBINEncodeContext>;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Coders coders;
  if (size == 0 || size > kMaxInput) return 0;
  if ((data[0] & 1) == 0) {
    OLBIN::MGLOLBINDecodeContext &decoder = coders.DecoderOver(data + 1, size - 1);
    if (decoder.PrepareToDecode() != 0) return 0;
    const size_t limit = (data[0] & 2) != 0 ? kLongOutput : kMaxOutput;
    std::vector<uint8_t> out(limit);
    if (decoder.Read(out.data(), out.size()) > out.size()) __builtin_trap();
    std::vector<int16_t> words(limit / 2);
    if (decoder.DecodeWords(words.data(), words.size()) > words.size()) __builtin_trap();
    return 0;
  }
  const uint8_t *plain = data + 1;
  const size_t length = size - 1 < kMaxRoundTrip ? size - 1 : kMaxRoundTrip;
  fuzz::Sink sink;
  OLBIN::MGLOLBINEncodeContext &encoder = coders.EncoderInto(sink);
  if (encoder.PrepareToEncode() != 0) return 0;
  encoder.Write(plain, length);
  if (encoder.Flush() != 0) __builtin_trap();
  OLBIN::MGLOLBINDecodeContext &decoder = coders.DecoderOver(sink.bytes.data(), sink.bytes.size());
  if (decoder.PrepareToDecode() != 0) return 0;
  std::vector<uint8_t> back(length);
  if (decoder.Read(back.data(), length) != length || (length > 0 && std::memcmp(back.data(), plain, length) != 0)) {
    __builtin_trap();
  }
  return 0;
}
