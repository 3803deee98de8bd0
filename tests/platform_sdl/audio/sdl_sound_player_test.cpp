// The SDL sound player on the host audio driver, which mixes only when the test pulls: format
// and argument refusals, queue targets, streaming writes, pause nesting, positions, volumes,
// the master volume, listeners that close or free their player, and real PCM pulled back.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sdl3/drivers/pdsdl.h"
#include "platform/sdl/audio/mgl_sdl_sound_player.h"
#include "platform/sdl/audio/sdl_master_volume.h"
#include "platform/sdl/audio/sound_log_throttle.h"
#include "system/thread/lock_order_check.h"
#include "system/thread/system_locks.h"
#include "tests/system/fake_clock.h"
#include "tests/system/log_capture.h"

namespace {

using MovenaGL::MGLSDLSoundPlayer;
using MovenaGL::MGLSoundFormat;

// The host driver is set to this same rate, so a 48000 Hz sound needs no resampling and the tests
// can compare pulled frames with written ones index by index.
constexpr int kSoundRate = 48000;

class SoundPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // TearDown leaves the locks in place, so after an earlier test in the same process they
    // already exist and are kept.
    if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
    PDSDL_SetAudioSampleRate(kSoundRate);
    // SDL picks its audio driver while the audio subsystem starts, so this hint has to be set
    // before SDL_Init.
    SDL_SetHint(SDL_HINT_AUDIO_DRIVER, "pondrel");
    ASSERT_TRUE(SDL_Init(SDL_INIT_AUDIO)) << SDL_GetError();
  }
  void TearDown() override {
    // The master volume belongs to the application, not to a player. Some tests leave it at 0.75
    // or 0.25, and without this reset that could scale the PCM a later test compares.
    kestrin::platform::sdl::SetApplicationMasterVolume(1.0f);
    SDL_Quit();
    SDL_ResetHint(SDL_HINT_AUDIO_DRIVER);
  }
  // Waits (with a deadline) for something the feeder thread does.
  static void SoundWaitUntil(const std::function<bool()> &done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      // A fatal assertion returns from this helper only. After a missed deadline the calling test
      // carries on with its next line, so the first failure reported is the one to read.
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the feeder thread never got there";
      std::this_thread::yield();
    }
  }
  // Makes interleaved stereo at 440 Hz, with the right channel the negative of the left so that
  // swapped or merged channels show up in a comparison. The vector counts samples, two per frame,
  // which is why callers pass size() * 2 as the length in bytes.
  static std::vector<int16_t> Sine(int frames, int amplitude = 12000) {
    std::vector<int16_t> pcm(static_cast<size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i) {
      const auto v = static_cast<int16_t>(std::lround(amplitude * std::sin(2.0 * M_PI * 440.0 * i / kSoundRate)));
      pcm[2 * i] = v;
      pcm[2 * i + 1] = static_cast<int16_t>(-v);
    }
    return pcm;
  }
  // Scales the expected samples, rounds them and returns the largest distance from what was
  // pulled. The loop runs over the pulled samples, so expected must be at least as long. Callers
  // accept 1, which leaves room for rounding in the mix but not for a frame out of place.
  static int WorstDifference(const std::vector<int16_t> &pulled, const std::vector<int16_t> &expected, double scale) {
    int worst = 0;
    for (size_t i = 0; i < pulled.size(); ++i) {
      const int want = static_cast<int>(std::lround(expected[i] * scale));
      worst = std::max(worst, std::abs(pulled[i] - want));
    }
    return worst;
  }
};

// Integer samples, two channels of 16 bits, so one frame is 4 bytes. Byte counts and seek offsets
// in the tests below are multiples of that.
const MGLSoundFormat kStereo16{0, kSoundRate, 2, 16};

TEST_F(SoundPlayerTest, OpenRefusesFormatsAndSetsQueueTargets) {
  MGLSDLSoundPlayer player;
  struct OpenRow {
    MGLSoundFormat format;
    int32_t result;
    uint64_t target;
  };
  // An unsupported sample layout gives -1: 24 bits, 16-bit float or three channels. A rate outside
  // 1 to 384000 gives 1. The target is 50 ms of frames, so 384000 Hz gives 19200 and 8000 Hz gives
  // 400, while 10 Hz, where 50 ms is half a frame, still gets 1.
  const OpenRow rows[] = {
      {{0, 8000, 2, 24}, -1, 0}, {{1, 8000, 2, 16}, -1, 0},  {{0, 8000, 3, 16}, -1, 0}, {{0, 384001, 1, 16}, 1, 0},
      {{0, 0, 1, 16}, 1, 0},     {{0, 384000, 1, 16}, 0, 19200}, {{0, 8000, 2, 8}, 0, 400}, {{1, 10, 1, 32}, 0, 1},
  };
  for (const OpenRow &row : rows) {
    EXPECT_EQ(player.Open(row.format), row.result) << row.format.frequency << " Hz " << row.format.bitsPerSample;
    // Refused rows carry a target of 0 only to fill the table; it is not compared.
    if (row.result == 0) {
      EXPECT_EQ(player.GetQueueTargetFrames(), row.target);
    }
  }
  // Three rows open successfully on this one player with no Close between them, so a stream left
  // behind by a reopen would raise this count above 1.
  EXPECT_EQ(kestrin::platform::sdl::CountMasterVolumeStreams(), 1u) << "each Open closed the previous stream";
  EXPECT_EQ(player.Close(), 0);
  EXPECT_EQ(player.Close(), 0) << "closing a closed player succeeds";
  EXPECT_EQ(kestrin::platform::sdl::CountMasterVolumeStreams(), 0u);
}

