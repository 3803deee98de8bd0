// A platform sound output for the sound tests: it keeps what it is given instead of playing
// it. A streamed output runs a feeder thread of its own that raises a set number of stream
// events, each with no lock held, and records every byte written and the thread that wrote
// it. Installed as the platform factory for one test's span.
#pragma once

#include <SDL3/SDL_timer.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "common/movenagl/audio/mgl_sound_player.h"

namespace CalmethBindingsTest {

class FakeSoundOutput : public MovenaGL::MGLSoundPlayerInterface {
 public:
  ~FakeSoundOutput() override { Halt(); }

  MovenaGL::MGLError Open(const MovenaGL::MGLSoundFormat &format) override {
    std::lock_guard<std::mutex> hold(mutex_);
    format_ = format;
    open_ = true;
    return 0;
  }
  MovenaGL::MGLError Close() override {
    Halt();
    std::lock_guard<std::mutex> hold(mutex_);
    open_ = false;
    return 0;
  }
  MovenaGL::MGLError WriteStatic(const void *data, uint64_t size) override {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!open_) return 1;
    const auto *bytes = static_cast<const uint8_t *>(data);
    static_.assign(bytes, bytes + size);
    streamed_ = false;
    return 0;
  }
  MovenaGL::MGLError PrepareStream(uint64_t) override {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!open_) return 1;
    streamed_ = true;
    return 0;
  }
  uint64_t Write(const void *data, uint64_t size) override {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!streamed_) return 0;
    const auto *bytes = static_cast<const uint8_t *>(data);
    played_.insert(played_.end(), bytes, bytes + size);
    if (std::this_thread::get_id() != feederId_) writesOffFeeder_.fetch_add(1);
    return size;
  }
  MovenaGL::MGLError Play(uint32_t flags) override {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!open_ || flags > 1 || (streamed_ && flags != 0)) return 1;
    playing_ = true;
    playFlags_ = flags;
    if (streamed_ && !feeder_.joinable()) {
      stop_ = false;
      feeder_ = std::thread([this] { Feed(); });
    }
    return 0;
  }
  MovenaGL::MGLError Stop() override {
    Halt();
    return 0;
  }
  MovenaGL::MGLError Pause() override { return open_ ? 0 : 1; }
  MovenaGL::MGLError Restart() override { return open_ ? 0 : 1; }
  MovenaGL::MGLError GetVolume(float *volumes, uint32_t count) override {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!open_ || volumes == nullptr || count == 0) return 1;
    for (uint32_t i = 0; i < count; ++i) volumes[i] = i < 2 ? volumes_[i] : 1.0f;
    return 0;
  }
  MovenaGL::MGLError SetVolume(const float *volumes, uint32_t count) override {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!open_ || volumes == nullptr || count == 0) return 1;
    volumes_[0] = volumes[0];
    volumes_[1] = count > 1 ? volumes[1] : volumes[0];
    volumeLog_.push_back({SDL_GetTicks(), {volumes, volumes + count}});
    return 0;
  }
  bool IsPlaying() override {
    std::lock_guard<std::mutex> hold(mutex_);
    return playing_;
  }
  bool IsPaused() override { return false; }
  int64_t GetPlayingPosition() override { return 0; }
  MovenaGL::MGLError SeekPosition(uint64_t) override { return 1; }
  MovenaGL::MGLSoundPlayerListener *SetListener(MovenaGL::MGLSoundPlayerListener *listener) override {
    std::unique_lock<std::mutex> hold(mutex_);
    // An event in progress returns first, unless it is the one asking.
    if (std::this_thread::get_id() != feederId_) changed_.wait(hold, [this] { return !inEvent_; });
    MovenaGL::MGLSoundPlayerListener *previous = listener_;
    listener_ = listener;
    return previous;
  }

  // The stream events the feeder raises once playing.
  void SetEventCount(int n) { eventsWanted_ = n; }
  // Waits (bounded by a deadline) until the feeder has raised every event.
  bool WaitForEvents() {
    std::unique_lock<std::mutex> hold(mutex_);
    return changed_.wait_for(hold, std::chrono::seconds(20), [this] { return events_ >= eventsWanted_; });
  }
  std::vector<uint8_t> Played() {
    std::lock_guard<std::mutex> hold(mutex_);
    return played_;
  }
  std::vector<uint8_t> Static() {
    std::lock_guard<std::mutex> hold(mutex_);
    return static_;
  }
  MovenaGL::MGLSoundFormat Format() {
    std::lock_guard<std::mutex> hold(mutex_);
    return format_;
  }
  int Events() {
    std::lock_guard<std::mutex> hold(mutex_);
    return events_;
  }
  // Every SetVolume with the clock's milliseconds.
  struct Applied {
    uint64_t ms;
    std::vector<float> volumes;
  };
  std::vector<Applied> VolumeLog() {
    std::lock_guard<std::mutex> hold(mutex_);
    return volumeLog_;
  }
  int WritesOffFeeder() const { return writesOffFeeder_.load(); }
  // The flags of the last Play that started the output; -1 before one.
  int64_t PlayFlags() {
    std::lock_guard<std::mutex> hold(mutex_);
    return playFlags_;
  }

  // The outputs the factory made, newest last (freed ones too: a test asks only for live ones);
  // the test's span owns none of them.
  static MovenaGL::MGLSoundPlayerInterface *Make(void *) {
    auto *made = new FakeSoundOutput();
    std::lock_guard<std::mutex> hold(MadeLock());
    Made().push_back(made);
    return made;
  }
  static FakeSoundOutput *Last() {
    std::lock_guard<std::mutex> hold(MadeLock());
    return Made().empty() ? nullptr : Made().back();
  }
  static FakeSoundOutput *At(size_t i) {
    std::lock_guard<std::mutex> hold(MadeLock());
    return i < Made().size() ? Made()[i] : nullptr;
  }
  static void ForgetMade() {
    std::lock_guard<std::mutex> hold(MadeLock());
    Made().clear();
  }

 private:
  static std::vector<FakeSoundOutput *> &Made() {
    static std::vector<FakeSoundOutput *> made;
    return made;
  }
  static std::mutex &MadeLock() {
    static std::mutex lock;
    return lock;
  }

  void Feed() {
    std::unique_lock<std::mutex> hold(mutex_);
    feederId_ = std::this_thread::get_id();
    while (!stop_ && events_ < eventsWanted_) {
      MovenaGL::MGLSoundPlayerListener *listener = listener_;
      if (listener == nullptr) break;
      inEvent_ = true;
      hold.unlock();
      listener->OnStreamRequest(this);
      hold.lock();
      inEvent_ = false;
      ++events_;
      changed_.notify_all();
    }
    changed_.notify_all();
  }
  void Halt() {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      stop_ = true;
      playing_ = false;
    }
    if (feeder_.joinable()) feeder_.join();
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::thread feeder_;
  std::thread::id feederId_;
  MovenaGL::MGLSoundPlayerListener *listener_ = nullptr;
  MovenaGL::MGLSoundFormat format_{};
  bool open_ = false, streamed_ = false, playing_ = false, stop_ = false, inEvent_ = false;
  int events_ = 0;
  int eventsWanted_ = 3;
  int64_t playFlags_ = -1;
  float volumes_[2] = {1.0f, 1.0f};
  std::vector<uint8_t> static_, played_;
  std::vector<Applied> volumeLog_;
  std::atomic<int> writesOffFeeder_{0};
};

// For one test's span: the fake installed as the platform's sound output.
struct FakeSoundPlatform {
  FakeSoundPlatform() { MovenaGL::MGLSoundPlayer::SetPlatformFactory(&FakeSoundOutput::Make, nullptr); }
  ~FakeSoundPlatform() {
    MovenaGL::MGLSoundPlayer::SetPlatformFactory(nullptr, nullptr);
    FakeSoundOutput::ForgetMade();
  }
};

}  // namespace CalmethBindingsTest
