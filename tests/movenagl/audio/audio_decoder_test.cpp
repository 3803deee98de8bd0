// The audio decoders and their factory: choice by extension and by content, the wave reader
// against Python's writer and against malformed files, the ZPH decoder's end and seeks, and
// the threading wrapper giving the same blocks as the decoder it wraps.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>

#include "common/movenagl/audio/mgl_audio_decoder_interface.h"
#include "common/movenagl/audio/mgl_threading_audio_decoder.h"
#include "common/movenagl/audio/mgl_wave_form_audio_decoder.h"
#include "common/movenagl/audio/mgl_zph_audio_decoder.h"
#include "tests/movenagl/audio/audio_test_support.h"

namespace {

using audio_test::Bytes;
using audio_test::MemoryFile;
using MovenaGL::MGLAudioDecoderInterface;

// Every block the decoder gives, concatenated.
std::vector<int16_t> DecodeAllSamples(MGLAudioDecoderInterface &decoder) {
  std::vector<uint8_t> bytes;
  // The guard ends the loop after 100,000 blocks, so a decoder that never reports its end makes
  // the comparison fail instead of hanging the test.
  for (int guard = 0; guard < 100000; ++guard) {
    const uint64_t n = decoder.DecodeNext();
    if (n == 0) break;
    const size_t at = bytes.size();
    // The buffer grows before its pointer is taken, because a resize may move the bytes. The read
    // must then return exactly the size DecodeNext announced.
    bytes.resize(at + n);
    EXPECT_EQ(decoder.ReadDecodedBuffer(bytes.data() + at, n, 0), n);
  }
  // Two bytes make one value, in the byte order of the host; an odd last byte would be dropped by
  // the division. Stereo pairs stay interleaved, so 3,000 samples come back as 6,000 values.
  std::vector<int16_t> pcm(bytes.size() / 2);
  std::memcpy(pcm.data(), bytes.data(), pcm.size() * 2);
  return pcm;
}

// The list of standard decoders is shared state behind static calls, so each case registers it and
// releases it again. Cases that construct a decoder class directly need no registry and use plain
// TEST.
class AudioDecoderRegistryFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    audio_test::EnsureAudioLocks();
    MGLAudioDecoderInterface::RegisterStandardDecoders();
  }
  void TearDown() override { MGLAudioDecoderInterface::ReleaseStandardDecoders(); }
};

TEST(AudioDecoderExtension, TextAfterTheLastDotOfTheLastName) {
  const struct {
    const wchar_t *path;
    const wchar_t *extension;
  } rows[] = {{L"voice.WAV", L"WAV"}, {L"a.dir/b", L""}, {L"a.dir\\b", L""}, {L"x/y.z.zph", L"zph"}, {L"noext", L""}};
  for (const auto &row : rows) {
    SSystem::SString extension = MovenaGL::mglAudioFileExtension(row.path);
    // On failure the length of the path identifies the row, for example 9 for "voice.WAV"; 7
    // stands for either directory row.
    EXPECT_EQ(extension.Compare(row.extension), 0) << std::wstring(row.path).size();
  }
}

TEST_F(AudioDecoderRegistryFixture, OpensByExtensionFirstThenByContent) {
  const std::vector<int16_t> pcm = audio_test::MakeSignal(3000, 2);
  const Bytes wave = audio_test::MakeRiff({{"fmt ", audio_test::WaveFormat(1, 2, 22050, 16)},
                                           {"data", audio_test::PcmBytes(pcm)}});
  const Bytes zph = audio_test::MakeZPHSound(pcm);
  ASSERT_FALSE(zph.empty());
  const struct {
    const wchar_t *path;
    const Bytes *bytes;
    const char *decoder;
    size_t opens;  // files the search opened
  } rows[] = {
      {L"voice.WAV", &wave, "MovenaGL::MGLWaveFormAudioDecoder", 1},
      {L"voice.wave", &wave, "MovenaGL::MGLWaveFormAudioDecoder", 1},
      {L"music.zph", &zph, "MovenaGL::MGLZPHAudioDecoder", 1},
      // A ZPH sound under the wave extension: refused by the first pass, found by the second.
      {L"music.wav", &zph, "MovenaGL::MGLZPHAudioDecoder", 3},
  };
  for (const auto &row : rows) {
    // A new environment for each row keeps its list of opened files from carrying over into the
    // next row's count.
    audio_test::MemoryEnvironment environment;
    environment.files[row.path] = *row.bytes;
    std::unique_ptr<MGLAudioDecoderInterface> decoder(MovenaGL::mglOpenAudioDecoder(row.path, &environment));
    ASSERT_NE(decoder, nullptr) << row.decoder;
    EXPECT_STREQ(decoder->GetClassName(), row.decoder);
    // The count shows that a matching extension costs a single open; a result found by the wrong
    // pass would still decode correctly and only be noticed here.
    EXPECT_EQ(environment.opened.size(), row.opens) << row.decoder;
    EXPECT_EQ(DecodeAllSamples(*decoder), pcm) << row.decoder;
  }
  audio_test::MemoryEnvironment empty;
  EXPECT_EQ(MovenaGL::mglOpenAudioDecoder(L"missing.wav", &empty), nullptr);
}