TEST_F(SoundPlayerTest, StreamingWritesFillUpToTheTarget) {
  MGLSDLSoundPlayer player;
  ASSERT_EQ(player.Open({0, 8000, 2, 16}), 0);
  // 400 frames is exactly the 50 ms target at 8000 Hz. Play is refused throughout this test and
  // nothing is pulled, so the queue only grows and the accepted byte counts are exact.
  std::vector<int16_t> pcm(2 * 400, 100);
  EXPECT_EQ(player.Write(pcm.data(), 16), 0u) << "not prepared";
  ASSERT_EQ(player.PrepareStream(0), 0);
  EXPECT_EQ(player.Write(pcm.data(), 6), 0u) << "not whole frames";
  EXPECT_EQ(player.Write(pcm.data(), 396 * 4), 396u * 4);
  // 396 of 400 frames are queued, so of the 10 offered only 4 are taken. Write reports the
  // accepted bytes, here 16, and the caller has to offer the rest again.
  EXPECT_EQ(player.Write(pcm.data(), 10 * 4), 4u * 4) << "room for 4 frames";
  EXPECT_EQ(player.Write(pcm.data(), 4), 0u) << "the queue holds the target";
  // Two seconds at 8000 Hz and 4 bytes a frame is 64000 bytes; this asks for one frame more.
  EXPECT_EQ(player.PrepareStream(2 * 8000 * 4 + 4), 1) << "more than two seconds";
  EXPECT_EQ(player.Play(1), 1) << "a stream cannot loop";
  // Flag 1 asks for a loop, which a stream refuses with 1. The value 2 is turned down with a
  // different code, -1.
  EXPECT_EQ(player.Play(2), -1);
}

TEST_F(SoundPlayerTest, PauseNestsAndPositionsCountFrames) {
  MGLSDLSoundPlayer player;
  ASSERT_EQ(player.Open(kStereo16), 0);
  const std::vector<int16_t> pcm = Sine(100);
  ASSERT_EQ(player.WriteStatic(pcm.data(), pcm.size() * 2), 0);
  // Seeking takes a byte offset while the position is read in frames: byte 40 at 4 bytes a frame
  // is frame 10.
  EXPECT_EQ(player.SeekPosition(40), 0);
  EXPECT_EQ(player.GetPlayingPosition(), 10);
  EXPECT_EQ(player.SeekPosition(99 * 4), 0) << "the last frame";
  EXPECT_EQ(player.SeekPosition(100 * 4), 1) << "the frame count";
  EXPECT_EQ(player.SeekPosition(2), 1) << "not a frame boundary";
  EXPECT_EQ(player.Restart(), 1) << "not playing";
  ASSERT_EQ(player.Play(0), 0);
  EXPECT_EQ(player.Restart(), 1) << "not paused";
  EXPECT_EQ(player.Pause(), 0);
  EXPECT_EQ(player.Pause(), 0);
  // Two pauses need two restarts. This first one succeeds but undoes only one of them, so the
  // player still reports itself paused.
  EXPECT_EQ(player.Restart(), 0);
  EXPECT_TRUE(player.IsPaused());
  EXPECT_EQ(player.Restart(), 0);
  EXPECT_FALSE(player.IsPaused());
  EXPECT_EQ(player.Stop(), 0);
  EXPECT_FALSE(player.IsPlaying());
}

TEST_F(SoundPlayerTest, VolumesAreClampedAndCheckedFirst) {
  MGLSDLSoundPlayer player;
  // The player has not been opened: volumes can be set and read without a stream. The values lie
  // on both sides of 0..1, so they come back as 1 and 0.
  const float wild[2] = {1.5f, -2.0f};
  EXPECT_EQ(player.SetVolume(wild, 2), 0);
  // Filled with -1, which is no valid volume, so a slot that GetVolume left alone would show.
  // Slots 2 and 3 were not set and read as full volume.
  float read[4] = {-1, -1, -1, -1};
  EXPECT_EQ(player.GetVolume(read, 4), 0);
  EXPECT_EQ(read[0], 1.0f);
  EXPECT_EQ(read[1], 0.0f);
  EXPECT_EQ(read[2], 1.0f);
  EXPECT_EQ(read[3], 1.0f);
  // Infinity is refused with 1, not clamped to full volume as 1.5 was.
  const float infinite[2] = {0.5f, INFINITY};
  EXPECT_EQ(player.SetVolume(infinite, 2), 1);
  EXPECT_EQ(player.SetVolume(nullptr, 2), 1);
  const float one = 0.25f;
  EXPECT_EQ(player.SetVolume(&one, 1), 0);
  EXPECT_EQ(player.GetVolume(read, 2), 0);
  EXPECT_EQ(read[1], 0.25f) << "one value sets both channels";
}

