// The real-time player of MXI movies: the movie-file reader and decoder of its base, one
// decode thread that keeps the displayed frame in step with the millisecond clock, the
// movie's sound sent through an embedded sound player fed from a queue of PCM blocks, and the
// current picture drawn when asked or by itself into a window.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "common/movenagl/audio/mgl_sound_player.h"
#include "common/movenagl/image/mgl_image_types.h"
#include "common/movenagl/movie/mgl_media_player_interface.h"
#include "common/movenagl/movie/mgl_movie_file_player.h"
#include "system/file/s_byte_buffer.h"
#include "system/object/s_smart_reference.h"
#include "system/thread/s_critical_section.h"
#include "system/thread/s_procedure.h"
#include "system/thread/s_signal_event.h"
#include "system/thread/s_thread.h"

namespace SSystem {
class SSharableMutex;
}

namespace MovenaGL {

class MGLMXIMediaInputStream;

class MGLMXIMediaPlayer : public MGLMediaPlayerInterface,
                          public OLBIN::MGLMovieFilePlayer,
                          public SSystem::SProcedure {
  BSL_DECLARE_RUNTIME_CLASS(MGLMXIMediaPlayer)

 public:
  enum State : int32_t { stateClosed = 0, stateStopped = 1, statePlaying = 2, statePaused = 3 };
  static constexpr uint32_t kOpenFileMode = 0x12;
  // How long the decode thread tries the synchronisation mutex before it looks at the stop
  // event again.
  static constexpr int64_t kMutexTryMs = 10;

  // The listener of the embedded sound player: the PCM blocks not yet taken by the sound
  // player, oldest first, under a lock of their own that is held only for queue work.
  class SoundStreamBuffer : public MGLSoundPlayerListener, public BSLObject {
    BSL_DECLARE_RUNTIME_CLASS(SoundStreamBuffer)

   public:
    ~SoundStreamBuffer() override { Clear(); }
    void OnStreamRequest(MGLSoundPlayerInterface *player) override;
    void Append(const void *data, uint64_t bytes);
    void Clear();
    // Writes queued blocks until the player takes no more; under the queue lock.
    void Pump(MGLSoundPlayerInterface *player);
    uint64_t GetQueuedBytes();
    // Bytes the sound player has taken since the player was made.
    uint64_t GetWrittenBytes() const { return written_.load(); }

   private:
    void PumpLocked(MGLSoundPlayerInterface *player);
    std::mutex lock_;
    std::vector<std::unique_ptr<SSystem::SByteBuffer>> blocks_;
    std::atomic<uint64_t> written_{0};
  };

  MGLMXIMediaPlayer();
  ~MGLMXIMediaPlayer() override;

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
  bool IsPaused() override { return state_.load() == statePaused; }
  uint32_t GetSampleFrequency() override { return 1000; }
  int64_t GetTotalLength() override { return static_cast<int64_t>(GetTotalTime()); }
  int64_t GetPosition() override;
  void SeekPosition(int64_t frame) override;
  MGLAudioInputStream *GetAudioStream() override;
  void ReleaseAudioStream(MGLAudioInputStream *) override {}
  void SetSharableMutex(SSystem::SSharableMutex *mutex) override { mutex_.store(mutex); }
  SSystem::SSharableMutex *GetSharableMutex() const { return mutex_.load(); }

  MGLError GetVideoSize(uint32_t &width, uint32_t &height) override;
  MGLError SetVideoView(MGLAbstractWindow *window, const MGLRect &destination, uint64_t viewFlags) override;
  MGLError DrawVideo(MGLPaintContextInterface *context, const MGLRect &destination, uint64_t paintFlags,
                     uint64_t parameter) override;
  MGLMediaPlayerFrameNotification *SetNotificationListener(MGLMediaPlayerFrameNotification *listener) override;
  MGLVideoInputStream *GetVideoStream() override;
  void ReleaseVideoStream(MGLVideoInputStream *) override {}

  bool OpenSoundOutput(uint32_t channels, uint32_t samplesPerSecond, uint32_t bitsPerSample) override;
  void CloseSoundOutput() override;
  void WriteSoundData(const void *data, uint64_t bytes) override;
  void StartSoundFeed() override;
  void StopSoundFeed() override;

  // The decode loop.
  void Execute() override;

  int32_t GetState() const { return state_.load(); }
  MGLSoundPlayer &GetSoundPlayer() { return soundPlayer_; }
  SoundStreamBuffer &GetSoundStreamBuffer() { return streamBuffer_; }

  // The frames the decode loop drops on its next pass to catch up: only bidirectional frames
  // already waiting (`pending`, -1 for a lossless movie, which never drops) are dropped.
  static uint64_t CatchUpDrops(uint64_t frameCount, uint64_t totalTime, uint64_t elapsedMs, uint64_t displayed,
                               int64_t pending);

 private:
  MGLError OpenFile(SSystem::SFileInterface *file, bool ownsFile);
  // Starts and stops of the decode thread, under threadControl_ (held by the caller), from any
  // thread but the decode thread itself. Start answers false when no thread could be started.
  bool StartDecodeThreadLocked();
  void StopDecodeThreadLocked();
  // Both lock threadControl_ for the call.
  void StopDecodeThread();
  // True on the decode thread: a listener calling back into its player, which cannot join the
  // thread it runs on (nor wait for a stop that joins it).
  bool OnDecodeThread() const { return SSystem::SThread::GetCurrentThread() == &thread_; }
  // A seek or a replay asked by a listener on the decode thread: the loop takes it up when the
  // listener has returned (its clock and sound feed start again at the displayed frame).
  // False when the loop is to end instead.
  bool TakeListenerRestart(uint64_t &base, uint64_t &drops);
  // Takes the synchronisation mutex in short tries; false when a stop was asked meanwhile.
  bool LockMutexUnlessStopped(SSystem::SSharableMutex *mutex);
  bool StopRequested() { return stopEvent_.GetState() > 0 || selfStop_.load(); }
  MGLMXIMediaInputStream *MakeInputStream();
  // The sound-player part of the loop: back to the loop start.
  void RestartLoop(uint64_t &base);

  // Duplicates of the movie (for clones and the input streams) are made from this handle of
  // our own, which the decode thread never reads: duplicating reads the handle's position,
  // and the movie's own handle is seeked by the decode thread. Under ReferenceLock.
  SSystem::SFileInterface *DuplicateSource();

  std::atomic<int32_t> state_{stateClosed};
  SSystem::SSmartReference<SSystem::SFileInterface> fileReference_;
  std::unique_ptr<SSystem::SFileInterface> duplicateSource_;
  MGLSoundPlayer soundPlayer_;
  SoundStreamBuffer streamBuffer_;
  SSystem::SCriticalSection lock_;
  // Held for every change of the playing state that starts or stops the decode thread (and
  // across the join), so that two threads never join it both; never taken on that thread.
  std::mutex threadControl_;
  // Set while a thread has been begun and not yet joined (read without the control lock).
  std::atomic<bool> threadRunning_{false};
  SSystem::SThread thread_;
  SSystem::SSignalEvent stopEvent_;
  // A stop and a restart asked on the decode thread itself (which no stop event may carry:
  // a stop from another thread must not be taken back).
  std::atomic<bool> selfStop_{false};
  std::atomic<bool> listenerRestart_{false};
  bool loop_ = false;
  int64_t loopStart_ = 0;
  int64_t loopEnd_ = -1;
  MGLMediaPlayerFrameNotification *listener_ = nullptr;
  MGLAbstractWindow *viewWindow_ = nullptr;
  MGLRect viewRect_{};
  uint64_t viewFlags_ = 0;
  std::unique_ptr<MGLMXIMediaInputStream> inputStream_;
  std::atomic<SSystem::SSharableMutex *> mutex_;
};

}  // namespace MovenaGL
