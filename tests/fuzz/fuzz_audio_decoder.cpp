// fuzz-libs: ruxal_movenagl ruxal_media ruxal_system ruxal_base ruxal_sdl3
// The audio decoder factory over arbitrary bytes: the decoder that takes them by content
// (wave or ZPH) decodes to the end, seeks to the middle and decodes on, then seeks past the end.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/movenagl/audio/mgl_audio_decoder_interface.h"
#include "system/file/s_memory_reference_file.h"
#include "system/thread/system_locks.h"

namespace {

void DrainAudioDecoder(MovenaGL::MGLAudioDecoderInterface &decoder, std::vector<uint8_t> &out) {
  for (int blocks = 0; blocks < 4096; ++blocks) {
    const uint64_t n = decoder.DecodeNext();
    if (n == 0) return;
    out.resize(n < (1u << 24) ? n : (1u << 24));
    decoder.ReadDecodedBuffer(out.data(), out.size(), 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  if (SSystem::ReferenceLock == nullptr) {
    SSystem::CreateSystemLocks();
    MovenaGL::MGLAudioDecoderInterface::RegisterStandardDecoders();
  }
  SSystem::SMemoryReferenceFile file(const_cast<std::uint8_t *>(data), size);
  std::unique_ptr<MovenaGL::MGLAudioDecoderInterface> decoder(MovenaGL::mglCreateAudioDecoder(&file, false));
  if (!decoder) return 0;
  MovenaGL::MGLSoundFormat format{};
  decoder->GetFormat(format);
  MovenaGL::MGLAudioOptionalInfo info;
  decoder->GetOptinalInfo(info);
  const uint64_t total = decoder->GetTotalLength();
  std::vector<uint8_t> out;
  DrainAudioDecoder(*decoder, out);
  decoder->SeekPosition(total / 2);
  DrainAudioDecoder(*decoder, out);
  decoder->SeekPosition(total + 1000);
  DrainAudioDecoder(*decoder, out);
  return 0;
}
