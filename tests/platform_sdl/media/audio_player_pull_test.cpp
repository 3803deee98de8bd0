// Sounds played through the audio player handle, the decoding player and the SDL sound player
// on the host audio driver, pulled back as the host pulls them: a wave file and a lossless ZPH
// sound, held whole and streamed, come back as they went in (the first 1,024 frames the mixer
// holds), and a line gain of 0.5 halves them.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "common/movenagl/audio/mgl_audio_decoding_player.h"
#include "common/movenagl/audio/mgl_audio_lock.h"
#include "common/movenagl/audio/mgl_audio_player.h"
#include "sdl3/drivers/pdsdl.h"
#include "platform/sdl/audio/mgl_sdl_sound_player.h"
#include "tests/movenagl/audio/audio_test_support.h"

namespace {

constexpr int kPullRate = 48000;
constexpr uint64_t kPullSamples = 6000;
constexpr int kPulledFrames = 1024;

// Counts the streamed bytes the sound player took.
class PullCountingListener : public MovenaGL::MGLAudioBufferListener {
 public:
  void OnBufferStart(MovenaGL::MGLAudioBufferReader *) override {}
  void OnBufferStop(MovenaGL::MGLAudioBufferReader *) override {}
  void OnBufferWrite(MovenaGL::MGLAudioBufferReader *, const void *, uint64_t bytes) override { sent += bytes; }
  std::atomic<uint64_t> sent{0};
};

class AudioPlayerPullTest : public ::testing::Test {
 protected:
  void SetUp() override {
    audio_test::EnsureAudioLocks();
    MovenaGL::CreateAudioLock();
    MovenaGL::MGLAudioDecoderInterface::RegisterStandardDecoders();
    MovenaGL::MGLSoundPlayer::SetPlatformFactory(MovenaGL::MGLSDLSoundPlayer::Create, nullptr);
    PDSDL_SetAudioSampleRate(kPullRate);
    SDL_SetHint(SDL_HINT_AUDIO_DRIVER, "pondrel");
    ASSERT_TRUE(SDL_Init(SDL_INIT_AUDIO)) << SDL_GetError();
  }
  void TearDown() override {
    MovenaGL::MGLAudioPlayer::SetLineVolume(MovenaGL::MGLAudioPlayer::lineMusic, 1.0f);
    MovenaGL::MGLSoundPlayer::SetPlatformFactory(nullptr, nullptr);
    SDL_Quit();
    SDL_ResetHint(SDL_HINT_AUDIO_DRIVER);
    MovenaGL::MGLAudioDecoderInterface::ReleaseStandardDecoders();
  }
};

TEST_F(AudioPlayerPullTest, PulledSoundEqualsItsSource) {
  const std::vector<int16_t> pcm = audio_test::MakeSignal(kPullSamples, 2);
  audio_test::ZPHSoundSpec spec;
  spec.frequency = kPullRate;
  const audio_test::Bytes wave = audio_test::MakeRiff(
      {{"fmt ", audio_test::WaveFormat(1, 2, kPullRate, 16)}, {"data", audio_test::PcmBytes(pcm)}});
  const audio_test::Bytes zph = audio_test::MakeZPHSound(pcm, spec);
  ASSERT_FALSE(zph.empty());
  struct PullCase {
    const char *name;
    const audio_test::Bytes *file;
    int64_t mode;
    float gain;
  };
  const PullCase cases[] = {
      {"wave, static", &wave, 0, 1.0f}, {"wave, streamed", &wave, 4, 1.0f}, {"zph, static", &zph, 0, 1.0f},
      {"zph, streamed", &zph, 4, 1.0f}, {"wave, static, half", &wave, 0, 0.5f}, {"zph, streamed, half", &zph, 4, 0.5f},
  };
  for (const PullCase &row : cases) {
    SCOPED_TRACE(row.name);
    MovenaGL::MGLAudioPlayer::SetLineVolume(MovenaGL::MGLAudioPlayer::lineMusic, row.gain);
    MovenaGL::MGLAudioPlayer handle;
    handle.SetVolumeLine(MovenaGL::MGLAudioPlayer::lineMusic);
    ASSERT_EQ(handle.Create(new audio_test::MemoryFile(*row.file), true, row.mode), 0);
    auto *inner = static_cast<MovenaGL::MGLAudioDecodingPlayer *>(handle.GetInnerPlayer());
    PullCountingListener counting;
    inner->SetBufferListener(&counting);
    ASSERT_EQ(handle.Play(0), 0);
    // The output keeps about 50 ms queued ahead of the pull; one pull of 1,024 frames (after the
    // feeder has handed that much over, when streamed) is what the mixer is sure to hold.
    std::vector<int16_t> pulled(2 * kPulledFrames);
    if (row.mode == 4) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (counting.sent.load() < kPulledFrames * 4) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the feeder never got there";
        std::this_thread::yield();
      }
    }
    PDSDL_PullAudio(pulled.data(), kPulledFrames);
    int worst = 0;
    for (size_t i = 0; i < pulled.size(); ++i) {
      worst = std::max(worst, std::abs(pulled[i] - static_cast<int>(std::lround(pcm[i] * row.gain))));
    }
    EXPECT_LE(worst, 1);
    handle.Stop();
    handle.Close();
  }
}

}  // namespace
