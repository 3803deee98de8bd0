// Bit streams and the interleaved gamma code.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "media/mgl_decode_bit_stream.h"
#include "media/mgl_encode_bit_stream.h"
#include "media_test_support.h"

namespace {

using media_test::Bytes;
using media_test::CollectingStream;
using media_test::PieceStream;
using OLBIN::MGLDecodeBitStream;
using OLBIN::MGLEncodeBitStream;

// The first `bits` bits of the bytes as a string of 0 and 1.
std::string BitText(const Bytes &bytes, size_t bits) {
  // Bit i sits in byte i / 8 at shift 7 - i % 8, so each byte is read from its most significant
  // bit down: i = 9 gives byte 1, shift 6. The index is not checked, so `bytes` must hold at least
  // `bits` bits.
  std::string s;
  for (size_t i = 0; i < bits; ++i) s += ((bytes[i / 8] >> (7 - i % 8)) & 1) ? '1' : '0';
  return s;
}

// A code is a lone 0 for the value 1; otherwise it is a 1 followed by (data, flag) pairs, where
// flag 1 means another pair follows. With n pairs the value is 2^n plus the n data bits: 7 = 4 + 3
// is 1, (1, 1), (1, 0). The value 0 shares the code of 1, so it cannot be told from 1 after
// decoding.
TEST(GammaCode, BitPatternsOfTheWorkedValues) {
  struct Row {
    uint32_t value;
    const char *code;
  };
  const Row rows[] = {
      {0, "0"},       {1, "0"},         {2, "100"}, {3, "110"}, {4, "10100"}, {7, "11110"},
      {255, "111111111111110"},  // 1, six pairs (1, 1), the pair (1, 0)
  };
  for (const Row &row : rows) {
    CollectingStream out;
    MGLEncodeBitStream bits(16384);
    bits.AttachOutputStream(&out);
    ASSERT_EQ(bits.WriteGammaCode(row.value), 0);
    // These codes are far shorter than the 16384-byte buffer, so nothing can be compared in `out`
    // until the flush hands the last partial word over.
    ASSERT_EQ(bits.FlushBits(), 0);
    const std::string expected = row.code;
    EXPECT_EQ(BitText(out.bytes, expected.size()), expected) << "value " << row.value;
    EXPECT_EQ(OLBIN::GammaCodeLength(row.value), expected.size()) << "value " << row.value;
  }
}

// 65536 is 2^16, so its code takes 2 * 16 + 1 = 33 bits, one more than a 32-bit word can hold. All
// of its data bits are 0.
TEST(GammaCode, LongCodesTakeTheTwoBitPath) {
  CollectingStream out;
  MGLEncodeBitStream bits(16384);
  bits.AttachOutputStream(&out);
  ASSERT_EQ(bits.WriteGammaCode(65536), 0);
  ASSERT_EQ(bits.FlushBits(), 0);
  EXPECT_EQ(OLBIN::GammaCodeLength(65536), 33u);
  // 1, sixteen pairs (0, flag), the last flag 0.
  std::string expected = "1";
  for (int i = 15; i >= 0; --i) expected += i > 0 ? "01" : "00";
  EXPECT_EQ(BitText(out.bytes, 33), expected);
}

// Writes the same values behind 0 to 32 leading bits, so that each code starts at every possible
// place within a 32-bit word. 0x7FFFFFFF is the largest value the signed result can carry; its 30
// pairs make a code of 61 bits.
TEST(GammaCode, CodesDecodeAtEveryOffsetAcrossWordBoundaries) {
  const uint32_t values[] = {1, 2, 3, 4, 5, 7, 8, 15, 16, 17, 31, 100, 255, 256, 1000, 65535,
                             65536, 1u << 20, 0x7FFFFFFF};
  for (uint32_t offset = 0; offset < 40; ++offset) {
    CollectingStream out;
    MGLEncodeBitStream bits(16);  // tiny buffer: many hand-overs
    bits.AttachOutputStream(&out);
    // The remainder keeps the count within the 0 to 32 bits one call takes; offsets 33 to 39
    // repeat 0 to 6.
    bits.WriteBits(0xA5A5A5A5u, offset % 33);
    for (uint32_t v : values) ASSERT_EQ(bits.WriteGammaCode(v), 0);
    ASSERT_EQ(bits.FlushBits(), 0);
    // Pieces of three bytes never line up with the 4-byte words, so the reader has to join words
    // from several reads while its 8-byte buffer is refilled often.
    PieceStream in(out.bytes, 3);
    MGLDecodeBitStream reader(&in, 8);
    // Skips just as many bits as were written ahead of the codes. One bit off, and data and flags
    // would change places in every code that follows.
    reader.ReadBits(offset % 33);
    for (uint32_t v : values) {
      EXPECT_EQ(reader.ReadGammaCode(), static_cast<int32_t>(v)) << "offset " << offset;
    }
  }
}

TEST(GammaCode, ExhaustedOrOverlongInputGivesZero) {
  {
    // The 32 bits hold the leading 1, fifteen whole pairs and one data bit whose flag is missing.
    // A code cut off like this gives 0, a value no complete code decodes to.
    PieceStream in(Bytes{0xFF, 0xFF, 0xFF, 0xFF});  // 1, then pairs with flag 1 until the end
    MGLDecodeBitStream reader(&in, 16384);
    EXPECT_EQ(reader.ReadGammaCode(), 0);
  }
  {
    // Here the input does not run out: the thirtieth pair is already refused because its flag asks
    // for more, after 61 of the 128 bits. That separates the range limit from the end of input
    // tested above.
    Bytes ones(16, 0xFF);  // 31 pairs with flag 1 would pass the signed range
    PieceStream in(ones);
    MGLDecodeBitStream reader(&in, 16384);
    EXPECT_EQ(reader.ReadGammaCode(), 0);
  }
}

TEST(DecodeBitStream, ShortFinalReadIsPaddedToWholeWords) {
  PieceStream in(Bytes{1, 2, 3, 4, 5});
  MGLDecodeBitStream reader(&in, 16384);
  // The five bytes are filled up to eight, so the second word is 05 followed by three zero bytes,
  // and the end comes only after 64 bits.
  EXPECT_EQ(reader.ReadBits(32), 0x01020304u);
  EXPECT_EQ(reader.ReadBits(32), 0x05000000u);
  // Only the single-bit read can signal the end by its value, since -1 is neither bit. The wider
  // reads give 0 there, which is why ReadBitsPadded reports the missing count separately.
  EXPECT_EQ(reader.ReadBit(), -1);
  EXPECT_TRUE(reader.IsExhausted());
  uint32_t missing = 0;
  EXPECT_EQ(reader.ReadBitsPadded(12, &missing), 0u);
  EXPECT_EQ(missing, 12u);
}

// At the end ReadBits returns the gathered bits right-aligned, while ReadBitsPadded shifts them up
// as if zeros had followed. With the bits 11 left and four asked for, the first gives 3 and the
// second gives 12 with 2 missing.
TEST(DecodeBitStream, PartialReadsReturnTheBitsGathered) {
  PieceStream in(Bytes{0xF0, 0, 0, 0});
  MGLDecodeBitStream reader(&in, 16384);
  reader.ReadBits(30);
  EXPECT_EQ(reader.ReadBits(8), 0u);  // 2 zero bits gathered, then the end
  uint32_t missing = 0;
  PieceStream in2(Bytes{0xC0, 0, 0, 0});
  MGLDecodeBitStream reader2(&in2, 16384);
  EXPECT_EQ(reader2.ReadBitsPadded(2, &missing), 3u);
  // Together with the two bits read before, this uses up the word's 32 bits, so the next read
  // finds nothing and misses all four.
  reader2.ReadBits(30);
  EXPECT_EQ(reader2.ReadBitsPadded(4, &missing), 0u);
  EXPECT_EQ(missing, 4u);
}

// The reader's contract bit by bit: the input's bytes padded with zeros to whole words, read
// one bit at a time. The stream's wide window and inline paths must answer exactly as this.
class BitByBitReader {
 public:
  // Rounds the size up to a multiple of four: 5 bytes become (5 + 3) & ~3 = 8, and an empty input
  // stays empty.
  explicit BitByBitReader(const Bytes &bytes) : bytes_(bytes) { bytes_.resize((bytes_.size() + 3) & ~size_t{3}); }
  int32_t ReadBit() {
    if (position_ >= bytes_.size() * 8) return -1;
    const int32_t bit = (bytes_[position_ / 8] >> (7 - position_ % 8)) & 1;
    ++position_;
    return bit;
  }
  // Counts above 32 are cut to 32 before anything is read, so `missing` refers to the cut count.
  // The bits found before the end are consumed and returned right-aligned.
  uint32_t ReadBits(uint32_t n, uint32_t *missing) {
    *missing = 0;
    if (n > 32) n = 32;
    uint64_t value = 0;
    for (uint32_t i = 0; i < n; ++i) {
      const int32_t bit = ReadBit();
      if (bit < 0) {
        *missing = n - i;
        break;
      }
      value = value * 2 + static_cast<uint32_t>(bit);
    }
    return static_cast<uint32_t>(value);
  }
  // Traced for 11110: the leading 1 starts with base 2; the pair (1, 1) makes the accumulator 1
  // and the base 4; the pair (1, 0) makes the accumulator 3 and ends the code with 4 + 3 = 7.
  int32_t ReadGammaCode() {
    const int32_t first = ReadBit();
    // The end of input gives 0 and a 0 bit gives 1, so the two stay distinct.
    if (first <= 0) return first < 0 ? 0 : 1;
    uint32_t base = 2, accumulator = 0;
    for (;;) {
      const int32_t data = ReadBit();
      const int32_t flag = data < 0 ? -1 : ReadBit();
      if (flag < 0) return 0;
      accumulator = accumulator * 2 + static_cast<uint32_t>(data);
      if (flag == 0) return static_cast<int32_t>(base + accumulator);
      // Another doubling would reach 2^31, which an int32_t cannot hold. The refused pair has been
      // consumed by now, and the stream must stop at the same bit for later reads to agree.
      if (base >= 0x40000000u) return 0;
      base *= 2;
    }
  }
  size_t Left() const { return bytes_.size() * 8 - position_; }

