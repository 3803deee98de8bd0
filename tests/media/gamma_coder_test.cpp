// The Gamma coder: exact bits of the worked block, the measure, pieces and the word form.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "media/mgl_gamma_decode_context.h"
#include "media/mgl_gamma_encode_context.h"
#include "media_test_support.h"

namespace {

using media_test::Bytes;
using media_test::CollectingStream;
using media_test::PieceStream;
using OLBIN::MGLDecodeBitStream;
using OLBIN::MGLEncodeBitStream;
using OLBIN::MGLGammaDecodeContext;
using OLBIN::MGLGammaEncodeContext;

std::string BitText(const Bytes &bytes, size_t bits) {
  std::string s;
  for (size_t i = 0; i < bits; ++i) s += ((bytes[i / 8] >> (7 - i % 8)) & 1) ? '1' : '0';
  return s;
}

// Every block coded in turn, then flushed.
Bytes EncodeBlocks(const std::vector<std::vector<int8_t>> &blocks) {
  CollectingStream out;
  MGLEncodeBitStream bits(16384);
  bits.AttachOutputStream(&out);
  MGLGammaEncodeContext encoder(&bits);
  for (const auto &block : blocks) EXPECT_EQ(encoder.Write(block.data(), block.size()), block.size());
  EXPECT_EQ(encoder.Flush(), 0);
  return out.bytes;
}

// One block of 16-bit values, flushed.
Bytes EncodeWords(const std::vector<int16_t> &words) {
  CollectingStream out;
  MGLEncodeBitStream bits(16384);
  bits.AttachOutputStream(&out);
  MGLGammaEncodeContext encoder(&bits);
  EXPECT_EQ(encoder.EncodeGammaWords(words.data(), words.size()), words.size());
  EXPECT_EQ(encoder.Flush(), 0);
  return out.bytes;
}

std::vector<int8_t> DecodeBlock(MGLGammaDecodeContext &decoder, size_t n, size_t piece) {
  std::vector<int8_t> out(n, 0x5A);  // not zero, so that a zero left unwritten shows
  decoder.BeginGammaBlock();
  size_t done = 0;
  while (done < n) {
    const size_t want = std::min(piece, n - done);
    const uint64_t got = decoder.Read(out.data() + done, want);
    done += got;
    if (got < want) break;
  }
  out.resize(done);
  return out;
}

TEST(GammaCoder, WorkedBlocksCodeToTheDocumentedBits) {
  struct Row {
    std::vector<int8_t> block;
    const char *bits;
  };
  const Row rows[] = {
      {{0, 0, 0, 5, -1, 0}, "0" "110" "100" "0" "10110" "1" "0" "0"},
      {{0}, "00"},
      {{-128}, "1" "0" "1" "101010101010100"},  // sign 1, magnitude 128
      {{}, "0"},
  };
  for (const Row &row : rows) {
    const Bytes code = EncodeBlocks({row.block});
    const std::string expected = row.bits;
    ASSERT_EQ(code.size(), 4u);
    EXPECT_EQ(BitText(code, expected.size()), expected);
    EXPECT_EQ(BitText(code, 32).substr(expected.size()), std::string(32 - expected.size(), '0'));
    EXPECT_EQ(OLBIN::MeasureGammaBytes(row.block.data(), row.block.size()), expected.size());

    PieceStream in(code);
    MGLDecodeBitStream bits(&in, 16384);
    MGLGammaDecodeContext decoder(&bits);
    EXPECT_EQ(DecodeBlock(decoder, row.block.size(), 64), row.block);
  }
}

TEST(GammaCoder, MeasureEqualsTheBitsWritten) {
  std::mt19937 rng(11);
  for (int trial = 0; trial < 40; ++trial) {
    std::vector<int8_t> block(1 + rng() % 3000);
    const uint32_t density = rng() % 8;
    for (auto &v : block) v = (rng() % 8) < density ? static_cast<int8_t>(rng()) : 0;
    if (trial == 0) block.assign(5000, 0);  // one run longer than the length table
    const uint64_t measured = OLBIN::MeasureGammaBytes(block.data(), block.size());

    // A single stop bit after the block shows where the code ended.
    CollectingStream out;
    MGLEncodeBitStream bits(16384);
    bits.AttachOutputStream(&out);
    MGLGammaEncodeContext encoder(&bits);
    ASSERT_EQ(encoder.Write(block.data(), block.size()), block.size());
    ASSERT_EQ(bits.WriteBits(0x80000000u, 1), 0);
    ASSERT_EQ(encoder.Flush(), 0);
    size_t last = out.bytes.size() * 8;
    while (last > 0 && ((out.bytes[(last - 1) / 8] >> (7 - (last - 1) % 8)) & 1) == 0) --last;
    EXPECT_EQ(measured, last - 1) << "trial " << trial;
  }
}

// Runs of up to eight values or zeros take a shorter path than longer ones: the blocks mix
// both, with small and large magnitudes, and the pieces end around that length.
TEST(GammaCoder, BlocksDecodeTheSameInAnyPieces) {
  std::mt19937 rng(5);
  std::vector<std::vector<int8_t>> blocks;
  for (int b = 0; b < 6; ++b) {
    std::vector<int8_t> block(200 + rng() % 2000);
    for (auto &v : block) v = (rng() % 3) == 0 ? static_cast<int8_t>(rng()) : 0;
    blocks.push_back(block);
  }
  // As a picture's scales come: mostly one small value between one or two zeros.
  for (int b = 0; b < 2; ++b) {
    std::vector<int8_t> block;
    while (block.size() < 1500) {
      block.insert(block.end(), 1 + rng() % 2, 0);
      const auto value = static_cast<int8_t>(1 + rng() % 20);
      block.push_back(rng() % 2 ? value : static_cast<int8_t>(-value));
    }
    blocks.push_back(block);
  }
  // Runs of seven to ten, either kind, values small and large.
  std::vector<int8_t> edges;
  for (int length = 7; length <= 10; ++length) {
    edges.insert(edges.end(), length, 0);
    for (int i = 0; i < length; ++i) edges.push_back(static_cast<int8_t>(i == length - 1 ? -100 : 3 + i));
  }
  blocks.push_back(edges);
  // Blocks that end in a run of eight, each with a block after it.
  blocks.push_back({1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0, 0, 0, 0, 0});
  blocks.push_back({0, 0, 0, 0, 0, 0, 0, 0, -1, -2, -3, -4, -5, -6, -7, -8});
  blocks.push_back({0, 0, 1});
  const Bytes code = EncodeBlocks(blocks);
  for (size_t piece : {size_t{1}, size_t{7}, size_t{9}, size_t{10}, size_t{17}, size_t{100000}}) {
    for (uint64_t delivery : {uint64_t{1}, uint64_t{5}, UINT64_MAX}) {
      PieceStream in(code, delivery);
      MGLDecodeBitStream bits(&in, 16384);
      MGLGammaDecodeContext decoder(&bits);
      for (const auto &block : blocks) {
        ASSERT_EQ(DecodeBlock(decoder, block.size(), piece), block) << "piece " << piece;
      }
    }
  }
}

TEST(GammaCoder, WordsRoundTripIncludingTheExtremes) {
  std::vector<int16_t> words = {0, -32768, 32767, 1, -1, 0, 0, 300, -300, 0};
  std::mt19937 rng(2);
  for (int i = 0; i < 3000; ++i) words.push_back((rng() % 4) == 0 ? static_cast<int16_t>(rng()) : 0);
  const Bytes coded = EncodeWords(words);

  PieceStream in(coded);
  MGLDecodeBitStream bits(&in, 16384);
  MGLGammaDecodeContext decoder(&bits);
  decoder.BeginGammaBlock();
  std::vector<int16_t> back(words.size());
  size_t done = 0;
  while (done < back.size()) done += decoder.DecodeGammaWords(back.data() + done, std::min<size_t>(13, back.size() - done));
  EXPECT_EQ(back, words);
}

TEST(GammaCoder, ExhaustedInputAndFailedOutputEndEarly) {
  std::vector<int8_t> block(4000);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<int8_t>(i % 5 == 0 ? 0 : i);
  Bytes code = EncodeBlocks({block});
  code.resize(code.size() / 2);
  PieceStream in(code);
  MGLDecodeBitStream bits(&in, 16384);
  MGLGammaDecodeContext decoder(&bits);
  const std::vector<int8_t> part = DecodeBlock(decoder, block.size(), block.size());
  EXPECT_LT(part.size(), block.size());
  EXPECT_GT(part.size(), 0u);
  EXPECT_TRUE(std::equal(part.begin(), part.end(), block.begin()));
  std::vector<int8_t> more(10);
  EXPECT_EQ(decoder.Read(more.data(), more.size()), 0u);

  // Cut at any word in short runs (the stream reads whole words, the last one padded with
  // zero bits), the values before the cut come back and nothing after it.
  std::vector<int8_t> scales;
  for (int i = 0; i < 300; ++i) {
    scales.push_back(0);
    scales.push_back(static_cast<int8_t>(i % 2 ? 1 + i % 9 : -(1 + i % 13)));
  }
  const Bytes whole = EncodeBlocks({scales});
  size_t previous = 0;
  for (size_t cut = 0; cut <= whole.size(); cut += 4) {
    PieceStream cutIn(Bytes(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(cut)));
    MGLDecodeBitStream cutBits(&cutIn, 16384);
    MGLGammaDecodeContext cutDecoder(&cutBits);
    const std::vector<int8_t> got = DecodeBlock(cutDecoder, scales.size(), scales.size());
    ASSERT_TRUE(std::equal(got.begin(), got.end(), scales.begin())) << "cut " << cut;
    EXPECT_GE(got.size(), previous) << "cut " << cut;
    EXPECT_LE(got.size(), cut * 8) << "cut " << cut;
    previous = got.size();
  }
  EXPECT_EQ(previous, scales.size());

  CollectingStream refusing(8);
  MGLEncodeBitStream small(16);
  small.AttachOutputStream(&refusing);
  MGLGammaEncodeContext encoder(&small);
  EXPECT_LT(encoder.Write(block.data(), block.size()), block.size());
  EXPECT_EQ(encoder.Flush(), 1);
}

// A magnitude the byte form cannot hold (256, coded by the word form) ends the bytes before it.
TEST(GammaCoder, AMagnitudePastTheByteEndsTheBytes) {
  for (int16_t big : {int16_t{256}, int16_t{-512}}) {
    const std::vector<int16_t> words = {5, -3, big, 7};
    const Bytes coded = EncodeWords(words);
    for (size_t piece : {size_t{1}, size_t{4}}) {
      PieceStream in(coded);
      MGLDecodeBitStream bits(&in, 16384);
      MGLGammaDecodeContext decoder(&bits);
      EXPECT_EQ(DecodeBlock(decoder, words.size(), piece), (std::vector<int8_t>{5, -3})) << big << " in pieces of " << piece;
    }
  }
}

TEST(GammaCoder, ClassNames) {
  MGLEncodeBitStream bits(16);
  MGLGammaEncodeContext encoder(&bits);
  EXPECT_STREQ(encoder.GetClassName(), "MGLGammaEncodeContext");
  EXPECT_TRUE(encoder.IsKindOf(BSL_RUNTIME_CLASS(SSystem::SOutputStream)));
  MGLDecodeBitStream in(nullptr, 16);
  MGLGammaDecodeContext decoder(&in);
  EXPECT_STREQ(decoder.GetClassName(), "OLBIN::MGLGammaDecodeContext");
  EXPECT_TRUE(decoder.IsKindOf(BSL_RUNTIME_CLASS(OLBIN::MGLAbstractDecodeContext)));
}

}  // namespace
