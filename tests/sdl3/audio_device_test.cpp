// Devices, binding and the mix pass, driven through a test driver that pulls like the host does.
#include <SDL3/SDL.h>
#include <SDL3/SDL_audio.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio_capture_driver.h"
#include "sdl3/internal/sdl_subsystems.h"
#include "sdl3/internal/sdl_sysaudio.h"

namespace {

using audio_test::TheCapture;

// Drives playback devices one buffer at a time and checks the S16 samples that reach the test
// driver. Streams are opened or bound and fed, then Pull runs a single mix pass on the calling
// thread, so results do not depend on timing. The driver's shared capture record holds the
// samples, the open and close counts and the device pointer that Pull uses, so a device must be
// opened before the first Pull. The AudioInit cases use no fixture and manage the subsystem
// themselves.
class AudioDevice : public audio_test::CaptureAudioTest {
 protected:
  // Runs one device buffer and returns its samples.
  std::vector<Sint16> Pull() {
    // Drops earlier passes, so the result holds one buffer: 512 stereo frames, or 1024 samples.
    TheCapture().played.clear();
    EXPECT_TRUE(SDL_PlaybackAudioThreadIterate(TheCapture().device));
    return TheCapture().played;
  }

  // The caller owns the stream. Destroying it also closes the logical device opened with it, which
  // the close counts below rely on.
  SDL_AudioStream *OpenStream(SDL_AudioSpec spec) {
    SDL_AudioStream *s = SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &spec, nullptr, nullptr);
    EXPECT_NE(s, nullptr) << SDL_GetError();
    return s;
  }

  // For streams with mono float input only: the size is one 4-byte sample per frame. A failed
  // ASSERT leaves this helper, not the calling test.
  static void PutConstant(SDL_AudioStream *s, float value, int frames) {
    std::vector<float> v(static_cast<size_t>(frames), value);
    ASSERT_TRUE(SDL_PutAudioStreamData(s, v.data(), frames * 4));
  }

};

}  // namespace

TEST_F(AudioDevice, DeviceStreamOpensPausedAndPlaysOnResume) {
  SDL_AudioStream *s = OpenStream({SDL_AUDIO_F32, 1, 48000});
  ASSERT_NE(TheCapture().device, nullptr);
  EXPECT_EQ(TheCapture().opens, 1);
  EXPECT_TRUE(SDL_AudioStreamDevicePaused(s));
  PutConstant(s, 0.25f, 600);
  // A paused device still plays a full buffer, filled with silence.
  std::vector<Sint16> out = Pull();
  ASSERT_EQ(out.size(), 1024u);
  for (Sint16 v : out) ASSERT_EQ(v, 0);
  EXPECT_EQ(SDL_GetAudioStreamQueued(s), 600 * 4);  // a paused device takes nothing

  ASSERT_TRUE(SDL_ResumeAudioStreamDevice(s));
  EXPECT_FALSE(SDL_AudioStreamDevicePaused(s));
  out = Pull();
  // 0.25 * 32768 = 8192.
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(out[i], 8192) << i;  // mono to both channels
  out = Pull();
  // The first pass took 512 of the 600 frames. The remaining 88 fill 88 * 2 = 176 samples.
  for (int i = 0; i < 176; ++i) ASSERT_EQ(out[i], 8192) << i;
  for (int i = 176; i < 1024; ++i) ASSERT_EQ(out[i], 0) << i;  // ran dry: silence
  SDL_DestroyAudioStream(s);
  EXPECT_EQ(TheCapture().closes, 1);
  EXPECT_FALSE(SDL_PlaybackAudioThreadIterate(TheCapture().device));  // closed devices play nothing
}

