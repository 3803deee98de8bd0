// A stream's get callback that works on its own stream or device: it runs without the locks those
// calls take, and the pass that called it re-checks the stream before it mixes it.
#include <SDL3/SDL.h>
#include <SDL3/SDL_audio.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <future>
#include <thread>
#include <vector>

#include "audio_capture_driver.h"
#include "sdl3/internal/sdl_subsystems.h"
#include "sdl3/internal/sdl_sysaudio.h"

namespace {

using audio_test::TheCapture;

// A call that deadlocks never returns: fail the case and end the process rather than hang ctest.
void WithinSeconds(const char *what, const std::function<void()> &fn) {
  auto done = std::async(std::launch::async, fn);
  if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready) {
    done.get();
    return;
  }
  std::fprintf(stderr, "deadlock: %s did not return\n", what);
  std::fflush(stderr);
  std::_Exit(1);
}

void PutConstantFrames(SDL_AudioStream *s, float value, int frames) {
  std::vector<float> v(static_cast<size_t>(frames), value);
  ASSERT_TRUE(SDL_PutAudioStreamData(s, v.data(), frames * 4));
}

class AudioCallbackReentry : public audio_test::CaptureAudioTest {
 protected:
  std::vector<Sint16> Pull() {
    TheCapture().played.clear();
    WithinSeconds("a mix pass", [] { SDL_PlaybackAudioThreadIterate(TheCapture().device); });
    return TheCapture().played;
  }
};

struct Reentry {
  const char *name;
  // Runs inside the stream's callback; `other` is a second, unbound stream with data queued.
  void (*act)(SDL_AudioStream *self, SDL_AudioStream *other, SDL_AudioDeviceID device);
  bool self_mixed;      // the stream's data is in the pass that called the callback
  bool other_next;      // the second stream plays in the following pass
  bool self_destroyed;  // the callback destroyed its own stream
};

const Reentry kReentries[] = {
    {"pause its device", [](SDL_AudioStream *s, SDL_AudioStream *, SDL_AudioDeviceID) {
       EXPECT_TRUE(SDL_PauseAudioStreamDevice(s));
     }, false, false, false},
    {"unbind itself", [](SDL_AudioStream *s, SDL_AudioStream *, SDL_AudioDeviceID) { SDL_UnbindAudioStream(s); },
     false, false, false},
    {"clear itself and queue anew", [](SDL_AudioStream *s, SDL_AudioStream *, SDL_AudioDeviceID) {
       EXPECT_TRUE(SDL_ClearAudioStream(s));
       PutConstantFrames(s, 0.5f, 1024);
     }, true, false, false},
    {"bind another stream", [](SDL_AudioStream *, SDL_AudioStream *o, SDL_AudioDeviceID d) {
       EXPECT_TRUE(SDL_BindAudioStream(d, o)) << SDL_GetError();
     }, true, true, false},
    {"destroy itself", [](SDL_AudioStream *s, SDL_AudioStream *, SDL_AudioDeviceID) { SDL_DestroyAudioStream(s); },
     false, false, true},
};

struct CallbackState {
  const Reentry *row = nullptr;
  SDL_AudioStream *other = nullptr;
  SDL_AudioDeviceID device = 0;
  int calls = 0;
};

void SDLCALL RunRow(void *user, SDL_AudioStream *stream, int, int) {
  auto *st = static_cast<CallbackState *>(user);
  if (st->calls++ == 0) st->row->act(stream, st->other, st->device);
}

TEST_F(AudioCallbackReentry, CallbackWorkingOnItsOwnStreamOrDevice) {
  const SDL_AudioSpec mono = {SDL_AUDIO_F32, 1, 48000};
  for (const Reentry &row : kReentries) {
    SCOPED_TRACE(row.name);
    // Once on a logical device of the app's own and once on the device a device stream owns.
    for (bool simplified : {false, true}) {
      SCOPED_TRACE(simplified ? "device stream" : "bound stream");
      CallbackState st;
      st.row = &row;
      SDL_AudioStream *s = nullptr;
      if (simplified) {
        s = SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &mono, RunRow, &st);
        ASSERT_NE(s, nullptr) << SDL_GetError();
        ASSERT_TRUE(SDL_ResumeAudioStreamDevice(s));
        st.device = SDL_GetAudioStreamDevice(s);
      } else {
        st.device = SDL_OpenAudioDevice(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, nullptr);
        ASSERT_NE(st.device, 0u);
        s = SDL_CreateAudioStream(&mono, &mono);
        ASSERT_TRUE(SDL_SetAudioStreamGetCallback(s, RunRow, &st));
        ASSERT_TRUE(SDL_BindAudioStream(st.device, s));
      }
      st.other = SDL_CreateAudioStream(&mono, &mono);
      PutConstantFrames(st.other, 0.25f, 2048);
      PutConstantFrames(s, 0.5f, 2048);

      std::vector<Sint16> first = Pull();
      ASSERT_EQ(first.size(), 1024u);
      EXPECT_EQ(st.calls, 1);
      EXPECT_EQ(first[1], row.self_mixed ? 16384 : 0);
      std::vector<Sint16> second = Pull();
      ASSERT_EQ(second.size(), 1024u);
      const int expected_second = (row.self_mixed ? 16384 : 0) + (row.other_next ? 8192 : 0);
      EXPECT_EQ(second[1], expected_second);

      if (!row.self_destroyed) SDL_DestroyAudioStream(s);
      SDL_DestroyAudioStream(st.other);
      if (!simplified) SDL_CloseAudioDevice(st.device);
    }
  }
}

