// Movie difference frames: the encoder's analysis against one or two references, the
// decoder's motion compensation, and difference pictures added to frames.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "codec_test_support.h"
#include "common/movenagl/codec/mgl_image_decoder.h"
#include "common/movenagl/codec/mgl_image_encoder.h"
#include "common/movenagl/image/mgl_image_memory.h"
#include "media/mgl_gamma_encode_context.h"
#include "media/mgl_huffman_encode_context.h"
#include "system/platform/processor_count.h"

namespace {

using codec_test::Bytes;
using codec_test::Decoding;
using codec_test::TestPicture;
using OLBIN::MediaImageInfo;
using Picture = OLBIN::MGLImageEncoder::Picture;
namespace mgl = MovenaGL;

MediaImageInfo LossyInfo(uint32_t width, int32_t height) {
  return OLBIN::MakeImageInfo(OLBIN::kOLBBlockDCT, OLBIN::kOLBGamma, mgl::formatRGB, 32, int32_t(width), height,
                              OLBIN::kOLBSampling444);
}

Picture Of(TestPicture &p) { return {p.info, p.data()}; }

// Textured content moved `shift` pixels to the left and `shiftDown` up.
TestPicture Textured(uint32_t w, uint32_t h, int32_t shift, uint32_t seed = 1, int32_t shiftDown = 0) {
  TestPicture p = codec_test::MakePicture(mgl::formatRGB, 32, w, h);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      std::mt19937 rng(seed * 7919 + (x + shift) * 131 + (y + shiftDown) * 17);  // a pattern fixed to the content
      uint8_t *d = p.Pixel(x, y);
      d[0] = uint8_t(rng()), d[1] = uint8_t(rng()), d[2] = uint8_t(rng()), d[3] = 255;
    }
  }
  return p;
}



// The vector that the search finds for the macroblock at (x, y); the matched block goes into
// `buffer` (16 x 16 pixels of 4 bytes).
std::array<int8_t, 2> SearchAt(TestPicture &reference, TestPicture &picture, int32_t x, int32_t y, uint8_t *buffer) {
  OLBIN::MGLImageEncoder encoder;
  EXPECT_EQ(encoder.Initialize(LossyInfo(picture.info.width, int32_t(picture.info.height))), 0);
  Picture matched{reference.info, buffer};
  matched.info.pitchLine = 64;
  int8_t vector[2];
  encoder.SearchMotionVector(matched, Of(reference), Of(picture), x, y, vector);
  return {vector[0], vector[1]};
}

TEST(OLBAnalysis, IdenticalPictureMatchesEverywhere) {
  TestPicture reference = Textured(48, 32, 0);
  TestPicture picture = reference;
  OLBIN::MGLImageEncoder encoder;
  ASSERT_EQ(encoder.Initialize(LossyInfo(48, 32)), 0);
  Picture p = Of(picture);
  uint32_t measure = 99;
  ASSERT_EQ(encoder.AnalyzeMotion(p, Of(reference), &measure, nullptr), 0);
  EXPECT_EQ(measure, 0u);
  for (uint8_t b : picture.bytes) ASSERT_EQ(b, 0);
  EXPECT_TRUE(encoder.HasDifferenceState());
}

TEST(OLBAnalysis, AllNewPictureIsCodedFromItsOwnPixels) {
  TestPicture reference = codec_test::MakePicture(mgl::formatRGB, 32, 32, 32);
  std::fill(reference.bytes.begin(), reference.bytes.end(), 128);
  TestPicture picture = Textured(32, 32, 0, 5);
  const TestPicture original = picture;
  OLBIN::MGLImageEncoder encoder;
  ASSERT_EQ(encoder.Initialize(LossyInfo(32, 32)), 0);
  Picture p = Of(picture);
  uint32_t measure = 0;
  ASSERT_EQ(encoder.AnalyzeMotion(p, Of(reference), &measure, nullptr), 0);
  EXPECT_EQ(measure, 0x7FFFFFFFu);
  for (size_t i = 0; i < picture.bytes.size(); ++i) {
    EXPECT_EQ(picture.bytes[i], i % 4 == 3 ? original.bytes[i] : uint8_t(original.bytes[i] >> 1));
  }
}

