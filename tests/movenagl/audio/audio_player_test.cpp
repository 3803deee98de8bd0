// The audio player handle: volumes through the volume lines, the playing list, and fades
// advanced by the service thread on the fake clock.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

#include "common/movenagl/audio/mgl_audio_decoder_interface.h"
#include "common/movenagl/audio/mgl_audio_decoding_player.h"
#include "common/movenagl/audio/mgl_audio_lock.h"
#include "common/movenagl/audio/mgl_audio_player.h"
#include "tests/movenagl/audio/audio_test_support.h"
#include "tests/system/fake_clock.h"

namespace {

using MovenaGL::MGLAudioPlayer;

// An inner player that records the volumes it is given, with the fake clock's time.
class VolumeRecordingPlayer : public MovenaGL::MGLAudioPlayerInterface {
 public:
  struct Applied {
    uint64_t ms;
    std::vector<float> volumes;
  };
  MovenaGL::MGLError Open(const wchar_t *, int64_t, SSystem::SEnvironmentInterface *) override { return 0; }
  MovenaGL::MGLError Create(SSystem::SFileInterface *, bool, int64_t) override { return 0; }
  MovenaGL::MGLAudioPlayerInterface *ClonePlayer() override { return new VolumeRecordingPlayer; }
  MovenaGL::MGLError Close() override { return 0; }
  MovenaGL::MGLError Play(uint64_t) override {
    playing = true;
    return 0;
  }
  MovenaGL::MGLError Stop() override {
    playing = false;
    return 0;
  }
  MovenaGL::MGLError SetLoop(bool, int64_t, int64_t) override { return 0; }
  MovenaGL::MGLError Pause() override { return 0; }
  MovenaGL::MGLError Restart() override { return 0; }
  MovenaGL::MGLError GetVolume(float *, uint32_t) override { return 0; }
  MovenaGL::MGLError SetVolume(const float *volumes, uint32_t count) override {
    std::lock_guard<std::mutex> guard(mutex);
    applied.push_back({ruxal_test::FakeClock::NowMs(), std::vector<float>(volumes, volumes + count)});
    return 0;
  }
  bool IsPlaying() override { return playing; }
  bool IsPaused() override { return false; }
  uint32_t GetSampleFrequency() override { return 44100; }
  int64_t GetTotalLength() override { return 0; }
  int64_t GetPosition() override { return 0; }
  void SeekPosition(int64_t) override {}
  MovenaGL::MGLAudioInputStream *GetAudioStream() override { return nullptr; }
  void ReleaseAudioStream(MovenaGL::MGLAudioInputStream *) override {}
  void SetSharableMutex(SSystem::SSharableMutex *) override {}

  std::vector<Applied> Snapshot() {
    std::lock_guard<std::mutex> guard(mutex);
    return applied;
  }

  std::mutex mutex;
  std::vector<Applied> applied;
  std::atomic<bool> playing{false};
};

class AudioHandleFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    audio_test::EnsureAudioLocks();
    MovenaGL::CreateAudioLock();
    inner_ = new VolumeRecordingPlayer;
    handle_.SetInnerPlayer(inner_, true);
  }
  void TearDown() override {
    for (uint32_t line = 0; line < MGLAudioPlayer::lineCount; ++line) MGLAudioPlayer::SetLineVolume(line, 1.0f);
  }
  // The service thread ends by itself once no fade is left; a bounded wait without sleeping.
  static bool ServiceEnds() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (MGLAudioPlayer::IsServiceThreadRunning()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::yield();
    }
    return true;
  }

  ruxal_test::FakeClock clock_;
  VolumeRecordingPlayer *inner_ = nullptr;
  MGLAudioPlayer handle_;
};