 private:
  Bytes bytes_;
  size_t position_ = 0;
};

// Input whose gamma codes have every length up to past the signed range, mixed with runs of
// ones, zeros and noise.
Bytes MixedCodeBits(std::mt19937 &random) {
  CollectingStream out;
  MGLEncodeBitStream bits(64);
  bits.AttachOutputStream(&out);
  const uint32_t pieces = random() % 120;
  for (uint32_t i = 0; i < pieces; ++i) {
    switch (random() % 4) {
      case 0: bits.WriteGammaCode(1 + random() % 40); break;
      case 1: bits.WriteGammaCode(1 + (random() >> (random() % 32))); break;
      case 2: bits.WriteBits(random(), 1 + random() % 32); break;
      default: bits.WriteBits(random() % 2 ? 0xFFFFFFFFu : 0u, 1 + random() % 32); break;
    }
  }
  bits.FlushBits();
  Bytes bytes = out.bytes;
  // Drops up to three bytes to leave a partial last word. For fewer than three bytes the remainder
  // is limited to the size itself, so an empty result stays empty and the subtraction cannot wrap.
  bytes.resize(bytes.size() - random() % (bytes.size() < 3 ? bytes.size() + 1 : 4));  // not always whole words
  return bytes;
}

// Runs the same random mix of calls on the stream and on the reference reader. Both must consume
// the same number of bits in each step, even in failed reads, or every later comparison would be
// off. The fixed seed makes a failing round and step repeatable.
TEST(DecodeBitStream, EveryReadAgreesWithABitByBitReader) {
  std::mt19937 random(63);
  for (int round = 0; round < 3000; ++round) {
    const Bytes bytes = MixedCodeBits(random);
    PieceStream in(bytes, 1 + random() % 9);
    // Buffers of 4 to 48 bytes, always whole words, put refills at many different places.
    MGLDecodeBitStream reader(&in, 4 * (1 + random() % 12));
    BitByBitReader expected(bytes);
    for (int step = 0; step < 400; ++step) {
      // Reaches 33 on purpose, so that the cut to 32 bits is covered as well.
      const uint32_t n = random() % 34;
      const std::string where = "round " + std::to_string(round) + " step " + std::to_string(step);
      uint32_t missing = 0, expectedMissing = 0;
      switch (random() % 7) {
        case 0: ASSERT_EQ(reader.ReadBit(), expected.ReadBit()) << where; break;
        case 1: ASSERT_EQ(reader.ReadBits(n), expected.ReadBits(n, &expectedMissing)) << where; break;
        case 2: {
          const uint32_t value = expected.ReadBits(n, &expectedMissing);
          // Shifting a 32-bit value by 32 is undefined, so the case with all 32 bits missing is
          // given as 0 directly.
          ASSERT_EQ(reader.ReadBitsPadded(n, &missing), expectedMissing >= 32 ? 0 : value << expectedMissing) << where;
          ASSERT_EQ(missing, expectedMissing) << where;
          break;
        }
        case 3: ASSERT_EQ(reader.ReadGammaCode(), expected.ReadGammaCode()) << where; break;
        case 4: {
          int32_t sign = 0;
          const int32_t expectedSign = expected.ReadBit();
          const int32_t expectedValue = expectedSign < 0 ? 0 : expected.ReadGammaCode();
          ASSERT_EQ(reader.ReadSignAndGammaCode(&sign), expectedValue) << where;
          ASSERT_EQ(sign, expectedSign) << where;
          break;
        }
        case 5: {
          // A run of stored values, as bytes or as words.
          int16_t words[34];
          int8_t bytes8[34];
          const bool asWords = random() % 2 != 0;
          const uint64_t got = asWords ? reader.ReadSignedGammaValues(words, n) : reader.ReadSignedGammaValues(bytes8, n);
          uint64_t expectedGot = 0;
          for (; expectedGot < n; ++expectedGot) {
            const int32_t sign = expected.ReadBit();
            const int32_t magnitude = sign < 0 ? 0 : expected.ReadGammaCode();
            // A run ends at the first value whose stored low bits are all zero. The magnitude 256
            // therefore ends a byte run but is an ordinary word value. The code that ends the run
            // is not counted, though its bits are consumed.
            if ((magnitude & (asWords ? 0xFFFF : 0xFF)) == 0) break;
            const int32_t value = sign != 0 ? -magnitude : magnitude;
            if (asWords) {
              ASSERT_EQ(words[expectedGot], static_cast<int16_t>(value)) << where;
            } else {
              ASSERT_EQ(bytes8[expectedGot], static_cast<int8_t>(value)) << where;
            }
          }
          ASSERT_EQ(got, expectedGot) << where;
          break;
        }
        default: {
          // A cursor taken for a few peeks and skips, refills among them, then given back.
          MGLDecodeBitStream::Cursor cursor = reader.Borrow();
          const uint32_t steps = 1 + random() % 3;
          for (uint32_t step = 0; step < steps; ++step) {
            uint32_t count = 0;
            const uint64_t window = reader.PeekWindow(cursor, &count);
            // An empty window may mean only the end of input. Anywhere else a refill must deliver
            // at least one bit.
            ASSERT_EQ(count == 0, expected.Left() == 0) << where;
            ASSERT_LE(count, expected.Left()) << where;
            const uint32_t skip = count == 0 ? 0 : random() % (count + 1);
            // The reference reader takes at most 32 bits a call, so the first part of a skip is
            // compared and the rest is consumed by the second call below. A skip of 50 checks 32
            // bits and passes over 18.
            const uint32_t checked = skip < 32 ? skip : 32;
            const uint32_t bits = expected.ReadBits(checked, &expectedMissing);
            // The next bits stand at the top of the 64-bit window. With nothing to check the shift
            // would be by 64, which is undefined, hence the separate 0.
            ASSERT_EQ(checked == 0 ? 0 : window >> (64 - checked), bits) << where;
            expected.ReadBits(skip - checked, &expectedMissing);
            MGLDecodeBitStream::Skip(cursor, skip);
          }
          reader.Return(cursor);
          break;
        }
      }
      // Both sides must agree that the input is used up. Until the stream reports it, the steps go
      // on and cover reads at the end.
      if (expected.Left() == 0 && reader.IsExhausted()) break;
    }
  }
}

TEST(EncodeBitStream, FlushOfNothingWritesZeroBytesAndSucceeds) {
  CollectingStream out;
  MGLEncodeBitStream bits(16384);
  bits.AttachOutputStream(&out);
  EXPECT_EQ(bits.FlushBits(), 0);
  // The flush still makes one call to the output, with a length of zero.
  ASSERT_EQ(out.writes.size(), 1u);
  EXPECT_EQ(out.writes[0], 0u);
}

TEST(EncodeBitStream, RefusedBytesFailEveryLaterWriteAndTheFlush) {
  CollectingStream out(6);  // takes 6 of the first 8-byte buffer
  MGLEncodeBitStream bits(8);
  bits.AttachOutputStream(&out);
  EXPECT_EQ(bits.WriteBits(0xFFFFFFFFu, 32), 0);
  // The second word fills the 8-byte buffer and forces the hand-over, so the refusal shows here
  // and not at the first write.
  EXPECT_EQ(bits.WriteBits(0xFFFFFFFFu, 32), 1);
  // Five bits would easily fit the buffer, but the earlier failure sticks.
  EXPECT_EQ(bits.WriteBits(0, 5), 1);
  EXPECT_EQ(bits.FlushBits(), 1);
  EXPECT_TRUE(bits.HasFailed());
  CollectingStream none;
  MGLEncodeBitStream noStream(8);
  EXPECT_EQ(noStream.FlushBits(), 1);  // nowhere to write is a failure, not a success
}

TEST(EncodeBitStream, BitsLandBigEndianMostSignificantFirst) {
  CollectingStream out;
  MGLEncodeBitStream bits(16384);
  bits.AttachOutputStream(&out);
  // Bits are taken from the top of the word when writing but come back right-aligned when reading:
  // these three return as 5. In all 3 + 16 + 32 = 51 bits are written, which the flush rounds up
  // to two words with 13 bits of padding.
  bits.WriteBits(0xA0000000u, 3);  // 101
  bits.WriteBits(0xFFFF0000u, 16);
  bits.WriteBits(0x12345678u, 32);
  ASSERT_EQ(bits.FlushBits(), 0);
  ASSERT_EQ(out.bytes.size(), 8u);
  PieceStream in(out.bytes);
  MGLDecodeBitStream reader(&in, 16384);
  EXPECT_EQ(reader.ReadBits(3), 5u);
  EXPECT_EQ(reader.ReadBits(16), 0xFFFFu);
  EXPECT_EQ(reader.ReadBits(32), 0x12345678u);
  EXPECT_EQ(reader.ReadBits(13), 0u);  // the zero padding of the last word
}

}  // namespace