TEST(OLBAnalysis, ShiftedContentFindsItsVector) {
  TestPicture reference = Textured(64, 48, 0);
  TestPicture picture = Textured(64, 48, 3, 1, 3);
  OLBIN::MGLImageEncoder encoder;
  ASSERT_EQ(encoder.Initialize(LossyInfo(64, 48)), 0);
  for (int32_t my : {1}) {
    for (int32_t mx : {0, 1, 2}) {
      uint8_t buffer[16 * 16 * 4];
      Picture matched{reference.info, buffer};
      matched.info.pitchLine = 64;
      int8_t vector[2];
      encoder.SearchMotionVector(matched, Of(reference), Of(picture), 16 * mx, 16 * my, vector);
      EXPECT_EQ(vector[0], 6) << mx;
      EXPECT_EQ(vector[1], 6) << mx;
      for (int y = 0; y < 16; ++y) EXPECT_EQ(std::memcmp(buffer + 64 * y, picture.Pixel(16 * mx, 16 * my + y), 64), 0);
    }
  }
  // The last column is narrowed to what is left of the picture and keeps the zero vector.
  TestPicture narrow = Textured(40, 16, 3, 1, 3);
  TestPicture narrowReference = Textured(40, 16, 0);
  uint8_t buffer[16 * 16 * 4];
  Picture matched{narrow.info, buffer};
  matched.info.pitchLine = 64;
  int8_t vector[2] = {9, 9};
  encoder.SearchMotionVector(matched, Of(narrowReference), Of(narrow), 32, 0, vector);
  EXPECT_EQ(vector[0], 0);
  EXPECT_EQ(matched.info.width, 8u);
}

// The motion bytes are kept as differences: each macroblock's to its left neighbour, then each
// row's to the row above. Only the middle macroblock of the top row moved, by (3, 3) pixels.
TEST(OLBAnalysis, MotionBytesAreDifferencesToTheLeftThenToTheRowAbove) {
  TestPicture reference = Textured(48, 32, 0);
  TestPicture picture = reference;
  for (uint32_t y = 0; y < 16; ++y) {
    for (uint32_t x = 0; x < 16; ++x) std::memcpy(picture.Pixel(16 + x, y), reference.Pixel(19 + x, 3 + y), 4);
  }
  OLBIN::MGLImageEncoder encoder;
  ASSERT_EQ(encoder.Initialize(LossyInfo(48, 32)), 0);
  Picture p = Of(picture);
  uint32_t measure = 99;
  ASSERT_EQ(encoder.AnalyzeMotion(p, Of(reference), &measure, nullptr), 0);
  EXPECT_EQ(encoder.GetMacroblockModes(), (std::vector<uint8_t>(6, 1)));
  // Found vectors, half pixels: (0,0) (6,6) (0,0) over (0,0) (0,0) (0,0).
  EXPECT_EQ(encoder.GetMotionBytes(), (std::vector<int8_t>{0, 0, 0, 0, 6, 6, 0, 0, -6, -6, 0, 0,  //
                                                           0, 0, 0, 0, -6, -6, 0, 0, 6, 6, 0, 0}));
  EXPECT_EQ(measure, 0u);
}

// Content half-way between two reference columns moves the vector half a pixel towards the
// neighbour that matches as well as the integer one, and the matched block is their average.
TEST(OLBAnalysis, AHalfPixelNeighbourThatMatchesBetterMovesTheVector) {
  TestPicture reference = Textured(64, 48, 0);
  TestPicture picture = codec_test::MakePicture(mgl::formatRGB, 32, 64, 48);
  for (uint32_t y = 0; y + 3 < 48; ++y) {
    for (uint32_t x = 0; x + 4 < 64; ++x) {
      for (int k = 0; k < 4; ++k) {
        picture.Pixel(x, y)[k] = uint8_t((reference.Pixel(x + 3, y + 3)[k] + reference.Pixel(x + 4, y + 3)[k]) >> 1);
      }
    }
  }
  uint8_t buffer[16 * 16 * 4];
  EXPECT_EQ(SearchAt(reference, picture, 16, 16, buffer), (std::array<int8_t, 2>{7, 6}));
  for (int y = 0; y < 16; ++y) EXPECT_EQ(std::memcmp(buffer + 64 * y, picture.Pixel(16, 16 + y), 64), 0) << y;
}