TEST(AudioHandle, FreshHandleHasNoPlayer) {
  audio_test::EnsureAudioLocks();
  MovenaGL::CreateAudioLock();
  MGLAudioPlayer handle;
  float volumes[4] = {0, 0, 0, 0};
  EXPECT_EQ(handle.GetVolume(volumes, 4), 0);
  for (float v : volumes) EXPECT_EQ(v, 1.0f);
  EXPECT_EQ(handle.Play(0), 1);
  EXPECT_EQ(handle.Stop(), 1);
  EXPECT_FALSE(handle.IsPlaying());
  EXPECT_EQ(handle.GetPosition(), 0);
}

TEST(AudioHandle, ClassQueriesReachTheInnerPlayer) {
  audio_test::EnsureAudioLocks();
  MovenaGL::CreateAudioLock();
  MGLAudioPlayer handle;
  // Without an inner player the handle is only its own classes.
  EXPECT_EQ(BSLCast<MovenaGL::MGLAudioBufferReader>(&handle), nullptr);
  EXPECT_FALSE(BSLIsKindOf<MovenaGL::MGLAudioBufferReader>(&handle));
  auto *inner = new MovenaGL::MGLAudioDecodingPlayer;
  handle.SetInnerPlayer(inner, true);
  EXPECT_TRUE(BSLIsKindOf<MovenaGL::MGLAudioBufferReader>(&handle));
  EXPECT_EQ(BSLCast<MovenaGL::MGLAudioBufferReader>(&handle), static_cast<MovenaGL::MGLAudioBufferReader *>(inner));
  // The handle's own classes still answer with the handle, not the inner player.
  EXPECT_EQ(BSLCast<MovenaGL::MGLAudioPlayerInterface>(&handle), &handle);
  EXPECT_EQ(BSLCast<MGLAudioPlayer>(&handle), &handle);
}

TEST_F(AudioHandleFixture, VolumesAreMultipliedByTheirLines) {
  handle_.SetVolumeLine(MGLAudioPlayer::lineMusic);
  MGLAudioPlayer::SetLineVolume(MGLAudioPlayer::lineMusic, 0.5f);
  const float stored = 0.8f;
  handle_.SetVolume(&stored, 1);
  const std::vector<float> last = inner_->Snapshot().back().volumes;
  ASSERT_EQ(last.size(), 2u);
  EXPECT_FLOAT_EQ(last[0], 0.4f);
  EXPECT_FLOAT_EQ(last[1], 0.5f);

  const float two[2] = {0.3f, 0.6f};
  handle_.SetVolume(two, 2);
  handle_.SetVolume(&stored, 1);
  float back[3];
  handle_.GetVolume(back, 3);
  EXPECT_FLOAT_EQ(back[0], 0.8f);
  EXPECT_FLOAT_EQ(back[1], 0.6f);
  EXPECT_FLOAT_EQ(back[2], 1.0f);

  const struct {
    void (MGLAudioPlayer::*change)(uint32_t);
    uint32_t line;
    uint32_t mask;
  } rows[] = {
      {&MGLAudioPlayer::SetVolumeLine, 35, 0x1B},  // line 35 is line 3
      {&MGLAudioPlayer::ResetVolumeLine, 1, 0x1B},  // lines 0 and 1 stay
      {&MGLAudioPlayer::ResetVolumeLine, 4, 0x0B},
  };
  for (const auto &row : rows) {
    (handle_.*row.change)(row.line);
    EXPECT_EQ(handle_.GetVolumeLineMask(), row.mask) << row.line;
  }
  MGLAudioPlayer::SetLineVolume(32, 0.1f);
  EXPECT_EQ(MGLAudioPlayer::GetLineVolume(40), 1.0f);
}

TEST_F(AudioHandleFixture, LineChangeReachesPlayingHandlesAndDropsStoppedOnes) {
  auto *otherInner = new VolumeRecordingPlayer;
  MGLAudioPlayer other;
  other.SetInnerPlayer(otherInner, true);
  for (MGLAudioPlayer *h : {&handle_, &other}) {
    h->SetVolumeLine(MGLAudioPlayer::lineMusic);
    ASSERT_EQ(h->Play(0), 0);
  }
  otherInner->playing = false;  // its sound ended
  MGLAudioPlayer::SetLineVolume(MGLAudioPlayer::lineMusic, 0.0f);
  EXPECT_EQ(inner_->Snapshot().back().volumes, std::vector<float>({0.0f, 0.0f}));
  const size_t otherCalls = otherInner->Snapshot().size();
  MGLAudioPlayer::SetLineVolume(MGLAudioPlayer::lineMusic, 0.5f);
  // Unlinked by the first refresh: the second does not reach it.
  EXPECT_EQ(otherInner->Snapshot().size(), otherCalls);
  EXPECT_EQ(inner_->Snapshot().back().volumes, std::vector<float>({0.5f, 0.5f}));
}

