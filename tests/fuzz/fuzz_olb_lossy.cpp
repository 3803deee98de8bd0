// fuzz-libs: ruxal_movenagl ruxal_media ruxal_system ruxal_base
// Lossy OLB movies in a whole container: key and difference frames decoded against the
// previous picture (and, for every other frame, a second reference), with one or two row
// workers, asking for the half-pixel picture; small caps.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/movenagl/codec/mgl_image_decoder.h"
#include "fuzz_codec_container.h"
#include "fuzz_streams.h"
#include "system/platform/processor_count.h"

// Decodes the frames of a lossy movie in sequence, handing the decoder a copy of the picture as it
// stood before each frame. The first chunk with usable image information fixes the buffer layout,
// and the frame number then decides which references are offered. The first input byte sets the
// processor count, pixel layout and decode flags.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  const uint8_t mode = data[0];
  // Set both ways on every input, so a count of two does not carry over to the next one.
  SSystem::SetLogicalProcessorCountForTesting((mode & 1) ? 2 : 1);
  OLBIN::MGLMediaFile media;
  OLBIN::MGLImageDecoder decoder;
  decoder.SetLimits({256, 1u << 16});
  bool ready = false;
  std::vector<uint8_t> pixels, previous, half;
  MovenaGL::MGLImageBufferInfo buffer{};
  int frame = 0;
  fuzz::WalkContainer(media, data + 1, size - 1, [&](const char *id, const std::vector<uint8_t> &bytes) {
    if (!ready) {
      if ((media.presence & OLBIN::MGLMediaFile::kHasImageInfo) == 0) return;
      const uint32_t t = media.imageInfo.transformation;
      if ((t != OLBIN::kOLBBlockDCT && t != OLBIN::kOLBLapped) || decoder.Initialize(media.imageInfo) != 0) return;
      buffer.format = (mode & 2) ? MovenaGL::formatBGR : MovenaGL::formatRGB;
      buffer.depth = (mode & 4) ? 24 : 32;
      buffer.width = static_cast<uint32_t>(media.imageInfo.width);
      buffer.height = OLBIN::OLBLineCount(media.imageInfo.height);
      buffer.pitchPixel = static_cast<int32_t>(buffer.depth / 8);
      buffer.pitchLine = static_cast<int32_t>(buffer.width * 4);
      pixels.assign(static_cast<size_t>(buffer.pitchLine) * buffer.height, 0);
      // The half-pixel target always has 4 bytes per pixel, which the row pitch of width * 4 holds
      // even when the main picture has depth 24.
      half = pixels;
      ready = true;
    }
    const bool difference = std::string_view(id) == "DiffeFrm";
    if (!difference && std::string_view(id) != "ImageFrm") return;
    // Copied before decoding, because DecodeFrame writes into `pixels` and the references must
    // keep the old picture.
    previous = pixels;
    decoder.firstReference = buffer;
    // Frame 0 gets no reference, 1 the first, 2 the second, 3 both; then the pattern repeats.
    decoder.firstReferencePixels = (frame & 1) ? previous.data() : nullptr;
    decoder.secondReference = buffer;
    decoder.secondReferencePixels = (frame & 2) ? previous.data() : nullptr;
    decoder.halfPixelTarget = buffer;
    decoder.halfPixelTarget.depth = 32;
    decoder.halfPixelTarget.pitchPixel = 4;
    decoder.halfPixelTargetPixels = half.data();
    fuzz::Source source(bytes.data(), bytes.size());
    OLBIN::MGLDecodeBitStream bits(&source, 4096);
    uint32_t flags = difference ? OLBIN::kDecodeDifference : 0;
    if (mode & 8) flags |= OLBIN::kDecodeTopDown;
    if (mode & 16) flags |= OLBIN::kDecodeHalfPixel;
    decoder.DecodeFrame(buffer, pixels.data(), &bits, flags);
    ++frame;
  });
  return 0;
}