// A candidate that matches more closely than the zero vector but with a larger spread of its
// differences is not taken: here the picture is its reference made 4 brighter (no spread at
// the zero vector), and three pixels to the right the reference differs from it by an
// alternating one (closer, but spread).
TEST(OLBAnalysis, ACloserVectorWithMoreSpreadLosesToTheZeroVector) {
  TestPicture reference = codec_test::MakePicture(mgl::formatRGB, 32, 64, 48);
  for (uint32_t y = 0; y < 48; ++y) {
    for (uint32_t x = 0; x < 64; ++x) {
      const int value = x < 3 ? 20 : reference.Pixel(x - 3, y)[0] + 4 + ((x - 3) % 2 == 0 ? 1 : -1);
      uint8_t *p = reference.Pixel(x, y);
      p[0] = p[1] = p[2] = static_cast<uint8_t>(value);
      p[3] = 255;
    }
  }
  TestPicture picture = reference;
  for (size_t i = 0; i < picture.bytes.size(); ++i) {
    if (i % 4 != 3) picture.bytes[i] = static_cast<uint8_t>(picture.bytes[i] + 4);
  }
  uint8_t buffer[16 * 16 * 4];
  const std::array<int8_t, 2> vector = SearchAt(reference, picture, 16, 16, buffer);
  EXPECT_LE(std::abs(vector[0]), 1);
  EXPECT_LE(std::abs(vector[1]), 1);
}

// Two references: the average is taken only when the second matches three times better than
// the first; a picture that is the plain average of both is predicted from one of them.
// The vector a mode does not use is cleared.
TEST(OLBAnalysis, TwoReferencesChooseAndClearTheUnusedVector) {
  TestPicture first = Textured(32, 32, 0, 9);
  TestPicture second = Textured(32, 32, 0, 4);
  TestPicture average = codec_test::MakePicture(mgl::formatRGB, 32, 32, 32);
  for (size_t i = 0; i < average.bytes.size(); ++i) average.bytes[i] = uint8_t((first.bytes[i] + second.bytes[i]) >> 1);
  OLBIN::MGLImageEncoder encoder;
  ASSERT_EQ(encoder.Initialize(LossyInfo(32, 32)), 0);
  Picture p = Of(average);
  Picture secondView = Of(second);
  uint32_t measure = 0;
  ASSERT_EQ(encoder.AnalyzeMotion(p, Of(first), &measure, &secondView), 0);
  for (uint8_t mode : encoder.GetMacroblockModes()) EXPECT_TRUE(mode == 1 || mode == 0xFF) << int(mode);

  // The picture is the second reference; the first holds it moved by (3, 3) with some noise:
  // the second predicts, and the first's vector (found at (6, 6) half pixels) is cleared.
  TestPicture picture = Textured(32, 32, 0, 4);
  TestPicture moved = Textured(32, 32, 0, 11);
  std::mt19937 rng(5);
  for (uint32_t y = 0; y + 3 < 32; ++y) {
    for (uint32_t x = 0; x + 3 < 32; ++x) {
      for (int k = 0; k < 3; ++k) moved.Pixel(x + 3, y + 3)[k] = uint8_t(picture.Pixel(x, y)[k] ^ (rng() & 1));
    }
  }
  uint8_t buffer[16 * 16 * 4];
  ASSERT_EQ(SearchAt(moved, picture, 0, 0, buffer), (std::array<int8_t, 2>{6, 6}));
  Picture q = Of(picture);
  Picture again = Of(second);
  ASSERT_EQ(encoder.AnalyzeMotion(q, Of(moved), &measure, &again), 0);
  EXPECT_EQ(encoder.GetMacroblockModes()[0], 0xFFu);
  EXPECT_EQ(encoder.GetMotionBytes()[0], 0);
  EXPECT_EQ(encoder.GetMotionBytes()[1], 0);
  // The other way round: the first reference predicts, the second's vector is cleared.
  TestPicture same = Textured(32, 32, 0, 4);
  Picture r = Of(same);
  Picture movedView = Of(moved);
  ASSERT_EQ(encoder.AnalyzeMotion(r, Of(second), &measure, &movedView), 0);
  EXPECT_EQ(encoder.GetMacroblockModes()[0], 1u);
  EXPECT_EQ(encoder.GetMotionBytes()[2], 0);
  EXPECT_EQ(encoder.GetMotionBytes()[3], 0);
}

