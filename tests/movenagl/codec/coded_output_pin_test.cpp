// The coded bytes and the decoded pixels and samples of fixed inputs, pinned by hash. Round
// trips cannot see a change made alike to the encoder and the decoder (both share the adaptive
// models), nor a decoder kernel that changes lossy output: these can. The inputs are made by
// an integer generator so that they are the same everywhere.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "codec_test_support.h"
#include "common/movenagl/codec/mgl_image_decoder.h"
#include "common/movenagl/codec/mgl_image_encoder.h"
#include "common/movenagl/codec/mgl_sound_decoder.h"
#include "common/movenagl/codec/mgl_sound_encoder.h"
#include "system/platform/processor_count.h"

namespace {

using codec_test::Bytes;
using codec_test::TestPicture;
namespace mgl = MovenaGL;

// The exclusive or comes before the multiplication, and the product wraps modulo 2^64. Each step
// feeds the next, so the order of the bytes counts as well as their values. Empty data gives the
// starting constant, not zero.
uint64_t PinHash(const void *data, size_t size) {
  uint64_t h = 0xCBF29CE484222325ull;  // FNV-1a
  const auto *p = static_cast<const uint8_t *>(data);
  for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
  return h;
}

// The width of 16 with leading zeros gives every hash the same length, so a hash with a zero top
// digit still matches its pin as text. Sixteen digits and the terminator fit in the 20 characters.
// The cast is there because uint64_t may be unsigned long, which %llx does not take.
std::string PinText(uint64_t h) {
  char text[20];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

// A linear congruential generator modulo 2^32. The low eight bits are dropped because in such a
// generator they repeat after at most 256 steps. From state 0 the first result is 1013904223 >> 8
// = 3960563. The pins hang on the number and order of the calls: one draw more or less shifts all
// that follow.
struct PinRandom {
  uint32_t state;
  uint32_t Next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
};

// Smooth shading, flat areas, sharp edges, mild noise, and an alpha channel with both.
void FillPinPicture(TestPicture &p, uint32_t seed) {
  // The seed reaches nothing but the noise. Two seeds give the same shading, flat cells, edges and
  // alpha, and differ by at most 8 in a colour byte.
  PinRandom random{seed};
  for (uint32_t y = 0; y < p.info.height; ++y) {
    for (uint32_t x = 0; x < p.info.width; ++x) {
      // Cells of 24 x 16 pixels; those whose column and row numbers add up to a multiple of 5 are
      // flat, which makes diagonal bands.
      const bool flat = ((x / 24) + (y / 16)) % 5 == 0;
      // A second grid of 7 x 5 cells, out of step with the first, so that edges fall both inside
      // flat cells and across their borders.
      const bool edge = (x / 7 + y / 5) % 9 == 0;
      uint8_t *d = p.Pixel(x, y);
      for (int k = 0; k < 3; ++k) {
        // Flat cells hold 90, 130 and 170. Elsewhere each channel is a ramp with its own slope: at
        // x 30, y 20 channel 1 is 30 x 2 + 20 x 2 = 100. The wrap at 256 adds a sharp jump to the
        // smooth shading.
        int v = flat ? 90 + 40 * k : int((x * (k + 1) + y * (3 - k)) % 256);
        if (edge) v = 255 - v;
        // Noise of -4 to 4, drawn outside the flat cells alone, so a change to the flat pattern
        // also moves the noise of the pixels after it. The sum can reach -4 or 259, hence the
        // clamp below.
        if (!flat) v += int(random.Next() % 9) - 4;
        d[k] = uint8_t(std::clamp(v, 0, 255));
      }
      // The left half is opaque and the right half a ramp that wraps at 256. Pixels of less than
      // 32 bits have no fourth byte to write.
      if (p.info.depth == 32) d[3] = x < p.info.width / 2 ? 255 : uint8_t((x + 3 * y) & 0xFF);
    }
  }
}

TEST(CodedOutputPins, OLBPicturesCodeAndDecodeToPinnedBytes) {
  // The two hashes tell the sides apart: coded pins the encoder's bytes, decoded pins the pixels.
  // The three lossless rows share one decoded pin, since their coder changes the bytes and must
  // not change the picture.
  struct PinRow {
    const char *name;
    uint32_t transformation;
    int32_t coder;
    uint32_t format;
    uint32_t sampling;
    const char *coded;
    const char *decoded;
  } rows[] = {
      {"lossless gamma", OLBIN::kOLBLossless, OLBIN::kOLBGamma, mgl::formatARGB, OLBIN::kOLBSampling420, "3bb2b23e23883765", "cc285d7a389d2f1a"},
      {"lossless huffman", OLBIN::kOLBLossless, OLBIN::kOLBHuffman, mgl::formatARGB, OLBIN::kOLBSampling420, "e27ebd3c0f387084", "cc285d7a389d2f1a"},
      {"lossless olbin", OLBIN::kOLBLossless, OLBIN::kOLBOLBIN, mgl::formatARGB, OLBIN::kOLBSampling420, "d74a08b8729c34eb", "cc285d7a389d2f1a"},
      {"block dct 420", OLBIN::kOLBBlockDCT, OLBIN::kOLBGamma, mgl::formatRGB, OLBIN::kOLBSampling420, "c5ae4bdffb8fb7f1", "b00898124ab68176"},
      {"block dct 444", OLBIN::kOLBBlockDCT, OLBIN::kOLBGamma, mgl::formatRGB, OLBIN::kOLBSampling444, "4bd96c2823125c84", "0d39592f1ba67aa4"},
      {"lapped 420", OLBIN::kOLBLapped, OLBIN::kOLBGamma, mgl::formatRGB, OLBIN::kOLBSampling420, "137bb3cc91f3f076", "3679d9f290413625"},
  };
  const uint32_t width = 200, height = 120;
  for (const PinRow &row : rows) {
    TestPicture in = codec_test::MakePicture(row.format, 32, width, height);
    FillPinPicture(in, 7);
    // The negative height makes the record's first line the top one, which matches the memory
    // order of the test picture and kDecodeTopDown below.
    const auto info = OLBIN::MakeImageInfo(row.transformation, row.coder, row.format, 32, int32_t(width), -int32_t(height), row.sampling);
    OLBIN::MGLImageEncoder encoder;
    ASSERT_EQ(encoder.Initialize(info), 0) << row.name;
    // Starts at a failing value, so that the check below passes only if the encode has really
    // stored a 0.
    int32_t result = -1;
    const Bytes coded = codec_test::Encode(
        [&](OLBIN::MGLEncodeBitStream &bits) { return encoder.EncodeImage(in.info, in.data(), &bits, 0); }, &result);
    ASSERT_EQ(result, 0) << row.name;
    // One worker and several decode the same pixels.
    std::string decodedPins[2];
    for (int32_t workers : {1, 4}) {
      // The override covers the construction and Initialize and is set back to 0 before
      // DecodeFrame. A decoder that read the processor count later would run both passes alike,
      // and the comparison of workers would prove nothing.
      SSystem::SetLogicalProcessorCountForTesting(workers);
      OLBIN::MGLImageDecoder decoder;
      ASSERT_EQ(decoder.Initialize(info), 0) << row.name;
      SSystem::SetLogicalProcessorCountForTesting(0);
      TestPicture out = codec_test::MakePicture(row.format, 32, width, height);
      codec_test::Decoding decoding(coded);
      ASSERT_EQ(decoder.DecodeFrame(out.info, out.data(), &decoding.bits, OLBIN::kDecodeTopDown), 0) << row.name;
      // The hash takes in the whole buffer, not just the lines of pixels, so a stray write
      // elsewhere in it shows too.
      decodedPins[workers == 1 ? 0 : 1] = PinText(PinHash(out.data(), out.bytes.size()));
      // The lossless rows are also held to the input itself, so a wrong pin cannot pass for a
      // correct picture.
      if (row.transformation == OLBIN::kOLBLossless) { EXPECT_TRUE(codec_test::SamePixels(in, out)) << row.name; }
    }
    // Compared apart from the pin: a failure here means that the pixels depend on the number of
    // workers, while a failure of the pin alone means that both passes changed alike.
    EXPECT_EQ(decodedPins[0], decodedPins[1]) << row.name;
    EXPECT_EQ(PinText(PinHash(coded.data(), coded.size())), row.coded) << row.name << " coded";
    EXPECT_EQ(decodedPins[0], row.decoded) << row.name << " decoded";
  }
}

// Every output form of the lossy decoder (depths, byte orders, alpha kept or filled, grey),
// odd sizes, key frames and a difference frame over a reference: the row kernels of each
// form are pinned, one worker and several alike.
TEST(CodedOutputPins, OLBLossyOutputFormsDecodeToPinnedBytes) {
  struct Source {
    const char *name;
    uint32_t transformation;
    uint32_t format;
    uint32_t depth;
    uint32_t sampling;
  } sources[] = {
      {"dct 420", OLBIN::kOLBBlockDCT, mgl::formatRGB, 32, OLBIN::kOLBSampling420},
      {"dct 444 alpha", OLBIN::kOLBBlockDCT, mgl::formatARGB, 32, OLBIN::kOLBSampling444},
      {"lapped 444 alpha", OLBIN::kOLBLapped, mgl::formatARGB, 32, OLBIN::kOLBSampling444},
      {"dct grey", OLBIN::kOLBBlockDCT, mgl::formatGray, 8, OLBIN::kOLBSampling420},
  };
  struct Output {
    uint32_t format;
    uint32_t depth;
  } outputs[] = {{mgl::formatRGB, 32}, {mgl::formatBGR, 32}, {mgl::formatARGB, 32}, {mgl::formatABGR, 32},
                 {mgl::formatRGB, 24}, {mgl::formatBGR, 24}, {mgl::formatGray, 8}};
  const uint32_t width = 203, height = 77;
  std::string pins;
  for (const Source &source : sources) {
    TestPicture in = codec_test::MakePicture(source.format, source.depth, width, height);
    // The pin picture writes at least three bytes to each pixel, which a one-byte grey pixel has
    // no room for.
    if (source.depth == 32) {
      FillPinPicture(in, 11);
    } else {
      codec_test::FillPhotoLike(in, 11);
    }
    const auto info = OLBIN::MakeImageInfo(source.transformation, OLBIN::kOLBGamma, source.format, source.depth, int32_t(width),
                                           -int32_t(height), source.sampling);
    OLBIN::MGLImageEncoder encoder;
    ASSERT_EQ(encoder.Initialize(info), 0) << source.name;
    // Coded once per source; all seven outputs and both worker counts decode these same bytes, so
    // their pins differ by the output form alone.
    const Bytes key = codec_test::Encode([&](OLBIN::MGLEncodeBitStream &bits) { return encoder.EncodeImage(in.info, in.data(), &bits, 0); });
    ASSERT_FALSE(key.empty()) << source.name;
    for (const Output &output : outputs) {
      std::string decodedPins[2];
      for (int32_t workers : {1, 4}) {
        SSystem::SetLogicalProcessorCountForTesting(workers);
        OLBIN::MGLImageDecoder decoder;
        ASSERT_EQ(decoder.Initialize(info), 0) << source.name;
        SSystem::SetLogicalProcessorCountForTesting(0);
        TestPicture out = codec_test::MakePicture(output.format, output.depth, width, height, 3);
        codec_test::Decoding decoding(key);
        const int32_t result = decoder.DecodeFrame(out.info, out.data(), &decoding.bits, OLBIN::kDecodeTopDown);
        // A refused form is recorded as a word instead of ending the test, so a form that starts
        // to be refused shows up in the pin string at its own place.
        decodedPins[workers == 1 ? 0 : 1] = result == 0 ? PinText(PinHash(out.data(), out.bytes.size())) : "refused";
      }
      EXPECT_EQ(decodedPins[0], decodedPins[1]) << source.name << " to " << output.format << "/" << output.depth;
      // The place in the string tells source and form, so new rows must go in together with their
      // pins. Equal pins carry meaning: without alpha in the source, RGB and ARGB agree; from
      // grey, all four 32-bit forms agree, because swapping equal bytes changes nothing.
      pins += decodedPins[0] + " ";
    }
  }
  // A difference frame over the key frame it follows, into both byte orders.
  TestPicture before = codec_test::MakePicture(mgl::formatRGB, 32, width, height);
  TestPicture after = codec_test::MakePicture(mgl::formatRGB, 32, width, height);
  FillPinPicture(before, 5);
  FillPinPicture(after, 6);
  const auto info = OLBIN::MakeImageInfo(OLBIN::kOLBBlockDCT, OLBIN::kOLBGamma, mgl::formatRGB, 32, int32_t(width), -int32_t(height),
                                         OLBIN::kOLBSampling420);
  OLBIN::MGLImageEncoder encoder;
  ASSERT_EQ(encoder.Initialize(info), 0);
  // This encoder has been given no earlier picture, and the result is not compared with the second
  // picture. What is pinned is the decoder's work of putting these coded differences over the
  // first one.
  const Bytes difference = codec_test::Encode([&](OLBIN::MGLEncodeBitStream &bits) {
    return encoder.EncodeImage(after.info, after.data(), &bits, OLBIN::kEncodeDifference);
  });
  for (uint32_t format : {mgl::formatRGB, mgl::formatBGR}) {
    std::string decodedPins[2];
    for (int32_t workers : {1, 4}) {
      SSystem::SetLogicalProcessorCountForTesting(workers);
      OLBIN::MGLImageDecoder decoder;
      ASSERT_EQ(decoder.Initialize(info), 0);
      SSystem::SetLogicalProcessorCountForTesting(0);
      // A fresh copy for each pass, because the decoder changes the reference in place. The next
      // line changes the label and not the bytes, so in the second round the same bytes are taken
      // as BGR.
      TestPicture frame = before;
      frame.info.format = format;
      codec_test::Decoding decoding(difference);
      ASSERT_EQ(decoder.DecodeFrame(frame.info, frame.data(), &decoding.bits, OLBIN::kDecodeTopDown | OLBIN::kDecodeDifference), 0);
      decodedPins[workers == 1 ? 0 : 1] = PinText(PinHash(frame.data(), frame.bytes.size()));
    }
    EXPECT_EQ(decodedPins[0], decodedPins[1]) << "difference " << format;
    pins += decodedPins[0] + " ";
  }
  // Seven outputs per source in the order above, then the difference frame in two orders.
  EXPECT_EQ(pins,
      "91a805bca8155fb1 69ce00f2999b8209 91a805bca8155fb1 69ce00f2999b8209 2646397f77e02828 4568baf9f0c1a050 4d9b6502aa44ca4f "
      "c071e36bcdff5099 f4cd9f15e28ef66d 9d85be8878e3ec9c 233b9124d946c9d8 85eb81255dc35182 917bf9badf78441e 777915c6a687eb3b "
      "5c2f875bf157cafc f1aaff79c6c0c57c 3d9e2c570dd45a9f 65c5fee8d45cf7b7 442ef1f8e95ff3ff e36b4e429059474f c6b4adca2d958ef0 "
      "840b58087d49961d 840b58087d49961d 840b58087d49961d 840b58087d49961d e615ca9a4c6ecfe6 e615ca9a4c6ecfe6 5810922248045124 "
      "e3a141dad2236750 78541128df007592 ");
}

TEST(CodedOutputPins, ZPHFramesCodeAndDecodeToPinnedSamples) {
  // The three rows with format 0x105 differ in architecture alone and share one decoded pin: it
  // changes the coded bytes but not the samples.
  struct PinRow {
    const char *name;
    uint32_t format;
    int32_t architecture;
    uint32_t channels;
    uint32_t bits;
    const char *coded;
    const char *decoded;
  } rows[] = {
      {"pair huffman", 0x105, -4, 2, 16, "80aab1d8cfdc6544", "83736c23170eade9"},
      {"channels huffman", 5, -1, 2, 16, "40e9367cf50c4ce6", "187e8739a85c5c20"},
      {"pair gamma", 0x105, -2, 2, 16, "11c3159cdf22b10f", "83736c23170eade9"},
      {"pair olbin", 0x105, -16, 2, 16, "8f2338182ff18a37", "83736c23170eade9"},
      {"mono olbin", 5, -16, 1, 16, "db460fa5cf0915bc", "ea365aaa90ffacdd"},
      {"lossless 16", OLBIN::kMediaLosslessCoding, -4, 2, 16, "dc616110bdc0e1ee", "3fed7cac82ea2ada"},
      {"lossless 8", OLBIN::kMediaLosslessCoding, -4, 2, 8, "9b6ecad656dd2bb7", "e0f3af365e5c9072"},
  };
  const uint32_t total = 12000, frame = 3000;
  for (const PinRow &row : rows) {
    OLBIN::ZPHSoundInfo info{};
    info.formatCode = row.format;
    info.architecture = row.architecture;
    info.channelCount = row.channels;
    info.samplesPerSecond = 44100;
    info.transformDegree = 10;
    info.lappedDegree = 1;
    info.bitsPerSample = row.bits;
    // Two tones made of integer steps (a triangle and a square) with a little noise, and a
    // silent stretch.
    PinRandom random{11};
    // Interleaved samples: 12000 x 2 channels x 2 bytes = 48000 bytes for the 16-bit pairs.
    std::vector<uint8_t> pcm(size_t{total} * row.channels * (row.bits / 8));
    for (uint32_t i = 0; i < total; ++i) {
      for (uint32_t c = 0; c < row.channels; ++c) {
        // Channel 0 climbs in steps of 5 from -200 to 195 and drops back every 80 samples. Channel
        // 1 climbs in steps of 6, so the two are not copies of each other.
        const int32_t triangle = int32_t((i * (5 + c)) % 400) - 200;
        const int32_t square = ((i / (37 + c)) & 1) ? 900 : -900;
        // Samples 9001 to 9599 are zero and draw no noise. They lie in the last frame, which thus
        // goes from silence back to sound. The other values stay within -8930 and 8890, so the
        // 16-bit clamp below does not cut any.
        int32_t v = i > 9000 && i < 9600 ? 0 : triangle * 40 + square + int32_t(random.Next() % 61) - 30;
        const size_t at = size_t{i} * row.channels + c;
        if (row.bits == 16) {
          const auto s = static_cast<int16_t>(std::clamp(v, -32768, 32767));
          std::memcpy(pcm.data() + at * 2, &s, 2);
        } else {
          // Keeps the upper byte, about -35 to 34, in two's complement: -256 is stored as 255, and
          // silence as 0.
          pcm[at] = static_cast<uint8_t>(v >> 8);
        }
      }
    }
    OLBIN::MGLSoundEncoder encoder;
    ASSERT_EQ(encoder.Initialize(info), 0) << row.name;
    // One encoder and one decoder go through all the frames of a row in order, so anything they
    // carry from frame to frame is pinned as well.
    OLBIN::MGLSoundDecoder decoder;
    ASSERT_EQ(decoder.Initialize(info), 0) << row.name;
    uint64_t codedHash = 0xCBF29CE484222325ull;
    std::vector<uint8_t> out(pcm.size());
    const size_t frameBytes = size_t{frame} * row.channels * (row.bits / 8);
    for (uint32_t f = 0; f * frame < total; ++f) {
      // Frames 0 and 2 have the flag set that marks a key block; 1 and 3 do not and follow on from
      // the one before.
      const OLBIN::ZPHFrameHeader header{1, uint8_t(f % 2 == 0 ? 1 : 0), 0, frame};
      int32_t result = -1;
      const Bytes coded = codec_test::Encode(
          [&](OLBIN::MGLEncodeBitStream &bits) { return encoder.EncodeFrame(&bits, header, pcm.data() + f * frameBytes); }, &result);
      ASSERT_EQ(result, 0) << row.name;
      // The frame hashes are chained in the same way as bytes, so the order of the frames and the
      // borders between them count too.
      codedHash = (codedHash ^ PinHash(coded.data(), coded.size())) * 0x100000001B3ull;
      codec_test::Decoding decoding(coded);
      ASSERT_EQ(decoder.DecodeFrame(&decoding.bits, header, out.data() + f * frameBytes), 0) << row.name << " frame " << f;
    }
    if (row.format == OLBIN::kMediaLosslessCoding) { EXPECT_EQ(out, pcm) << row.name; }
    EXPECT_EQ(PinText(codedHash), row.coded) << row.name << " coded";
    EXPECT_EQ(PinText(PinHash(out.data(), out.size())), row.decoded) << row.name << " decoded";
  }
}

}  // namespace