TEST_F(SoundPlayerTest, MasterVolumeRange) {
  // Negative zero compares equal to zero, so it counts as inside the range.
  EXPECT_TRUE(kestrin::platform::sdl::SetApplicationMasterVolume(-0.0f));
  // NaN compares false with everything, so a check that only looks for values below 0 or above 1
  // would let it through. It is listed here to catch that.
  for (float bad : {NAN, -0.5f, 1.5f, INFINITY}) {
    EXPECT_FALSE(kestrin::platform::sdl::SetApplicationMasterVolume(bad));
    EXPECT_STREQ(SDL_GetError(), "SDL application master volume must be finite and within 0..1");
  }
  ASSERT_TRUE(kestrin::platform::sdl::SetApplicationMasterVolume(0.75f));
  float volume = -1;
  EXPECT_TRUE(kestrin::platform::sdl::GetApplicationMasterVolume(&volume));
  EXPECT_EQ(volume, 0.75f);
}

class SoundClosingListener : public MovenaGL::MGLSoundPlayerListener {
 public:
  // fetch_add returns the count before the call, so only the first request tries to close. The
  // start value -5 is neither result of Close and means that no attempt has finished yet. Both
  // fields are atomic because the feeder thread writes what the test thread reads.
  void OnStreamRequest(MovenaGL::MGLSoundPlayerInterface *player) override {
    if (calls.fetch_add(1) == 0) closeResult = player->Close();
  }
  std::atomic<int> calls{0};
  std::atomic<int> closeResult{-5};
};

TEST_F(SoundPlayerTest, CloseFromTheListenerIsRefused) {
  MGLSDLSoundPlayer player;
  SoundClosingListener listener;
  ASSERT_EQ(player.Open(kStereo16), 0);
  player.SetListener(&listener);
  ASSERT_EQ(player.PrepareStream(0), 0);
  ASSERT_EQ(player.Play(0), 0);
  SoundWaitUntil([&] { return listener.closeResult.load() != -5; });
  // Close would have to wait for the callback it is running in, so it returns 1 and changes
  // nothing: the sound is still playing afterwards.
  EXPECT_EQ(listener.closeResult.load(), 1);
  EXPECT_TRUE(player.IsPlaying());
  // The listener is declared after the player and so is destroyed first. Detaching it here keeps
  // the player from being left with a pointer to a dead object; the call returns the listener it
  // replaces.
  EXPECT_EQ(player.SetListener(nullptr), &listener);
}

class SoundFreeingListener : public MovenaGL::MGLSoundPlayerListener {
 public:
  void OnStreamRequest(MovenaGL::MGLSoundPlayerInterface *player) override {
    // The flag is set before the delete, so a repeated request cannot free the player twice. It
    // also means that freed turns true while the delete may still be running.
    if (freed.exchange(true)) return;
    delete player;
  }
  std::atomic<bool> freed{false};
};

TEST_F(SoundPlayerTest, ListenerFreeingItsPlayerEndsCleanly) {
  SoundFreeingListener listener;
  // The listener deletes this player, so it must come from the heap. After Play the test thread
  // must not use the pointer again, since the feeder may free it at once.
  auto *player = static_cast<MGLSDLSoundPlayer *>(MGLSDLSoundPlayer::Create(nullptr));
  ASSERT_NE(player, nullptr);
  ASSERT_EQ(player->Open(kStereo16), 0);
  player->SetListener(&listener);
  ASSERT_EQ(player->PrepareStream(0), 0);
  ASSERT_EQ(player->Play(0), 0);
  SoundWaitUntil([&] { return listener.freed.load(); });
  // The feeder thread frees the output (and its stream) when it ends.
  SoundWaitUntil([] { return MGLSDLSoundPlayer::LiveOutputsForTesting() == 0; });
  // The freed flag alone would be too early for this check; the wait for the live outputs to reach
  // 0 is what makes the count final.
  EXPECT_EQ(kestrin::platform::sdl::CountMasterVolumeStreams(), 0u);
}

