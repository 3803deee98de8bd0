// Wave files laid out the way audio tools write them (tools/make_foreign_file_fixtures.py):
// chunks before the format, 18-byte formats, odd chunks with their pad byte, 8- and 24-bit
// samples and a cut download. The decoder must give exactly the sample bytes the file holds.
#include <gtest/gtest.h>

#include <string>

#include "common/movenagl/audio/mgl_wave_form_audio_decoder.h"
#include "tests/movenagl/audio/audio_test_support.h"
#include "tests/support/fixture_bytes.h"

namespace {

using audio_test::Bytes;
using audio_test::MemoryFile;

Bytes ForeignFixture(const std::string &name) { return fixture_bytes::Read("foreign/" + name); }

TEST(ForeignWaveFiles, SamplesAndFormatAsTheFileStatesThem) {
  const struct {
    const char *name;
    uint32_t frequency, channels, bits;
    uint64_t length;  // samples the data chunk states
  } rows[] = {
      {"wav_16_list_fact_first.wav", 48000, 2, 16, 9},
      {"wav_8_odd_data.wav", 11025, 1, 8, 7},
      {"wav_24_mono.wav", 96000, 1, 24, 5},
      {"wav_16_cut_download.wav", 44100, 2, 16, 1000},
  };
  for (const auto &row : rows) {
    MemoryFile file(ForeignFixture(row.name));
    MovenaGL::MGLWaveFormAudioDecoder decoder;
    ASSERT_EQ(decoder.Create(&file, false), 0) << row.name;
    MovenaGL::MGLSoundFormat format{};
    ASSERT_EQ(decoder.GetFormat(format), 0) << row.name;
    EXPECT_EQ(format.frequency, row.frequency) << row.name;
    EXPECT_EQ(format.channels, row.channels) << row.name;
    EXPECT_EQ(format.bitsPerSample, row.bits) << row.name;
    EXPECT_EQ(decoder.GetTotalLength(), row.length) << row.name;
    Bytes got;
    for (int guard = 0; guard < 100; ++guard) {
      const uint64_t n = decoder.DecodeNext();
      if (n == 0) break;
      const size_t at = got.size();
      got.resize(at + n);
      ASSERT_EQ(decoder.ReadDecodedBuffer(got.data() + at, n, 0), n) << row.name;
    }
    EXPECT_EQ(got, ForeignFixture(std::string(row.name) + ".pcm")) << row.name;
    // A seek lands on a whole sample frame, whatever its width.
    ASSERT_EQ(decoder.SeekPosition(2), 0) << row.name;
    const uint64_t n = decoder.DecodeNext();
    const size_t frame = row.channels * row.bits / 8;
    Bytes rest(n);
    decoder.ReadDecodedBuffer(rest.data(), n, 0);
    const Bytes expected = ForeignFixture(std::string(row.name) + ".pcm");
    EXPECT_EQ(rest, Bytes(expected.begin() + 2 * frame, expected.end())) << row.name;
  }
}

// Every file cut at every length: a refusal or the bytes that are there, never a read past them.
TEST(ForeignWaveFiles, CutFilesStaySafe) {
  for (const char *name : {"wav_16_list_fact_first.wav", "wav_8_odd_data.wav", "wav_24_mono.wav"}) {
    const Bytes whole = ForeignFixture(name);
    for (size_t cut = 0; cut < whole.size(); ++cut) {
      MemoryFile file(Bytes(whole.begin(), whole.begin() + cut));
      MovenaGL::MGLWaveFormAudioDecoder decoder;
      if (decoder.Create(&file, false) != 0) continue;
      uint64_t total = 0;
      for (uint64_t n; (n = decoder.DecodeNext()) != 0;) total += n;
      EXPECT_LE(total, cut) << name << " cut at " << cut;
    }
  }
}

}  // namespace
