// The "dummy" driver takes audio at the device's real-time pace, measured on a fake clock.
#include <SDL3/SDL.h>
#include <SDL3/SDL_audio.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "sdl3/internal/sdl_clock.h"
#include "sdl3/internal/sdl_subsystems.h"

namespace {

// Delays return at once and move the fake clock on. Each delay follows one mix pass, so it
// notes the pass's time when the watched stream first lost data and when it became empty.
std::atomic<Uint64> g_now{1000};
std::mutex g_mutex;
std::condition_variable g_cv;
SDL_AudioStream *g_watch = nullptr;  // under g_mutex
int g_full = 0;                      // queued bytes before playback; under g_mutex
Uint64 g_first_pass = 0;             // under g_mutex
Uint64 g_last_pass = 0;              // under g_mutex

Uint64 FakeNow() { return g_now.load(); }

void FakeDelay(Uint64 ns) {
  const Uint64 pass = g_now.fetch_add(ns);
  {
    std::lock_guard lock(g_mutex);
    if (g_watch && g_last_pass == 0) {
      const int queued = SDL_GetAudioStreamQueued(g_watch);
      if (queued < g_full && g_first_pass == 0) g_first_pass = pass;
      if (queued == 0) {
        g_last_pass = pass;
        g_cv.notify_all();
      }
    }
  }
  std::this_thread::yield();  // let the test thread in between passes
}

const sdl3::ClockSource kFakeClock = {FakeNow, FakeDelay};

}  // namespace

TEST(AudioDummy, DrainsOneSecondInAboutOneSecond) {
  sdl3::SetClockSourceForTesting(&kFakeClock);
  ASSERT_TRUE(SDL_InitAudio("dummy")) << SDL_GetError();
  EXPECT_STREQ(SDL_GetCurrentAudioDriver(), "dummy");
  const SDL_AudioSpec spec = {SDL_AUDIO_F32, 2, 48000};
  SDL_AudioStream *s = SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &spec, nullptr, nullptr);
  ASSERT_NE(s, nullptr) << SDL_GetError();
  int frames = 0;
  SDL_AudioSpec device_spec;
  ASSERT_TRUE(SDL_GetAudioDeviceFormat(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &device_spec, &frames));
  const Uint64 buffer_ns = static_cast<Uint64>(frames) * SDL_NS_PER_SECOND / 48000;

  std::vector<float> second(48000 * 2, 0.25f);
  ASSERT_TRUE(SDL_PutAudioStreamData(s, second.data(), static_cast<int>(second.size() * 4)));
  ASSERT_TRUE(SDL_FlushAudioStream(s));
  Uint64 first, last;
  {
    std::unique_lock lock(g_mutex);
    g_full = SDL_GetAudioStreamQueued(s);
    g_watch = s;
  }
  ASSERT_TRUE(SDL_ResumeAudioStreamDevice(s));
  {
    std::unique_lock lock(g_mutex);
    ASSERT_TRUE(g_cv.wait_for(lock, std::chrono::seconds(30), [] { return g_last_pass != 0; }));
    first = g_first_pass;
    last = g_last_pass;
    g_watch = nullptr;
  }
  // From the start of the first buffer that took data to the end of the last one.
  const double elapsed = static_cast<double>(last + buffer_ns - first) / SDL_NS_PER_SECOND;
  EXPECT_NEAR(elapsed, 1.0, static_cast<double>(buffer_ns) / SDL_NS_PER_SECOND);

  SDL_DestroyAudioStream(s);
  SDL_QuitAudio();
  sdl3::SetClockSourceForTesting(nullptr);
}