// A streamed source that ends: the listener hands over its last data, then stops the player
// from the feeder thread, as a player does at the end of a sound that does not loop.
class SoundStoppingListener : public MovenaGL::MGLSoundPlayerListener {
 public:
  explicit SoundStoppingListener(std::vector<int16_t> pcm) : pcm_(std::move(pcm)) {}
  void OnStreamRequest(MovenaGL::MGLSoundPlayerInterface *player) override {
    calls.fetch_add(1);
    // sent_ counts bytes and advances by what Write accepted, so a full queue only delays the rest
    // to a later request. The return keeps Stop out of the call that sends the last data; it comes
    // with the next request.
    if (sent_ < pcm_.size() * 2) {
      sent_ += player->Write(reinterpret_cast<const uint8_t *>(pcm_.data()) + sent_, pcm_.size() * 2 - sent_);
      return;
    }
    // Stops once per round: after that stopResult is no longer -5 and further requests do nothing.
    if (stopResult.load() == -5) stopResult = player->Stop();
  }
  // Call this only while the player is stopped, since sent_ is a plain integer that the callback
  // also uses. Putting stopResult back to -5 matters as well, or the next round's wait would end
  // at once on the old result.
  void Rewind() {
    sent_ = 0;
    stopResult = -5;
  }
  std::atomic<int> calls{0};
  std::atomic<int> stopResult{-5};

 private:
  std::vector<int16_t> pcm_;
  uint64_t sent_ = 0;  // touched on the feeder thread only, between rounds by the test
};

TEST_F(SoundPlayerTest, StopFromTheFeederThreadAtTheStreamsEnd) {
  MGLSDLSoundPlayer player;
  // 2000 frames are below the 2400 that make up 50 ms at 48000 Hz, so an empty queue can take the
  // whole sound in one write.
  SoundStoppingListener listener(Sine(2000));
  ASSERT_EQ(player.Open(kStereo16), 0);
  player.SetListener(&listener);
  // Prepared once for both rounds: after a Stop the stream can be played again without another
  // PrepareStream.
  ASSERT_EQ(player.PrepareStream(0), 0);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(player.Play(0), 0);
    SoundWaitUntil([&] { return listener.stopResult.load() != -5; });
    // Stop is allowed on the feeder thread and returns 0, unlike Close, which is refused there.
    EXPECT_EQ(listener.stopResult.load(), 0);
    SoundWaitUntil([&] { return !player.IsPlaying(); });
    // The feeder lives on: the next round plays and reaches its end the same way.
    listener.Rewind();
  }
  EXPECT_EQ(player.SetListener(nullptr), &listener);
  EXPECT_EQ(player.Close(), 0);
}

TEST_F(SoundPlayerTest, UnloopedStaticSoundEndsByItself) {
  MGLSDLSoundPlayer player;
  ASSERT_EQ(player.Open(kStereo16), 0);
  const std::vector<int16_t> pcm = Sine(300);
  ASSERT_EQ(player.WriteStatic(pcm.data(), pcm.size() * 2), 0);
  ASSERT_EQ(player.Play(0), 0);
  std::vector<int16_t> pulled(2 * 1024);
  SoundWaitUntil([&] {
    // The driver mixes only when pulled, so the wait has to keep pulling. One pull of 1024 frames
    // already covers the 300, but the player may notice the end a little later on its feeder
    // thread.
    PDSDL_PullAudio(pulled.data(), 1024);
    return !player.IsPlaying();
  });
  // The silence pulled after the last frame is not counted, so the position stays at 300 however
  // many pulls it took.
  EXPECT_EQ(player.GetPlayingPosition(), 300);
  EXPECT_EQ(player.Play(0), 0) << "the sound is prepared again";
}

// A seek sets where Play and every loop turn begin; Stop keeps the frame it stopped at; a new
// static sound begins at its start again; each channel keeps its own volume.
TEST_F(SoundPlayerTest, StaticPlaybackStartsAtTheSeekFrame) {
  std::vector<int16_t> pcm(2 * 600);
  // Each sample is ten times its frame number, so a pulled value tells which frame it came from:
  // 2000 is frame 200.
  for (int i = 0; i < 600; ++i) pcm[2 * i] = pcm[2 * i + 1] = static_cast<int16_t>(10 * i);
  MGLSDLSoundPlayer player;
  ASSERT_EQ(player.Open(kStereo16), 0);
  ASSERT_EQ(player.WriteStatic(pcm.data(), pcm.size() * 2), 0);
  ASSERT_EQ(player.SeekPosition(200 * 4), 0);
  ASSERT_EQ(player.Play(1), 0);
  std::vector<int16_t> pulled(2 * 1024);
  PDSDL_PullAudio(pulled.data(), 1024);
  EXPECT_EQ(pulled[0], 2000);
  // Frames 200 to 599 make a loop of 400, so pulled frame 399 is source frame 599, the last one,
  // and pulled frame 400 is frame 200 again.
  EXPECT_EQ(pulled[2 * 399], 5990);
  EXPECT_EQ(pulled[2 * 400], 2000) << "the loop turns back to the seek frame";
  EXPECT_EQ(player.Stop(), 0);
  // The position runs on through the loop turns instead of wrapping: 200 plus 1024 pulled frames
  // is 1224, past the sound's own 600.
  EXPECT_GE(player.GetPlayingPosition(), 200 + 1024) << "the frame playback stopped at";

  // Writes the same data with no Close between, so only the new WriteStatic can have cleared the
  // seek. With frame 200 still in force, pulled frame 100 would be 3000 and not 1000.
  ASSERT_EQ(player.WriteStatic(pcm.data(), pcm.size() * 2), 0);
  const float volumes[2] = {1.0f, 0.5f};
  ASSERT_EQ(player.SetVolume(volumes, 2), 0);
  ASSERT_EQ(player.Play(0), 0);
  PDSDL_PullAudio(pulled.data(), 1024);
  EXPECT_EQ(pulled[2 * 100], 1000) << "a new sound starts at its first frame";
  EXPECT_EQ(pulled[2 * 100 + 1], 500);
}

