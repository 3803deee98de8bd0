/*
 * Checks that pulling audio mixes it on demand in buffers of 512 stereo frames, keeps the surplus
 * for the next pull, and gives silence when there is no device or the ring is busy. The AudioPull
 * tests mostly hook a mixer straight onto the ring: a pull that runs short calls it, and it
 * appends a buffer. The AudioDriver tests reach the same ring through SDL, or call the driver's
 * own entry points. Ring and mixer are shared by the whole process, so a test that hooks a local
 * device unhooks it before that device goes out of scope.
 */
#include <pthread.h>

#include <SDL3/SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>
#include <vector>

#include "sdl3/drivers/pdsdl.h"
#include "sdl3/drivers/pdsdl_audio_ring.h"
#include "sdl3/internal/sdl_sysaudio.h"

// Lets the last test call the driver's functions directly, without SDL_Init.
extern const AudioBootStrap PDSDL_AUDIO_bootstrap;
#include "host_test_support.h"

namespace {

// Stands in for SDL's playback iteration: plays one 512-frame buffer of a constant sample.
struct FakeDevice {
  int buffers_mixed = 0;
  std::int16_t value = 1000;
  // Runs inside the pull, on the pulling thread. The buffer holds 1024 interleaved samples, but
  // the ring counts frames, hence 512 in the append.
  static bool Mix(void *user) {
    auto *self = static_cast<FakeDevice *>(user);
    std::vector<std::int16_t> buffer(512 * 2, self->value);
    ++self->buffers_mixed;
    return PDSDL_RingAppend(buffer.data(), 512);
  }
};

// Swaps the mixer and empties the ring under one lock, so no pull can meet the new mixer with old
// frames, and leftovers of an earlier test cannot upset the fill counts. Null removes the mixer.
// The ring is given the bare pointer, so the device must stay alive until then.
void Install(FakeDevice *device) {
  PDSDL_RingLock();
  PDSDL_RingSetMixer(device ? FakeDevice::Mix : nullptr, device);
  PDSDL_RingClear();
  PDSDL_RingUnlock();
}

TEST(AudioPull, MixesWholeBuffersAndKeepsTheRest) {
  FakeDevice device;
  Install(&device);
  std::vector<std::int16_t> out(1000 * 2, -1);
  PDSDL_PullAudio(out.data(), 1000);
  // 1000 frames take two buffers: 2 x 512 = 1024, which leaves 24.
  EXPECT_EQ(device.buffers_mixed, 2);
  EXPECT_EQ(PDSDL_RingFill(), 24);
  EXPECT_EQ(out[0], 1000);
  // The right sample of frame 999, the last one asked for.
  EXPECT_EQ(out[1999], 1000);
  PDSDL_PullAudio(out.data(), 24);
  EXPECT_EQ(device.buffers_mixed, 2) << "the kept frames serve the next pull";
  Install(nullptr);
  PDSDL_RingLock();
  PDSDL_RingFree();
  PDSDL_RingUnlock();
}

TEST(AudioPull, BusyRingOrNoDeviceGivesSilence) {
  FakeDevice device;
  Install(&device);
  std::vector<std::int16_t> out(256 * 2, 7);
  std::promise<void> locked, release;
  std::thread holder([&] {  // plays the SDL thread holding the ring
    PDSDL_RingLock();
    locked.set_value();
    release.get_future().wait();
    PDSDL_RingUnlock();
  });
  // Without this wait the pull could get to the ring before the holder does, and would mix.
  locked.get_future().wait();
  // The holder lets go only after this call, so a pull that waited for the ring would hang the
  // test here.
  PDSDL_PullAudio(out.data(), 256);
  release.set_value();
  holder.join();
  EXPECT_EQ(device.buffers_mixed, 0);
  for (std::int16_t v : out) ASSERT_EQ(v, 0);
  Install(nullptr);
  std::fill(out.begin(), out.end(), 7);
  PDSDL_PullAudio(out.data(), 256);
  for (std::int16_t v : out) ASSERT_EQ(v, 0);
}

// The driver attaches and detaches its mixer without the ring lock (SDL holds its subsystem
// lock then, which a callback inside a pull may want); a detach still waits for a pull that
// took the mixer, so the device outlives every call of it, and the next pull starts empty.
TEST(AudioPull, ADetachWaitsForThePullThatMixes) {
  // A mixer whose first call reports that it was entered and then waits to be released. The flag
  // also keeps later calls from setting the promise twice, which would throw. The future is
  // declared after the promise it is made from, because members are initialized in that order.
  struct Blocking {
    std::promise<void> entered, release;
    std::shared_future<void> go{release.get_future().share()};
    bool first = true;
    static bool Mix(void *user) {
      auto *self = static_cast<Blocking *>(user);
      if (self->first) {
        self->first = false;
        self->entered.set_value();
        self->go.wait();
      }
      std::vector<std::int16_t> buffer(512 * 2, 300);
      return PDSDL_RingAppend(buffer.data(), 512);
    }
  } device;
  PDSDL_RingAttachMixer(Blocking::Mix, &device);
  std::vector<std::int16_t> out(100 * 2, -1);
  std::thread pull([&] { PDSDL_PullAudio(out.data(), 100); });
  device.entered.get_future().wait();
  // Runs on its own thread because it is expected to block: the pull is known to be inside the
  // mixer by now.
  auto detach = std::async(std::launch::async, [&] { PDSDL_RingDetachMixer(&device); });
  EXPECT_EQ(detach.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout)
      << "the detach returned while the pull was still inside the mixer";
  device.release.set_value();
  pull.join();
  ASSERT_EQ(detach.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(out[0], 300);
  // One buffer of 512 less the 100 frames pulled.
  EXPECT_EQ(PDSDL_RingFill(), 412) << "the pull kept what it mixed beyond its frames";
  std::vector<std::int16_t> after(64 * 2, 7);
  PDSDL_PullAudio(after.data(), 64);
  for (std::int16_t v : after) ASSERT_EQ(v, 0) << "frames of a detached device are not played";
  EXPECT_EQ(PDSDL_RingFill(), 0);
}

TEST(AudioPull, AudibleFrameCount) {
  Install(nullptr);
  // The count runs on for the life of the process, so only differences are compared.
  const std::uint64_t before = PDSDL_GetAudibleFrames();
  FakeDevice quiet;
  // The two levels sit on either side of the limit: 16 is not counted as audible, -17 is. Each
  // pull takes exactly one buffer, so no quiet frames are left over for the second.
  quiet.value = 16;
  Install(&quiet);
  std::vector<std::int16_t> out(512 * 2);
  PDSDL_PullAudio(out.data(), 512);
  EXPECT_EQ(PDSDL_GetAudibleFrames(), before);
  quiet.value = -17;
  PDSDL_PullAudio(out.data(), 512);
  EXPECT_EQ(PDSDL_GetAudibleFrames(), before + 512);
  Install(nullptr);
}

TEST(AudioPull, MixAudioGivesSilenceWhenTheSessionDoesNotPlay) {
  host_test::Roots roots;
  pdruxal_config c = roots.Config(0);
  pdruxal_session *h = pdruxal_create(&c, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  std::vector<std::int16_t> out(64 * 2, 5);
  pdruxal_mix_audio(h, out.data(), 0);
  EXPECT_EQ(out[0], 5) << "zero frames writes nothing";
  // Passes simply by returning, as there is no buffer to look at.
  pdruxal_mix_audio(h, nullptr, 64);
  pdruxal_mix_audio(h, out.data(), 64);
  for (std::int16_t v : out) ASSERT_EQ(v, 0);
  std::fill(out.begin(), out.end(), 5);
  // Even without a session the caller's buffer is overwritten with silence.
  pdruxal_mix_audio(nullptr, out.data(), 64);
  EXPECT_EQ(out[0], 0);
  pdruxal_destroy(h);
}

}  // namespace

namespace {

// The driver inside SDL: a stream bound to the default playback device is mixed only by pulls.
TEST(AudioDriver, PullsMixWholeDeviceBuffersOfTheOpenDevice) {
  // The rate matches the stream's spec below, so no resampling alters the constant 1000. The hint
  // has to precede SDL_Init, which chooses the driver.
  PDSDL_SetAudioSampleRate(48000);
  SDL_SetHint(SDL_HINT_AUDIO_DRIVER, "pondrel");
  ASSERT_TRUE(SDL_Init(SDL_INIT_AUDIO)) << SDL_GetError();
  EXPECT_STREQ(SDL_GetCurrentAudioDriver(), "pondrel");
  const SDL_AudioSpec spec = {SDL_AUDIO_S16LE, 2, 48000};
  SDL_AudioStream *stream = SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &spec, nullptr, nullptr);
  ASSERT_NE(stream, nullptr) << SDL_GetError();
  // 4096 frames are more than the 1024 that get mixed, so the stream cannot run dry during the
  // pull. The length passed to SDL is in bytes, two per sample.
  std::vector<std::int16_t> tone(4096 * 2, 1000);
  ASSERT_TRUE(SDL_PutAudioStreamData(stream, tone.data(), static_cast<int>(tone.size() * 2)));
  // A device opened this way starts paused and would play nothing without this.
  ASSERT_TRUE(SDL_ResumeAudioStreamDevice(stream));
  std::vector<std::int16_t> out(1000 * 2, 0);
  PDSDL_PullAudio(out.data(), 1000);
  EXPECT_EQ(PDSDL_RingFill(), 24) << "two 512-frame buffers mixed, 24 frames kept";
  EXPECT_EQ(out[0], 1000);
  EXPECT_EQ(out[1999], 1000);
  SDL_DestroyAudioStream(stream);
  SDL_Quit();
  std::fill(out.begin(), out.end(), 5);
  PDSDL_PullAudio(out.data(), 100);
  EXPECT_EQ(out[0], 0) << "no device: silence";
}

// A device stream's callback that destroys its stream runs inside the pull, which holds the ring:
// the device closes only later, so the pull neither waits for itself nor plays a freed stream.
TEST(AudioDriver, StreamDestroyedInItsCallbackDuringAPull) {
  PDSDL_SetAudioSampleRate(48000);
  SDL_SetHint(SDL_HINT_AUDIO_DRIVER, "pondrel");
  ASSERT_TRUE(SDL_Init(SDL_INIT_AUDIO)) << SDL_GetError();
  const SDL_AudioSpec spec = {SDL_AUDIO_S16LE, 2, 48000};
  auto destroy = [](void *, SDL_AudioStream *s, int, int) { SDL_DestroyAudioStream(s); };
  SDL_AudioStream *stream = SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &spec, destroy, nullptr);
  ASSERT_NE(stream, nullptr) << SDL_GetError();
  std::vector<std::int16_t> tone(512 * 2, 1000);
  ASSERT_TRUE(SDL_PutAudioStreamData(stream, tone.data(), static_cast<int>(tone.size() * 2)));
  ASSERT_TRUE(SDL_ResumeAudioStreamDevice(stream));
  std::vector<std::int16_t> out(512 * 2, 5);
  auto pull = std::async(std::launch::async, [&] { PDSDL_PullAudio(out.data(), 512); });
  if (pull.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    std::fprintf(stderr, "deadlock: the pull did not return\n");
    // Leaves at once, because the destructor of a future from std::async waits for its thread and
    // an ordinary test failure would hang there.
    std::_Exit(1);
  }
  EXPECT_EQ(out[0], 0) << "the destroyed stream is not played";
  SDL_Quit();
}

TEST(AudioDriver, RecordRefusedAndDeviceFormat) {
  EXPECT_STREQ(PDSDL_AUDIO_bootstrap.name, "pondrel");
  EXPECT_FALSE(PDSDL_AUDIO_bootstrap.demand_only);
  SDL_AudioDriverImpl impl{};
  ASSERT_TRUE(PDSDL_AUDIO_bootstrap.init(&impl));
  // SDL then starts no playback thread of its own, which leaves the mixing to the pulls.
  EXPECT_TRUE(impl.ProvidesOwnCallbackThread);
  EXPECT_FALSE(impl.HasRecordingSupport);
  SDL_AudioDevice device{};
  device.recording = true;
  EXPECT_FALSE(impl.OpenDevice(&device));
  EXPECT_STREQ(SDL_GetError(), "Pondrel audio has no recording device");
  device.recording = false;
  // Set after init and before the open, which shows that the rate is taken when the device opens.
  PDSDL_SetAudioSampleRate(44100);
  ASSERT_TRUE(impl.OpenDevice(&device));
  EXPECT_EQ(device.spec.format, SDL_AUDIO_S16LE);
  EXPECT_EQ(device.spec.channels, 2);
  EXPECT_EQ(device.spec.freq, 44100);
  EXPECT_EQ(device.sample_frames, 512);
  // 512 frames x 2 channels x 2 bytes. The work buffer is twice that, enough for the same frames
  // as 4-byte samples.
  EXPECT_EQ(device.buffer_size, 2048);
  EXPECT_EQ(device.work_buffer_size, 4096);
  impl.CloseDevice(&device);
}

}  // namespace
