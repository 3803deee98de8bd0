// The ZPH sound-file reader's seeks (from the queue, from the seek table, by scanning frame
// headers) and its wrap at the end, and the sound player handle's factory hook.
#include <gtest/gtest.h>

#include <cstring>

#include "common/movenagl/audio/mgl_sound_file_player.h"
#include "common/movenagl/audio/mgl_sound_player.h"
#include "tests/movenagl/audio/audio_test_support.h"

namespace {

using audio_test::MemoryFile;
using OLBIN::MGLSoundFilePlayer;

constexpr uint32_t kSeekFrameSamples = 1000;

// Ten frames of 1,000 stereo samples, key frames 0, 3, 6 and 9.
class SoundFileSeekFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    pcm_ = audio_test::MakeSignal(10 * kSeekFrameSamples, 2);
    audio_test::ZPHSoundSpec spec;
    spec.keyInterval = 3;
    file_ = std::make_unique<MemoryFile>(audio_test::MakeZPHSound(pcm_, spec));
    ASSERT_EQ(player_.Open(file_.get(), false), 0);
  }
  // The samples of the decoded block from `offset` on equal the source's from `sample`.
  void ExpectBlockFrom(const MGLSoundFilePlayer::Block &block, uint32_t offset, uint64_t sample) {
    const uint64_t count = (block.size() - offset) / 2;
    ASSERT_LE(sample * 2 + count, pcm_.size());
    EXPECT_EQ(std::memcmp(block.data() + offset, pcm_.data() + sample * 2, count * 2), 0) << sample;
  }

  std::vector<int16_t> pcm_;
  std::unique_ptr<MemoryFile> file_;
  MGLSoundFilePlayer player_;
};

TEST_F(SoundFileSeekFixture, SeekInsideTheQueuedFrameDecodesOnlyThatFrame) {
  MGLSoundFilePlayer::Block block;
  uint32_t offset = 0;
  ASSERT_NE(player_.SeekAndDecode(500, block, offset), nullptr);
  EXPECT_EQ(player_.GetDecodedFrameCount(), 1u);
  EXPECT_EQ(offset, 500u * 4);
  EXPECT_EQ(block.size(), kSeekFrameSamples * 4);
  ExpectBlockFrom(block, offset, 500);
}

TEST_F(SoundFileSeekFixture, SeeksDecodeForwardFromTheNearestEarlierKeyFrame) {
  MGLSoundFilePlayer::Block block;
  uint32_t offset = 0;
  const struct {
    uint64_t target;
    uint64_t decodes;  // frames decoded by the seek: from the key frame to the target frame
  } rows[] = {
      {8500, 3},  // beyond the known seek points: headers scanned, key frame 6, then 6, 7, 8
      {2100, 3},  // backwards: key frame 0, then 0, 1, 2
      {7000, 2},  // key frame 6 known now: 6, 7
      {9999, 1},  // a key frame itself
  };
  for (const auto &row : rows) {
    const uint64_t before = player_.GetDecodedFrameCount();
    ASSERT_NE(player_.SeekAndDecode(row.target, block, offset), nullptr) << row.target;
    EXPECT_EQ(player_.GetDecodedFrameCount() - before, row.decodes) << row.target;
    EXPECT_EQ(offset, (row.target % kSeekFrameSamples) * 4) << row.target;
    ExpectBlockFrom(block, offset, row.target);
  }
  EXPECT_EQ(player_.SeekAndDecode(10000, block, offset), nullptr);
  EXPECT_EQ(player_.SeekAndDecode(123456, block, offset), nullptr);
}

TEST_F(SoundFileSeekFixture, ReadingPastTheLastFrameWrapsToSampleZero) {
  MGLSoundFilePlayer::Block block;
  for (uint64_t frame = 0; frame < 10; ++frame) {
    ASSERT_NE(player_.DecodeNextFrame(block), nullptr) << frame;
    ExpectBlockFrom(block, 0, frame * kSeekFrameSamples);
  }
  EXPECT_TRUE(player_.IsAtStreamStart());
  EXPECT_EQ(player_.GetQueued(0)->position, 0u);
  // The end of the stream became a seek point.
  EXPECT_EQ(player_.GetSeekTable().back().sample, 10u * kSeekFrameSamples);
}

TEST(SoundFilePlayer, RefusesContainersWithoutSoundAndLeavesTheFile) {
  const media_test::Bytes junk[] = {media_test::RandomBytes(300, 9), {}};
  for (const auto &bytes : junk) {
    auto *file = new MemoryFile(bytes);
    MGLSoundFilePlayer player;
    EXPECT_EQ(player.Open(file, true), 1);
    EXPECT_FALSE(player.IsOpen());
    delete file;  // still the caller's (ASan reports a double free otherwise)
  }
}

TEST(SoundFilePlayer, ASoundWithoutFramesOpensAndReadsNothing) {
  MemoryFile file(audio_test::MakeZPHSound({}));
  MGLSoundFilePlayer player;
  ASSERT_EQ(player.Open(&file, false), 0);
  MGLSoundFilePlayer::Block block;
  uint32_t offset = 0;
  EXPECT_FALSE(player.IsAtStreamStart());
  EXPECT_EQ(player.DecodeNextFrame(block), nullptr);
  EXPECT_EQ(player.SeekAndDecode(0, block, offset), nullptr);
}