TEST_F(SoundPlayerTest, PulledPcmMatchesStaticAndStreamedInput) {
  const std::vector<int16_t> pcm = Sine(2400);
  struct PullRow {
    bool streamed;
    float volume;
    double scale;
  };
  for (const PullRow row : {PullRow{false, 1.0f, 1.0}, PullRow{true, 1.0f, 1.0}, PullRow{false, 0.5f, 0.5},
                            PullRow{true, 0.5f, 0.5}}) {
    SCOPED_TRACE(std::string(row.streamed ? "streamed" : "static") + " at volume " + std::to_string(row.volume));
    // The player lives for one row only, so its stream is gone before the next row's sound is
    // mixed.
    MGLSDLSoundPlayer player;
    ASSERT_EQ(player.Open(kStereo16), 0);
    const float volumes[2] = {row.volume, row.volume};
    player.SetVolume(volumes, 2);
    if (row.streamed) {
      ASSERT_EQ(player.PrepareStream(0), 0);
      // 2400 frames are exactly the 50 ms target at this rate, so a single Write takes them all.
      ASSERT_EQ(player.Write(pcm.data(), pcm.size() * 2), pcm.size() * 2);
    } else {
      ASSERT_EQ(player.WriteStatic(pcm.data(), pcm.size() * 2), 0);
    }
    ASSERT_EQ(player.Play(0), 0);
    std::vector<int16_t> pulled(2 * 1024);
    PDSDL_PullAudio(pulled.data(), 1024);
    const std::vector<int16_t> expected(pcm.begin(), pcm.begin() + pulled.size());
    EXPECT_LE(WorstDifference(pulled, expected, row.scale), 1);
  }
}

// Every input form reaches the stream as float samples: unsigned 8-bit around 128, signed 32-bit
// over 2^31, float as it is. Refused data (a part of a frame, a NaN) leaves the sound before.
TEST_F(SoundPlayerTest, EverySampleFormConvertsAndRefusedDataKeepsTheSound) {
  struct FormRow {
    const char *name;
    MGLSoundFormat format;
    std::vector<uint8_t> bytes;  // five stereo frames, both channels alike
    double samples[5];           // what they stand for
  };
  // Lays out each value twice, once per channel, in the machine's own byte order. The values of
  // one call must share a type, since they go through one initializer list.
  const auto frames = [](auto... values) {
    std::vector<uint8_t> out;
    for (auto v : {values...}) {
      for (int channel = 0; channel < 2; ++channel) {
        const auto *b = reinterpret_cast<const uint8_t *>(&v);
        out.insert(out.end(), b, b + sizeof v);
      }
    }
    return out;
  };
  // Each expected sample follows from its form: 8-bit 192 is (192 - 128) / 128 = 0.5 and 255 is
  // 127/128, while -(1 << 30) over 2^31 is -0.5.
  const FormRow rows[] = {
      {"unsigned 8-bit", {0, kSoundRate, 2, 8}, frames(uint8_t{0}, uint8_t{64}, uint8_t{128}, uint8_t{192}, uint8_t{255}),
       {-1.0, -0.5, 0.0, 0.5, 127.0 / 128}},
      {"signed 32-bit", {0, kSoundRate, 2, 32}, frames(INT32_MIN, int32_t{-(1 << 30)}, int32_t{0}, int32_t{1 << 30}, INT32_MAX),
       {-1.0, -0.5, 0.0, 0.5, 1.0}},
      {"float", {1, kSoundRate, 2, 32}, frames(-1.0f, -0.25f, 0.0f, 0.25f, 0.75f), {-1.0, -0.25, 0.0, 0.25, 0.75}},
  };
  for (const FormRow &row : rows) {
    SCOPED_TRACE(row.name);
    MGLSDLSoundPlayer player;
    ASSERT_EQ(player.Open(row.format), 0);
    ASSERT_EQ(player.WriteStatic(row.bytes.data(), row.bytes.size()), 0);
    const uint64_t frameSize = row.bytes.size() / 5;
    EXPECT_EQ(player.WriteStatic(row.bytes.data(), frameSize * 2 + 1), 1) << "part of a frame";
    if (row.format.format == 1) {
      // Two whole frames, so the length is fine and only the NaN can be the reason for refusal. It
      // comes after a good frame, which means the check has to look past the first sample.
      std::vector<uint8_t> nan = frames(0.25f, std::nanf(""));
      EXPECT_EQ(player.WriteStatic(nan.data(), nan.size()), 1) << "a NaN sample";
    }
    // Frame 4 exists only in the five-frame sound. Had a refused write replaced it with its two
    // frames, this seek would fail.
    EXPECT_EQ(player.SeekPosition(frameSize * 4), 0) << "the five frames are still there";
    // Playback starts at the seek frame, so the probe above has to be undone before Play.
    ASSERT_EQ(player.SeekPosition(0), 0);
    ASSERT_EQ(player.Play(0), 0);
    std::vector<int16_t> pulled(2 * 1024);
    PDSDL_PullAudio(pulled.data(), 1024);
    for (int i = 0; i < 5; ++i) {
      EXPECT_NEAR(pulled[2 * i], row.samples[i] * 32767.0, 2.0) << "frame " << i;
      EXPECT_EQ(pulled[2 * i], pulled[2 * i + 1]) << "frame " << i;
    }
  }
}

