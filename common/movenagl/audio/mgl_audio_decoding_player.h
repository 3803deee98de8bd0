// The inner player of every audio player handle: it opens a sound through the decoder
// factory and either decodes it whole into memory and hands it to the platform sound player
// as one static buffer, or streams it block by block while the platform player pulls.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/movenagl/audio/mgl_audio_decoder_interface.h"
#include "common/movenagl/audio/mgl_audio_player_interface.h"
#include "common/movenagl/audio/mgl_audio_streams.h"
#include "common/movenagl/audio/mgl_sound_player.h"
#include "system/file/s_memory_reference_file.h"
#include "system/object/s_smart_reference.h"
#include "system/thread/s_critical_section.h"

namespace MovenaGL {

class MGLAudioDecodingPlayer : public MGLAudioPlayerInterface,
                               public MGLAudioBufferReader,
                               public MGLAudioInputStream,
                               public MGLSoundPlayerListener {
  BSL_DECLARE_RUNTIME_CLASS(MGLAudioDecodingPlayer)

 public:
  enum SourceKind : int64_t { kSourceNone = 0, kSourceStatic = 1, kSourceMemoryStream = 3, kSourceFileStream = 4 };
  static constexpr uint64_t kStaticThreshold = 0x400000;
  // Mode 1 decodes whole only up to this many bytes of PCM; a longer sound streams.
  static constexpr uint64_t kStaticLimit = uint64_t{256} << 20;

  MGLAudioDecodingPlayer();
  ~MGLAudioDecodingPlayer() override;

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
  uint32_t GetSampleFrequency() override { return format_.frequency; }
  int64_t GetTotalLength() override { return static_cast<int64_t>(total_); }
  int64_t GetPosition() override;
  void SeekPosition(int64_t position) override;
  MGLAudioInputStream *GetAudioStream() override { return this; }
  void ReleaseAudioStream(MGLAudioInputStream *) override {}
  void SetSharableMutex(SSystem::SSharableMutex *mutex) override { mutex_ = mutex; }

  virtual MGLError PrepareSoundPlayer();

  int32_t GetBufferFormat(MGLSoundFormat &format) override;
  uint64_t GetBufferLength() override;
  uint64_t ReadBuffer(void *destination, uint64_t offset, uint64_t count) override;
  bool SetBufferListener(MGLAudioBufferListener *listener) override;

  int32_t GetAudioFormat(MGLSoundFormat &format) override { return GetBufferFormat(format); }
  int32_t GetAudioOptinalInfo(MGLMediaOptionalInfo &info) override;
  int64_t GetAudioLength() override { return GetTotalLength(); }
  uint64_t ReadAudio(void *destination, uint64_t samples, uint64_t *remainder = nullptr) override;
  int32_t SeekAudio(uint64_t sample) override;

  void OnStreamRequest(MGLSoundPlayerInterface *player) override;

  int64_t GetSourceKind() const { return kind_; }
  MGLSoundPlayer &GetSoundPlayer() { return soundPlayer_; }
  // PCM decoded but not yet handed out (streamed sources).
  uint64_t GetBufferedBytes() const { return pcm_.size() - pcmOffset_; }

 private:
  using SharedBytes = std::shared_ptr<std::vector<uint8_t>>;

  MGLError PrepareDecoding(int64_t mode);
  // Kind 3 and 4 clones: the same source, a decoder of its own.
  MGLError OpenSharedStream(const MGLAudioDecodingPlayer &source);
  uint32_t BitsPerFrame() const { return format_.channels * format_.bitsPerSample; }
  bool IsStatic() const { return kind_ == kSourceStatic; }
  void EmptyBuffer() {
    pcm_.clear();
    pcmOffset_ = 0;
  }
  // Sends unsent PCM to the sound player; true when all of it was taken.
  bool SendBuffered(MGLSoundPlayerInterface *player);
  void JumpToLoopStart();
  void View(const uint8_t *data, uint64_t length);

  int64_t kind_ = kSourceNone;
  SSystem::SSmartReference<SSystem::SFileInterface> fileReference_;
  SSystem::SFileInterface *streamFile_ = nullptr;  // the file a kind-4 decoder reads
  std::unique_ptr<MGLAudioDecoderInterface> decoder_;
  uint64_t decoded_ = 0;
  MGLSoundFormat format_{};
  MGLAudioOptionalInfo info_;
  uint64_t total_ = 0;
  SSystem::SCriticalSection lock_;
  std::vector<uint8_t> pcm_;  // the current decoded block while streaming
  uint64_t pcmOffset_ = 0;
  SharedBytes fileData_;   // a file read into memory whole (kind 3), shared with clones
  SharedBytes staticPcm_;  // the whole sound (kind 1), shared with clones
  SSystem::SMemoryReferenceFile memoryFile_;
  // What the memory file views: the file data while a decoder reads it, the static PCM after.
  const uint8_t *viewData_ = nullptr;
  uint64_t viewLength_ = 0;
  uint64_t streamStart_ = 0;  // the kind-4 file's position at Create
  uint64_t threshold_ = kStaticThreshold;
  MGLAudioBufferListener *bufferListener_ = nullptr;
  SSystem::SSharableMutex *mutex_;
  MGLSoundPlayer soundPlayer_;
  float volumes_[16];
  bool prepared_ = false;
  bool playing_ = false;
  bool paused_ = false;
  bool looping_ = false;
  int64_t currentOffset_ = 0;
  int64_t previousOffset_ = 0;
  int64_t written_ = 0;
  int64_t loopStart_ = 0;
  int64_t loopEnd_ = 0;
};

}  // namespace MovenaGL