// The averaged prediction is taken where it matches best, in the macroblock cut by the
// picture's edge as in a whole one: a flat picture, a first reference one step brighter and a
// second equal to the picture average (rounded down) to the picture itself.
TEST(OLBAnalysis, TheAveragedPredictionServesTheMacroblockAtThePicturesEdge) {
  TestPicture picture = codec_test::MakePicture(mgl::formatRGB, 32, 24, 16);
  TestPicture brighter = picture;
  for (size_t i = 0; i < picture.bytes.size(); ++i) {
    picture.bytes[i] = uint8_t(i % 4 == 3 ? 255 : 100);
    brighter.bytes[i] = uint8_t(i % 4 == 3 ? 255 : 101);
  }
  TestPicture second = picture;
  OLBIN::MGLImageEncoder encoder;
  ASSERT_EQ(encoder.Initialize(LossyInfo(24, 16)), 0);
  Picture p = Of(picture), secondView = Of(second);
  uint32_t measure = 99;
  ASSERT_EQ(encoder.AnalyzeMotion(p, Of(brighter), &measure, &secondView), 0);
  EXPECT_EQ(encoder.GetMacroblockModes(), (std::vector<uint8_t>{2, 2}));
  EXPECT_EQ(measure, 0u);
}

// A flat macroblock whose best prediction errs more than its own (zero) spread, and more than
// 0xC0000, is coded from its own pixels even below the 0x180000 limit.
TEST(OLBAnalysis, APredictionWorseThanTheBlocksOwnSpreadIsNotUsed) {
  TestPicture reference = codec_test::MakePicture(mgl::formatRGB, 32, 16, 16);
  std::mt19937 rng(3);
  for (size_t i = 0; i < reference.bytes.size(); ++i) reference.bytes[i] = uint8_t(i % 4 == 3 ? 255 : 36 + rng() % 129);
  TestPicture picture = codec_test::MakePicture(mgl::formatRGB, 32, 16, 16);
  for (size_t i = 0; i < picture.bytes.size(); ++i) picture.bytes[i] = uint8_t(i % 4 == 3 ? 255 : 100);
  OLBIN::MGLImageEncoder encoder;
  ASSERT_EQ(encoder.Initialize(LossyInfo(16, 16)), 0);
  const uint64_t error = encoder.MeasureBlockVariance(Of(picture), Of(reference));
  ASSERT_GT(error, 0xC0000u);
  ASSERT_LE(error, 0x180000u);
  Picture p = Of(picture);
  uint32_t measure = 0;
  ASSERT_EQ(encoder.AnalyzeMotion(p, Of(reference), &measure, nullptr), 0);
  EXPECT_EQ(measure, 0x7FFFFFFFu);
  for (size_t i = 0; i < picture.bytes.size(); ++i) ASSERT_EQ(picture.bytes[i], i % 4 == 3 ? 255 : 50) << i;
}