TEST_F(AudioHandleFixture, FadeRunsOnTheServiceThreadAndEnds) {
  ASSERT_EQ(handle_.Play(0), 0);
  const uint64_t start = ruxal_test::FakeClock::NowMs();
  const float target = 0.0f;
  handle_.BeginFadeVolume(&target, 1, 1000);
  ASSERT_TRUE(ServiceEnds());
  EXPECT_FALSE(handle_.IsVolumeFading());
  const auto applied = inner_->Snapshot();
  bool sawMiddle = false;
  for (const auto &entry : applied) {
    if (entry.ms - start >= 480 && entry.ms - start <= 520) {
      EXPECT_NEAR(entry.volumes[0], 0.5f, 0.05f) << entry.ms - start;
      sawMiddle = true;
    }
  }
  EXPECT_TRUE(sawMiddle);
  EXPECT_EQ(applied.back().volumes[0], 0.0f);
  EXPECT_LE(applied.back().ms - start, 1000u + 2 * MGLAudioPlayer::kServicePassMs);
  // A later fade starts the thread again.
  const float up = 1.0f;
  handle_.BeginFadeVolume(&up, 1, 100);
  ASSERT_TRUE(ServiceEnds());
  EXPECT_EQ(inner_->Snapshot().back().volumes[0], 1.0f);
}

// The engine's end deletes the audio lock: a fade's service thread must be gone by then, or it
// walks the playing list unlocked while handles are destroyed. On the real clock: the end waits
// for the pass in progress.
TEST(AudioHandle, EngineEndEndsTheServiceThreadBeforeTheLockGoes) {
  audio_test::EnsureAudioLocks();
  MovenaGL::CreateAudioLock();
  MGLAudioPlayer handle;
  auto *inner = new VolumeRecordingPlayer;
  handle.SetInnerPlayer(inner, true);
  ASSERT_EQ(handle.Play(0), 0);
  const float target = 0.0f;
  handle.BeginFadeVolume(&target, 1, 60000);
  ASSERT_TRUE(MGLAudioPlayer::IsServiceThreadRunning());
  MovenaGL::DestroyAudioLock();
  EXPECT_EQ(MovenaGL::AudioLock, nullptr);
  EXPECT_FALSE(MGLAudioPlayer::IsServiceThreadRunning());
  // Nothing starts it again until the next start makes a lock.
  handle.BeginFadeVolume(&target, 1, 60000);
  EXPECT_FALSE(MGLAudioPlayer::IsServiceThreadRunning());
  MovenaGL::MGLAudioDecoderInterface::RegisterStandardDecoders();
  MovenaGL::CreateAudioLock();
  handle.BeginFadeVolume(&target, 1, 60000);
  EXPECT_TRUE(MGLAudioPlayer::IsServiceThreadRunning());
  handle.CancelFadeVolume();
}

TEST_F(AudioHandleFixture, FadeWaitsForPlay) {
  const float target = 0.0f;
  handle_.BeginFadeVolume(&target, 1, 1000);
  // Not playing: no pass advances it, and the thread does not stay for it.
  ASSERT_TRUE(ServiceEnds());
  EXPECT_TRUE(handle_.IsVolumeFading());
  float volume = 0;
  handle_.GetVolume(&volume, 1);
  EXPECT_EQ(volume, 1.0f);
  ASSERT_EQ(handle_.Play(0), 0);
  ASSERT_TRUE(ServiceEnds());
  EXPECT_FALSE(handle_.IsVolumeFading());
  EXPECT_EQ(inner_->Snapshot().back().volumes[0], 0.0f);
}

