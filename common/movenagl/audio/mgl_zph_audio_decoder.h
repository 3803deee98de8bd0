// Decoder of the engine's ZPH sound files, a thin layer over the sound-file reader: seeks are
// made at the next block, and the sound ends when the reader wraps to its first frame.
#pragma once

#include <cstdint>

#include "common/movenagl/audio/mgl_audio_decoder_interface.h"
#include "common/movenagl/audio/mgl_sound_file_player.h"

namespace MovenaGL {

class MGLZPHAudioDecoder : public MGLAudioDecoderInterface {
  BSL_DECLARE_RUNTIME_CLASS(MGLZPHAudioDecoder)

 public:
  MGLZPHAudioDecoder() = default;
  ~MGLZPHAudioDecoder() override = default;

  bool IsLoadableFileExtension(const wchar_t *extension) override;
  MGLAudioDecoderInterface *NewDecoder() override;
  int32_t Create(SSystem::SFileInterface *file, bool ownsFile) override;
  int32_t Close() override;
  int32_t GetFormat(MGLSoundFormat &format) override;
  int32_t GetOptinalInfo(MGLAudioOptionalInfo &info) override;
  uint64_t GetTotalLength() override;
  int32_t SeekPosition(uint64_t sample) override;
  uint64_t DecodeNext() override;
  uint64_t ReadDecodedBuffer(void *destination, uint64_t count, uint64_t offset) override;

  OLBIN::MGLSoundFilePlayer &GetSoundFilePlayer() { return player_; }

 private:
  OLBIN::MGLSoundFilePlayer player_;
  OLBIN::MGLSoundFilePlayer::Block block_;
  bool seekPending_ = true;
  uint32_t blockOffset_ = 0;
  uint64_t seekTarget_ = 0;
};

}  // namespace MovenaGL