// A feeder thread that never gets the processor: what the host pulls still plays the static
// sound without a gap, once through and looped, because the pull queues its next stretch.
TEST_F(SoundPlayerTest, PullsPlayAStaticSoundWhoseFeederIsStarved) {
  // Releases the feeders in its destructor, so a failed assertion that leaves the block early
  // cannot keep them held for later tests.
  struct HeldFeeders {
    HeldFeeders() { MGLSDLSoundPlayer::HoldFeedersForTesting(true); }
    ~HeldFeeders() { MGLSDLSoundPlayer::HoldFeedersForTesting(false); }
  };
  constexpr int kPulledFrames = 19200;  // 400 ms, eight times what a refill keeps queued
  struct StarvedRow {
    int frames;
    uint32_t flags;
  };
  // The first sound, 24000 frames, outlasts the 19200 pulled and so does not end. The second turns
  // 4.8 times; its 4000 frames hold no whole number of 440 Hz periods, so a lost or repeated frame
  // at the seam would show.
  for (const StarvedRow row : {StarvedRow{24000, 0}, StarvedRow{4000, 1}}) {
    SCOPED_TRACE(row.flags == 1 ? "looped" : "once");
    MGLSDLSoundPlayer player;
    ASSERT_EQ(player.Open(kStereo16), 0);
    const std::vector<int16_t> pcm = Sine(row.frames);
    ASSERT_EQ(player.WriteStatic(pcm.data(), pcm.size() * 2), 0);
    std::vector<int16_t> pulled(2 * kPulledFrames);
    {
      HeldFeeders held;
      ASSERT_EQ(player.Play(row.flags), 0);
      // Forty pulls of 10 ms each. The feeders are held since before Play, so whatever is queued
      // beyond the start has to come from the pulls themselves.
      for (int at = 0; at < kPulledFrames; at += 480) PDSDL_PullAudio(pulled.data() + 2 * at, 480);
    }
    std::vector<int16_t> expected(pulled.size());
    for (size_t i = 0; i < expected.size(); ++i) expected[i] = pcm[i % pcm.size()];
    EXPECT_LE(WorstDifference(pulled, expected, 1.0), 1);
  }
}

TEST_F(SoundPlayerTest, MasterVolumeReachesEveryStream) {
  const std::vector<int16_t> sine = Sine(2400);
  const std::vector<int16_t> level(2 * 2400, 8000);
  MGLSDLSoundPlayer first;
  MGLSDLSoundPlayer second;
  ASSERT_EQ(first.Open(kStereo16), 0);
  ASSERT_EQ(second.Open(kStereo16), 0);
  // Set after both streams are open, so it has to reach streams that already exist.
  ASSERT_TRUE(kestrin::platform::sdl::SetApplicationMasterVolume(0.25f));
  ASSERT_EQ(first.WriteStatic(sine.data(), sine.size() * 2), 0);
  ASSERT_EQ(second.WriteStatic(level.data(), level.size() * 2), 0);
  ASSERT_EQ(first.Play(0), 0);
  ASSERT_EQ(second.Play(0), 0);
  std::vector<int16_t> pulled(2 * 1024);
  PDSDL_PullAudio(pulled.data(), 1024);
  std::vector<int16_t> sum(pulled.size());
  // The peaks add up to 12000 + 8000 = 20000, which fits 16 bits. Nothing is pulled between the
  // two Play calls, so both sounds start at frame 0 and can be summed index by index.
  for (size_t i = 0; i < sum.size(); ++i) sum[i] = static_cast<int16_t>(sine[i] + level[i]);
  EXPECT_LE(WorstDifference(pulled, sum, 0.25), 1);
  float volume = 0;
  EXPECT_TRUE(kestrin::platform::sdl::GetApplicationMasterVolume(&volume));
  EXPECT_EQ(volume, 0.25f);
}

}  // namespace

