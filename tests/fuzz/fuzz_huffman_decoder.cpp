// fuzz-libs: ruxal_media ruxal_system ruxal_base
// The Huffman decoder on arbitrary code in both tree modes, several blocks, in pieces; what
// it decodes is coded again and must decode to the same bytes.
#include <algorithm>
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

// Reads one block in calls of at most piece bytes, until limit is reached or a call gives fewer
// bytes than asked. Preparing the trees must succeed whatever the input holds, so a failure there
// aborts. The result is cut to the decoded length and is empty when nothing came out.
std::vector<uint8_t> DecodeBlock(OLBIN::MGLHuffmanDecodeContext &decoder, uint32_t mode, size_t limit,
                                 size_t piece) {
  std::vector<uint8_t> out(limit);
  if (decoder.PrepareHuffmanTrees(mode) != 0) std::abort();
  size_t done = 0;
  while (done < limit) {
    const size_t want = piece < limit - done ? piece : limit - done;
    const uint64_t got = decoder.Read(out.data() + done, want);
    // Checked before done grows: a larger count would push done past limit, and limit - done would
    // wrap.
    if (got > want) std::abort();
    done += got;
    if (got < want) break;
  }
  out.resize(done);
  return out;
}

// The entry form of a block, with the frozen trees' tables or without (mode 0 only): each
// call's bytes, entries and the bit position must agree.
void CompareEntryForms(const std::uint8_t *data, std::size_t size, size_t limit, size_t piece) {
  // Each decoder gets its own file and bit stream over the same bytes, so neither moves the
  // other's position.
  SSystem::SMemoryReferenceFile fileA(const_cast<uint8_t *>(data), size);
  SSystem::SMemoryReferenceFile fileB(const_cast<uint8_t *>(data), size);
  OLBIN::MGLDecodeBitStream bitsA(&fileA, 4096);
  OLBIN::MGLDecodeBitStream bitsB(&fileB, 4096);
  OLBIN::MGLHuffmanDecodeContext tables(&bitsA);
  OLBIN::MGLHuffmanDecodeContext walk(&bitsB);
  walk.SetFrozenTables(false);
  if (tables.PrepareHuffmanTrees(0) != 0 || walk.PrepareHuffmanTrees(0) != 0) std::abort();
  std::vector<uint32_t> a(piece);
  std::vector<uint32_t> b(piece);
  for (size_t done = 0; done < limit;) {
    const size_t want = piece < limit - done ? piece : limit - done;
    uint64_t countA = 0;
    uint64_t countB = 0;
    const uint64_t gotA = tables.DecodeHuffmanNonZeroBytes(want, a.data(), &countA);
    const uint64_t gotB = walk.DecodeHuffmanNonZeroBytes(want, b.data(), &countB);
    // The counts are compared first, then only the entries of this call, as the rest of both
    // buffers can hold values from earlier calls.
    if (gotA != gotB || countA != countB || !std::equal(a.begin(), a.begin() + countA, b.begin())) std::abort();
    // Equal output could still hide a different number of consumed bits, so the stream positions
    // are compared after every call.
    const OLBIN::MGLDecodeBitStream::Cursor ca = bitsA.Borrow();
    const OLBIN::MGLDecodeBitStream::Cursor cb = bitsB.Borrow();
    if (ca.held != cb.held || ca.window != cb.window || ca.bytesLeft != cb.bytesLeft) std::abort();
    done += gotA;
    if (gotA < want) break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size < 1 || size > (1u << 16)) return 0;
  const uint32_t mode = data[0] & 1;
  // Bit 0 gives the mode and bits 4 to 7 the piece size, from 1 to 32768: 0x31 means mode 1 with
  // pieces of 8 bytes.
  const size_t piece = size_t{1} << (data[0] >> 4);
  SSystem::SMemoryReferenceFile file(const_cast<uint8_t *>(data + 1), size - 1);
  OLBIN::MGLDecodeBitStream bits(&file, 4096);
  OLBIN::MGLHuffmanDecodeContext decoder(&bits);
  // Works on streams of its own, so the decoder above still starts at the first bit.
  if (mode == 0) CompareEntryForms(data + 1, size - 1, 1u << 20, piece + 3);
  // The blocks share one decoder and bit stream, so each starts where the last one stopped.
  for (int block = 0; block < 3; ++block) {
    const std::vector<uint8_t> bytes = DecodeBlock(decoder, mode, 1u << 17, piece);
    if (bytes.empty()) break;

    Sink sink;
    OLBIN::MGLEncodeBitStream encodeBits(4096);
    encodeBits.AttachOutputStream(&sink);
    OLBIN::MGLHuffmanEncodeContext encoder(&encodeBits);
    if (encoder.PrepareHuffmanTrees(mode) != 0) std::abort();
    // The flush has to come before sink.bytes is read, or the end of the code could be missing.
    if (encoder.Write(bytes.data(), bytes.size()) != bytes.size() || encoder.Flush() != 0) std::abort();
    SSystem::SMemoryReferenceFile again(sink.bytes.data(), sink.bytes.size());
    OLBIN::MGLDecodeBitStream againBits(&again, 4096);
    OLBIN::MGLHuffmanDecodeContext againDecoder(&againBits);
    // Read back in a single call, with the original length as the limit.
    if (DecodeBlock(againDecoder, mode, bytes.size(), bytes.size()) != bytes) std::abort();
  }
  return 0;
}
