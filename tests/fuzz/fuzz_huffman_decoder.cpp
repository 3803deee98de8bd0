// fuzz-libs: ruxal_media ruxal_system ruxal_base
// The Huffman decoder on arbitrary code in both tree modes, several blocks, in pieces; what
// it decodes is coded again and must decode to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "media/mgl_huffman_decode_context.h"
#include "media/mgl_huffman_encode_context.h"
#include "system/file/s_memory_reference_file.h"
#include "system/file/s_output_stream.h"
#include "tests/fuzz/fuzz_streams.h"

namespace {

using fuzz::Sink;

std::vector<uint8_t> DecodeBlock(OLBIN::MGLHuffmanDecodeContext &decoder, uint32_t mode, size_t limit,
                                 size_t piece) {
  std::vector<uint8_t> out(limit);
  if (decoder.PrepareHuffmanTrees(mode) != 0) std::abort();
  size_t done = 0;
  while (done < limit) {
    const size_t want = piece < limit - done ? piece : limit - done;
    const uint64_t got = decoder.Read(out.data() + done, want);
    if (got > want) std::abort();
    done += got;
    if (got < want) break;
  }
  out.resize(done);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size < 1 || size > (1u << 16)) return 0;
  const uint32_t mode = data[0] & 1;
  const size_t piece = size_t{1} << (data[0] >> 4);
  SSystem::SMemoryReferenceFile file(const_cast<uint8_t *>(data + 1), size - 1);
  OLBIN::MGLDecodeBitStream bits(&file, 4096);
  OLBIN::MGLHuffmanDecodeContext decoder(&bits);
  for (int block = 0; block < 3; ++block) {
    const std::vector<uint8_t> bytes = DecodeBlock(decoder, mode, 1u << 17, piece);
    if (bytes.empty()) break;

    Sink sink;
    OLBIN::MGLEncodeBitStream encodeBits(4096);
    encodeBits.AttachOutputStream(&sink);
    OLBIN::MGLHuffmanEncodeContext encoder(&encodeBits);
    if (encoder.PrepareHuffmanTrees(mode) != 0) std::abort();
    if (encoder.Write(bytes.data(), bytes.size()) != bytes.size() || encoder.Flush() != 0) std::abort();
    SSystem::SMemoryReferenceFile again(sink.bytes.data(), sink.bytes.size());
    OLBIN::MGLDecodeBitStream againBits(&again, 4096);
    OLBIN::MGLHuffmanDecodeContext againDecoder(&againBits);
    if (DecodeBlock(againDecoder, mode, bytes.size(), bytes.size()) != bytes) std::abort();
  }
  return 0;
}