TEST_F(AudioDecoderRegistryFixture, CreateDecidesByContentAndRewindsAfterARefusal) {
  const Bytes zph = audio_test::MakeZPHSound(audio_test::MakeSignal(1500, 2));
  // The file is handed over with the true argument, so the test does not delete it. The junk file
  // further down lives on the stack and must be passed with false.
  auto *file = new MemoryFile(Bytes(zph));
  std::unique_ptr<MGLAudioDecoderInterface> decoder(MovenaGL::mglCreateAudioDecoder(file, true));
  ASSERT_NE(decoder, nullptr);
  EXPECT_STREQ(decoder->GetClassName(), "MovenaGL::MGLZPHAudioDecoder");
  EXPECT_EQ(decoder->GetTotalLength(), 1500u);

  MemoryFile junk(media_test::RandomBytes(200, 3));
  // Starting at 5 instead of 0 tells a return to the caller's position apart from a plain rewind
  // to the beginning.
  junk.Seek(5, SSystem::SeekBegin);
  EXPECT_EQ(MovenaGL::mglCreateAudioDecoder(&junk, false), nullptr);
  EXPECT_EQ(junk.GetPosition(), 5u);
}

TEST(WaveFormAudioDecoder, ReadsPythonWrittenFileExactly) {
  std::ifstream in(RUXAL_FIXTURE_DIR "/audio/stereo16.wav", std::ios::binary);
  ASSERT_TRUE(in.good());
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  MemoryFile file(bytes);
  MovenaGL::MGLWaveFormAudioDecoder decoder;
  ASSERT_EQ(decoder.Create(&file, false), 0);
  MovenaGL::MGLSoundFormat format{};
  ASSERT_EQ(decoder.GetFormat(format), 0);
  EXPECT_EQ(format.frequency, 22050u);
  EXPECT_EQ(format.channels, 2u);
  EXPECT_EQ(format.bitsPerSample, 16u);
  EXPECT_EQ(decoder.GetTotalLength(), 5000u);
  const std::vector<int16_t> pcm = DecodeAllSamples(decoder);
  ASSERT_EQ(pcm.size(), 10000u);
  for (int i = 0; i < 5000; ++i) {
    // The left channel climbs by 7 from -32768 and reaches 2225 at the last sample, so it does not
    // wrap. The right one falls by 3 from 1000 and restarts near the top: sample 666 is -998,
    // sample 667 is 999.
    ASSERT_EQ(pcm[2 * i], static_cast<int16_t>((i * 7) % 65536 - 32768)) << i;
    ASSERT_EQ(pcm[2 * i + 1], static_cast<int16_t>(1000 - (i * 3) % 2000)) << i;
  }
  // A seek to a sample, and one past the end.
  ASSERT_EQ(decoder.SeekPosition(4990), 0);
  // From 4,990 of 5,000 samples, 10 remain, which is 20 values in stereo.
  EXPECT_EQ(DecodeAllSamples(decoder).size(), 20u);
  // A seek beyond the end is no error; the following decode simply finds nothing.
  ASSERT_EQ(decoder.SeekPosition(9000), 0);
  EXPECT_EQ(decoder.DecodeNext(), 0u);
}

TEST(WaveFormAudioDecoder, AcceptsAndRefusesFileShapes) {
  const Bytes format = audio_test::WaveFormat(1, 2, 44100, 16);
  const Bytes data = audio_test::PcmBytes(audio_test::MakeSignal(100, 2));
  Bytes truncated = audio_test::MakeRiff({{"fmt ", format}});
  // Dropping the last 3 bytes leaves a header that promises more format data than the file holds.
  truncated.resize(truncated.size() - 3);
  const struct {
    const char *name;
    Bytes bytes;
    int32_t result;
    // Lengths count samples per channel, not bytes: 400 data bytes at 4 bytes per stereo sample
    // give 100. The row with a stated 400,000 bytes gives 100,000, taken from the header alone.
    uint64_t length;
  } rows[] = {
      {"plain", audio_test::MakeRiff({{"fmt ", format}, {"data", data}}), 0, 100},
      {"odd chunks skipped with their pad byte",
       audio_test::MakeRiff({{"LIST", Bytes(3, 'x')}, {"fmt ", format}, {"junk", Bytes(5, 'y')}, {"data", data}}), 0, 100},
      {"an odd-sized format chunk is followed by its pad byte",
       audio_test::MakeRiff({{"fmt ", [&] {
                               Bytes odd = format;
                               odd.push_back(0);
                               return odd;
                             }()},
                             {"data", data}}),
       0, 100},
      {"stated size beyond the bytes: 400,000 of 16-bit stereo",
       audio_test::MakeRiff({{"fmt ", format}, {"data", data, 400000}}), 0, 100000},
      {"floating point refused", audio_test::MakeRiff({{"fmt ", audio_test::WaveFormat(3, 2, 44100, 32)}, {"data", data}}), 1, 0},
      {"no data chunk", audio_test::MakeRiff({{"fmt ", format}}), 1, 0},
      {"format stated larger than the file", audio_test::MakeRiff({{"fmt ", format, 0x7FFFFFF0u}}), 1, 0},
      {"cut inside the format", truncated, 1, 0},
      {"not RIFF", Bytes(40, 'R'), 1, 0},
  };
  for (const auto &row : rows) {
    // The file is declared before the decoder that borrows it, so it is destroyed after it.
    MemoryFile file(row.bytes);
    MovenaGL::MGLWaveFormAudioDecoder decoder;
    EXPECT_EQ(decoder.Create(&file, false), row.result) << row.name;
    // A refused file must leave the length at 0 as well as return the error.
    EXPECT_EQ(decoder.GetTotalLength(), row.length) << row.name;
  }
}

