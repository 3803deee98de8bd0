// Decoder of RIFF WAVE files with linear PCM: it finds the "fmt " and "data" chunks and hands
// the data out in blocks of up to 16 KiB.
#pragma once

#include <cstdint>
#include <vector>

#include "common/movenagl/audio/mgl_audio_decoder_interface.h"

namespace MovenaGL {

class MGLWaveFormAudioDecoder : public MGLAudioDecoderInterface {
  BSL_DECLARE_RUNTIME_CLASS(MGLWaveFormAudioDecoder)

 public:
  static constexpr uint32_t kBlockBytes = 16384;

  MGLWaveFormAudioDecoder() = default;
  ~MGLWaveFormAudioDecoder() override;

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

 private:
  // channels x bitsPerSample of the format read; 0 without one.
  uint32_t BitsPerFrame() const;

  SSystem::SFileInterface *file_ = nullptr;
  bool ownsFile_ = false;
  std::vector<uint8_t> format_;
  uint64_t dataStart_ = 0;
  uint32_t dataSize_ = 0;
  uint32_t readOffset_ = 0;
  std::vector<uint8_t> block_;
};

}  // namespace MovenaGL
