// fuzz-libs: ruxal_media ruxal_system ruxal_base
// The OLBINN decoder on arbitrary code, and the input as
// plain bytes through the encoder and back.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "media/mgl_decode_bit_stream.h"
#include "media/mgl_encode_bit_stream.h"
#include "media/mgl_olbinn_decode_context.h"
#include "media/mgl_olbinn_encode_context.h"
#include "system/file/s_input_stream.h"
#include "system/file/s_output_stream.h"
#include "tests/fuzz/fuzz_streams.h"

using fuzz::Source;
using fuzz::Sink;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > (1u << 16)) return 0;
  {
    Source source(data, size);
    OLBIN::MGLDecodeBitStream bits(&source, 4096);
    OLBIN::MGLOLBINNDecodeContext decoder(&bits);
    if (decoder.PrepareToDecode() != 0) return 0;
    std::vector<uint8_t> out(1 << 16);
    if (decoder.Read(out.data(), out.size()) > out.size()) __builtin_trap();
  }
  Sink sink;
  OLBIN::MGLEncodeBitStream bits(4096);
  bits.AttachOutputStream(&sink);
  OLBIN::MGLOLBINNEncodeContext encoder(&bits);
  // The first byte picks the phrase flags.
  if (encoder.PrepareToEncode(size > 0 ? data[0] & 3u : 1u) != 0) return 0;
  encoder.Write(data, size);
  if (encoder.Flush() != 0) __builtin_trap();
  Source source(sink.bytes.data(), sink.bytes.size());
  OLBIN::MGLDecodeBitStream reader(&source, 4096);
  OLBIN::MGLOLBINNDecodeContext decoder(&reader);
  if (decoder.PrepareToDecode() != 0) return 0;
  std::vector<uint8_t> back(size);
  if (decoder.Read(back.data(), size) != size || (size > 0 && std::memcmp(back.data(), data, size) != 0)) {
    __builtin_trap();
  }
  return 0;
}
