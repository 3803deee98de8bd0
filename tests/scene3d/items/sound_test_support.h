// A sound resource for the item tests: an audio handle over an inner player that notes what it
// is told, whose clones note into the same ledger.
#pragma once

#include <memory>
#include <vector>

#include "common/movenagl/audio/mgl_audio_lock.h"
#include "common/movenagl/audio/mgl_audio_player.h"
#include "common/movenagl/audio/mgl_audio_player_interface.h"

namespace sound_test {

struct Ledger {
  int clones = 0;
  int live = 0;
  int plays = 0;
  int stops = 0;
  std::vector<int64_t> seeks;
  std::vector<std::vector<float>> volumes;
};

class NotingPlayer : public MovenaGL::MGLAudioPlayerInterface {
 public:
  explicit NotingPlayer(Ledger *ledger) : ledger_(ledger) { ++ledger_->live; }
  ~NotingPlayer() override { --ledger_->live; }
  bool playing = false;
  MovenaGL::MGLError Open(const wchar_t *, int64_t, SSystem::SEnvironmentInterface *) override { return 0; }
  MovenaGL::MGLError Create(SSystem::SFileInterface *, bool, int64_t) override { return 0; }
  MovenaGL::MGLAudioPlayerInterface *ClonePlayer() override {
    ++ledger_->clones;
    return new NotingPlayer(ledger_);
  }
  MovenaGL::MGLError Close() override { return 0; }
  MovenaGL::MGLError Play(uint64_t) override {
    ++ledger_->plays;
    playing = true;
    return 0;
  }
  MovenaGL::MGLError Stop() override {
    if (playing) ++ledger_->stops;
    playing = false;
    return 0;
  }
  MovenaGL::MGLError SetLoop(bool, int64_t, int64_t) override { return 0; }
  MovenaGL::MGLError Pause() override { return 0; }
  MovenaGL::MGLError Restart() override { return 0; }
  MovenaGL::MGLError GetVolume(float *, uint32_t) override { return 0; }
  MovenaGL::MGLError SetVolume(const float *v, uint32_t count) override {
    ledger_->volumes.emplace_back(v, v + count);
    return 0;
  }
  bool IsPlaying() override { return playing; }
  bool IsPaused() override { return false; }
  uint32_t GetSampleFrequency() override { return 44100; }
  int64_t GetTotalLength() override { return 0; }
  int64_t GetPosition() override { return 0; }
  void SeekPosition(int64_t position) override { ledger_->seeks.push_back(position); }
  MovenaGL::MGLAudioInputStream *GetAudioStream() override { return nullptr; }
  void ReleaseAudioStream(MovenaGL::MGLAudioInputStream *) override {}
  void SetSharableMutex(SSystem::SSharableMutex *) override {}

 private:
  Ledger *ledger_;
};

// The handle the scene's audio assets are: an audio player over a noting inner player. Handles
// live under the audio lock the engine's start makes (the fade service thread walks them under
// it), made once for the process as the engine keeps it.
inline MovenaGL::MGLAudioPlayer *MakeSound(Ledger *ledger) {
  if (MovenaGL::AudioLock == nullptr) MovenaGL::CreateAudioLock();
  auto *handle = new MovenaGL::MGLAudioPlayer;
  handle->SetInnerPlayer(new NotingPlayer(ledger), true);
  return handle;
}

// The inner player of a handle, to end its sound.
inline NotingPlayer *Inner(MovenaGL::MGLAudioPlayerInterface *player) {
  auto *handle = player != nullptr ? BSLCast<MovenaGL::MGLAudioPlayer>(static_cast<BSLObject *>(player)) : nullptr;
  return handle != nullptr ? static_cast<NotingPlayer *>(handle->GetInnerPlayer()) : nullptr;
}

}  // namespace sound_test