TEST_F(AudioDevice, StreamsAreMixedWithGainAndClampedToS16) {
  SDL_AudioStream *a = OpenStream({SDL_AUDIO_F32, 1, 48000});
  SDL_AudioStream *b = OpenStream({SDL_AUDIO_S16, 2, 48000});
  EXPECT_EQ(TheCapture().opens, 1);  // one physical device for both
  SDL_ResumeAudioStreamDevice(a);
  SDL_ResumeAudioStreamDevice(b);
  // Both streams get exactly one buffer per pass, so no leftovers from one step reach the next.
  PutConstant(a, 0.25f, 512);
  std::vector<Sint16> stereo(1024);
  for (int i = 0; i < 512; ++i) stereo[2 * i] = 16384, stereo[2 * i + 1] = -8192;
  ASSERT_TRUE(SDL_PutAudioStreamData(b, stereo.data(), 2048));
  std::vector<Sint16> out = Pull();
  EXPECT_EQ(out[0], 8192 + 16384);
  EXPECT_EQ(out[1], 8192 - 8192);

  PutConstant(a, 0.25f, 512);
  ASSERT_TRUE(SDL_PutAudioStreamData(b, stereo.data(), 2048));
  // Set after the data was queued and still effective, so gain applies when the stream is read,
  // not when it is filled.
  ASSERT_TRUE(SDL_SetAudioStreamGain(a, 4.0f));  // 1.0 + 0.5 clamps
  out = Pull();
  EXPECT_EQ(out[0], 32767);
  // Here the sum stays in range: 1.0 - 0.25 = 0.75, or 24576. Clamping stream a to 32767 before
  // mixing would give 24575, so this value shows that the clamp comes after the sum.
  EXPECT_EQ(out[1], 32768 - 8192);

  PutConstant(a, -0.75f, 512);
  ASSERT_TRUE(SDL_SetAudioStreamGain(a, 1.0f));
  for (int i = 0; i < 512; ++i) stereo[2 * i] = -16384;
  ASSERT_TRUE(SDL_PutAudioStreamData(b, stereo.data(), 2048));
  out = Pull();
  // -0.75 - 0.5 = -1.25 clamps at the negative end.
  EXPECT_EQ(out[0], -32768);

  SDL_DestroyAudioStream(a);
  EXPECT_EQ(TheCapture().closes, 0);  // b still holds the device
  SDL_DestroyAudioStream(b);
  EXPECT_EQ(TheCapture().closes, 1);
}

TEST_F(AudioDevice, APausedDeviceContributesNothing) {
  SDL_AudioStream *a = OpenStream({SDL_AUDIO_F32, 1, 48000});
  SDL_AudioStream *b = OpenStream({SDL_AUDIO_F32, 1, 48000});
  SDL_ResumeAudioStreamDevice(a);
  // Four buffers' worth for each stream, more than the three passes below can use, so a silent
  // stream here is paused and not empty.
  PutConstant(a, 0.125f, 2048);
  PutConstant(b, 0.5f, 2048);
  std::vector<Sint16> out = Pull();
  EXPECT_EQ(out[0], 4096);
  EXPECT_EQ(SDL_GetAudioStreamQueued(b), 2048 * 4);
  SDL_ResumeAudioStreamDevice(b);
  out = Pull();
  // Both streams share one physical device, but pausing and resuming affects only the stream's own
  // logical device.
  EXPECT_EQ(out[0], 4096 + 16384);
  SDL_PauseAudioStreamDevice(a);
  // Noted before the pass to show that a stream paused midway keeps its remaining data.
  const int queued_a = SDL_GetAudioStreamQueued(a);
  out = Pull();
  EXPECT_EQ(out[0], 16384);
  EXPECT_EQ(SDL_GetAudioStreamQueued(a), queued_a);
  SDL_DestroyAudioStream(a);
  SDL_DestroyAudioStream(b);
}

TEST_F(AudioDevice, ResampledStreamFillsTheDeviceRate) {
  SDL_AudioStream *s = OpenStream({SDL_AUDIO_F32, 2, 44100});
  SDL_AudioSpec src, dst;
  ASSERT_TRUE(SDL_GetAudioStreamFormat(s, &src, &dst));
  // The output side comes from the device, not from the 44,100 Hz spec passed to the open call.
  EXPECT_EQ(dst.freq, 48000);
  EXPECT_EQ(dst.channels, 2);
  SDL_ResumeAudioStreamDevice(s);
  std::vector<float> in(44100 * 2, 0.5f);
  ASSERT_TRUE(SDL_PutAudioStreamData(s, in.data(), static_cast<int>(in.size() * 4)));
  // Without the flush the resampler would hold back its last input, and the queue would not reach
  // zero.
  ASSERT_TRUE(SDL_FlushAudioStream(s));
  size_t loud = 0;
  // 48,000 frames / 512 = 93.75, so 94 passes are enough. The limit of 100 keeps a queue that
  // never drains from hanging the test.
  for (int i = 0; i < 100 && SDL_GetAudioStreamQueued(s) > 0; ++i)
    for (Sint16 v : Pull()) loud += v != 0;
  EXPECT_EQ(SDL_GetAudioStreamQueued(s), 0);
  // Every converted sample is non-zero, so a gap in the middle would lower the count. The silence
  // that pads the last buffer is not counted.
  EXPECT_EQ(loud, 48000u * 2);
  SDL_DestroyAudioStream(s);
}

