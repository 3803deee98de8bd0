// The movie player handle the engine keeps: it owns an MXI media player, forwards every
// operation to it, and joins the audio players' volume lines, fades and playing list through
// an embedded audio player whose inner player is that same movie player.
#pragma once

#include <cstdint>

#include "common/movenagl/audio/mgl_audio_player.h"
#include "common/movenagl/movie/mgl_media_player_interface.h"

namespace MovenaGL {

class MGLMXIMediaPlayer;

class MGLMediaPlayer : public MGLMediaPlayerInterface {
  BSL_DECLARE_RUNTIME_CLASS(MGLMediaPlayer)

 public:
  MGLMediaPlayer() = default;
  ~MGLMediaPlayer() override;
  MGLMediaPlayer(const MGLMediaPlayer &) = delete;
  MGLMediaPlayer &operator=(const MGLMediaPlayer &) = delete;

  MGLError Open(const wchar_t *path, int64_t mode, SSystem::SEnvironmentInterface *environment) override;
  MGLError Create(SSystem::SFileInterface *file, bool ownsFile, int64_t mode) override;
  MGLAudioPlayerInterface *ClonePlayer() override;
  MGLError Close() override;
  MGLError Play(uint64_t flags) override;
  MGLError Stop() override;
  MGLError SetLoop(bool loop, int64_t loopStart, int64_t loopEnd) override;
  MGLError Pause() override;
  MGLError Restart() override;
  MGLError GetVolume(float *volumes, uint32_t count) override;
  MGLError SetVolume(const float *volumes, uint32_t count) override;
  bool IsPlaying() override;
  bool IsPaused() override;
  uint32_t GetSampleFrequency() override;
  int64_t GetTotalLength() override;
  int64_t GetPosition() override;
  void SeekPosition(int64_t position) override;
  MGLAudioInputStream *GetAudioStream() override;
  void ReleaseAudioStream(MGLAudioInputStream *stream) override;
  void SetSharableMutex(SSystem::SSharableMutex *mutex) override;

  MGLError GetVideoSize(uint32_t &width, uint32_t &height) override;
  MGLError SetVideoView(MGLAbstractWindow *window, const MGLRect &destination, uint64_t viewFlags) override;
  MGLError DrawVideo(MGLPaintContextInterface *context, const MGLRect &destination, uint64_t paintFlags,
                     uint64_t parameter) override;
  MGLMediaPlayerFrameNotification *SetNotificationListener(MGLMediaPlayerFrameNotification *listener) override;
  MGLVideoInputStream *GetVideoStream() override;
  void ReleaseVideoStream(MGLVideoInputStream *stream) override;

  // The line whose gain applies besides lines 0 and 1 (taken modulo 32 at Play).
  void SetVolumeLine(uint32_t line) { volumeLine_ = line; }
  uint32_t GetVolumeLine() const { return volumeLine_; }
  MGLAudioPlayer &GetAudioPlayer() { return audio_; }
  MGLMXIMediaPlayer *GetInnerPlayer() const { return inner_; }

 private:
  MGLMXIMediaPlayer *inner_ = nullptr;
  bool ownsInner_ = false;
  MGLAudioPlayer audio_;
  uint32_t volumeLine_ = MGLAudioPlayer::lineComposition;
};

}  // namespace MovenaGL