namespace {

class SoundHandleListener : public MovenaGL::MGLSoundPlayerListener {
 public:
  void OnStreamRequest(MovenaGL::MGLSoundPlayerInterface *) override {}
};

TEST_F(SoundPlayerTest, HandleMakesItsPlatformPlayerThroughTheFactory) {
  SoundHandleListener listener;
  // The factory is static state shared by all handles, so it is cleared at the start and again at
  // the end.
  MovenaGL::MGLSoundPlayer::SetPlatformFactory(nullptr, nullptr);
  MovenaGL::MGLSoundPlayer handle;
  EXPECT_EQ(handle.SetListener(&listener), nullptr);
  EXPECT_EQ(handle.Open(kStereo16), 1) << "no factory installed";
  EXPECT_EQ(handle.Write(nullptr, 4), 0u);
  EXPECT_EQ(handle.Play(0), 1);
  // Installed after the handle was made: the same handle that just failed now opens, so the
  // factory is looked up at Open and not at construction.
  MovenaGL::MGLSoundPlayer::SetPlatformFactory(MGLSDLSoundPlayer::Create, nullptr);
  EXPECT_EQ(handle.Open(kStereo16), 0);
  ASSERT_NE(handle.GetPlatformPlayer(), nullptr);
  EXPECT_NE(handle.GetPlatformPlayer()->DynamicCast(&MGLSDLSoundPlayer::kClassRecord), nullptr);
  EXPECT_EQ(handle.GetPlatformPlayer()->SetListener(nullptr), &listener) << "the stored listener was handed over";
  MovenaGL::MGLSoundPlayer::SetPlatformFactory(nullptr, nullptr);
}

}  // namespace