TEST_F(AudioDevice, GetCallbackIsAskedForWhatIsMissing) {
  struct Calls {
    int count = 0, additional = -1, total = -1;
  } calls;
  // Captures nothing, so that it converts to a plain function pointer; its results go out through
  // userdata.
  auto cb = [](void *userdata, SDL_AudioStream *stream, int additional, int total) {
    auto *c = static_cast<Calls *>(userdata);
    ++c->count;
    c->additional = additional;
    c->total = total;
    // The request is in bytes of the stream's input format, mono float here, hence the division by
    // 4.
    std::vector<float> v(static_cast<size_t>(additional) / 4, 0.5f);
    SDL_PutAudioStreamData(stream, v.data(), additional);
  };
  const SDL_AudioSpec spec = {SDL_AUDIO_F32, 1, 48000};
  SDL_AudioStream *s = SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &spec, cb, &calls);
  ASSERT_NE(s, nullptr);
  SDL_ResumeAudioStreamDevice(s);
  PutConstant(s, 0.5f, 100);
  std::vector<Sint16> out = Pull();
  EXPECT_EQ(calls.count, 1);
  // 100 of the 512 frames needed are already queued, so 412 are missing, while total still reports
  // the whole need.
  EXPECT_EQ(calls.additional, 412 * 4);
  EXPECT_EQ(calls.total, 512 * 4);
  // The last sample of the buffer comes from the callback's data, so what it puts is used in the
  // same pass.
  EXPECT_EQ(out[1023], 16384);
  SDL_DestroyAudioStream(s);
}

TEST_F(AudioDevice, LogicalDevicesAndBinding) {
  const SDL_AudioDeviceID id = SDL_OpenAudioDevice(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, nullptr);
  ASSERT_NE(id, 0u);
  // Unlike a device opened together with a stream, this one starts out running.
  EXPECT_FALSE(SDL_AudioDevicePaused(id));
  SDL_AudioSpec spec;
  int frames = 0;
  ASSERT_TRUE(SDL_GetAudioDeviceFormat(id, &spec, &frames));
  EXPECT_EQ(spec.format, SDL_AUDIO_S16LE);
  EXPECT_EQ(spec.freq, 48000);
  EXPECT_EQ(frames, 512);

  const SDL_AudioSpec mono = {SDL_AUDIO_F32, 1, 48000};
  SDL_AudioStream *s = SDL_CreateAudioStream(&mono, &mono);
  ASSERT_TRUE(SDL_BindAudioStream(id, s));
  EXPECT_EQ(SDL_GetAudioStreamDevice(s), id);
  // A stream that is already bound is refused, even for the same device.
  EXPECT_FALSE(SDL_BindAudioStream(id, s));
  EXPECT_FALSE(SDL_SetAudioStreamFormat(s, nullptr, &mono));  // the device owns the output side
  PutConstant(s, 0.5f, 512);
  EXPECT_EQ(Pull()[0], 16384);
  SDL_UnbindAudioStream(s);
  EXPECT_EQ(SDL_GetAudioStreamDevice(s), 0u);
  // An unbound stream still accepts data, but the device no longer reads it.
  PutConstant(s, 0.5f, 512);
  EXPECT_EQ(Pull()[0], 0);

  ASSERT_TRUE(SDL_BindAudioStream(id, s));
  SDL_CloseAudioDevice(id);  // unbinds, and closes the last logical device's physical one
  EXPECT_EQ(SDL_GetAudioStreamDevice(s), 0u);
  EXPECT_EQ(TheCapture().closes, 1);
  // The id is dead after the close, while the stream lives on and still has to be destroyed by its
  // creator.
  EXPECT_FALSE(SDL_BindAudioStream(id, s));
  EXPECT_FALSE(SDL_PauseAudioDevice(id));
  SDL_DestroyAudioStream(s);
}