// A platform player that records what the handle hands it.
class RecordingPlatformPlayer : public MovenaGL::MGLSoundPlayerInterface {
 public:
  MovenaGL::MGLError Open(const MovenaGL::MGLSoundFormat &f) override {
    format = f;
    return 0;
  }
  MovenaGL::MGLError Close() override { return 0; }
  MovenaGL::MGLError WriteStatic(const void *, uint64_t) override { return 0; }
  MovenaGL::MGLError PrepareStream(uint64_t) override { return 0; }
  uint64_t Write(const void *, uint64_t size) override { return size; }
  MovenaGL::MGLError Play(uint32_t) override { return 0; }
  MovenaGL::MGLError Stop() override { return 0; }
  MovenaGL::MGLError Pause() override { return 0; }
  MovenaGL::MGLError Restart() override { return 0; }
  MovenaGL::MGLError GetVolume(float *, uint32_t) override { return 0; }
  MovenaGL::MGLError SetVolume(const float *, uint32_t) override { return 0; }
  bool IsPlaying() override { return false; }
  bool IsPaused() override { return false; }
  int64_t GetPlayingPosition() override { return 0; }
  MovenaGL::MGLError SeekPosition(uint64_t) override { return 0; }
  MovenaGL::MGLSoundPlayerListener *SetListener(MovenaGL::MGLSoundPlayerListener *l) override {
    auto *previous = listener;
    listener = l;
    return previous;
  }
  MovenaGL::MGLSoundFormat format{};
  MovenaGL::MGLSoundPlayerListener *listener = nullptr;
};

class NullSoundListener : public MovenaGL::MGLSoundPlayerListener {
 public:
  void OnStreamRequest(MovenaGL::MGLSoundPlayerInterface *) override {}
};

MovenaGL::MGLSoundPlayerInterface *MakeRecordingPlatformPlayer(void *user) {
  ++*static_cast<int *>(user);
  return new RecordingPlatformPlayer;
}

// A platform player of a class of its own, as the SDL back-end's is.
class ClassedPlatformPlayer : public RecordingPlatformPlayer {
  BSL_DECLARE_RUNTIME_CLASS(ClassedPlatformPlayer)
};
BSL_IMPLEMENT_RUNTIME_CLASS(ClassedPlatformPlayer, "ClassedPlatformPlayer", RecordingPlatformPlayer)

MovenaGL::MGLSoundPlayerInterface *MakeClassedPlatformPlayer(void *) { return new ClassedPlatformPlayer; }

TEST(SoundPlayerHandle, ClassQueriesReachThePlatformPlayer) {
  audio_test::EnsureAudioLocks();
  MovenaGL::MGLSoundPlayer handle;
  EXPECT_FALSE(BSLIsKindOf<ClassedPlatformPlayer>(&handle));
  EXPECT_EQ(BSLCast<ClassedPlatformPlayer>(&handle), nullptr);
  MovenaGL::MGLSoundPlayer::SetPlatformFactory(&MakeClassedPlatformPlayer, nullptr);
  ASSERT_EQ(handle.Open(MovenaGL::MGLSoundFormat{0, 44100, 2, 16}), 0);
  MovenaGL::MGLSoundPlayer::SetPlatformFactory(nullptr, nullptr);
  EXPECT_TRUE(BSLIsKindOf<ClassedPlatformPlayer>(&handle));
  EXPECT_EQ(BSLCast<ClassedPlatformPlayer>(&handle), handle.GetPlatformPlayer());
  // Its own classes answer with the handle itself.
  EXPECT_EQ(BSLCast<MovenaGL::MGLSoundPlayerInterface>(&handle), &handle);
}

TEST(SoundPlayerHandle, MakesItsPlatformPlayerThroughTheHook) {
  audio_test::EnsureAudioLocks();
  MovenaGL::MGLSoundPlayer::SetPlatformFactory(nullptr, nullptr);
  MovenaGL::MGLSoundPlayer handle;
  NullSoundListener listener;
  EXPECT_EQ(handle.SetListener(&listener), nullptr);
  const MovenaGL::MGLSoundFormat format{0, 44100, 2, 16};
  EXPECT_EQ(handle.Open(format), 1);
  EXPECT_EQ(handle.GetPlatformPlayer(), nullptr);
  EXPECT_EQ(handle.Play(0), 1);

  int made = 0;
  MovenaGL::MGLSoundPlayer::SetPlatformFactory(&MakeRecordingPlatformPlayer, &made);
  EXPECT_EQ(handle.Open(format), 0);
  EXPECT_EQ(handle.Open(format), 0);
  EXPECT_EQ(made, 1);
  auto *platform = static_cast<RecordingPlatformPlayer *>(handle.GetPlatformPlayer());
  ASSERT_NE(platform, nullptr);
  EXPECT_EQ(platform->listener, &listener);
  EXPECT_EQ(platform->format.frequency, 44100u);
  // Once there is a platform player, a new listener reaches it and the answer is its own.
  NullSoundListener second;
  EXPECT_EQ(handle.SetListener(&second), &listener);
  EXPECT_EQ(platform->listener, &second);
  MovenaGL::MGLSoundPlayer::SetPlatformFactory(nullptr, nullptr);
}

}  // namespace
