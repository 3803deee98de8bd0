// The OLBINN compressor: context tree, phrases and the window, both directions in step.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "media/mgl_decode_bit_stream.h"
#include "media/mgl_encode_bit_stream.h"
#include "media/mgl_olbin_decode_context.h"
#include "media/mgl_olbinn_decode_context.h"
#include "media/mgl_olbinn_encode_context.h"
#include "media_test_support.h"

namespace {

using media_test::Bytes;
using media_test::CollectingStream;
using media_test::PieceStream;
using OLBIN::MGLDecodeBitStream;
using OLBIN::MGLEncodeBitStream;
using OLBIN::MGLOLBINNDecodeContext;
using OLBIN::MGLOLBINNEncodeContext;
using OLBIN::MGLSymbolModel;

// Runs byte blocks through the OLBINN encoder and decoder and checks the bytes, code sizes and
// context-tree node counts that come back. Encode and Decode each build a fresh coder over
// in-memory streams, so no state passes between calls except the code itself. The order is fixed:
// prepare, then write or read in pieces, and on the encoding side Flush before the collected bytes
// are used. Two tests go around one of the helpers and drive the plain OLBIN coder symbol by
// symbol, which pins down the order of symbols in the code.
struct Encoded {
  Bytes code;
  uint32_t nodes = 0;
};

// The default piece hands over the whole block in one Write; a smaller one splits it, so 240,000
// bytes in pieces of 70,000 become three full writes and one of 30,000.
Encoded Encode(const Bytes &plain, uint32_t flags, size_t piece = SIZE_MAX) {
  CollectingStream out;
  MGLEncodeBitStream bits(16384);
  bits.AttachOutputStream(&out);
  MGLOLBINNEncodeContext encoder(&bits);
  EXPECT_EQ(encoder.PrepareToEncode(flags), 0);
  for (size_t i = 0; i < plain.size(); i += piece) {
    const size_t n = std::min(piece, plain.size() - i);
    EXPECT_EQ(encoder.Write(plain.data() + i, n), n);
  }
  // The bit stream buffers its output, so out.bytes is complete only after this call.
  EXPECT_EQ(encoder.Flush(), 0);
  return {out.bytes, encoder.GetNodeCount()};
}

struct Decoded {
  Bytes plain;
  uint32_t nodes = 0;
};

// The caller supplies the expected length as count. The result is cut to what was really decoded,
// so a shorter plain tells the test that the decoder stopped early.
Decoded Decode(const Bytes &code, size_t count, size_t piece) {
  PieceStream in(code, 5000);
  MGLDecodeBitStream bits(&in, 65536);
  MGLOLBINNDecodeContext decoder(&bits);
  EXPECT_EQ(decoder.PrepareToDecode(), 0);
  Bytes out(count);
  size_t done = 0;
  while (done < count) {
    const uint64_t got = decoder.Read(out.data() + done, std::min(piece, count - done));
    // Truncated or ended code yields 0 bytes; without this exit the loop would never finish.
    if (got == 0) break;
    done += got;
  }
  out.resize(done);
  return {out, decoder.GetNodeCount()};
}

TEST(OLBINNCoder, EmptyBlockFlushesToFourZeroBytes) {
  // With no input the write loop does not run, so the four bytes come from Flush alone.
  EXPECT_EQ(Encode({}, 1).code, Bytes(4, 0));
}

TEST(OLBINNCoder, RepeatedTextIsMostlyBackReferencesAndReadsBackInAnyPieces) {
  std::string text;
  // Four lines give 22 + 23 + 23 + 24 = 92 characters, so a fifth is added and the resize cuts 116
  // back to 100. The changing number keeps the lines from being identical.
  for (int i = 0; text.size() < 100; ++i) text += "line " + std::to_string(i * 37) + " of the script; ";
  text.resize(100);
  Bytes plain;
  for (int i = 0; i < 64; ++i) plain.insert(plain.end(), text.begin(), text.end());
  const Encoded encoded = Encode(plain, 1);
  EXPECT_LT(encoded.code.size(), 400u);  // 6,400 bytes; the copies cost a few bits each
  // Reads of 1 and 7 bytes stop inside a copied phrase, so the decoder has to carry the rest of it
  // into the next call.
  for (size_t piece : {1u, 7u, 4096u}) {
    EXPECT_EQ(Decode(encoded.code, plain.size(), piece).plain, plain) << "piece " << piece;
  }
}

TEST(OLBINNCoder, LeadingZerosWithRepeatsStartWithARepeatOf255) {
  // The very first symbol is already a repeat, so both sides take the byte before the start of the
  // data as 0. The run stops at 255 because 256 is the escape; the other 45 zeros follow in later
  // symbols.
  const Bytes plain(300, 0);
  const Encoded encoded = Encode(plain, 3);
  // Decode the first symbols by hand against fresh models: the root's escape, phrase 0 (a
  // repeat of the last byte) and the run length 255.
  PieceStream in(encoded.code);
  MGLDecodeBitStream bits(&in, 16384);
  OLBIN::MGLOLBINDecodeContext raw(&bits);
  ASSERT_EQ(raw.PrepareToDecode(), 0);
  MGLSymbolModel root, phrase, run;
  root.Initialize();
  phrase.Initialize();
  run.Initialize();
  // The result is an index into the model's entries, not the symbol, and has to be checked for a
  // negative value before it is used.
  const int32_t escape = raw.DecodeModelSymbol(&root);
  ASSERT_GE(escape, 0);
  EXPECT_EQ(root.entries[escape].symbol, MGLSymbolModel::kEscape);
  const int32_t t = raw.DecodeModelSymbol(&phrase);
  ASSERT_GE(t, 0);
  EXPECT_EQ(phrase.entries[t].symbol, 0);
  const int32_t length = raw.DecodeModelSymbol(&run);
  ASSERT_GE(length, 0);
  EXPECT_EQ(run.entries[length].symbol, 255);
  EXPECT_EQ(Decode(encoded.code, plain.size(), 64).plain, plain);
}

TEST(OLBINNCoder, ReferencesAcrossTheWindowWrapDecodeExactly) {
  // A 60,000-byte pattern, repeated with small changes, so references reach back across the
  // point where the 64 KiB window wraps.
  const Bytes pattern = media_test::MixedBytes(60000, 11);
  Bytes plain;
  for (int round = 0; round < 4; ++round) {
    Bytes copy = pattern;
    // Each round changes other offsets, so matches with the previous copy keep breaking off and
    // starting again. The 240,000 bytes pass the 65,536-byte window end three times.
    for (size_t i = round; i < copy.size(); i += 997) copy[i] ^= 0x5A;
    plain.insert(plain.end(), copy.begin(), copy.end());
  }
  for (uint32_t flags : {0u, 1u, 2u, 3u}) {
    const Encoded encoded = Encode(plain, flags, 70000);
    const Decoded decoded = Decode(encoded.code, plain.size(), 65536);
    EXPECT_EQ(decoded.plain, plain) << "flags " << flags;
    // Equal node counts show that both trees grew alike, which equal bytes alone would not prove.
    EXPECT_EQ(decoded.nodes, encoded.nodes) << "flags " << flags;
  }
}

TEST(OLBINNCoder, TheNodeCapKeepsBothSidesInStep) {
  const Bytes plain = media_test::MixedBytes(1500000, 5);
  const Encoded encoded = Encode(plain, 1, 100000);
  // The input has to be long enough to fill the tree; otherwise this fails and the data after the
  // cap goes untested.
  EXPECT_EQ(encoded.nodes, OLBIN::OLBINNHistory::kMaxNodes);
  const Decoded decoded = Decode(encoded.code, plain.size(), 10007);
  EXPECT_EQ(decoded.nodes, OLBIN::OLBINNHistory::kMaxNodes);
  EXPECT_EQ(decoded.plain, plain);
  EXPECT_LT(encoded.code.size(), plain.size());
}

TEST(OLBINNCoder, RandomBytesSurviveUnchanged) {
  const Bytes plain = media_test::RandomBytes(100000, 9);
  const Encoded encoded = Encode(plain, 1);
  // No size is checked, since random bytes cannot be relied on to shrink.
  EXPECT_EQ(Decode(encoded.code, plain.size(), 333).plain, plain);
}

TEST(OLBINNCoder, CodedBytesStayThoseOfEarlierVersions) {
  // Size and CRC-32 of the code of 300,000 mixed bytes, as the coder wrote them before its
  // window history was repacked: references to older occurrences (phrase indexes above 1) and
  // slot counters that wrap are in there, so the history must name the same positions.
  struct Row {
    uint32_t flags;
    size_t size;
    uint32_t crc;
  };
  // The rows also depend on MixedBytes giving the same bytes for seed 21; changing that generator
  // breaks them even if the coder is untouched.
  const Row rows[] = {{1, 78304, 0xd9aadad3u}, {3, 78620, 0x0826026du}};
  const Bytes plain = media_test::MixedBytes(300000, 21);
  for (const Row &row : rows) {
    const Encoded encoded = Encode(plain, row.flags, 70000);
    EXPECT_EQ(encoded.code.size(), row.size) << "flags " << row.flags;
    EXPECT_EQ(crc32(0, encoded.code.data(), static_cast<uInt>(encoded.code.size())), row.crc) << "flags " << row.flags;
    EXPECT_EQ(Decode(encoded.code, plain.size(), 4096).plain, plain) << "flags " << row.flags;
  }
}

TEST(OLBINNCoder, CorruptCodeEndsCleanly) {
  const Bytes plain = media_test::MixedBytes(50000, 3);
  Bytes code = Encode(plain, 3).code;
  Bytes truncated(code.begin(), code.begin() + code.size() / 3);
  EXPECT_LT(Decode(truncated, plain.size(), 4096).plain.size(), plain.size());
  // The step is a seventh of the code, so seven bytes spread over its length are inverted.
  for (size_t i = 10; i < code.size(); i += code.size() / 7) code[i] ^= 0xFF;
  // Damaged code may still decode to the full length with wrong bytes, so only the upper bound can
  // be asserted.
  EXPECT_LE(Decode(code, plain.size(), 4096).plain.size(), plain.size());
  for (uint32_t seed = 0; seed < 30; ++seed) {
    EXPECT_LE(Decode(media_test::RandomBytes(200, seed), 1 << 20, 1 << 20).plain.size(), 1u << 20);
  }
}

TEST(OLBINNCoder, AnEndedDecoderReturnsNothingUntilPrepared) {
  // An escape in the phrase model marks the end of the data.
  CollectingStream out;
  MGLEncodeBitStream bits(16384);
  bits.AttachOutputStream(&out);
  OLBIN::MGLOLBINEncodeContext raw(&bits);
  ASSERT_EQ(raw.PrepareToEncode(), 0);
  MGLSymbolModel root, phrase;
  root.Initialize();
  phrase.Initialize();
  uint32_t cumulative = 0;
  int32_t index = root.FindSymbol('A', &cumulative);
  raw.EncodeModelSymbol(&root, static_cast<uint32_t>(index), cumulative);
  // Coding 'A' updated the model and may have moved its entries, so index and cumulative count
  // must be looked up again.
  index = root.FindSymbol(MGLSymbolModel::kEscape, &cumulative);
  // After 'A' the context is a fresh level-1 node holding only its escape: coded for free.
  raw.EncodeModelSymbol(&root, static_cast<uint32_t>(index), cumulative);
  index = phrase.FindSymbol(MGLSymbolModel::kEscape, &cumulative);
  raw.EncodeModelSymbol(&phrase, static_cast<uint32_t>(index), cumulative);
  ASSERT_EQ(raw.Flush(), 0);

  PieceStream in(out.bytes);
  MGLDecodeBitStream reader(&in, 16384);
  MGLOLBINNDecodeContext decoder(&reader);
  ASSERT_EQ(decoder.PrepareToDecode(), 0);
  uint8_t buffer[10];
  EXPECT_EQ(decoder.Read(buffer, 10), 1u);
  EXPECT_EQ(buffer[0], 'A');
  EXPECT_TRUE(decoder.HasEnded());
  // The end is remembered: a second call does not try to decode the bits left over from the flush.
  EXPECT_EQ(decoder.Read(buffer, 10), 0u);
}

}  // namespace