// The device's last stream destroyed inside its own callback closes its device only outside the
// pass; the next stream opened plays on it.
TEST_F(AudioCallbackReentry, DeviceStreamDestroyedInItsCallbackLeavesTheDeviceUsable) {
  const SDL_AudioSpec mono = {SDL_AUDIO_F32, 1, 48000};
  auto destroy = [](void *, SDL_AudioStream *s, int, int) { SDL_DestroyAudioStream(s); };
  SDL_AudioStream *s = SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &mono, destroy, nullptr);
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(SDL_ResumeAudioStreamDevice(s));
  EXPECT_EQ(Pull()[0], 0);
  SDL_AudioStream *next = SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &mono, nullptr, nullptr);
  ASSERT_NE(next, nullptr) << SDL_GetError();
  ASSERT_TRUE(SDL_ResumeAudioStreamDevice(next));
  PutConstantFrames(next, 0.5f, 512);
  EXPECT_EQ(Pull()[0], 16384);
  SDL_DestroyAudioStream(next);
}

// An app pulling from an unbound stream whose callback destroys it hears that it is gone.
TEST_F(AudioCallbackReentry, GetDataFromAStreamItsCallbackDestroys) {
  const SDL_AudioSpec mono = {SDL_AUDIO_F32, 1, 48000};
  SDL_AudioStream *s = SDL_CreateAudioStream(&mono, &mono);
  auto destroy = [](void *, SDL_AudioStream *st, int, int) { SDL_DestroyAudioStream(st); };
  ASSERT_TRUE(SDL_SetAudioStreamGetCallback(s, destroy, nullptr));
  PutConstantFrames(s, 0.5f, 64);
  float out[64];
  int got = 0;
  std::string error;  // the error text is the calling thread's
  WithinSeconds("SDL_GetAudioStreamData", [&] {
    got = SDL_GetAudioStreamData(s, out, sizeof out);
    error = SDL_GetError();
  });
  EXPECT_EQ(got, -1);
  EXPECT_EQ(error, "Audio stream was destroyed in its own callback");
}

// Destroying a stream on another thread while its callback runs there waits for the callback,
// which can still reach the layer meanwhile.
TEST_F(AudioCallbackReentry, DestroyFromAnotherThreadWaitsForARunningCallback) {
  struct Shared {
    std::promise<void> entered;
    std::atomic<bool> destroying{false};
    std::atomic<bool> finished{false};
  } sh;
  auto cb = [](void *user, SDL_AudioStream *s, int, int) {
    auto *p = static_cast<Shared *>(user);
    if (p->finished) return;
    p->entered.set_value();
    while (!p->destroying) std::this_thread::yield();
    // Reaches the subsystem lock the destroyer takes, until the destroyer has unbound it.
    while (SDL_GetAudioStreamDevice(s) != 0) std::this_thread::yield();
    p->finished = true;
  };
  const SDL_AudioSpec mono = {SDL_AUDIO_F32, 1, 48000};
  SDL_AudioStream *s = SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &mono, cb, &sh);
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(SDL_ResumeAudioStreamDevice(s));
  std::thread mixer([] { SDL_PlaybackAudioThreadIterate(TheCapture().device); });
  sh.entered.get_future().wait();
  bool finished_first = false;
  WithinSeconds("SDL_DestroyAudioStream", [&] {
    sh.destroying = true;
    SDL_DestroyAudioStream(s);
    finished_first = sh.finished;
  });
  mixer.join();
  EXPECT_TRUE(finished_first) << "the stream went away under its running callback";
}

}  // namespace

namespace {

// A quit lets the subsystem lock go while it waits for a running callback: meanwhile devices
// are not opened, and an init from another thread follows the quit instead of being undone by it.
TEST_F(AudioCallbackReentry, InitFromAnotherThreadDuringAQuitFollowsIt) {
  struct Gate {
    std::promise<void> entered, release;
    std::atomic<bool> first{true};
  } gate;
  auto cb = [](void *user, SDL_AudioStream *, int, int) {
    auto *g = static_cast<Gate *>(user);
    if (!g->first.exchange(false)) return;
    g->entered.set_value();
    g->release.get_future().wait();
  };
  const SDL_AudioSpec mono = {SDL_AUDIO_F32, 1, 48000};
  SDL_AudioStream *s = SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &mono, cb, &gate);
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(SDL_ResumeAudioStreamDevice(s));
  std::thread mixer([] { SDL_PlaybackAudioThreadIterate(TheCapture().device); });
  gate.entered.get_future().wait();
  std::thread quitter([] { SDL_QuitAudio(); });
  // The quit has begun once nothing opens any more.
  WithinSeconds("opening during a quit", [] {
    while (SDL_OpenAudioDevice(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, nullptr) != 0) std::this_thread::yield();
  });
  auto init = std::async(std::launch::async, [] { return SDL_InitAudio("capture"); });
  const bool ran_inside = init.wait_for(std::chrono::milliseconds(200)) == std::future_status::ready;
  gate.release.set_value();
  mixer.join();
  quitter.join();
  EXPECT_FALSE(ran_inside) << "the init ran inside the quit";
  EXPECT_TRUE(init.get());
  EXPECT_STREQ(SDL_GetCurrentAudioDriver(), "capture") << "the quit undid the later init";
  EXPECT_NE(SDL_OpenAudioDevice(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, nullptr), 0u) << SDL_GetError();
}

}  // namespace