namespace {

// A script thread's first Play opens its platform player through the handle while it holds the
// system lock, and the player drops and restores that lock; meanwhile the SDL thread paints,
// taking and giving back the same lock. Neither may wait for the other for good.
TEST_F(SoundPlayerTest, FirstOpenThroughTheHandleWhileAnotherThreadTakesTheSystemLock) {
  constexpr int kRounds = 200;
  // The real interleaving, not the checker's early stop (locks_test covers that).
  SSystem::SetLockOrderChecks(false);
  MovenaGL::MGLSoundPlayer::SetPlatformFactory(MGLSDLSoundPlayer::Create, nullptr);
  std::atomic<bool> painting{true};
  std::atomic<int> opened{0};
  std::atomic<int> failed{0};
  std::thread painter([&] {
    while (painting.load()) {
      SSystem::SystemLock->Lock(-1);
      SSystem::SystemLock->Unlock();
      std::this_thread::yield();
    }
  });
  std::thread script([&] {
    for (int i = 0; i < kRounds; ++i) {
      SSystem::SystemLock->Lock(-1);
      {
        // The handle lives in its own block so that it is destroyed, along with its platform
        // player, while the system lock is still held. Each round covers teardown under the lock
        // as well as opening.
        MovenaGL::MGLSoundPlayer handle;
        if (handle.Open(kStereo16) != 0) failed.fetch_add(1);
      }
      SSystem::SystemLock->Unlock();
      opened.fetch_add(1);
    }
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (opened.load() < kRounds) {
    if (std::chrono::steady_clock::now() > deadline) {
      // Both threads are stuck in each other's locks: nothing can be joined.
      std::fprintf(stderr, "deadlock: %d of %d first opens done\n", opened.load(), kRounds);
      std::fflush(stderr);
      // Returning would destroy threads that are still joinable, which ends in std::terminate.
      // _Exit leaves without destructors and need not flush streams, hence the fflush before it.
      std::_Exit(1);
    }
    std::this_thread::yield();
  }
  script.join();
  // The painter runs until it is told to stop, so the flag must fall before its join. The script
  // is joined first so that the lock is contended for all its rounds.
  painting = false;
  painter.join();
  EXPECT_EQ(failed.load(), 0);
  MovenaGL::MGLSoundPlayer::SetPlatformFactory(nullptr, nullptr);
}

}  // namespace

namespace {

int ProcessThreads() {
  int threads = 0;
  // On Linux this directory holds one entry for each thread of the process.
  for (const auto &entry : std::filesystem::directory_iterator("/proc/self/task")) {
    (void)entry;
    ++threads;
  }
  return threads;
}

class SoundCountingListener : public MovenaGL::MGLSoundPlayerListener {
 public:
  void OnStreamRequest(MovenaGL::MGLSoundPlayerInterface *) override { calls.fetch_add(1); }
  std::atomic<int> calls{0};
};

// Many sounds at once cost no thread each: one feeder serves every streamed output.
TEST_F(SoundPlayerTest, OneFeederThreadServesEveryOutput) {
  constexpr int kPlayers = 48;
  std::vector<std::unique_ptr<MGLSDLSoundPlayer>> players;
  std::vector<std::unique_ptr<SoundCountingListener>> listeners;
  players.push_back(std::make_unique<MGLSDLSoundPlayer>());
  // The first player is opened before the threads are counted, so any thread that the first Open
  // starts is already part of the baseline.
  ASSERT_EQ(players[0]->Open(kStereo16), 0);
  const int threads = ProcessThreads();
  for (int i = 1; i < kPlayers; ++i) {
    players.push_back(std::make_unique<MGLSDLSoundPlayer>());
    ASSERT_EQ(players.back()->Open(kStereo16), 0) << i;
  }
  // A thread per output would add 47; the slack is for threads that other parts of the
  // process (the audio device, workers) may start meanwhile under load.
  constexpr int kUnrelatedThreads = 2;
  EXPECT_LE(ProcessThreads(), threads + kUnrelatedThreads);
  for (auto &player : players) {
    listeners.push_back(std::make_unique<SoundCountingListener>());
    player->SetListener(listeners.back().get());
    ASSERT_EQ(player->PrepareStream(0), 0);
    ASSERT_EQ(player->Play(0), 0);
  }
  SoundWaitUntil([&] {
    for (auto &listener : listeners) {
      // Two requests each show that the feeder came back to every output and did not serve it just
      // once. The listeners write nothing, so the queues stay empty and the requests go on.
      if (listener->calls.load() < 2) return false;
    }
    return true;
  });
  EXPECT_LE(ProcessThreads(), threads + kUnrelatedThreads);
  EXPECT_EQ(MGLSDLSoundPlayer::PlayingOutputs(), static_cast<uint32_t>(kPlayers));
  for (auto &player : players) player->SetListener(nullptr);
  players.clear();
  EXPECT_EQ(MGLSDLSoundPlayer::PlayingOutputs(), 0u);
  // The feeder may still hold the outputs of the round it is in; it lets them go after it.
  SoundWaitUntil([] { return MGLSDLSoundPlayer::LiveOutputsForTesting() == 0; });
}

// Past the cap Play refuses, and a game that retries every frame gets one log line a second
// that counts the refusals it stands for.
TEST_F(SoundPlayerTest, PlayPastThePlayingCapIsRefusedAndLoggedOnceASecond) {
  EXPECT_EQ(MGLSDLSoundPlayer::GetPlayingLimit(), 64u);
  // The log throttle keeps its state between tests; without a reset the first refusal here might
  // be held back.
  MovenaGL::ResetSoundFailureLogForTesting();
  ruxal_test::FakeClock clock;
  ruxal_test::LogCapture log;
  MGLSDLSoundPlayer::SetPlayingLimit(4);
  const std::vector<int16_t> pcm = Sine(4800);
  std::vector<std::unique_ptr<MGLSDLSoundPlayer>> players;
  for (int i = 0; i < 6; ++i) {
    players.push_back(std::make_unique<MGLSDLSoundPlayer>());
    ASSERT_EQ(players.back()->Open(kStereo16), 0);
    ASSERT_EQ(players.back()->WriteStatic(pcm.data(), pcm.size() * 2), 0);
  }
  // Looped, so none of the four can end by itself and give up its place during the test.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(players[i]->Play(1), 0) << i;
  EXPECT_EQ(players[4]->Play(1), 1);
  // The refusal before this loop is logged. These 11 fall within the same second on the fake clock
  // and are only counted; the one after the clock moves 1000 ms is logged and reports them, so 13
  // refusals make two lines.
  for (int i = 0; i < 11; ++i) EXPECT_EQ(players[5]->Play(1), 1);
  EXPECT_FALSE(players[5]->IsPlaying());
  clock.AdvanceMs(1000);
  EXPECT_EQ(players[5]->Play(1), 1);
  std::vector<std::string> refusals;
  for (const std::string &text : log.Texts()) {
    if (text.find("KestrinVantle SDL audio play: ") == 0) refusals.push_back(text);
  }
  ASSERT_EQ(refusals.size(), 2u);
  EXPECT_EQ(refusals[0], "KestrinVantle SDL audio play: 4 sounds are playing already");
  EXPECT_EQ(refusals[1], "KestrinVantle SDL audio play: 4 sounds are playing already (11 more since the last report)");
  // A stopped or closed output gives its place back.
  EXPECT_EQ(players[0]->Stop(), 0);
  EXPECT_EQ(players[4]->Play(1), 0);
  EXPECT_EQ(players[1]->Close(), 0);
  EXPECT_EQ(players[5]->Play(1), 0);
  // Players 2 to 5 hold the four places now: 4 took the one that player 0 stopped, and 5 the one
  // that player 1 closed.
  EXPECT_EQ(MGLSDLSoundPlayer::PlayingOutputs(), 4u);
  players.clear();
  EXPECT_EQ(MGLSDLSoundPlayer::PlayingOutputs(), 0u);
  // The limit is shared by all players and would otherwise stay at 4 for later tests.
  MGLSDLSoundPlayer::SetPlayingLimit(MGLSDLSoundPlayer::kDefaultPlayingLimit);
}

}  // namespace