// With two references a macroblock takes the one that matches it better.
TEST(OLBAnalysis, TheSecondReferencePredictsWhereItMatchesBetter) {
  TestPicture first = Textured(32, 32, 0, 9);
  TestPicture second = Textured(32, 32, 0, 4);
  TestPicture picture = second;
  OLBIN::MGLImageEncoder encoder;
  ASSERT_EQ(encoder.Initialize(LossyInfo(32, 32)), 0);
  Picture p = Of(picture);
  Picture secondView = Of(second);
  uint32_t measure = 99;
  ASSERT_EQ(encoder.AnalyzeMotion(p, Of(first), &measure, &secondView), 0);
  EXPECT_EQ(measure, 0u);
  for (uint8_t b : picture.bytes) ASSERT_EQ(b, 0);
}

TEST(OLBAnalysis, BlockMeasures) {
  TestPicture a = codec_test::MakePicture(mgl::formatRGB, 32, 4, 2);
  TestPicture b = a;
  for (size_t i = 0; i < a.bytes.size(); ++i) a.bytes[i] = uint8_t(10 + i), b.bytes[i] = uint8_t(12 + i);
  // Three planes of 8 pixels, each 2 apart; the variance removes the mean offset.
  EXPECT_EQ(OLBIN::MGLImageEncoder::MeasureBlockDifference(Of(a), Of(b)), 48u);
  EXPECT_EQ(OLBIN::MGLImageEncoder::MeasureBlockVariance(Of(a), Of(b)), 0u);
  TestPicture c24 = codec_test::MakePicture(mgl::formatRGB, 24, 4, 2);
  EXPECT_EQ(OLBIN::MGLImageEncoder::MeasureBlockDifference(Of(a), Of(c24)), 0x7FFFFFFFu);
  Picture pa = Of(a);
  EXPECT_EQ(OLBIN::MGLImageEncoder::MakeDifferencePicture(pa, Of(c24)), 512u);
  // The largest step between neighbouring differences: 0, then 8 (and back), so 8.
  TestPicture d = codec_test::MakePicture(mgl::formatRGB, 32, 3, 1), e = d;
  d.Pixel(1, 0)[0] = 8;
  Picture pd = Of(d);
  EXPECT_EQ(OLBIN::MGLImageEncoder::MakeDifferencePicture(pd, Of(e)), 8u);
  EXPECT_EQ(d.Pixel(1, 0)[0], 4);
}

// A two-frame movie: the first as a key frame, the second as a difference frame against the
// decoded first.
struct Movie {
  MediaImageInfo info;
  TestPicture decoded;
};

