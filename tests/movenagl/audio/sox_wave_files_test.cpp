// Wave files written by SoX (tools/make_sox_fixtures.sh): plain PCM, and the extensible format
// SoX writes for samples above 16 bits and more than two channels. Each must give the format it
// states and exactly the sample bytes SoX reads from it; a compressed file is refused.
#include <gtest/gtest.h>

#include <string>

#include "common/movenagl/audio/mgl_wave_form_audio_decoder.h"
#include "tests/movenagl/audio/audio_test_support.h"
#include "tests/support/fixture_bytes.h"

namespace {

using audio_test::Bytes;
using audio_test::MemoryFile;

Bytes Fixture(const std::string &name) { return fixture_bytes::Read("sox/" + name); }

TEST(SoxWaveFiles, PlainAndExtensiblePcmGiveTheSamplesSoxReads) {
  const struct {
    const char *name;
    uint32_t frequency, channels, bits;
  } rows[] = {
      {"s16_stereo.wav", 22050, 2, 16}, {"u8_mono.wav", 11025, 1, 8},      {"s24_mono.wav", 48000, 1, 24},
      {"s16_six.wav", 44100, 6, 16},    {"s32_stereo.wav", 32000, 2, 32},
  };
  for (const auto &row : rows) {
    MemoryFile file(Fixture(row.name));
    MovenaGL::MGLWaveFormAudioDecoder decoder;
    ASSERT_EQ(decoder.Create(&file, false), 0) << row.name;
    MovenaGL::MGLSoundFormat format{};
    ASSERT_EQ(decoder.GetFormat(format), 0) << row.name;
    EXPECT_EQ(format.frequency, row.frequency) << row.name;
    EXPECT_EQ(format.channels, row.channels) << row.name;
    EXPECT_EQ(format.bitsPerSample, row.bits) << row.name;
    const Bytes expected = Fixture(std::string(row.name) + ".pcm");
    EXPECT_EQ(decoder.GetTotalLength(), expected.size() / (row.channels * row.bits / 8)) << row.name;
    Bytes got;
    for (int guard = 0; guard < 100; ++guard) {
      const uint64_t n = decoder.DecodeNext();
      if (n == 0) break;
      const size_t at = got.size();
      got.resize(at + n);
      ASSERT_EQ(decoder.ReadDecodedBuffer(got.data() + at, n, 0), n) << row.name;
    }
    EXPECT_EQ(got, expected) << row.name;
  }
}

TEST(SoxWaveFiles, CompressedAndSpoiltExtensibleFormatsAreRefused) {
  MemoryFile alaw(Fixture("alaw.wav"));
  MovenaGL::MGLWaveFormAudioDecoder decoder;
  EXPECT_EQ(decoder.Create(&alaw, false), 1);
  // The extensible format with a sub-format other than PCM (one byte of its identifier changed),
  // and with its chunk cut to the plain 16 bytes.
  Bytes other = Fixture("s24_mono.wav");
  ASSERT_EQ(other[20], 0xFE);
  other[20 + 24] = 3;
  MemoryFile otherFile(other);
  EXPECT_EQ(MovenaGL::MGLWaveFormAudioDecoder().Create(&otherFile, false), 1);
  Bytes cut = Fixture("s24_mono.wav");
  cut[16] = 16;  // the "fmt " size; the rest of its bytes read as the next chunk's header
  MemoryFile cutFile(cut);
  EXPECT_EQ(MovenaGL::MGLWaveFormAudioDecoder().Create(&cutFile, false), 1);
}

}  // namespace
