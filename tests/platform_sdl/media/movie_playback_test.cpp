// Movies from our media writer, played as a game plays them: the pictures read back exactly,
// a frame drawn at half size into a paint buffer against a golden picture made from the test
// pictures' formula (tools/make_movie_golden.py), and the movie's sound through the SDL sound
// player on the host audio driver, pulled as the host pulls it, equal to its source and halved
// by a line gain of 0.5.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <png.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "common/movenagl/audio/mgl_audio_lock.h"
#include "common/movenagl/image/mgl_smart_image.h"
#include "common/movenagl/movie/mgl_media_player.h"
#include "common/movenagl/movie/mgl_mxi_media_input_stream.h"
#include "common/movenagl/movie/mgl_mxi_media_player.h"
#include "common/movenagl/paint/mgl_paint_buffer.h"
#include "sdl3/drivers/pdsdl.h"
#include "platform/sdl/audio/mgl_sdl_sound_player.h"
#include "tests/movenagl/movie/movie_test_support.h"

namespace {

using movie_test::Bytes;
using movie_test::MemoryFile;

TEST(MoviePlayback, PicturesReadBackExactlyAndDrawAtHalfSizeLikeTheGolden) {
  audio_test::EnsureAudioLocks();
  movie_test::MovieSpec spec;
  spec.width = 64;
  spec.height = -48;
  spec.frames = 3;
  const Bytes movie = movie_test::MakeMovie(spec);

  MovenaGL::MGLMXIMediaInputStream stream;
  ASSERT_EQ(stream.Open(new MemoryFile(movie), true), 0);
  // Rows are 64 * 4 = 256 bytes apart, exactly 64 of the 32-bit pixels, so pixel (x, y) sits at
  // index y * 64 + x.
  MovenaGL::MGLImageBufferInfo info{MovenaGL::formatRGB, 32, 64, 48, 0, 0, 0, 4, 64 * 4, 0};
  std::vector<uint32_t> pixels(64 * 48);
  for (uint32_t frame = 0; frame < 3; ++frame) {
    // No seek comes between the reads, so each call has to move on to the next picture or the
    // comparison for that frame number fails.
    ASSERT_EQ(stream.ReadFrame(info, pixels.data()), 0);
    for (uint32_t y = 0; y < 48; ++y) {
      for (uint32_t x = 0; x < 64; ++x) {
        // The mask drops the top byte; only the three colour bytes have to match.
        ASSERT_EQ(pixels[y * 64 + x] & 0xFFFFFF, movie_test::MoviePixel(x, y, frame) & 0xFFFFFF)
            << "frame " << frame << " (" << x << ", " << y << ")";
      }
    }
  }

  std::ifstream in(std::string(RUXAL_FIXTURE_DIR) + "/movie/half_size_frame0.png", std::ios::binary);
  const Bytes png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A fixture that cannot be opened reads as empty and stops the test here, before libpng sees it.
  ASSERT_FALSE(png.empty());
  png_image golden{};
  golden.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&golden, png.data(), png.size()));
  // Reading the header sets the format found in the file, so the wanted one is set after it.
  // PNG_IMAGE_SIZE then gives 32 * 24 * 3 = 2304 bytes.
  golden.format = PNG_FORMAT_RGB;
  ASSERT_EQ(golden.width, 32u);
  ASSERT_EQ(golden.height, 24u);
  std::vector<uint8_t> expected(PNG_IMAGE_SIZE(golden));
  ASSERT_TRUE(png_image_finish_read(&golden, nullptr, expected.data(), 0, nullptr));

  MovenaGL::MGLMXIMediaPlayer player;
  // The player gets a file object of its own and is neither started nor moved before the draw, so
  // the movie's first picture is what must appear.
  ASSERT_EQ(player.Create(new MemoryFile(movie), true, 0), 0);
  MovenaGL::MGLSmartImage target;
  MovenaGL::MGLImageBufferInfo targetInfo{};
  targetInfo.format = MovenaGL::formatRGB;
  targetInfo.depth = 32;
  targetInfo.width = 32;
  targetInfo.height = 24;
  ASSERT_EQ(target.CreateBuffer(&targetInfo, 0, 1, 0), 0);
  MovenaGL::MGLPaintBuffer paint;
  ASSERT_EQ(paint.AttachTargetImage(&target, nullptr, nullptr), 0);
  ASSERT_EQ(player.DrawVideo(&paint, MovenaGL::MGLRect{0, 0, 32, 24}, 0, 0), 0);
  paint.Finish();
  paint.DetachTargetImage();
  auto *drawn = static_cast<uint8_t *>(target.LockBuffer(&targetInfo, MovenaGL::lockRead, nullptr));
  ASSERT_NE(drawn, nullptr);
  int worst = 0;
  for (uint32_t y = 0; y < 24; ++y) {
    for (uint32_t x = 0; x < 32; ++x) {
      for (int k = 0; k < 3; ++k) {
        // The target has four bytes a pixel and its own row pitch, the golden three bytes and
        // tight rows. Pixel (5, 2) is at 2 * pitchLine + 20 in the target and at (64 + 5) * 3 =
        // 207 in the golden; the target's fourth byte is not compared.
        const int got = drawn[size_t(targetInfo.pitchLine) * y + 4 * x + k];
        worst = std::max(worst, std::abs(got - int(expected[(size_t(y) * 32 + x) * 3 + k])));
      }
    }
  }
  target.UnlockBuffer(MovenaGL::lockRead);
  EXPECT_LE(worst, 1);
}

