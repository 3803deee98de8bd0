#include <pthread.h>

#include <future>
#include <thread>
#include <vector>

#include "host/sdl/pdsdl.h"
#include "host/sdl/pdsdl_audio_ring.h"
#include "host_test_support.h"

namespace {

// Stands in for SDL's playback iteration: plays one 512-frame buffer of a constant sample.
struct FakeDevice {
  int buffers_mixed = 0;
  std::int16_t value = 1000;
  static bool Mix(void *user) {
    auto *self = static_cast<FakeDevice *>(user);
    std::vector<std::int16_t> buffer(512 * 2, self->value);
    ++self->buffers_mixed;
    return PDSDL_RingAppend(buffer.data(), 512);
  }
};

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
  EXPECT_EQ(device.buffers_mixed, 2);
  EXPECT_EQ(PDSDL_RingFill(), 24);
  EXPECT_EQ(out[0], 1000);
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
  locked.get_future().wait();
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

TEST(AudioPull, AudibleFrameCount) {
  Install(nullptr);
  const std::uint64_t before = PDSDL_GetAudibleFrames();
  FakeDevice quiet;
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
  pdruxal_mix_audio(h, nullptr, 64);
  pdruxal_mix_audio(h, out.data(), 64);
  for (std::int16_t v : out) ASSERT_EQ(v, 0);
  std::fill(out.begin(), out.end(), 5);
  pdruxal_mix_audio(nullptr, out.data(), 64);
  EXPECT_EQ(out[0], 0);
  pdruxal_destroy(h);
}

}  // namespace
