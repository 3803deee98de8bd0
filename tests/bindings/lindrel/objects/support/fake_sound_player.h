// A sound player for tests: it plays nothing and records what the engine asks of it. Clones
// share the sound's description and get records of their own, listed on the sound in the
// order they were made, so a test can find the player a Resource holds.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "common/movenagl/audio/mgl_audio_player.h"
#include "common/movenagl/audio/mgl_audio_player_interface.h"
#include "common/movenagl/audio/mgl_audio_streams.h"
#include "common/movenagl/audio/mgl_sound_player.h"
#include "common/movenagl/movie/mgl_media_player_interface.h"

namespace scriptobjects_test {

// The player and the sound's list share ownership of a record, so it stays readable after the
// player is destroyed. The player's methods hold `mutex` around each access to the fields; a test
// that reads them while another thread may call the player must hold it too.
struct FakePlayerRecord {
  std::mutex mutex;
  std::vector<float> volumes;  // the last SetVolume
  // Counts each SetVolume, so a repeat of the same values, which leaves `volumes` looking
  // unchanged, still shows.
  int volumeCalls = 0;
  struct Loop {
    bool loop;
    int64_t start, end;
  };
  // Unlike `volumes` this keeps the whole history: SetLoop appends its arguments in call order.
  std::vector<Loop> loops;
  // Stays -1 until the first SeekPosition, which tells a seek to 0 from no seek.
  int64_t seek = -1;
  int plays = 0, stops = 0;
  bool playing = false;
  // Playing does not advance this: it starts at 0 and SeekPosition sets it.
  int64_t position = 0;
};

// `mutex` guards only `records`. Streams and players read the description without a lock at each
// call, so a change reaches players that already exist and must not race with them.
struct FakeSound {
  int64_t totalLength = 1000;
  bool hasLoopStart = false, hasLoopEnd = false;
  int64_t loopStart = 0, loopEnd = 0;
  uint32_t frequency = 44100, channels = 2, bits = 16;
  std::mutex mutex;
  std::vector<std::shared_ptr<FakePlayerRecord>> records;  // the first is the original's

  std::shared_ptr<FakePlayerRecord> NewRecord() {
    auto record = std::make_shared<FakePlayerRecord>();
    std::lock_guard<std::mutex> hold(mutex);
    records.push_back(record);
    return record;
  }
  // Needs at least one player made from this sound, since back() on an empty vector is undefined.
  // After a clone this is the clone's record.
  std::shared_ptr<FakePlayerRecord> Last() {
    std::lock_guard<std::mutex> hold(mutex);
    return records.back();
  }
};

class FakeAudioStream : public MovenaGL::MGLAudioInputStream {
 public:
  explicit FakeAudioStream(std::shared_ptr<FakeSound> sound) : sound_(std::move(sound)) {}
  int32_t GetAudioFormat(MovenaGL::MGLSoundFormat &format) override {
    format = {0, sound_->frequency, sound_->channels, sound_->bits};
    return 0;
  }
  int32_t GetAudioOptinalInfo(MovenaGL::MGLMediaOptionalInfo &info) override {
    // Either flag can be set alone. The positions are copied even when their flag is clear, so
    // only the flags tell whether a loop point exists.
    info.m_nFlags = (sound_->hasLoopStart ? MovenaGL::MGLMediaOptionalInfo::flagLoopStart : 0) |
                    (sound_->hasLoopEnd ? MovenaGL::MGLMediaOptionalInfo::flagLoopEnd : 0);
    info.m_nLoopStart = sound_->loopStart;
    info.m_nLoopEnd = sound_->loopEnd;
    return 0;
  }
  int64_t GetAudioLength() override { return sound_->totalLength; }
  uint64_t ReadAudio(void *, uint64_t, uint64_t *) override { return 0; }
  int32_t SeekAudio(uint64_t) override { return 0; }

 private:
  std::shared_ptr<FakeSound> sound_;
};

class FakeSoundPlayer : public MovenaGL::MGLAudioPlayerInterface {
 public:
  // Takes the other two members from `sound_`, because the parameter is empty after the move.
  // NewRecord runs here, so a clone adds a record just as the original does.
  explicit FakeSoundPlayer(std::shared_ptr<FakeSound> sound)
      : sound_(std::move(sound)), record_(sound_->NewRecord()), stream_(sound_) {}

  // A handle around a new fake, as a skin would hold it.
  static std::unique_ptr<MovenaGL::MGLAudioPlayer> NewHandle(const std::shared_ptr<FakeSound> &sound) {
    auto handle = std::make_unique<MovenaGL::MGLAudioPlayer>();
    handle->SetInnerPlayer(new FakeSoundPlayer(sound), true);
    return handle;
  }

  MovenaGL::MGLError Open(const wchar_t *, int64_t, SSystem::SEnvironmentInterface *) override { return 1; }
  MovenaGL::MGLError Create(SSystem::SFileInterface *, bool, int64_t) override { return 1; }
  // The clone starts with a blank record: volumes, loops, position and playing state are not
  // carried over.
  MovenaGL::MGLAudioPlayerInterface *ClonePlayer() override { return new FakeSoundPlayer(sound_); }
  MovenaGL::MGLError Close() override { return 0; }
  MovenaGL::MGLError Play(uint64_t) override {
    std::lock_guard<std::mutex> hold(record_->mutex);
    ++record_->plays;
    record_->playing = true;
    return 0;
  }
  MovenaGL::MGLError Stop() override {
    std::lock_guard<std::mutex> hold(record_->mutex);
    ++record_->stops;
    record_->playing = false;
    return 0;
  }
  MovenaGL::MGLError SetLoop(bool loop, int64_t start, int64_t end) override {
    std::lock_guard<std::mutex> hold(record_->mutex);
    record_->loops.push_back({loop, start, end});
    return 0;
  }
  // Pause and Restart leave no trace in the record, and IsPlaying keeps its answer across both.
  MovenaGL::MGLError Pause() override { return 0; }
  MovenaGL::MGLError Restart() override { return 0; }
  MovenaGL::MGLError GetVolume(float *, uint32_t) override { return 0; }
  MovenaGL::MGLError SetVolume(const float *volumes, uint32_t count) override {
    std::lock_guard<std::mutex> hold(record_->mutex);
    record_->volumes.assign(volumes, volumes + count);
    ++record_->volumeCalls;
    return 0;
  }
  bool IsPlaying() override {
    std::lock_guard<std::mutex> hold(record_->mutex);
    return record_->playing;
  }
  bool IsPaused() override { return false; }
  uint32_t GetSampleFrequency() override { return sound_->frequency; }
  int64_t GetTotalLength() override { return sound_->totalLength; }
  int64_t GetPosition() override {
    std::lock_guard<std::mutex> hold(record_->mutex);
    return record_->position;
  }
  void SeekPosition(int64_t position) override {
    std::lock_guard<std::mutex> hold(record_->mutex);
    record_->seek = position;
    record_->position = position;
  }
  // The stream is a member, so the pointer is good only while the player lives and
  // ReleaseAudioStream has nothing to free.
  MovenaGL::MGLAudioInputStream *GetAudioStream() override { return &stream_; }
  void ReleaseAudioStream(MovenaGL::MGLAudioInputStream *) override {}
  void SetSharableMutex(SSystem::SSharableMutex *) override {}

  const std::shared_ptr<FakePlayerRecord> &Record() const { return record_; }

 private:
  // Must stay declared before the other two members, whose initializers use it.
  std::shared_ptr<FakeSound> sound_;
  std::shared_ptr<FakePlayerRecord> record_;
  FakeAudioStream stream_;
};

}  // namespace scriptobjects_test