TEST_F(AudioDevice, QuitClosesEverything) {
  OpenStream({SDL_AUDIO_F32, 1, 48000});
  // TearDown quits again after this, so a second quit must do no harm.
  SDL_QuitAudio();
  EXPECT_EQ(TheCapture().closes, 1);
  EXPECT_EQ(TheCapture().deinits, 1);
  EXPECT_EQ(SDL_GetCurrentAudioDriver(), nullptr);
}

TEST(AudioInit, DriverChoiceByNameAndHint) {
  sdl3::SetAudioBootStrapsForTesting(audio_test::kCaptureList);
  // The null entry that ends the list is not counted.
  EXPECT_EQ(SDL_GetNumAudioDrivers(), 2);
  EXPECT_STREQ(SDL_GetAudioDriver(1), "dummy");
  EXPECT_EQ(SDL_GetAudioDriver(2), nullptr);

  EXPECT_FALSE(SDL_InitAudio("nosuch"));
  EXPECT_STREQ(SDL_GetError(), "nosuch not available");
  EXPECT_EQ(SDL_GetCurrentAudioDriver(), nullptr);

  // Names are tried from left to right and matched without regard to case: the unknown one is
  // passed over and DUMMY finds "dummy".
  ASSERT_TRUE(SDL_InitAudio("nosuch,DUMMY"));
  EXPECT_STREQ(SDL_GetCurrentAudioDriver(), "dummy");
  SDL_QuitAudio();

  SDL_SetHint(SDL_HINT_AUDIO_DRIVER, "dummy");
  // With no name given, the hint decides.
  ASSERT_TRUE(SDL_InitAudio(nullptr));
  EXPECT_STREQ(SDL_GetCurrentAudioDriver(), "dummy");
  SDL_QuitAudio();
  // Hints are process-wide and would otherwise affect later tests.
  SDL_ResetHint(SDL_HINT_AUDIO_DRIVER);

  // Without a choice the first driver that is not demand-only is taken.
  ASSERT_TRUE(SDL_InitAudio(""));
  EXPECT_STREQ(SDL_GetCurrentAudioDriver(), "capture");
  SDL_QuitAudio();

  const AudioBootStrap *const only_dummy[] = {&DUMMYAUDIO_bootstrap, nullptr};
  sdl3::SetAudioBootStrapsForTesting(only_dummy);
  // The dummy driver is available on request only, so having nothing else in the list is a
  // failure.
  EXPECT_FALSE(SDL_InitAudio(nullptr));
  // Clears the test list before only_dummy goes out of scope.
  sdl3::SetAudioBootStrapsForTesting(nullptr);
}

TEST(AudioInit, DevicesNeedTheSubsystem) {
  const SDL_AudioSpec spec = {SDL_AUDIO_F32, 2, 48000};
  EXPECT_EQ(SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &spec, nullptr, nullptr), nullptr);
  EXPECT_STREQ(SDL_GetError(), "Audio subsystem is not initialized");
  // This call reports failure with id 0, where the stream version returns null.
  EXPECT_EQ(SDL_OpenAudioDevice(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &spec), 0u);
  EXPECT_FALSE(SDL_PlaybackAudioThreadIterate(nullptr));
}

TEST_F(AudioDevice, OpenRefusesRecordingAndBadSpecs) {
  // The highest accepted rate. The same spec opens for playback at the end, so the recording
  // refusal is due to the device and not the spec.
  const SDL_AudioSpec ok = {SDL_AUDIO_S16, 2, 384000};
  EXPECT_EQ(SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_RECORDING, &ok, nullptr, nullptr), nullptr);
  const SDL_AudioSpec bad[] = {{SDL_AUDIO_S16, 2, 384001}, {SDL_AUDIO_S16, 0, 48000}, {SDL_AUDIO_UNKNOWN, 1, 48000}};
  for (const SDL_AudioSpec &b : bad)
    EXPECT_EQ(SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &b, nullptr, nullptr), nullptr);
  EXPECT_EQ(SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, nullptr, nullptr, nullptr), nullptr);
  // The refusals happen before the driver is asked to open anything.
  EXPECT_EQ(TheCapture().opens, 0);
  SDL_AudioStream *s = SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &ok, nullptr, nullptr);
  EXPECT_NE(s, nullptr);
  SDL_DestroyAudioStream(s);
}
