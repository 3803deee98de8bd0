// fuzz-libs: ruxal_media ruxal_system ruxal_base
// The Gamma decoder on arbitrary code, byte and word forms, several blocks, in pieces; what
// it decodes is coded again and must decode to the same values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "media/mgl_gamma_decode_context.h"
#include "media/mgl_gamma_encode_context.h"
#include "system/file/s_memory_reference_file.h"
#include "system/file/s_output_stream.h"
#include "tests/fuzz/fuzz_streams.h"

namespace {

using fuzz::Sink;

// Fills at most limit values in requests of piece, stopping early at the first short count; the
// result is cut to what arrived. The piece must be at least 1, since with 0 both want and got
// would be 0 and the loop would never end.
template <class T>
std::vector<T> DecodeBlock(OLBIN::MGLGammaDecodeContext &decoder, size_t limit, size_t piece) {
  std::vector<T> out(limit);
  decoder.BeginGammaBlock();
  size_t done = 0;
  while (done < limit) {
    const size_t want = piece < limit - done ? piece : limit - done;
    uint64_t got;
    if constexpr (sizeof(T) == 1) {
      got = decoder.Read(out.data() + done, want);
    } else {
      got = decoder.DecodeGammaWords(out.data() + done, want);
    }
    // Checked before done grows, because a larger count could push done past limit and make limit
    // - done wrap.
    if (got > want) std::abort();
    done += got;
    if (got < want) break;
  }
  out.resize(done);
  return out;
}

// The decoder and its bit stream last across the blocks, while the sink and encoder are new for
// each one.
template <class T>
void Run(const uint8_t *data, size_t size, size_t piece) {
  SSystem::SMemoryReferenceFile file(const_cast<uint8_t *>(data), size);
  OLBIN::MGLDecodeBitStream bits(&file, 4096);
  OLBIN::MGLGammaDecodeContext decoder(&bits);
  for (int block = 0; block < 4; ++block) {
    const std::vector<T> values = DecodeBlock<T>(decoder, 1u << 14, piece);
    // Also keeps a zero piece out of the second DecodeBlock call, which passes values.size() as
    // piece.
    if (values.empty()) break;

    Sink sink;
    OLBIN::MGLEncodeBitStream encodeBits(4096);
    encodeBits.AttachOutputStream(&sink);
    OLBIN::MGLGammaEncodeContext encoder(&encodeBits);
    uint64_t consumed;
    if constexpr (sizeof(T) == 1) {
      consumed = encoder.Write(values.data(), values.size());
    } else {
      consumed = encoder.EncodeGammaWords(values.data(), values.size());
    }
    // The flush has to succeed before sink.bytes is read back.
    if (consumed != values.size() || encoder.Flush() != 0) std::abort();
    SSystem::SMemoryReferenceFile again(sink.bytes.data(), sink.bytes.size());
    OLBIN::MGLDecodeBitStream againBits(&again, 4096);
    OLBIN::MGLGammaDecodeContext againDecoder(&againBits);
    // Vector comparison covers the length too, so a short second decode aborts as well.
    if (DecodeBlock<T>(againDecoder, values.size(), values.size()) != values) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size < 1 || size > (1u << 16)) return 0;
  // A first byte of 0x31 gives pieces of 8 and the word form; 0xF0 gives 32768, which DecodeBlock
  // clips to its limit of 16384.
  const size_t piece = size_t{1} << (data[0] >> 4);
  if (data[0] & 1) {
    Run<int16_t>(data + 1, size - 1, piece);
  } else {
    Run<int8_t>(data + 1, size - 1, piece);
  }
  return 0;
}