TEST(OLBMotion, DifferenceFrameDecodesAgainstTheReconstructedReference) {
  for (int32_t sign : {1, -1}) {
    const MediaImageInfo info = LossyInfo(64, sign * 48);
    TestPicture first = Textured(64, 48, 0, 3);
    codec_test::FillPhotoLike(first, 3);
    TestPicture second = codec_test::MakePicture(mgl::formatRGB, 32, 64, 48);
    for (uint32_t y = 0; y < 48; ++y) {
      for (uint32_t x = 0; x < 64; ++x) std::memcpy(second.Pixel(x, y), first.Pixel(std::min(63u, x + 2), y), 4);
    }
    OLBIN::MGLImageEncoder keys, differences;
    ASSERT_EQ(keys.Initialize(info), 0);
    ASSERT_EQ(differences.Initialize(info), 0);
    // Buffers here keep their top line first and are decoded without flag 0x1, as the media
    // writer does: a record with a negative height then stores the bottom line first, and
    // the encoder (which reads lines in memory order) is handed the picture from its last line.
    const uint32_t order = 0;
    auto bottomUp = [&](TestPicture &p, mgl::MGLImageBufferInfo *description) {
      *description = p.info;
      if (sign > 0) return p.data();
      description->pitchLine = -description->pitchLine;
      return p.data() + size_t(p.info.pitchLine) * (p.info.height - 1);
    };
    mgl::MGLImageBufferInfo firstDescription;
    uint8_t *firstStart = bottomUp(first, &firstDescription);
    const Bytes key = codec_test::Encode(
        [&](OLBIN::MGLEncodeBitStream &bits) { return keys.EncodeImage(firstDescription, firstStart, &bits, 0); });
    OLBIN::MGLImageDecoder decoder;
    ASSERT_EQ(decoder.Initialize(info), 0);
    TestPicture frame = codec_test::MakePicture(mgl::formatRGB, 32, 64, 48);
    {
      Decoding d(key);
      ASSERT_EQ(decoder.DecodeFrame(frame.info, frame.data(), &d.bits, order), 0);
    }
    TestPicture work = second;
    Picture w = Of(work);
    uint32_t measure = 0;
    ASSERT_EQ(differences.AnalyzeMotion(w, Of(frame), &measure, nullptr), 0);
    EXPECT_LT(measure, 288u);
    mgl::MGLImageBufferInfo description;
    uint8_t *start = bottomUp(work, &description);
    int32_t result = -1;
    const Bytes diff = codec_test::Encode(
        [&](OLBIN::MGLEncodeBitStream &bits) { return differences.EncodeImage(description, start, &bits, OLBIN::kEncodeDifference); },
        &result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(diff[1] & 0x01, 0x01);  // modes and vectors follow
    Decoding d(diff);
    ASSERT_EQ(decoder.DecodeFrame(frame.info, frame.data(), &d.bits, order | OLBIN::kDecodeDifference), 0);
    EXPECT_GE(codec_test::PeakSignalToNoise(second, frame), 30.0) << sign;
  }
}

TEST(OLBMotion, SecondReferenceModeWithoutASecondReferencePredictsNothing) {
  const MediaImageInfo info = LossyInfo(32, -32);
  TestPicture before = Textured(32, 32, 0, 4), after = Textured(32, 32, 0, 9);
  TestPicture picture = after;
  OLBIN::MGLImageEncoder encoder;
  ASSERT_EQ(encoder.Initialize(info), 0);
  Picture p = Of(picture), a = Of(before), b = Of(after);
  uint32_t measure = 0;
  ASSERT_EQ(encoder.AnalyzeMotion(p, a, &measure, &b), 0);
  const Bytes payload = codec_test::Encode([&](OLBIN::MGLEncodeBitStream &bits) {
    return encoder.EncodeImage(picture.info, picture.data(), &bits, OLBIN::kEncodeDifference);
  });
  EXPECT_EQ(payload[1], 0x03);  // modes, vectors, two references
  for (bool withSecond : {true, false}) {
    OLBIN::MGLImageDecoder decoder;
    ASSERT_EQ(decoder.Initialize(info), 0);
    TestPicture frame = before;
    if (withSecond) {
      decoder.secondReference = after.info;
      decoder.secondReferencePixels = after.data();
    }
    Decoding d(payload);
    ASSERT_EQ(decoder.DecodeFrame(frame.info, frame.data(), &d.bits, OLBIN::kDecodeTopDown | OLBIN::kDecodeDifference), 0);
    if (withSecond) {
      EXPECT_GE(codec_test::PeakSignalToNoise(after, frame), 35.0);
    } else {
      // Zero prediction and zero differences: black.
      for (uint32_t x = 0; x < 32; ++x) EXPECT_EQ(frame.Pixel(x, 5)[1], 0);
    }
  }
}

TEST(OLBMotion, HalfPixelPictureIsBuiltOrItsTargetCleared) {
  const MediaImageInfo info = LossyInfo(20, -10);
  TestPicture in = Textured(20, 10, 0, 2);
  OLBIN::MGLImageEncoder encoder;
  encoder.parameters.flags = 1;
  ASSERT_EQ(encoder.Initialize(info), 0);
  const Bytes payload = codec_test::Encode([&](OLBIN::MGLEncodeBitStream &bits) { return encoder.EncodeImage(in.info, in.data(), &bits, 0); });
  for (uint32_t flags : {0u, unsigned(OLBIN::kDecodeNoHalfPixel)}) {
    OLBIN::MGLImageDecoder decoder;
    ASSERT_EQ(decoder.Initialize(info), 0);
    TestPicture out = codec_test::MakePicture(mgl::formatRGB, 32, 20, 10);
    TestPicture half = codec_test::MakePicture(mgl::formatBGR, 32, 20, 10);
    decoder.halfPixelTarget = half.info;
    decoder.halfPixelTargetPixels = half.data();
    Decoding d(payload);
    ASSERT_EQ(decoder.DecodeFrame(out.info, out.data(), &d.bits, OLBIN::kDecodeTopDown | flags), 0);
    if (flags != 0) {
      EXPECT_EQ(decoder.halfPixelTargetPixels, nullptr);
      continue;
    }
    ASSERT_NE(decoder.halfPixelTargetPixels, nullptr);
    EXPECT_EQ(decoder.halfPixelTarget.format & mgl::formatTypeMask, uint32_t(mgl::formatRGB));  // swapped to the output's
    auto avg = [](uint32_t a, uint32_t b) { return (a >> 1) + (b >> 1) + (a & b & 1); };
    const uint32_t expected = avg(avg(out.Pixel(3, 4)[2], out.Pixel(3, 5)[2]), avg(out.Pixel(4, 4)[2], out.Pixel(4, 5)[2]));
    EXPECT_EQ(half.Pixel(3, 4)[0], expected);
    EXPECT_EQ(half.Pixel(19, 4)[0], out.Pixel(19, 4)[2]);
  }
}

TEST(ImageBufferArithmetic, AddsAndSubtractsPerByte) {
  TestPicture a = codec_test::MakePicture(mgl::formatRGB, 32, 4, 4), b = a;
  std::fill(a.bytes.begin(), a.bytes.end(), 250);
  std::fill(b.bytes.begin(), b.bytes.end(), 10);
  mgl::MGLImageMemory ma{}, mb{};
  ma.info = a.info, ma.pixels = a.data();
  mb.info = b.info, mb.pixels = b.data();
  EXPECT_EQ(OLBIN::AddImageBuffer(&ma, &mb, 2, 2, nullptr), 0);
  EXPECT_EQ(a.Pixel(3, 3)[3], 4);
  EXPECT_EQ(a.Pixel(1, 1)[0], 250);
  EXPECT_EQ(OLBIN::SubtractImageBuffer(&ma, &mb, 2, 2, nullptr), 0);
  EXPECT_EQ(a.Pixel(3, 3)[0], 250);
  EXPECT_NE(OLBIN::AddImageBuffer(&ma, &mb, 9, 0, nullptr), 0);
  TestPicture c = codec_test::MakePicture(mgl::formatRGB, 16, 4, 4);
  mgl::MGLImageMemory mc{};
  mc.info = c.info, mc.pixels = c.data();
  const TestPicture before = a;
  EXPECT_EQ(OLBIN::AddImageBuffer(&ma, &mc, 0, 0, nullptr), 3);
  EXPECT_EQ(a.bytes, before.bytes);
}

}  // namespace

