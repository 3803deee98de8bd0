// Audio for the sound tests: audio player handles over an inner player that opens only the
// files a test lists and records what it is asked, so that a test can end a sound by hand.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/movenagl/audio/mgl_audio_lock.h"
#include "common/movenagl/audio/mgl_audio_player.h"
#include "common/movenagl/audio/mgl_audio_player_interface.h"
#include "system/file/s_memory_reference_file.h"

namespace scenario_test {

struct AudioLedger;

class RecordingPlayer : public MovenaGL::MGLAudioPlayerInterface {
 public:
  explicit RecordingPlayer(AudioLedger *ledger);
  ~RecordingPlayer() override;

  MovenaGL::MGLError Open(const wchar_t *path, int64_t, SSystem::SEnvironmentInterface *) override;
  MovenaGL::MGLError Create(SSystem::SFileInterface *, bool, int64_t) override { return 1; }
  MovenaGL::MGLAudioPlayerInterface *ClonePlayer() override { return nullptr; }
  MovenaGL::MGLError Close() override { return 0; }
  MovenaGL::MGLError Play(uint64_t) override {
    playing = opened;
    ++plays;
    return opened ? 0 : 1;
  }
  MovenaGL::MGLError Stop() override {
    playing = false;
    ++stops;
    return 0;
  }
  MovenaGL::MGLError SetLoop(bool loop, int64_t, int64_t) override {
    loops.push_back(loop);
    return 0;
  }
  MovenaGL::MGLError Pause() override { return 0; }
  MovenaGL::MGLError Restart() override { return 0; }
  MovenaGL::MGLError GetVolume(float *, uint32_t) override { return 0; }
  MovenaGL::MGLError SetVolume(const float *v, uint32_t count) override {
    volumes.assign(v, v + count);
    return 0;
  }
  bool IsPlaying() override { return playing; }
  bool IsPaused() override { return false; }
  uint32_t GetSampleFrequency() override { return 44100; }
  int64_t GetTotalLength() override { return 100000; }
  int64_t GetPosition() override { return position; }
  void SeekPosition(int64_t to) override { position = to; }
  MovenaGL::MGLAudioInputStream *GetAudioStream() override { return nullptr; }
  void ReleaseAudioStream(MovenaGL::MGLAudioInputStream *) override {}
  void SetSharableMutex(SSystem::SSharableMutex *) override {}

  std::wstring path;
  bool opened = false;
  bool playing = false;
  int plays = 0;
  int stops = 0;
  int64_t position = 0;
  std::vector<bool> loops;
  std::vector<float> volumes;

 private:
  AudioLedger *ledger_;
};

// The audio lock the engine's start makes: the audio service thread that advances fades walks
// the playing players under it. Made once for the process, as the engine keeps it.
inline void EnsureAudioLock() {
  if (MovenaGL::AudioLock == nullptr) MovenaGL::CreateAudioLock();
}

struct AudioLedger {
  AudioLedger() { EnsureAudioLock(); }
  // What a destroyed player was last told.
  struct Ended {
    std::wstring path;
    int stops;
    std::vector<float> volumes;
  };
  std::set<std::wstring> sounds;               // the files that open
  std::map<std::wstring, std::string> lists;   // play-list files by path
  std::vector<std::wstring> opened;            // every sound path asked for
  std::vector<std::wstring> listsOpened;
  std::vector<RecordingPlayer *> live;
  std::vector<Ended> ended;

  MovenaGL::MGLAudioPlayer *NewPlayer() {
    auto *handle = new MovenaGL::MGLAudioPlayer;
    handle->SetInnerPlayer(new RecordingPlayer(this), true);
    return handle;
  }
  SSystem::SFileInterface *OpenList(const wchar_t *path) {
    listsOpened.emplace_back(path);
    auto it = lists.find(path);
    return it == lists.end() ? nullptr : new SSystem::SMemoryReferenceFile(it->second.data(), it->second.size());
  }
  // The live player of that path made last, or null.
  RecordingPlayer *Last(const std::wstring &path) {
    for (auto it = live.rbegin(); it != live.rend(); ++it) {
      if ((*it)->path == path) return *it;
    }
    return nullptr;
  }
  static RecordingPlayer *Inner(MovenaGL::MGLAudioPlayer *handle) {
    return handle != nullptr ? static_cast<RecordingPlayer *>(handle->GetInnerPlayer()) : nullptr;
  }
};

inline RecordingPlayer::RecordingPlayer(AudioLedger *ledger) : ledger_(ledger) { ledger_->live.push_back(this); }

inline RecordingPlayer::~RecordingPlayer() {
  ledger_->ended.push_back({path, stops, volumes});
  for (auto it = ledger_->live.begin(); it != ledger_->live.end(); ++it) {
    if (*it == this) {
      ledger_->live.erase(it);
      break;
    }
  }
}

inline MovenaGL::MGLError RecordingPlayer::Open(const wchar_t *name, int64_t, SSystem::SEnvironmentInterface *) {
  path = name != nullptr ? name : L"";
  ledger_->opened.push_back(path);
  opened = ledger_->sounds.count(path) != 0;
  return opened ? 0 : 1;
}

}  // namespace scenario_test
