// The OLBIN arithmetic coder: its byte and word forms and the model it shares with OLBINN.
#include <gtest/gtest.h>

#include "media/mgl_decode_bit_stream.h"
#include "media/mgl_encode_bit_stream.h"
#include "media/mgl_olbin_decode_context.h"
#include "media/mgl_olbin_encode_context.h"
#include "media/mgl_symbol_model.h"
#include "media_test_support.h"

namespace {

using media_test::Bytes;
using media_test::CollectingStream;
using media_test::PieceStream;
using OLBIN::MGLDecodeBitStream;
using OLBIN::MGLEncodeBitStream;
using OLBIN::MGLOLBINDecodeContext;
using OLBIN::MGLOLBINEncodeContext;
using OLBIN::MGLSymbolModel;

Bytes EncodeBytes(const Bytes &plain, size_t piece = SIZE_MAX) {
  CollectingStream out;
  MGLEncodeBitStream bits(16384);
  bits.AttachOutputStream(&out);
  MGLOLBINEncodeContext encoder(&bits);
  EXPECT_EQ(encoder.PrepareToEncode(), 0);
  for (size_t i = 0; i < plain.size(); i += piece) {
    const size_t n = std::min(piece, plain.size() - i);
    EXPECT_EQ(encoder.Write(plain.data() + i, n), n);
  }
  EXPECT_EQ(encoder.Flush(), 0);
  return out.bytes;
}

Bytes DecodeBytes(const Bytes &code, size_t count, size_t piece) {
  PieceStream in(code, 1000);
  MGLDecodeBitStream bits(&in, 16384);
  MGLOLBINDecodeContext decoder(&bits);
  EXPECT_EQ(decoder.PrepareToDecode(), 0);
  Bytes out(count);
  size_t done = 0;
  while (done < count) {
    const size_t n = std::min(piece, count - done);
    const uint64_t got = decoder.Read(out.data() + done, n);
    if (got == 0) break;
    done += got;
  }
  out.resize(done);
  return out;
}

TEST(SymbolModel, StartsEvenAndMovesCountedEntriesForward) {
  MGLSymbolModel model;
  model.Initialize();
  EXPECT_EQ(model.total, 257u);
  EXPECT_EQ(model.count, 257u);
  EXPECT_EQ(model.entries[256].symbol, MGLSymbolModel::kEscape);
  model.CountSymbol(200);
  EXPECT_EQ(model.entries[0].symbol, 200);
  EXPECT_EQ(model.entries[0].occurrence, 2);
  EXPECT_EQ(model.entries[1].symbol, 0);
  model.CountSymbol(5);  // symbol 4 now; equal counts keep the older entry in front
  EXPECT_EQ(model.entries[0].symbol, 200);
  EXPECT_EQ(model.entries[1].symbol, 4);
}

TEST(SymbolModel, HalvesAtTheLimitAndKeepsTheTotalExact) {
  MGLSymbolModel model;
  model.Initialize();
  model.sub[3].counter = 9;
  while (model.total < MGLSymbolModel::kHalvingTotal - 1) model.CountSymbol(0);
  const uint32_t top = model.entries[0].occurrence;
  model.CountSymbol(0);  // the update that reaches 8,192
  EXPECT_EQ(model.entries[0].occurrence, (top + 1 + 1) / 2);
  uint32_t sum = 0;
  for (uint32_t i = 0; i < model.count; ++i) sum += model.entries[i].occurrence;
  EXPECT_EQ(model.total, sum);
  EXPECT_EQ(model.sub[3].counter, 4);
}

TEST(OLBINCoder, EmptyBlockFlushesOneZeroWord) {
  EXPECT_EQ(EncodeBytes({}), Bytes(4, 0));
}

TEST(OLBINCoder, ThousandZerosAreFourZeroSymbolsWithRuns) {
  // The same symbols coded one by one: 3 x (0, run 255) and (0, run 231).
  CollectingStream expected;
  MGLEncodeBitStream bits(16384);
  bits.AttachOutputStream(&expected);
  MGLOLBINEncodeContext manual(&bits);
  ASSERT_EQ(manual.PrepareToEncode(), 0);
  const int runs[] = {255, 255, 255, 231};
  for (int run : runs) {
    uint32_t cumulative = 0;
    MGLSymbolModel *model0 = manual.GetModel(0);
    int32_t index = model0->FindSymbol(0, &cumulative);
    manual.EncodeModelSymbol(model0, static_cast<uint32_t>(index), cumulative);
    MGLSymbolModel *zeroRun = manual.GetZeroRunModel();
    index = zeroRun->FindSymbol(run, &cumulative);
    manual.EncodeModelSymbol(zeroRun, static_cast<uint32_t>(index), cumulative);
  }
  ASSERT_EQ(manual.Flush(), 0);
  const Bytes zeros(1000, 0);
  const Bytes code = EncodeBytes(zeros);
  EXPECT_EQ(code, expected.bytes);
  EXPECT_EQ(DecodeBytes(code, 1000, 1000), zeros);
}

TEST(OLBINCoder, ReadsEndingInsideARunCarryTheRestOver) {
  Bytes plain(600, 0);
  plain[0] = 7;
  const Bytes code = EncodeBytes(plain);
  for (size_t piece : {1u, 7u, 100u, 4096u}) {
    EXPECT_EQ(DecodeBytes(code, plain.size(), piece), plain) << "piece " << piece;
  }
}

TEST(OLBINCoder, LongMixedInputsStayBitExact) {
  // Well past 8,192 updates per model: halving on both sides must stay in step.
  for (uint32_t seed : {1u, 2u}) {
    const Bytes plain = media_test::MixedBytes(300000, seed);
    const Bytes code = EncodeBytes(plain, 777);
    EXPECT_EQ(DecodeBytes(code, plain.size(), 4093), plain) << "seed " << seed;
  }
  Bytes skewed(200000);
  for (size_t i = 0; i < skewed.size(); ++i) skewed[i] = (i % 97) == 0 ? 1 : 2;
  EXPECT_EQ(DecodeBytes(EncodeBytes(skewed), skewed.size(), 65536), skewed);
}

TEST(OLBINCoder, WordsEscapeOutsideTheSignedByteRange) {
  const std::vector<int16_t> words = {0, 256, 0, 0, 0, -128, 127, -129, 128, 32767, -32768, 5, 0, 0};
  CollectingStream out;
  MGLEncodeBitStream bits(16384);
  bits.AttachOutputStream(&out);
  MGLOLBINEncodeContext encoder(&bits);
  ASSERT_EQ(encoder.PrepareToEncode(), 0);
  ASSERT_EQ(encoder.EncodeWords(words.data(), words.size()), words.size());
  // 256, -129, 128, 32767 and -32768 escape: one high and one low byte each.
  EXPECT_EQ(encoder.GetHighByteModel()->total, 257u + 5u);
  EXPECT_EQ(encoder.GetLowByteModel()->total, 257u + 5u);
  // -128 is the symbol 0x80 of the model after 0 (the run after the first 0 is empty).
  uint32_t cumulative = 0;
  const int32_t index = encoder.GetModel(0)->FindSymbol(0x80, &cumulative);
  ASSERT_GE(index, 0);
  EXPECT_EQ(encoder.GetModel(0)->entries[index].occurrence, 2);
  ASSERT_EQ(encoder.Flush(), 0);

  PieceStream in(out.bytes);
  MGLDecodeBitStream reader(&in, 16384);
  MGLOLBINDecodeContext decoder(&reader);
  ASSERT_EQ(decoder.PrepareToDecode(), 0);
  std::vector<int16_t> back(words.size());
  size_t done = 0;
  for (size_t piece : {1u, 3u, 100u}) {
    done += decoder.DecodeWords(back.data() + done, std::min(piece, back.size() - done));
  }
  EXPECT_EQ(back, words);

  // 300 zero words: a zero and a run of 255, then a zero and a run of 43.
  MGLOLBINEncodeContext runs(&bits);
  ASSERT_EQ(runs.PrepareToEncode(), 0);
  const std::vector<int16_t> zeros(300, 0);
  ASSERT_EQ(runs.EncodeWords(zeros.data(), zeros.size()), zeros.size());
  for (int32_t run : {255, 43}) {
    const int32_t at = runs.GetZeroRunModel()->FindSymbol(run, &cumulative);
    ASSERT_GE(at, 0);
    EXPECT_EQ(runs.GetZeroRunModel()->entries[at].occurrence, 2) << "run " << run;
  }
}

TEST(OLBINCoder, TruncatedOrGarbageCodeEndsWithoutOverrun) {
  const Bytes plain = media_test::MixedBytes(20000, 7);
  Bytes code = EncodeBytes(plain);
  code.resize(code.size() / 2);
  const Bytes back = DecodeBytes(code, plain.size(), 4096);
  EXPECT_LT(back.size(), plain.size());
  EXPECT_TRUE(std::equal(back.begin(), back.begin() + 1000, plain.begin()));
  for (uint32_t seed = 0; seed < 20; ++seed) {
    const Bytes garbage = media_test::RandomBytes(64, seed);
    EXPECT_LE(DecodeBytes(garbage, 100000, 100000).size(), 100000u);
  }
  // No code at all: the decoder goes on over zero bits and stops at the 256th it is short of,
  // by then having paid for 28 zero bytes (worked through symbol by symbol: each byte and its
  // run of none narrow the fresh models by 8 bits at first, fewer as they learn).
  EXPECT_EQ(DecodeBytes(Bytes(), 100000, 100000), Bytes(28, 0));
}

TEST(OLBINCoder, RefusedOutputIsReportedByFlush) {
  CollectingStream out(100);
  MGLEncodeBitStream bits(64);
  bits.AttachOutputStream(&out);
  MGLOLBINEncodeContext encoder(&bits);
  ASSERT_EQ(encoder.PrepareToEncode(), 0);
  const Bytes plain = media_test::RandomBytes(5000, 3);
  EXPECT_EQ(encoder.Write(plain.data(), plain.size()), plain.size());
  EXPECT_EQ(encoder.Flush(), 1);
}

}  // namespace
