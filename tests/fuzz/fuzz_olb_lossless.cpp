// fuzz-libs: ruxal_movenagl ruxal_media ruxal_system ruxal_base
// Lossless OLB pictures in a whole container: every frame decoded into a buffer of the
// record's size (small caps), key frames stored, difference frames added, also reduced.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/movenagl/codec/mgl_image_decoder.h"
#include "fuzz_codec_container.h"
#include "fuzz_streams.h"

// Walks a container and decodes each of its frames into one pixel buffer. The callback sets up the
// decoder and buffer at the first chunk that finds usable image information. Later frames reuse
// both, so a difference frame works on what earlier frames left in the pixels. The first input
// byte chooses pixel format, depth and decode flags for the whole run.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  const uint8_t mode = data[0];
  OLBIN::MGLMediaFile media;
  OLBIN::MGLImageDecoder decoder;
  decoder.SetLimits({256, 1u << 16});
  bool ready = false;
  std::vector<uint8_t> pixels;
  MovenaGL::MGLImageBufferInfo buffer{};
  fuzz::WalkContainer(media, data + 1, size - 1, [&](const char *id, const std::vector<uint8_t> &bytes) {
    if (!ready) {
      if ((media.presence & OLBIN::MGLMediaFile::kHasImageInfo) == 0) return;
      // A refused header leaves `ready` false, so the next chunk tries the setup again.
      if (media.imageInfo.transformation != OLBIN::kOLBLossless || decoder.Initialize(media.imageInfo) != 0) return;
      const uint32_t depths[] = {8, 16, 24, 32};
      buffer.format = (mode & 4) ? media.imageInfo.formatType : MovenaGL::formatRGB;
      buffer.depth = depths[mode & 3];
      buffer.width = static_cast<uint32_t>(media.imageInfo.width);
      buffer.height = OLBIN::OLBLineCount(media.imageInfo.height);
      buffer.pitchPixel = static_cast<int32_t>((buffer.depth + 7) / 8);
      // Four bytes per pixel at every depth: a 10-pixel row at depth 24 fills 30 of its 40 bytes.
      buffer.pitchLine = static_cast<int32_t>(buffer.width * 4);
      pixels.assign(static_cast<size_t>(buffer.pitchLine) * buffer.height, 0);
      ready = true;
    }
    const bool difference = std::string_view(id) == "DiffeFrm";
    if (!difference && std::string_view(id) != "ImageFrm") return;
    fuzz::Source source(bytes.data(), bytes.size(), (mode & 8) ? 3 : SIZE_MAX);
    OLBIN::MGLDecodeBitStream bits(&source, 4096);
    uint32_t flags = difference ? OLBIN::kDecodeDifference : 0;
    if (mode & 16) flags |= OLBIN::kDecodeTopDown;
    if (mode & 32) flags |= OLBIN::kDecodeReduced;
    // The result is ignored, so the walk goes on after a failed frame.
    decoder.DecodeFrame(buffer, pixels.data(), &bits, flags);
  });
  return 0;
}