// A clock whose delays wait until the test lets one more service pass run.
struct FadePassGate {
  static uint64_t Now() { return now_ns.load(); }
  static void Delay(uint64_t ns) {
    while (done.load() >= allowed.load()) std::this_thread::yield();
    now_ns.fetch_add(ns);
    done.fetch_add(1);
  }
  static inline std::atomic<uint64_t> now_ns{1000000000};
  static inline std::atomic<uint64_t> allowed{0};
  static inline std::atomic<uint64_t> done{0};
  static constexpr sdl3::ClockSource kSource = {Now, Delay};
};

TEST(AudioHandle, StopFreezesAFadeWhereItStands) {
  audio_test::EnsureAudioLocks();
  MovenaGL::CreateAudioLock();
  FadePassGate::allowed.store(0);
  FadePassGate::done.store(0);
  // A service thread an earlier case left still counts on the real clock: it ends on its next
  // pass, and only then may the gated clock go in.
  const auto settle = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (MGLAudioPlayer::IsServiceThreadRunning() && std::chrono::steady_clock::now() < settle) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_FALSE(MGLAudioPlayer::IsServiceThreadRunning());
  const sdl3::ClockSource *previous = sdl3::SetClockSourceForTesting(&FadePassGate::kSource);
  auto *inner = new VolumeRecordingPlayer;
  {
    MGLAudioPlayer handle;
    handle.SetInnerPlayer(inner, true);
    ASSERT_EQ(handle.Play(0), 0);
    const float target = 0.0f;
    handle.BeginFadeVolume(&target, 1, 1000);
    const size_t before = inner->Snapshot().size();
    FadePassGate::allowed.store(10);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (inner->Snapshot().size() < before + 10) ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    ASSERT_EQ(handle.Stop(), 0);
    EXPECT_FALSE(handle.IsVolumeFading());
    const size_t calls = inner->Snapshot().size();
    FadePassGate::allowed.store(UINT64_MAX);
    while (MGLAudioPlayer::IsServiceThreadRunning()) ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    float volume = 0;
    handle.GetVolume(&volume, 1);
    EXPECT_NEAR(volume, 0.7f, 0.01f);  // ten passes of 30 ms
    EXPECT_EQ(inner->Snapshot().size(), calls);
    EXPECT_EQ(inner->Snapshot().back().volumes[0], volume);
  }
  sdl3::SetClockSourceForTesting(previous);
}

TEST_F(AudioHandleFixture, FadeWithAShorterTargetListStillEnds) {
  const float three[3] = {0.2f, 0.4f, 0.6f};
  handle_.SetVolume(three, 3);
  ASSERT_EQ(handle_.Play(0), 0);
  const float target = 1.0f;
  handle_.BeginFadeVolume(&target, 1, 200);
  ASSERT_TRUE(ServiceEnds());
  EXPECT_FALSE(handle_.IsVolumeFading());
  float back[3];
  handle_.GetVolume(back, 3);
  EXPECT_EQ(back[0], 1.0f);
  EXPECT_FLOAT_EQ(back[1], 0.4f);
  EXPECT_FLOAT_EQ(back[2], 0.6f);
}

// A fade of no channels on a handle without volumes of its own has nothing to move, but it
// still ends when its time is up ("isVolumeFading" of a script waits for that).
TEST_F(AudioHandleFixture, FadeOfNoChannelsEndsWhenItsTimeIsUp) {
  ASSERT_EQ(handle_.Play(0), 0);
  handle_.BeginFadeVolume(nullptr, 0, 200);
  ASSERT_TRUE(ServiceEnds());
  EXPECT_FALSE(handle_.IsVolumeFading());
  float back[2];
  handle_.GetVolume(back, 2);
  EXPECT_EQ(back[0], 1.0f);
  EXPECT_EQ(back[1], 1.0f);
}

}  // namespace
