// A platform sound output for tests: it takes every buffer, plays nothing and reports the
// play state it was last given and every channel at half volume, so real decoding players
// open, play and stop without a device.
#pragma once

#include <cstdint>

#include "common/movenagl/audio/mgl_audio_decoder_interface.h"
#include "common/movenagl/audio/mgl_audio_lock.h"
#include "common/movenagl/audio/mgl_sound_player.h"

namespace scriptobjects_test {

class SilentSoundOutput : public MovenaGL::MGLSoundPlayerInterface {
 public:
  MovenaGL::MGLError Open(const MovenaGL::MGLSoundFormat &) override { return 0; }
  MovenaGL::MGLError Close() override { return 0; }
  MovenaGL::MGLError WriteStatic(const void *, uint64_t) override { return 0; }
  MovenaGL::MGLError PrepareStream(uint64_t) override { return 0; }
  uint64_t Write(const void *, uint64_t size) override { return size; }
  MovenaGL::MGLError Play(uint32_t) override {
    playing_ = true;
    return 0;
  }
  MovenaGL::MGLError Stop() override {
    playing_ = false;
    return 0;
  }
  MovenaGL::MGLError Pause() override { return 0; }
  MovenaGL::MGLError Restart() override { return 0; }
  MovenaGL::MGLError GetVolume(float *volumes, uint32_t count) override {
    for (uint32_t i = 0; i < count; ++i) volumes[i] = 0.5f;
    return 0;
  }
  MovenaGL::MGLError SetVolume(const float *, uint32_t) override { return 0; }
  bool IsPlaying() override { return playing_; }
  bool IsPaused() override { return false; }
  int64_t GetPlayingPosition() override { return 0; }
  MovenaGL::MGLError SeekPosition(uint64_t) override { return 0; }
  MovenaGL::MGLSoundPlayerListener *SetListener(MovenaGL::MGLSoundPlayerListener *listener) override {
    MovenaGL::MGLSoundPlayerListener *previous = listener_;
    listener_ = listener;
    return previous;
  }

  static MovenaGL::MGLSoundPlayerInterface *Make(void *) { return new SilentSoundOutput; }

 private:
  bool playing_ = false;
  MovenaGL::MGLSoundPlayerListener *listener_ = nullptr;
};

// For one test's span: the standard decoders and the silent output installed.
struct SilentAudio {
  SilentAudio() {
    MovenaGL::CreateAudioLock();
    MovenaGL::MGLAudioDecoderInterface::RegisterStandardDecoders();
    MovenaGL::MGLSoundPlayer::SetPlatformFactory(&SilentSoundOutput::Make, nullptr);
  }
  ~SilentAudio() {
    MovenaGL::MGLSoundPlayer::SetPlatformFactory(nullptr, nullptr);
    MovenaGL::MGLAudioDecoderInterface::ReleaseStandardDecoders();
  }
};

}  // namespace scriptobjects_test