namespace {

// A lossy difference payload made by hand: tables, scale bytes, modes, vectors (as stored:
// differences) and coefficient bytes of our choosing.
Bytes CraftedDifferenceFrame(uint32_t across, uint32_t down, uint32_t blocksPerMacroblock, int8_t scale, uint8_t mode,
                             int8_t vector, uint8_t table) {
  return codec_test::Encode([&](OLBIN::MGLEncodeBitStream &bits) {
    OLBIN::MGLHuffmanEncodeContext huffman(&bits);
    OLBIN::MGLGammaEncodeContext gamma(&bits);
    bits.WriteBits(0x28030108, 32);
    bits.WriteBits(0, 1);
    huffman.PrepareHuffmanTrees(0);
    OLBIN::MGLHuffmanTree tree;
    tree.Reset();
    for (int i = 0; i < 128; ++i) huffman.EncodeHuffmanSymbol(&tree, table);
    huffman.PrepareHuffmanTrees(0);
    const size_t macroblocks = size_t{across} * down;
    std::vector<int8_t> scales(2 * macroblocks, scale), modes(macroblocks, int8_t(mode)), vectors(4 * macroblocks, 0);
    for (size_t i = 0; i < 4; ++i) vectors[i] = vector;  // the first macroblock; the others follow it
    gamma.EncodeGammaBytes(scales.data(), scales.size());
    gamma.EncodeGammaBytes(modes.data(), modes.size());
    gamma.EncodeGammaBytes(vectors.data(), vectors.size());
    std::mt19937 rng(1);
    std::vector<uint8_t> coefficients(macroblocks * blocksPerMacroblock * 64);
    for (auto &c : coefficients) c = uint8_t(rng());
    huffman.EncodeHuffmanBytes(coefficients.data(), coefficients.size());
    return bits.FlushBits();
  });
}

TEST(OLBMotionHostile, ExtremeScalesAndVectorsStayInsideTheBuffers) {
  const MediaImageInfo info = LossyInfo(40, -24);  // a 3 x 2 grid, 12 blocks per macroblock
  for (int8_t scale : {int8_t(127), int8_t(-128), int8_t(-127), int8_t(126)}) {
    for (uint8_t mode : {uint8_t(1), uint8_t(2), uint8_t(0xFF), uint8_t(0)}) {
      for (int8_t vector : {int8_t(127), int8_t(-128), int8_t(33), int8_t(-31)}) {
        const Bytes payload = CraftedDifferenceFrame(3, 2, 12, scale, mode, vector, 255);
        for (bool second : {false, true}) {
          OLBIN::MGLImageDecoder decoder;
          ASSERT_EQ(decoder.Initialize(info), 0);
          // Picture and references with guard bytes after them.
          TestPicture frame = codec_test::MakePicture(mgl::formatRGB, 32, 40, 24);
          TestPicture reference = codec_test::MakePicture(mgl::formatBGR, 24, 40, 24);
          frame.bytes.resize(frame.bytes.size() + 64, 0xA5);
          if (second) {
            decoder.secondReference = reference.info;
            decoder.secondReferencePixels = reference.data();
          }
          Decoding d(payload);
          EXPECT_EQ(decoder.DecodeFrame(frame.info, frame.data(), &d.bits, OLBIN::kDecodeDifference), 0);
          for (size_t i = frame.bytes.size() - 64; i < frame.bytes.size(); ++i) ASSERT_EQ(frame.bytes[i], 0xA5);
        }
      }
    }
  }
}

TEST(OLBMotion, ParallelDifferenceFramesDecodeByteIdentical) {
  const MediaImageInfo info = LossyInfo(83, -61);
  TestPicture first = codec_test::MakePicture(mgl::formatRGB, 32, 83, 61);
  codec_test::FillPhotoLike(first, 8);
  TestPicture second = first;
  for (uint32_t y = 0; y < 61; ++y) {
    for (uint32_t x = 0; x < 83; ++x) std::memcpy(second.Pixel(x, y), first.Pixel(std::min(82u, x + 3), std::min(60u, y + 1)), 4);
  }
  OLBIN::MGLImageEncoder encoder;
  ASSERT_EQ(encoder.Initialize(info), 0);
  Picture p = Of(second);
  uint32_t measure = 0;
  ASSERT_EQ(encoder.AnalyzeMotion(p, Of(first), &measure, nullptr), 0);
  mgl::MGLImageBufferInfo bottomUp = second.info;
  bottomUp.pitchLine = -bottomUp.pitchLine;
  const Bytes payload = codec_test::Encode([&](OLBIN::MGLEncodeBitStream &bits) {
    return encoder.EncodeImage(bottomUp, second.data() + size_t(second.info.pitchLine) * 60, &bits, OLBIN::kEncodeDifference);
  });
  std::vector<uint8_t> results[2];
  for (int32_t processors : {1, 8}) {
    SSystem::SetLogicalProcessorCountForTesting(processors);
    OLBIN::MGLImageDecoder decoder;
    ASSERT_EQ(decoder.Initialize(info), 0);
    TestPicture frame = first;
    Decoding d(payload);
    ASSERT_EQ(decoder.DecodeFrame(frame.info, frame.data(), &d.bits, OLBIN::kDecodeDifference), 0);
    results[processors == 1 ? 0 : 1] = frame.bytes;
  }
  SSystem::SetLogicalProcessorCountForTesting(0);
  EXPECT_EQ(results[0], results[1]);
}

}  // namespace
