// The Huffman decoder's form that gives only the bytes that are not zero, against its byte
// form on the same streams.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "media/mgl_huffman_decode_context.h"
#include "media/mgl_huffman_encode_context.h"
#include "media_test_support.h"

namespace {

using media_test::Bytes;
using media_test::CollectingStream;
using media_test::PieceStream;
using OLBIN::MGLDecodeBitStream;
using OLBIN::MGLEncodeBitStream;
using OLBIN::MGLHuffmanDecodeContext;
using OLBIN::MGLHuffmanEncodeContext;

Bytes Encode(const Bytes &block, uint32_t mode) {
  CollectingStream out;
  MGLEncodeBitStream bits(16384);
  bits.AttachOutputStream(&out);
  MGLHuffmanEncodeContext encoder(&bits);
  EXPECT_EQ(encoder.PrepareHuffmanTrees(mode), 0);
  EXPECT_EQ(encoder.Write(block.data(), block.size()), block.size());
  EXPECT_EQ(encoder.Flush(), 0);
  return out.bytes;
}

// Coefficient-like bytes: mostly zero runs of every length (some longer than a piece), single
// values between them, a few dense stretches.
Bytes SparseBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b;
  while (b.size() < n) {
    const uint32_t kind = rng() % 8;
    if (kind < 4) {
      b.insert(b.end(), rng() % (kind == 0 ? 400 : 12) + 1, 0);
    } else if (kind < 7) {
      b.push_back(static_cast<uint8_t>(rng() % 255 + 1));
    } else {
      for (uint32_t i = rng() % 40; i > 0; --i) b.push_back(static_cast<uint8_t>(rng()));
    }
  }
  b.resize(n);
  return b;
}

// Decodes in pieces of `piece` bytes, every other piece through the entries (starting with
// them when `entriesFirst`), so that pending zeros and the current tree cross from one form to
// the other; a short piece ends the decoding.
Bytes DecodeAlternating(const Bytes &code, size_t total, uint32_t mode, size_t piece, bool entriesFirst) {
  PieceStream in(code);
  MGLDecodeBitStream bits(&in, 16384);
  MGLHuffmanDecodeContext decoder(&bits);
  EXPECT_EQ(decoder.PrepareHuffmanTrees(mode), 0);
  Bytes out;
  std::vector<uint32_t> entries(piece);
  for (bool useEntries = entriesFirst; out.size() < total; useEntries = !useEntries) {
    const size_t want = std::min(piece, total - out.size());
    const size_t at = out.size();
    out.resize(at + want, 0xAA);
    uint64_t got = 0;
    if (useEntries) {
      uint64_t count = ~uint64_t{0};
      got = decoder.DecodeHuffmanNonZeroBytes(want, entries.data(), &count);
      std::fill(out.begin() + at, out.begin() + at + got, 0);
      uint32_t last = 0;
      for (uint64_t i = 0; i < count; ++i) {
        const uint32_t index = entries[i] >> 8;
        EXPECT_TRUE(i == 0 || index > last) << "entries out of order at " << i;
        EXPECT_LT(index, got);
        EXPECT_NE(entries[i] & 0xFF, 0u) << "a zero byte given as an entry";
        if (index >= got) break;
        out[at + index] = static_cast<uint8_t>(entries[i]);
        last = index;
      }
    } else {
      got = decoder.DecodeHuffmanBytes(out.data() + at, want);
    }
    out.resize(at + got);
    if (got < want) break;
  }
  return out;
}

TEST(HuffmanNonZeroBytes, EntriesGiveTheBytesAndStateOfTheByteForm) {
  const Bytes block = SparseBytes(30000, 5);
  for (uint32_t mode : {0u, 1u}) {
    const Bytes code = Encode(block, mode);
    for (size_t piece : {size_t{1}, size_t{7}, size_t{384}, size_t{5000}, block.size()}) {
      for (bool entriesFirst : {true, false}) {
        EXPECT_TRUE(DecodeAlternating(code, block.size(), mode, piece, entriesFirst) == block)
            << "mode " << mode << " piece " << piece << (entriesFirst ? " entries first" : " bytes first");
      }
    }
  }
}

TEST(HuffmanNonZeroBytes, CutInputEndsEarlyWithTheBytesSoFar) {
  const Bytes block = SparseBytes(40000, 11);
  Bytes code = Encode(block, 0);
  // Cut at a word boundary: inside the last word the zero padding would read as code.
  code.resize(code.size() / 3 & ~size_t{3});
  const Bytes part = DecodeAlternating(code, block.size(), 0, block.size(), true);
  ASSERT_LT(part.size(), block.size());
  EXPECT_TRUE(std::equal(part.begin(), part.end(), block.begin()));
}

}  // namespace
