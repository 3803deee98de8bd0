// The movie as pull streams: pictures read frame by frame, sound read in whole sample frames
// from the current frame's time, and the description's tags.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/movenagl/movie/mgl_media_player_interface.h"
#include "common/movenagl/movie/mgl_mxi_media_input_stream.h"
#include "tests/movenagl/movie/movie_test_support.h"

namespace {

using movie_test::Bytes;
using movie_test::MemoryFile;
using movie_test::MovieSpec;
using MovenaGL::MGLMXIMediaInputStream;

// A movie of 60 frames at 100 ms with lossless 16-bit stereo sound, 2,205 samples per frame.
MovieSpec SoundMovieSpec(const std::vector<int16_t> &pcm) {
  MovieSpec spec;
  // The numbers belong together: 6,000 ms over 60 frames is 100 ms a frame, and 2,205 samples at
  // 22,050 Hz also last 100 ms. Sound for frame n therefore starts at sample n x 2,205, which the
  // seek test relies on; change one value and the others must follow.
  spec.frames = 60;
  spec.totalTime = 6000;
  spec.keyInterval = 10;
  spec.pcm = pcm;
  spec.frequency = 22050;
  spec.samplesPerFrame = 2205;
  return spec;
}

TEST(MXIMediaInputStream, PicturesComeOutFrameByFrame) {
  MovieSpec spec;
  spec.frames = 3;
  MGLMXIMediaInputStream stream;
  ASSERT_EQ(stream.Open(new MemoryFile(movie_test::MakeMovie(spec)), true), 0);
  EXPECT_EQ(stream.GetVideoLength(), 3);
  // The spec leaves its total time at the default 3,000 ms, so three frames last one second each.
  EXPECT_EQ(stream.GetVideoDuration(), 3000);
  MovenaGL::MGLImageBufferInfo format{};
  ASSERT_EQ(stream.GetImageFormat(format), 0);
  EXPECT_EQ(format.width, 16u);
  // The spec's height is -16, where the sign gives only the line order; the stream reports the
  // plain line count.
  EXPECT_EQ(format.height, 16u);

  MovenaGL::MGLImageBufferInfo out{};
  out.format = MovenaGL::formatRGB;
  out.depth = 32;
  out.width = 16;
  out.height = 16;
  out.pitchPixel = 4;
  out.pitchLine = 64;
  std::vector<uint8_t> pixels(64 * 16);
  // One read more than the movie has frames, to cover reading past the end.
  for (uint32_t frame = 0; frame < 4; ++frame) {
    ASSERT_EQ(stream.ReadFrame(out, pixels.data()), 0);
    const uint32_t shown = frame < 3 ? frame : 2;  // the last picture again at the end
    // Steps of 5 and 3 from 0 end exactly on 15, so the first and last lines and columns are among
    // the 24 pixels compared and a flipped picture would fail.
    for (uint32_t y = 0; y < 16; y += 5) {
      for (uint32_t x = 0; x < 16; x += 3) {
        const uint32_t v = movie_test::MoviePixel(x, y, shown);
        const uint8_t *p = pixels.data() + y * 64 + x * 4;
        // MoviePixel keeps red in its lowest byte, so red comes first in memory; the fourth byte
        // is not compared.
        EXPECT_EQ(p[0], v & 0xFF) << frame << " " << x << "," << y;
        EXPECT_EQ(p[1], (v >> 8) & 0xFF);
        EXPECT_EQ(p[2], (v >> 16) & 0xFF);
      }
    }
  }

  // Without PCM in the spec the movie gets no sound record: the format query and the seek return
  // 1, while the counts are 0.
  MovenaGL::MGLSoundFormat sound{};
  EXPECT_EQ(stream.GetAudioFormat(sound), 1);
  int16_t samples[64];
  EXPECT_EQ(stream.ReadAudio(samples, 16), 0u);
  EXPECT_EQ(stream.GetAudioLength(), 0);
  EXPECT_EQ(stream.SeekAudio(0), 1);
}

TEST(MXIMediaInputStream, SoundIsReadFromTheCurrentFramesTime) {
  const std::vector<int16_t> pcm = audio_test::MakeSignal(60 * 2205, 2);
  MGLMXIMediaInputStream stream;
  ASSERT_EQ(stream.Open(new MemoryFile(movie_test::MakeMovie(SoundMovieSpec(pcm))), true), 0);
  MovenaGL::MGLSoundFormat format{};
  ASSERT_EQ(stream.GetAudioFormat(format), 0);
  EXPECT_EQ(format.frequency, 22050u);
  EXPECT_EQ(format.channels, 2u);
  EXPECT_EQ(format.bitsPerSample, 16u);
  EXPECT_EQ(stream.GetAudioLength(), 60 * 2205);

  // From the start: exactly the source, in whole sample frames.
  std::vector<int16_t> got(2 * 1000);
  ASSERT_EQ(stream.ReadAudio(got.data(), 1000), 1000u);
  // 1,000 sample frames x 2 channels x 2 bytes make 4,000 bytes.
  EXPECT_EQ(std::memcmp(got.data(), pcm.data(), 4000), 0);

  // After a seek the first sample read is the one at frame 50's time (5,000 ms).
  ASSERT_EQ(stream.SeekFrame(50), 0);
  ASSERT_EQ(stream.ReadAudio(got.data(), 1000), 1000u);
  // An index in 16-bit values: 50 x 2,205 = 110,250 sample frames, times 2 channels, is 220,500.
  const size_t at = size_t{50} * 2205 * 2;
  EXPECT_EQ(std::memcmp(got.data(), pcm.data() + at, 4000), 0);

  // A read never waits: it takes what is queued and no more.
  const uint64_t queued = stream.GetQueuedBytes() / 4;
  std::vector<int16_t> rest(2 * (queued + 500));
  EXPECT_EQ(stream.ReadAudio(rest.data(), queued + 500), queued);
  EXPECT_EQ(stream.ReadAudio(rest.data(), 10), 0u);
}

TEST(MXIMediaInputStream, DescriptionTagsFillTheOptionalInformation) {
  const struct {
    const char *name;
    std::u32string text;
    uint64_t flags;
    int64_t loopStart, loopEnd;
    std::u16string title, composer;
  } rows[] = {
      {"title, composer, rewind point", U"#title\r\nA Movie\r\n#composer\r\nSomeone\r\n#rewind-point\r\n100,2000\r\n", 0x17, 100,
       2000, u"A Movie\r\n", u"Someone\r\n"},
      {"names are case-sensitive", U"#Title\r\nNot a title\r\n", 0, 0, 0, u"", u""},
      {"no description", U"", 0, 0, 0, u"", u""},
  };
  for (const auto &row : rows) {
    MovieSpec spec;
    spec.frames = 1;
    spec.description = row.text;
    MGLMXIMediaInputStream stream;
    ASSERT_EQ(stream.Open(new MemoryFile(movie_test::MakeMovie(spec)), true), 0) << row.name;
    MovenaGL::MGLMediaOptionalInfo info;
    ASSERT_EQ(stream.GetVideoOptinalInfo(info), 0);
    EXPECT_EQ(info.m_nFlags, row.flags) << row.name;
    // Rows with no flags stop here, so their remaining columns are only placeholders.
    if (row.flags == 0) continue;
    EXPECT_EQ(info.m_nLoopStart, row.loopStart);
    EXPECT_EQ(info.m_nLoopEnd, row.loopEnd);
    // The expected text keeps the line break that ends the tag's line.
    EXPECT_EQ(std::u16string(info.m_strTitle.GetText(), info.m_strTitle.GetLength()), row.title);
    EXPECT_EQ(std::u16string(info.m_strComposer.GetText(), info.m_strComposer.GetLength()), row.composer);
    MovenaGL::MGLMediaOptionalInfo audio;
    // A nonzero start value shows that the call itself clears the flags.
    audio.m_nFlags = 7;
    stream.GetAudioOptinalInfo(audio);
    EXPECT_EQ(audio.m_nFlags, 0u);
  }
}

TEST(MXIMediaInputStream, ARefusedMovieLeavesTheStreamClosed) {
  MGLMXIMediaInputStream stream;
  EXPECT_EQ(stream.Open(new MemoryFile(Bytes(64, 0)), true), 1);
  MovenaGL::MGLImageBufferInfo format{};
  EXPECT_EQ(stream.GetImageFormat(format), 1);
  uint32_t pixel = 0;
  // A single pixel is enough as the target because the read is refused.
  EXPECT_EQ(stream.ReadFrame(format, &pixel), 1);
  // Unlike the two calls above, a seek on the closed stream still returns 0.
  EXPECT_EQ(stream.SeekFrame(3), 0);
}

}  // namespace
