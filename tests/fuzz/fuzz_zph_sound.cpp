// fuzz-libs: ruxal_movenagl ruxal_media ruxal_system ruxal_base
// ZPH sound in a whole container: every "SoundStm" frame decoded in stream order with its
// stated sample count (capped small), key frames or not.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "common/movenagl/codec/mgl_sound_decoder.h"
#include "fuzz_codec_container.h"
#include "fuzz_streams.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  OLBIN::MGLMediaFile media;
  OLBIN::MGLSoundDecoder decoder;
  decoder.SetMaxFrameSamples(1u << 14);
  bool ready = false;
  std::vector<uint8_t> out;
  fuzz::WalkContainer(media, data, size, [&](const char *id, const std::vector<uint8_t> &bytes) {
    if (!ready) {
      if ((media.presence & OLBIN::MGLMediaFile::kHasSoundInfo) == 0 || decoder.Initialize(media.soundInfo) != 0) return;
      ready = true;
    }
    if (std::string_view(id) != "SoundStm" || bytes.size() < sizeof(OLBIN::ZPHFrameHeader)) return;
    OLBIN::ZPHFrameHeader header;
    std::memcpy(&header, bytes.data(), sizeof header);
    if (header.sampleCount > (1u << 14)) return;
    out.resize(size_t{header.sampleCount} * 2 * 2);
    fuzz::Source source(bytes.data() + sizeof header, bytes.size() - sizeof header);
    OLBIN::MGLDecodeBitStream bits(&source, 4096);
    decoder.DecodeFrame(&bits, header, out.data());
  });
  return 0;
}
