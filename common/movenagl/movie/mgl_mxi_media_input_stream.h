// Pull access to an MXI movie: its sound as an audio input stream (the PCM decoded while
// frames are read ahead, read in whole sample frames) and its pictures as a video input
// stream (the current picture copied out, then the next one decoded). No clock, no thread:
// the caller decides when to read.
#pragma once

#include <cstdint>

#include "common/movenagl/audio/mgl_audio_streams.h"
#include "common/movenagl/movie/mgl_movie_file_player.h"
#include "system/file/s_queue_buffer.h"

namespace MovenaGL {

class MGLMXIMediaInputStream : public MGLAudioInputStream,
                               public MGLVideoInputStream,
                               public OLBIN::MGLMovieFilePlayer {
  BSL_DECLARE_RUNTIME_CLASS(MGLMXIMediaInputStream)

 public:
  MGLMXIMediaInputStream() = default;
  ~MGLMXIMediaInputStream() override;

  // 0 success, 1 failure.
  int32_t Open(SSystem::SFileInterface *file, bool ownsFile);
  void Close();

  int32_t GetAudioFormat(MGLSoundFormat &format) override;
  int32_t GetAudioOptinalInfo(MGLMediaOptionalInfo &info) override;
  int64_t GetAudioLength() override;
  uint64_t ReadAudio(void *destination, uint64_t samples, uint64_t *remainder = nullptr) override;
  int32_t SeekAudio(uint64_t) override { return 1; }

  int32_t GetImageFormat(MGLImageBufferInfo &info) override;
  int32_t GetVideoOptinalInfo(MGLMediaOptionalInfo &info) override;
  int64_t GetVideoLength() override { return static_cast<int64_t>(GetFrameCount()); }
  int64_t GetVideoDuration() override { return static_cast<int64_t>(GetTotalTime()); }
  int32_t ReadFrame(const MGLImageBufferInfo &info, void *pixels) override;
  int32_t SeekFrame(int64_t frame) override;

  bool OpenSoundOutput(uint32_t channels, uint32_t samplesPerSecond, uint32_t bitsPerSample) override;
  void CloseSoundOutput() override { queue_.ReleaseBlocks(); }
  void WriteSoundData(const void *data, uint64_t bytes) override { queue_.Write(data, bytes); }

  // Bytes of PCM decoded and not yet read.
  uint64_t GetQueuedBytes() { return queue_.GetLength(); }

 private:
  bool audio_ = false;
  MGLSoundFormat format_{};
  SSystem::SQueueBuffer queue_;
};

}  // namespace MovenaGL