constexpr int kMoviePullRate = 48000;
constexpr int kMoviePulledFrames = 1024;

class MovieSoundPullTest : public ::testing::Test {
 protected:
  // The driver hint has to be set before SDL_Init, which is when SDL picks its audio driver.
  void SetUp() override {
    audio_test::EnsureAudioLocks();
    MovenaGL::CreateAudioLock();
    MovenaGL::MGLSoundPlayer::SetPlatformFactory(MovenaGL::MGLSDLSoundPlayer::Create, nullptr);
    PDSDL_SetAudioSampleRate(kMoviePullRate);
    SDL_SetHint(SDL_HINT_AUDIO_DRIVER, "pondrel");
    ASSERT_TRUE(SDL_Init(SDL_INIT_AUDIO)) << SDL_GetError();
  }
  // The line volume and the player factory are static and outlive the fixture, so both are put
  // back; the test's last pass leaves the music line at 0.5.
  void TearDown() override {
    MovenaGL::MGLAudioPlayer::SetLineVolume(MovenaGL::MGLAudioPlayer::lineMusic, 1.0f);
    MovenaGL::MGLSoundPlayer::SetPlatformFactory(nullptr, nullptr);
    SDL_Quit();
    SDL_ResetHint(SDL_HINT_AUDIO_DRIVER);
  }
};

TEST_F(MovieSoundPullTest, PulledSoundEqualsTheMoviesSound) {
  // 20 pictures with 2,400 samples each make 48,000, one second at 48,000 Hz, which agrees with
  // the total time of 1000 below.
  const std::vector<int16_t> pcm = audio_test::MakeSignal(20 * 2400, 2);
  movie_test::MovieSpec spec;
  spec.width = 8;
  spec.height = -8;
  spec.frames = 20;
  spec.totalTime = 1000;
  spec.pcm = pcm;
  spec.frequency = kMoviePullRate;
  spec.samplesPerFrame = 2400;
  const Bytes movie = movie_test::MakeMovie(spec);
  // Each pass opens a new player on the same bytes, so the pull starts again at the first sample.
  for (const float gain : {1.0f, 0.5f}) {
    SCOPED_TRACE(gain);
    MovenaGL::MGLAudioPlayer::SetLineVolume(MovenaGL::MGLAudioPlayer::lineMusic, gain);
    MovenaGL::MGLMediaPlayer handle;
    handle.SetVolumeLine(MovenaGL::MGLAudioPlayer::lineMusic);
    ASSERT_EQ(handle.Create(new MemoryFile(movie), true, 0), 0);
    ASSERT_EQ(handle.Play(0), 0);
    // The output keeps about 50 ms queued ahead of the pull; once the feeder has handed over
    // 1,024 frames the mixer is sure to hold them.
    MovenaGL::MGLMXIMediaPlayer *inner = handle.GetInnerPlayer();
    // The wait is bounded so that a feeder that stalls fails the test instead of hanging it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (inner->GetSoundStreamBuffer().GetWrittenBytes() < uint64_t{kMoviePulledFrames} * 4) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the feeder never got there";
      std::this_thread::yield();
    }
    std::vector<int16_t> pulled(2 * kMoviePulledFrames);
    PDSDL_PullAudio(pulled.data(), kMoviePulledFrames);
    int worst = 0;
    for (size_t i = 0; i < pulled.size(); ++i) {
      // Samples are compared from index 0, so silence put in front of the sound would fail too. At
      // gain 0.5 a sample of 1001 is expected as 501; a mixer that cuts 500.5 down to 500 is one
      // off, which the limit allows.
      worst = std::max(worst, std::abs(pulled[i] - static_cast<int>(std::lround(pcm[i] * gain))));
    }
    EXPECT_LE(worst, 1);
    EXPECT_EQ(handle.Stop(), 0);
    EXPECT_EQ(handle.Close(), 0);
  }
}

}  // namespace
