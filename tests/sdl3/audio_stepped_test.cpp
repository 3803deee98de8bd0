// The "stepped" driver takes audio only when stepped, exactly the frames the stepped time holds.
#include <SDL3/SDL.h>
#include <SDL3/SDL_audio.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sdl3/internal/sdl_stepped_audio.h"
#include "sdl3/internal/sdl_subsystems.h"

namespace {

constexpr int kRate = 8000;
constexpr Uint64 kNsPerMs = 1000000;

class AudioStepped : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SDL_InitAudio("stepped")) << SDL_GetError(); }
  void TearDown() override { SDL_QuitAudio(); }

  // A playing stream of `frames` mono frames at 8000 Hz.
  SDL_AudioStream *Playing(int frames) {
    const SDL_AudioSpec spec = {SDL_AUDIO_F32, 1, kRate};
    SDL_AudioStream *s = SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &spec, nullptr, nullptr);
    EXPECT_NE(s, nullptr) << SDL_GetError();
    if (s == nullptr) return nullptr;
    std::vector<float> sound(static_cast<size_t>(frames), 0.25f);
    EXPECT_TRUE(SDL_PutAudioStreamData(s, sound.data(), frames * 4));
    EXPECT_TRUE(SDL_FlushAudioStream(s));
    EXPECT_TRUE(SDL_ResumeAudioStreamDevice(s));
    return s;
  }
  static int QueuedFrames(SDL_AudioStream *s) { return SDL_GetAudioStreamQueued(s) / 4; }
};

}  // namespace

// 0.4 s of sound in frames of 1/30 s in whole milliseconds (33, 34, 33, ...): after each step
// the time stepped so far, and not a frame more, has been taken; the twelfth step ends it.
TEST_F(AudioStepped, TakesTheFramesOfTheSteppedTime) {
  EXPECT_STREQ(SDL_GetCurrentAudioDriver(), "stepped");
  SDL_AudioStream *s = Playing(3200);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(QueuedFrames(s), 3200);  // no thread of its own takes anything
  Uint64 previousMs = 0;
  for (int k = 1; k <= 12; ++k) {
    const auto ms = static_cast<Uint64>(std::llround(k * 1000.0 / 30));
    sdl3::StepSteppedAudio((ms - previousMs) * kNsPerMs);
    previousMs = ms;
    EXPECT_EQ(QueuedFrames(s), 3200 - static_cast<int>(ms * kRate / 1000)) << "after frame " << k;
  }
  EXPECT_EQ(QueuedFrames(s), 0);
  SDL_DestroyAudioStream(s);
}

// Steps shorter than a device frame add up: none is lost to rounding, none taken early. A
// device opened anew counts from its opening.
TEST_F(AudioStepped, ShortStepsAddUpAndANewDeviceCountsAfresh) {
  SDL_AudioStream *s = Playing(100);
  ASSERT_NE(s, nullptr);
  sdl3::StepSteppedAudio(100000);  // 0.8 frame
  EXPECT_EQ(QueuedFrames(s), 100);
  sdl3::StepSteppedAudio(100000);  // 1.6 frames in all
  EXPECT_EQ(QueuedFrames(s), 99);
  for (int i = 0; i < 8; ++i) sdl3::StepSteppedAudio(100000);  // 8 frames in all
  EXPECT_EQ(QueuedFrames(s), 92);
  sdl3::StepSteppedAudio(50000);  // 8.4: a remainder the closing device takes with it
  SDL_DestroyAudioStream(s);

  s = Playing(100);
  ASSERT_NE(s, nullptr);
  sdl3::StepSteppedAudio(100000);
  EXPECT_EQ(QueuedFrames(s), 100);
  sdl3::StepSteppedAudio(25000);  // 1.0 frame
  EXPECT_EQ(QueuedFrames(s), 99);
  SDL_DestroyAudioStream(s);
}
