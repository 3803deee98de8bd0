// ZPH sound frames: the coded form's fixed points, lossless round trips, lossy quality and
// hostile frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <numbers>
#include <random>
#include <vector>

#include "codec_test_support.h"
#include "common/movenagl/codec/mgl_sound_decoder.h"
#include "common/movenagl/codec/mgl_sound_encoder.h"
#include "common/movenagl/codec/zph_sound_tables.h"
#include "media/mgl_gamma_decode_context.h"
#include "media/mgl_huffman_encode_context.h"

namespace {

using codec_test::Bytes;
using codec_test::Decoding;
using OLBIN::ZPHFrameHeader;
using OLBIN::ZPHSoundInfo;

// The defaults describe blocks of 2^10 = 1024 samples at 44100 Hz, the rate Tone assumes. Format 5
// codes each channel on its own, and 0x105 codes two channels as a rotated pair.
ZPHSoundInfo LossyInfo(uint32_t channels, uint32_t format = 5, int32_t architecture = -4, uint32_t degree = 10) {
  ZPHSoundInfo info{};
  info.formatCode = format;
  info.architecture = architecture;
  info.channelCount = channels;
  info.samplesPerSecond = 44100;
  info.transformDegree = degree;
  info.lappedDegree = 1;
  info.bitsPerSample = 16;
  return info;
}

// The transform degree, lapped degree and sample rate stay 0 from the value initialisation.
// Architecture -4 matters to SecondDifferencesAccumulate, which writes its frame by hand as
// Huffman code.
ZPHSoundInfo LosslessInfo(uint32_t channels, uint32_t bits) {
  ZPHSoundInfo info{};
  info.formatCode = OLBIN::kMediaLosslessCoding;
  info.architecture = -4;
  info.channelCount = channels;
  info.bitsPerSample = bits;
  return info;
}

// The sample count is per channel, so a buffer for the frame holds samples * channelCount values.
ZPHFrameHeader Header(uint32_t samples, bool key) { return {1, static_cast<uint8_t>(key ? 1 : 0), 0, samples}; }

// Encodes the frames (each `frame` samples per channel, the first a key frame unless
// `keyEvery` says otherwise) and decodes them again with a fresh decoder.
struct Coded {
  // The two vectors run in parallel: frames[i] can only be decoded with headers[i], which carries
  // its key flag and sample count.
  std::vector<Bytes> frames;
  std::vector<ZPHFrameHeader> headers;
};

// One encoder codes the whole run, so a frame that is not a key frame can build on the ones before
// it. With total 5000, frame 1500 and keyEvery 3 the frames hold 1500, 1500, 1500 and 500 samples,
// and frames 0 and 3 are key frames. Both frame and keyEvery must be above 0: one advances the
// loop, the other is a divisor.
Coded EncodeFrames(const ZPHSoundInfo &info, const void *samples, uint32_t total, uint32_t frame, uint32_t keyEvery,
                   double quality = 0.5) {
  OLBIN::MGLSoundEncoder encoder;
  EXPECT_EQ(encoder.Initialize(info), 0);
  encoder.parameters.quality = quality;
  Coded coded;
  // Bytes for one sample of each channel: 16-bit stereo gives 16 / 8 * 2 = 4, so a frame that
  // starts at sample 1500 starts at byte 6000.
  const size_t sampleBytes = info.bitsPerSample / 8 * info.channelCount;
  for (uint32_t start = 0, index = 0; start < total; start += frame, ++index) {
    const ZPHFrameHeader header = Header(std::min(frame, total - start), index % keyEvery == 0);
    // Starts as a failure value, so the check below also catches a result that was never stored.
    int32_t result = -1;
    coded.frames.push_back(codec_test::Encode(
        [&](OLBIN::MGLEncodeBitStream &bits) {
          return encoder.EncodeFrame(&bits, header, static_cast<const uint8_t *>(samples) + start * sampleBytes);
        },
        &result));
    EXPECT_EQ(result, 0);
    coded.headers.push_back(header);
  }
  return coded;
}

// T must match info.bitsPerSample, int16_t for 16 and uint8_t for 8, because the output position
// counts values and not bytes. One decoder takes the frames in coding order, which carries its
// state from a key frame to those after it. The 16 extra values behind the last frame are a guard
// against writes past the end.
template <class T>
std::vector<T> DecodeFrames(const ZPHSoundInfo &info, const Coded &coded, uint32_t total) {
  OLBIN::MGLSoundDecoder decoder;
  EXPECT_EQ(decoder.Initialize(info), 0);
  std::vector<T> out(size_t{total} * info.channelCount + 16, T(0x5A));
  size_t at = 0;
  for (size_t i = 0; i < coded.frames.size(); ++i) {
    Decoding decoding(coded.frames[i]);
    EXPECT_EQ(decoder.DecodeFrame(&decoding.bits, coded.headers[i], out.data() + at), 0) << "frame " << i;
    at += size_t{coded.headers[i].sampleCount} * info.channelCount;
  }
  // The check begins where the headers' sample counts end, not at total. The resize then drops the
  // guard, so callers can compare the result directly with their input.
  for (size_t i = at; i < out.size(); ++i) EXPECT_EQ(out[i], T(0x5A)) << "written past the frame at " << i;
  out.resize(at);
  return out;
}

// The channels are interleaved and get the same value, which the pair tests rely on: two equal
// channels can be turned into one.
std::vector<int16_t> Tone(uint32_t count, uint32_t channels, const std::vector<double> &frequencies, double amplitude,
                          uint32_t harmonics = 1) {
  std::vector<int16_t> pcm(size_t{count} * channels);
  for (uint32_t i = 0; i < count; ++i) {
    double v = 0.0;
    for (double f : frequencies) {
      for (uint32_t h = 1; h <= harmonics; ++h) v += std::sin(2.0 * std::numbers::pi * f * h * i / 44100.0) / h;
    }
    // Harmonic h has height 1 / h, so four of them add up to at most 1 + 1/2 + 1/3 + 1/4 = 2.083.
    // Halved and multiplied by 16384 that is about 17067, well inside int16_t, so the cast needs
    // no clamp.
    const double scaled = v * amplitude / (frequencies.size() * (harmonics > 1 ? 2.0 : 1.0));
    for (uint32_t c = 0; c < channels; ++c) pcm[size_t{i} * channels + c] = static_cast<int16_t>(std::lround(scaled));
  }
  return pcm;
}

// The fixed seed repeats the same generator sequence on each call. Unlike in Tone, each channel
// gets values of its own.
std::vector<int16_t> Noise(uint32_t count, uint32_t channels, double sigma) {
  std::mt19937 rng(7);
  std::normal_distribution<double> dist(0.0, sigma);
  std::vector<int16_t> pcm(size_t{count} * channels);
  // The clamp has to come before the narrowing, since at sigma 9000 a draw beyond about 3.6 sigma
  // leaves the 16-bit range. The limits are long because lround returns long and clamp takes a
  // single type.
  for (auto &s : pcm) s = static_cast<int16_t>(std::clamp(std::lround(dist(rng)), -32768L, 32767L));
  return pcm;
}

TEST(ZPHFormat, FoldsHighBytesBySign) {
  struct Row {
    // The sign that decides is the low byte's, not the value's: when its top bit is set, the high
    // byte is inverted. 255 is 0x00FF, so its high byte 0 becomes 0xFF; -1 is 0xFFFF, so its high
    // byte becomes 0. Values from -128 to 127 therefore all have a high byte of 0, while 0x1234
    // keeps 0x12 because 0x34 has its top bit clear.
    int16_t value;
    uint8_t high, low;
  } rows[] = {{-1, 0, 0xFF}, {255, 0xFF, 0xFF}, {-256, 0xFF, 0}, {-128, 0, 0x80}, {127, 0, 0x7F}, {0x1234, 0x12, 0x34}};
  for (const Row &row : rows) {
    uint8_t h = 0, l = 0;
    OLBIN::FoldZPHValue(row.value, &h, &l);
    EXPECT_EQ(h, row.high) << row.value;
    EXPECT_EQ(l, row.low) << row.value;
    EXPECT_EQ(OLBIN::UnfoldZPHValue(h, l), row.value);
  }
}

TEST(ZPHFormat, BreakpointsAndRounding) {
  OLBIN::ZPHBandTables tables;
  tables.SetDegree(10);
  EXPECT_EQ(std::vector<uint32_t>(tables.breakpoints, tables.breakpoints + 7),
            (std::vector<uint32_t>{8, 24, 48, 96, 192, 384, 768}));
  tables.SetDegree(6);
  // The breakpoints shrink with the block length and round down. Degree 6 is a sixteenth of degree
  // 10, so 768 becomes 48, 24 becomes 1 (from 1.5) and 8 becomes 0 (from 0.5).
  EXPECT_EQ(std::vector<uint32_t>(tables.breakpoints, tables.breakpoints + 7), (std::vector<uint32_t>{0, 1, 3, 6, 12, 24, 48}));
  EXPECT_EQ(OLBIN::RoundToSample(32767.6), 32767);
  // 1e12 does not fit a 32-bit integer either, so the limit has to be applied before a conversion
  // to one. NaN below needs its own rule for the same reason: converting it to an integer is
  // undefined.
  EXPECT_EQ(OLBIN::RoundToSample(1e12), 32767);
  EXPECT_EQ(OLBIN::RoundToSample(-32768.6), -32768);
  EXPECT_EQ(OLBIN::RoundToSample(-2.5), -3);
  EXPECT_EQ(OLBIN::RoundToSample(std::nan("")), 0);
}

// The decoder's reciprocal curve against the curve divided value by value: every degree, codes
// whose neighbouring levels are all equal, partly equal or all different, each boost, scales
// at their ends.
TEST(ZPHFormat, ReciprocalCurveIsTheCurveDivided) {
  std::mt19937 random(31);
  // Packs six 5-bit exponents from the low end up, with the 2-bit boost in bits 30 and 31. Six
  // exponents of 15 with boost 1 give 0x5EF7BDEF. An exponent above 31 would spill into its
  // neighbour.
  auto code = [](const std::vector<uint32_t> &exponents, uint32_t boost) {
    uint32_t c = boost << 30;
    for (uint32_t k = 0; k < 6; ++k) c |= exponents[k] << (5 * k);
    return c;
  };
  std::vector<uint32_t> codes = {code({15, 15, 15, 15, 15, 15}, 0), code({0, 0, 0, 0, 0, 0}, 3), code({31, 31, 31, 31, 31, 31}, 1),
                                 code({3, 3, 20, 20, 7, 7}, 2), code({0, 31, 0, 31, 0, 31}, 3), code({15, 15, 15, 15, 15, 16}, 1)};
  for (int k = 0; k < 60; ++k) {
    std::vector<uint32_t> e(6);
    // Half of the exponents after the first copy the one before. Independent draws would agree
    // only once in 32, and runs of equal levels would hardly be tested.
    for (uint32_t i = 0; i < 6; ++i) e[i] = (i > 0 && random() % 2 == 0) ? e[i - 1] : random() % 32;
    codes.push_back(code(e, random() % 4));
  }
  for (uint32_t degree = 6; degree <= 12; ++degree) {
    OLBIN::ZPHBandTables tables;
    tables.SetDegree(degree);
    const uint32_t n = tables.n;
    for (uint32_t weight : codes) {
      for (uint16_t scale : {uint16_t{1}, uint16_t{3}, uint16_t{65535}}) {
        std::vector<float> plain(n), fast(n, 7.0f);
        OLBIN::BuildZPHWeightCurve(plain.data(), tables, weight);
        // The last place of the curve carries the scale instead of a weight. It is set after the
        // build, which fills the array, and before the division, so the fast form must end in 1 /
        // scale.
        plain[n - 1] = static_cast<float>(scale);
        for (float &v : plain) v = 1.0f / v;
        OLBIN::BuildZPHReciprocalCurve(fast.data(), tables, weight, scale);
        // Comparing bytes leaves no tolerance: a reciprocal that is off by one unit in the last
        // place fails.
        ASSERT_EQ(0, std::memcmp(plain.data(), fast.data(), n * sizeof(float))) << "degree " << degree << " code " << weight << " scale " << scale;
      }
    }
  }
}

TEST(ZPHLossless, SecondDifferencesAccumulate) {
  // Values 5, 5, 5 coded as second differences: high bytes 0 0 0, low bytes 5 5 5.
  const Bytes frame = codec_test::Encode([](OLBIN::MGLEncodeBitStream &bits) {
    OLBIN::MGLHuffmanEncodeContext huffman(&bits);
    huffman.PrepareHuffmanTrees(1);
    const uint8_t bytes[] = {0, 0, 0, 5, 5, 5};
    huffman.EncodeHuffmanBytes(bytes, 6);
    return bits.FlushBits();
  });
  OLBIN::MGLSoundDecoder decoder;
  ASSERT_EQ(decoder.Initialize(LosslessInfo(1, 16)), 0);
  Decoding decoding(frame);
  int16_t out[3] = {};
  ASSERT_EQ(decoder.DecodeFrame(&decoding.bits, Header(3, true), out), 0);
  // The first accumulation of 5, 5, 5 gives the differences 5, 10, 15, and the second gives the
  // samples 5, 15, 30.
  EXPECT_EQ(std::vector<int16_t>(out, out + 3), (std::vector<int16_t>{5, 15, 30}));
}

TEST(ZPHLossless, RoundTripsBitExactAcrossKeyAndOtherFrames) {
  for (uint32_t channels : {1u, 2u}) {
    const auto pcm = Noise(5000, channels, 9000.0);
    const ZPHSoundInfo info16 = LosslessInfo(channels, 16);
    const Coded coded = EncodeFrames(info16, pcm.data(), 5000, 1500, 3);
    EXPECT_EQ(DecodeFrames<int16_t>(info16, coded, 5000), pcm) << channels << " channels";

    std::vector<uint8_t> bytes(pcm.size());
    // Keeps the upper byte's bit pattern as unsigned, so small samples on either side of zero land
    // at opposite ends of the byte range: 100 becomes 0 and -100 becomes 255. The 8-bit path thus
    // sees large jumps as well as small ones.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(pcm[i] >> 8);
    const ZPHSoundInfo info8 = LosslessInfo(channels, 8);
    const Coded coded8 = EncodeFrames(info8, bytes.data(), 5000, 1100, 2);
    EXPECT_EQ(DecodeFrames<uint8_t>(info8, coded8, 5000), bytes) << channels << " channels";
  }
}

TEST(ZPHLossless, NonKeyFrameNeedsTheModelOfItsPredecessor) {
  const auto pcm = Noise(2000, 1, 3000.0);
  const ZPHSoundInfo info = LosslessInfo(1, 16);
  // Frame 0 is the key frame and frame 1 is not. Frame 1 is intact, so the refusal below can only
  // come from the state the fresh decoder lacks.
  const Coded coded = EncodeFrames(info, pcm.data(), 2000, 1000, 2);
  OLBIN::MGLSoundDecoder fresh;
  ASSERT_EQ(fresh.Initialize(info), 0);
  std::vector<int16_t> out(1000);
  Decoding second(coded.frames[1]);
  EXPECT_EQ(fresh.DecodeFrame(&second.bits, coded.headers[1], out.data()), 1);
}

TEST(ZPHLossy, ShortFrameWritesExactlyItsSamples) {
  // 1000 samples at N = 1024: one block, 1000 samples out (DecodeFrames checks the guard).
  for (uint32_t channels : {1u, 2u}) {
    const auto pcm = Tone(1000, channels, {440.0}, 16384.0);
    const ZPHSoundInfo info = LossyInfo(channels, 0x105);
    // The block holds 24 samples per channel more than the frame asks for. Writing them out would
    // run over the 16 guard values.
    const Coded coded = EncodeFrames(info, pcm.data(), 1000, 1000, 1);
    EXPECT_EQ(DecodeFrames<int16_t>(info, coded, 1000).size(), 1000u * channels);
  }
}

// The lossy frame's side information, read back record by record.
struct SideRecord {
  // angleBits is 2 for a record that carries half a sub-block's values and 4 for one that carries
  // them all.
  uint32_t angleBits, angle, weight, scale;
};
// Works only on frames of two channels coded as a pair, since it expects an angle in each record.
// A block of code c has 1 << c sub-blocks, and the last one is completed by a closing record when
// the code changes or the frame ends. Codes 0, 2 give 1 + (1 + 4) + 1 = 7 records; four blocks of
// code 2 give 16 + 1 = 17. The codes are appended to the caller's vector.
std::vector<SideRecord> ReadPairSide(const Bytes &frame, uint32_t blocks, std::vector<uint32_t> *codes) {
  Decoding d(frame);
  std::vector<SideRecord> records;
  EXPECT_EQ(d.bits.ReadBit(), 0);
  int32_t previous = -1;
  auto read = [&](uint32_t bits) {
    SideRecord r{bits, bits ? d.bits.ReadBits(bits) : 0, 0, 0};
    r.weight = d.bits.ReadBits(32);
    r.scale = d.bits.ReadBits(16);
    records.push_back(r);
  };
  for (uint32_t b = 0; b < blocks; ++b) {
    const int32_t code = static_cast<int32_t>(d.bits.ReadBits(2));
    codes->push_back(code);
    // A change of code first closes the previous block's last sub-block. The first block also
    // differs from previous, which starts at -1, but has nothing before it to close.
    if (b > 0 && code != previous) read(2);
    for (int32_t s = 0; s < (1 << code); ++s) read(s == 0 && code != previous ? 2 : 4);
    previous = code;
  }
  read(2);
  EXPECT_EQ(d.bits.ReadBit(), 0);
  return records;
}

TEST(ZPHLossy, SilenceIsTransientWithNeutralWeightsAndUnitScale) {
  const std::vector<int16_t> silence(2 * 2048, 0);
  const Coded coded = EncodeFrames(LossyInfo(2, 0x105, -2, 9), silence.data(), 2048, 2048, 1);
  std::vector<uint32_t> codes;
  const auto records = ReadPairSide(coded.frames[0], 4, &codes);
  EXPECT_EQ(codes, (std::vector<uint32_t>{2, 2, 2, 2}));
  for (const SideRecord &r : records) {
    // Six exponents of 15 and boost 1. The scale is 1 and not 0 because the decoder refuses a
    // scale of 0, as RefusesBadRecordsAndFrames checks.
    EXPECT_EQ(r.weight, (1u << 30) | 15u | 15u << 5 | 15u << 10 | 15u << 15 | 15u << 20 | 15u << 25);
    EXPECT_EQ(r.scale, 1u);
  }
  EXPECT_EQ(DecodeFrames<int16_t>(LossyInfo(2, 0x105, -2, 9), coded, 2048), silence);
}

// The first block code follows the frame's leading 0 bit. A block whose later segments move
// three times as much as the earlier ones is a transient at ratio 2 and not at ratio 4.
TEST(ZPHLossy, TheTransientRatioDecidesTheBlockCode) {
  std::vector<int16_t> pcm(512);
  // The sign alternates, so neighbouring samples differ by 200 in the first half and by 600 in the
  // second. That ratio of 3 lies between the two thresholds tested.
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>((i % 2 ? 1 : -1) * (i < 256 ? 100 : 300));
  for (const auto &[ratio, code] : {std::pair{2u, 2u}, std::pair{4u, 0u}}) {
    OLBIN::MGLSoundEncoder encoder;
    ASSERT_EQ(encoder.Initialize(LossyInfo(1, 5, -2, 9)), 0);
    encoder.parameters.transientRatio = ratio;
    int32_t result = -1;
    const Bytes frame = codec_test::Encode(
        [&](OLBIN::MGLEncodeBitStream &bits) { return encoder.EncodeFrame(&bits, Header(512, true), reinterpret_cast<const uint8_t *>(pcm.data())); },
        &result);
    ASSERT_EQ(result, 0);
    ASSERT_FALSE(frame.empty());
    EXPECT_EQ(frame[0] >> 7, 0u) << ratio;
    // Bits 6 and 5 of the first byte hold the block code: a frame that starts 0, 1, 0 gives (0x40
    // >> 5) & 3 = 2.
    EXPECT_EQ((frame[0] >> 5) & 3u, code) << ratio;
  }
}

TEST(ZPHLossy, IdenticalChannelsRotateEverythingIntoChannelZero) {
  const auto pcm = Tone(4096, 2, {440.0, 660.0}, 12000.0);
  const ZPHSoundInfo info = LossyInfo(2, 0x105, -2, 10);
  const Coded coded = EncodeFrames(info, pcm.data(), 4096, 4096, 1);
  std::vector<uint32_t> codes;
  const auto records = ReadPairSide(coded.frames[0], 4, &codes);
  // 10 is binary 1010, the two-bit angle 2 twice over, so both record kinds turn the pair by the
  // same angle.
  for (const SideRecord &r : records) EXPECT_EQ(r.angle, r.angleBits == 2 ? 2u : 10u);
  // The values follow the side information: per record channel 0's, then channel 1's.
  Decoding d(coded.frames[0]);
  // The 2 stands for the zero bits before and after the records, 4 * 2 for the four block codes,
  // and 48 for each record's 32-bit weight and 16-bit scale. The angles vary in width and are
  // added up separately.
  const size_t sideBits = 2 + 4 * 2 + records.size() * 48 + [&] {
    size_t bits = 0;
    for (const SideRecord &r : records) bits += r.angleBits;
    return bits;
  }();
  for (size_t skipped = 0; skipped < sideBits; skipped += 16) d.bits.ReadBits(std::min<size_t>(16, sideBits - skipped));
  OLBIN::MGLGammaDecodeContext gamma(&d.bits);
  gamma.BeginGammaBlock();
  std::vector<int16_t> values(2 * 4096);
  ASSERT_EQ(gamma.DecodeGammaWords(values.data(), values.size()), values.size());
  size_t at = 0;
  int32_t previous = -1;
  size_t record = 0;
  for (uint32_t b = 0; b <= codes.size(); ++b) {
    // Sub-block sizes of the records, in order, with how many values each channel sends.
    std::vector<size_t> counts;
    const int32_t code = b < codes.size() ? static_cast<int32_t>(codes[b]) : -1;
    if (b == codes.size()) {
      counts.push_back((1024u >> previous) / 2);
    } else {
      if (b > 0 && code != previous) counts.push_back((1024u >> previous) / 2);
      // The first sub-block after a change sends half its values, and the closing record makes up
      // for it. With code 0 throughout, each channel sends 512 + 3 * 1024 + 512 = 4096 values, one
      // per sample.
      for (int32_t s = 0; s < (1 << code); ++s) counts.push_back((1024u >> code) / (s == 0 && code != previous ? 2 : 1));
      previous = code;
    }
    for (size_t n : counts) {
      // Steps over channel 0's values, so the loop below looks only at channel 1, which must be
      // zero throughout.
      at += n;
      for (size_t i = 0; i < n; ++i) ASSERT_EQ(values[at + i], 0) << "record " << record << " value " << i;
      at += n;
      ++record;
    }
  }
  EXPECT_EQ(at, values.size());
}

struct QualityCase {
  const char *name;
  std::vector<int16_t> pcm;
  uint32_t channels;
  uint32_t format;
  int32_t architecture;
  double quality;
  double minimumDb;
};

TEST(ZPHLossy, SignalToNoiseAtDegreeTen) {
  const uint32_t count = 44100;
  const auto sine = Tone(count, 1, {440.0}, 16384.0);
  const auto chord = Tone(count, 1, {261.63, 329.63, 392.0}, 16384.0, 4);
  const auto noise = Noise(count, 1, 4000.0);
  const auto stereoChord = Tone(count, 2, {261.63, 329.63, 392.0}, 16384.0, 4);
  const QualityCase cases[] = {
      {"sine", sine, 1, 5, -4, 0.5, 45.0},
      {"chord", chord, 1, 5, -4, 0.5, 30.0},
      {"noise", noise, 1, 5, -4, 0.5, 6.0},
      {"chord fine", chord, 1, 5, -4, 8.0, 45.0},
      {"noise fine", noise, 1, 5, -4, 8.0, 28.0},
      {"sine gamma", sine, 1, 5, -2, 0.5, 45.0},
      {"sine olbin", sine, 1, 5, -16, 0.5, 45.0},
      {"pair chord", stereoChord, 2, 0x105, -4, 0.5, 30.0},
      {"pair chord fine", stereoChord, 2, 0x105, -16, 8.0, 45.0},
  };
  std::map<std::string, double> measured;
  for (const QualityCase &c : cases) {
    const ZPHSoundInfo info = LossyInfo(c.channels, c.format, c.architecture, 10);
    // The second frame is not a key frame, so the figures cover both kinds. Its 22050 samples are
    // no multiple of 1024, so the last block of a frame is only partly used.
    const Coded coded = EncodeFrames(info, c.pcm.data(), count, count / 2, 2, c.quality);
    const auto decoded = DecodeFrames<int16_t>(info, coded, count);
    measured[c.name] = codec_test::SignalToNoise(c.pcm, decoded);
    EXPECT_GE(measured[c.name], c.minimumDb) << c.name;
  }
  // Identical channels as a rotated pair: no worse than each channel on its own.
  const ZPHSoundInfo channels = LossyInfo(2, 5, -4, 10);
  const Coded separate = EncodeFrames(channels, stereoChord.data(), count, count / 2, 2, 0.5);
  // Needs the loop above to have filled the map: an unknown name would read as 0 dB and fail. The
  // 0.1 dB allows for small rounding differences between the two forms.
  EXPECT_GE(measured["pair chord"], codec_test::SignalToNoise(stereoChord, DecodeFrames<int16_t>(channels, separate, count)) - 0.1);
}

TEST(ZPHLossy, EmptyFrameHoldsTwoZeroBits) {
  for (uint32_t format : {5u, 0x105u}) {
    const ZPHSoundInfo info = LossyInfo(2, format, -2, 8);
    OLBIN::MGLSoundEncoder encoder;
    ASSERT_EQ(encoder.Initialize(info), 0);
    int32_t result = -1;
    // With no samples there are no blocks and no closing record, so only the leading and the final
    // zero bit remain. The null pointers here and in the decoder call require that neither side
    // touches a sample.
    const Bytes frame = codec_test::Encode([&](OLBIN::MGLEncodeBitStream &bits) { return encoder.EncodeFrame(&bits, Header(0, true), nullptr); }, &result);
    ASSERT_EQ(result, 0);
    // Two zero bits and nothing else, padded to a word.
    EXPECT_EQ(frame, (Bytes{0, 0, 0, 0}));
    OLBIN::MGLSoundDecoder decoder;
    ASSERT_EQ(decoder.Initialize(info), 0);
    Decoding d(frame);
    EXPECT_EQ(decoder.DecodeFrame(&d.bits, Header(0, true), nullptr), 0);
  }
}

// A source whose bytes the test swaps between frames, the way a player points one bit stream
// at each frame's data in turn.
class ZPHSwappedSource : public SSystem::SInputStream {
 public:
  // Keeps a pointer and no copy, so the bytes must outlive the reads. It has to be called before
  // the first Read, which dereferences the pointer.
  void Point(const Bytes &bytes) {
    bytes_ = &bytes;
    position_ = 0;
  }
  // Returns fewer bytes than asked for near the end and 0 from there on. The copy is skipped at 0
  // because an empty vector's data pointer may be null.
  uint64_t Read(void *buffer, uint64_t count) override {
    const uint64_t n = std::min<uint64_t>(count, bytes_->size() - position_);
    if (n > 0) std::memcpy(buffer, bytes_->data() + position_, n);
    position_ += n;
    return n;
  }

