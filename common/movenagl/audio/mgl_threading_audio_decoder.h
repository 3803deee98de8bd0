// A decoder around another one that decodes the next block on a stock thread while the
// current block plays. The inner decoder is used by one thread at a time: every other use
// first collects the background decode.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "common/movenagl/audio/mgl_audio_decoder_interface.h"
#include "system/thread/s_signal_event.h"

namespace MovenaGL {

class MGLThreadingAudioDecoder : public MGLAudioDecoderInterface {
  BSL_DECLARE_RUNTIME_CLASS(MGLThreadingAudioDecoder)

 public:
  MGLThreadingAudioDecoder(MGLAudioDecoderInterface *inner, bool ownsInner);
  ~MGLThreadingAudioDecoder() override;

  bool IsLoadableFileExtension(const wchar_t *extension) override;
  MGLAudioDecoderInterface *NewDecoder() override;
  int32_t Open(const wchar_t *path, SSystem::SEnvironmentInterface *environment) override;
  int32_t Create(SSystem::SFileInterface *file, bool ownsFile) override;
  int32_t Close() override;
  int32_t GetFormat(MGLSoundFormat &format) override;
  int32_t GetOptinalInfo(MGLAudioOptionalInfo &info) override;
  uint64_t GetTotalLength() override;
  int32_t SeekPosition(uint64_t sample) override;
  uint64_t DecodeNext() override;
  uint64_t ReadDecodedBuffer(void *destination, uint64_t count, uint64_t offset) override;

  MGLAudioDecoderInterface *GetInner() const { return inner_; }

 private:
  static void BackgroundDecode(void *self);
  void Collect();
  void StartBackground();

  MGLAudioDecoderInterface *inner_;
  bool ownsInner_;
  bool pending_ = false;
  SSystem::SSignalEvent done_;
  std::atomic<uint64_t> result_{0};
  std::vector<uint8_t> block_;
};

}  // namespace MovenaGL
