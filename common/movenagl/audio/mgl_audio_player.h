// The handle through which the engine plays a sound: it owns an inner player and forwards
// playback to it, and adds channel volumes combined with 32 process-wide volume lines, timed
// volume fades advanced by one shared service thread, and the list of playing handles that
// the service thread and the line refresh walk.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "common/movenagl/audio/mgl_audio_player_interface.h"
#include "system/thread/s_critical_section.h"

namespace MovenaGL {

class MGLAudioPlayer : public MGLAudioPlayerInterface {
  BSL_DECLARE_RUNTIME_CLASS(MGLAudioPlayer)

 public:
  enum VolumeLine : uint32_t {
    lineTotal = 0,
    lineTotal2nd = 1,
    lineComposition = 2,
    lineSystem = 3,
    lineMusic = 4,
    lineSound = 5,
    lineVoice = 6,
    lineUserFirst = 7,
    lineCount = 32,
  };
  static constexpr uint32_t kServicePassMs = 30;
  static constexpr uint32_t kMaxAppliedChannels = 16;

  MGLAudioPlayer();
  ~MGLAudioPlayer() override;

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

  // Installs an inner player (a movie player, for the media player handle); owned when asked.
  void SetInnerPlayer(MGLAudioPlayerInterface *inner, bool owns);
  MGLAudioPlayerInterface *GetInnerPlayer() const { return inner_; }

  void LinkPlaying();
  // Takes the handle out of the playing list; a fade in progress stays for the next Play.
  void UnlinkPlaying();
  uint32_t GetVolumeLineMask();
  void SetVolumeLineMask(uint32_t mask);
  void ClearAllVolumeLines();
  void SetVolumeLine(uint32_t line);
  void ResetVolumeLine(uint32_t line);
  static void SetLineVolume(uint32_t line, float gain);
  static float GetLineVolume(uint32_t line);

  void BeginFadeVolume(const float *volumes, uint32_t count, uint32_t durationMs);
  void FlushFadeVolume();
  void CancelFadeVolume();
  bool IsVolumeFading() const { return fadeDuration_.load() != 0; }
  static void RefreshAllVolumes();

  // One pass of the service thread over the playing handles: every fade advances by the
  // milliseconds given. True while a fade goes on. The thread calls it every kServicePassMs
  // with the time its clock saw pass; tests call it to drive fades without waiting.
  static bool ServicePass(uint32_t elapsedMs);
  // Whether the service thread runs (tests watch it end).
  static bool IsServiceThreadRunning();
  // Asks the service thread to end after its pass and waits for it, at most timeoutMs by the
  // clock; no new thread starts until AllowServiceThread. The engine's end calls it before it
  // deletes the audio lock, which the thread would otherwise still hold or skip.
  static bool StopServiceThread(uint32_t timeoutMs);
  static void AllowServiceThread();

 private:
  static void ServiceThread(void *);
  // Under the audio lock.
  static void StartServiceLocked();
  void Unlink();
  void ApplyVolume();
  bool IsListedLocked() const;
  void ClearFadeLocked();

  MGLAudioPlayerInterface *inner_ = nullptr;
  bool ownsInner_ = false;
  uint32_t lineMask_ = 3;
  std::vector<float> volumes_;
  MGLAudioPlayer *previous_ = nullptr;
  MGLAudioPlayer *next_ = nullptr;
  std::vector<float> fadeStart_;
  std::vector<float> fadeTarget_;
  std::atomic<uint32_t> fadeDuration_{0};
  uint32_t fadeElapsed_ = 0;
  SSystem::SCriticalSection lock_;
};

}  // namespace MovenaGL