TEST(ZPHAudioDecoder, DecodesToTheEndThenStopsAndSeeks) {
  const std::vector<int16_t> pcm = audio_test::MakeSignal(4500, 2);
  MemoryFile file(audio_test::MakeZPHSound(pcm));
  MovenaGL::MGLZPHAudioDecoder decoder;
  ASSERT_EQ(decoder.Create(&file, false), 0);
  EXPECT_EQ(decoder.GetTotalLength(), 4500u);
  // Equality also covers the length: padding after sample 4,500 in the last block would show up as
  // extra values.
  EXPECT_EQ(DecodeAllSamples(decoder), pcm);
  // After the last frame the sound has ended; it does not start again.
  EXPECT_EQ(decoder.DecodeNext(), 0u);
  EXPECT_EQ(decoder.DecodeNext(), 0u);

  ASSERT_EQ(decoder.SeekPosition(2345), 0);
  // The iterator moves by 2 values per sample, so 4,690 values are skipped and 4,310 are left.
  EXPECT_EQ(DecodeAllSamples(decoder), std::vector<int16_t>(pcm.begin() + 2 * 2345, pcm.end()));
  // The total length itself is a valid seek target and means the end.
  ASSERT_EQ(decoder.SeekPosition(4500), 0);
  EXPECT_EQ(decoder.DecodeNext(), 0u);
}

TEST(ZPHAudioDecoder, OptionalInformationFromTheDescription) {
  audio_test::ZPHSoundSpec spec;
  spec.description = U"#title\r\nSong\r\n#composer\r\nSomeone\r\n#rewind-point\r\n100,2000\r\n";
  MemoryFile file(audio_test::MakeZPHSound(audio_test::MakeSignal(1000, 2), spec));
  MovenaGL::MGLZPHAudioDecoder decoder;
  ASSERT_EQ(decoder.Create(&file, false), 0);
  MovenaGL::MGLAudioOptionalInfo info;
  ASSERT_EQ(decoder.GetOptinalInfo(info), 0);
  // The whole word is compared: bits 0, 1, 2 and 4 are set, and an additional one would fail.
  EXPECT_EQ(info.flags, 0x17u);
  EXPECT_EQ(info.loopStart, 100);
  // The sound has only 1,000 samples, yet the loop end comes back as 2,000: the decoder reports
  // the written value without clamping it. Callers must not take it as lying within the sound.
  EXPECT_EQ(info.loopEnd, 2000);
  // The texts keep the line break that ends them in the description.
  EXPECT_EQ(info.title.Compare(L"Song\r\n"), 0);
  EXPECT_EQ(info.composer.Compare(L"Someone\r\n"), 0);
}

TEST_F(AudioDecoderRegistryFixture, ThreadingWrapperGivesTheInnerBlocks) {
  const std::vector<int16_t> pcm = audio_test::MakeSignal(5200, 2);
  const Bytes sounds[] = {audio_test::MakeZPHSound(pcm),
                          audio_test::MakeRiff({{"fmt ", audio_test::WaveFormat(1, 2, 22050, 16)},
                                                {"data", audio_test::PcmBytes(pcm)}})};
  for (const Bytes &sound : sounds) {
    auto *file = new MemoryFile(sound);
    MGLAudioDecoderInterface *inner = MovenaGL::mglCreateAudioDecoder(file, true);
    ASSERT_NE(inner, nullptr);
    // Ownership forms a chain here: the wrapper takes the inner decoder, which has taken the file.
    // Nothing is deleted by the test.
    MovenaGL::MGLThreadingAudioDecoder decoder(inner, true);
    EXPECT_EQ(DecodeAllSamples(decoder), pcm);
    // This seek comes after the wrapper has delivered its end, so it must leave the ended state
    // and resume at sample 1,000, which is value 2,000.
    ASSERT_EQ(decoder.SeekPosition(1000), 0);
    EXPECT_EQ(DecodeAllSamples(decoder), std::vector<int16_t>(pcm.begin() + 2000, pcm.end()));
  }
  // Without an inner decoder the wrapper behaves like an ended sound when decoding, but a seek
  // returns an error.
  MovenaGL::MGLThreadingAudioDecoder empty(nullptr, false);
  EXPECT_EQ(empty.DecodeNext(), 0u);
  EXPECT_EQ(empty.SeekPosition(0), 1);
}

}  // namespace