 private:
  const Bytes *bytes_ = nullptr;
  size_t position_ = 0;
};

TEST(ZPHFrames, OneBitStreamReadsEveryFrameFromItsStart) {
  // The stream is first left holding unread bits of other data: each frame must still decode
  // from its own first bit.
  const auto pcm = Tone(4000, 2, {440.0, 660.0}, 8000.0);
  const Bytes stale(64, 0xA5);
  for (int32_t architecture : {-4, -2, -16}) {
    const ZPHSoundInfo info = LossyInfo(2, 0x105, architecture, 9);
    const Coded coded = EncodeFrames(info, pcm.data(), 4000, 1000, 2);
    const auto expected = DecodeFrames<int16_t>(info, coded, 4000);
    ZPHSwappedSource source;
    OLBIN::MGLDecodeBitStream bits(&source, 16384);
    source.Point(stale);
    // Pulls stale bytes into the stream and stops in the middle of a byte, so the decoder has to
    // drop both buffered bytes and loose bits before the first frame.
    bits.ReadBits(5);
    OLBIN::MGLSoundDecoder decoder;
    ASSERT_EQ(decoder.Initialize(info), 0);
    std::vector<int16_t> out(expected.size());
    for (size_t i = 0; i < coded.frames.size(); ++i) {
      source.Point(coded.frames[i]);
      ASSERT_EQ(decoder.DecodeFrame(&bits, coded.headers[i], out.data() + i * 2000), 0) << architecture << " frame " << i;
    }
    EXPECT_EQ(out, expected) << "architecture " << architecture;
  }
}

TEST(ZPHLossy, OneChannelPairDecodesLikeChannelsOnTheirOwn) {
  const auto pcm = Tone(3000, 1, {440.0}, 8000.0);
  const Coded a = EncodeFrames(LossyInfo(1, 5), pcm.data(), 3000, 3000, 1);
  const Coded b = EncodeFrames(LossyInfo(1, 0x105), pcm.data(), 3000, 3000, 1);
  // Comparing the coded bytes is stricter than comparing samples: with one channel, format 0x105
  // must add nothing, not even angle bits.
  EXPECT_EQ(a.frames, b.frames);
}

TEST(ZPHHostile, RefusesBadRecordsAndFrames) {
  OLBIN::MGLSoundDecoder decoder;
  ZPHSoundInfo bad = LossyInfo(3);
  EXPECT_EQ(decoder.Initialize(bad), 1);
  bad = LossyInfo(1, 5, -3);
  EXPECT_EQ(decoder.Initialize(bad), 1);
  bad = LossyInfo(1, 5, -4, 13);
  EXPECT_EQ(decoder.Initialize(bad), 1);
  bad = LosslessInfo(1, 12);
  EXPECT_EQ(decoder.Initialize(bad), 1);
  int16_t out[4] = {};
  Decoding empty(Bytes{});
  // Each Initialize so far was refused, so the decoder has no valid setup and must refuse a frame
  // too.
  EXPECT_EQ(decoder.DecodeFrame(&empty.bits, Header(4, true), out), 1);

  ASSERT_EQ(decoder.Initialize(LossyInfo(1, 5, -2, 8)), 0);
  decoder.SetMaxFrameSamples(1000);
  {
    // At the cap the frame is decoded (here: it runs out of code); past it nothing is tried.
    const auto pcm = Tone(1000, 1, {440.0}, 8000.0);
    const Coded coded = EncodeFrames(LossyInfo(1, 5, -2, 8), pcm.data(), 1000, 1000, 1);
    std::vector<int16_t> decoded(1000);
    Decoding whole(coded.frames[0]);
    EXPECT_EQ(decoder.DecodeFrame(&whole.bits, Header(1000, true), decoded.data()), 0);
    Decoding again(coded.frames[0]);
    // At degree 8 both 1000 and 1001 samples take four blocks of 256, so the same bytes hold
    // enough code for either. Only the cap can cause this refusal.
    EXPECT_EQ(decoder.DecodeFrame(&again.bits, Header(1001, true), decoded.data()), 1);
  }
  // Leading bit 1; block code 3; a scale code of 0.
  const Bytes frames[] = {
      codec_test::Encode([](OLBIN::MGLEncodeBitStream &b) { b.WriteBits(0x80000000u, 1); return b.FlushBits(); }),
      codec_test::Encode([](OLBIN::MGLEncodeBitStream &b) { b.WriteBits(0x60000000u, 3); return b.FlushBits(); }),
      codec_test::Encode([](OLBIN::MGLEncodeBitStream &b) {
        b.WriteBits(0, 3);  // leading bit, block code 0
        b.WriteBits(0x7BDEF7BF, 32);
        // The decoder's curve holds 1 / scale, which would be infinite here.
        b.WriteBits(0, 16);
        return b.FlushBits();
      }),
  };
  for (const Bytes &frame : frames) {
    Decoding d(frame);
    int16_t guard[4] = {7, 7, 7, 7};
    EXPECT_EQ(decoder.DecodeFrame(&d.bits, Header(4, true), guard), 1);
    // Refusal has to come before the first sample is written, as the output goes directly into the
    // caller's buffer.
    EXPECT_EQ(guard[0], 7);
  }
}

TEST(ZPHHostile, GarbageAndTruncationEndInBoundedFailure) {
  const auto pcm = Tone(4000, 2, {440.0}, 10000.0);
  for (int32_t architecture : {-4, -2, -16}) {
    const ZPHSoundInfo info = LossyInfo(2, 0x105, architecture, 8);
    const Coded coded = EncodeFrames(info, pcm.data(), 4000, 4000, 1);
    OLBIN::MGLSoundDecoder decoder;
    ASSERT_EQ(decoder.Initialize(info), 0);
    std::vector<int16_t> out(8000);
    const Bytes &full = coded.frames[0];
    // Samples go straight into the caller's buffer, so a refused frame must not have begun them.
    for (size_t cut : {size_t{0}, size_t{4}, full.size() / 3, full.size() - 8}) {
      Decoding d(Bytes(full.begin(), full.begin() + cut));
      std::fill(out.begin(), out.end(), int16_t{0x5A5A});
      EXPECT_EQ(decoder.DecodeFrame(&d.bits, coded.headers[0], out.data()), 1) << architecture << " cut " << cut;
      EXPECT_EQ(std::count(out.begin(), out.end(), int16_t{0x5A5A}), static_cast<long>(out.size())) << architecture << " cut " << cut;
    }
    // The seeds are 96, 98 and 84, so each architecture gets its own damage and a failure can be
    // repeated.
    std::mt19937 rng(architecture + 100);
    for (int trial = 0; trial < 20; ++trial) {
      Bytes garbage = full;
      // Flips single bits and keeps the length, so the damage can fall in the side information or
      // in the coded values.
      for (int k = 0; k < 8; ++k) garbage[rng() % garbage.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
      Decoding d(garbage);
      // A flipped bit can still leave a decodable frame, so the result is not checked. The header
      // is undamaged, and its 4000 samples in two channels match the 8000 values of out.
      decoder.DecodeFrame(&d.bits, coded.headers[0], out.data());  // any result, no fault
    }
  }
}

}  // namespace
