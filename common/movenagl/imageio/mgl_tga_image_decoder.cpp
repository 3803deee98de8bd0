#include "common/movenagl/imageio/mgl_tga_image_decoder.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/imageio/image_io_bytes.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(MGLTGAImageDecoder, "MovenaGL::MGLTGAImageDecoder", MGLImageDecoderInterface)

bool MGLTGAImageDecoder::IsLoadableFileExtension(const char32_t *extension) { return mglEqualsNoCase(extension, "TGA"); }

bool MGLTGAImageDecoder::IsLoadableMIMEType(const char32_t *mime) { return mglEqualsNoCase(mime, "image/tga"); }

int32_t MGLTGAImageDecoder::DecodeImage(MGLImageObject *image, SSystem::SFileInterface *file, uint32_t) {
  using namespace imageio;
  if (image == nullptr || file == nullptr) return 1;
  uint8_t h[18];
  if (!ReadExact(file, h, 18)) return 1;
  const uint32_t type = h[2] & ~8u;
  const bool rle = (h[2] & 8) != 0;
  const uint32_t depth = h[16];
  if ((type != 1 && type != 2) || (depth != 8 && depth != 16 && depth != 24 && depth != 32)) return 1;
  const bool mapped = type == 1;
  // Colour-mapped pictures are 8-bit indexes into 8-, 24- or 32-bit entries (15- and 16-bit
  // entries have no defined conversion and are refused).
  const uint32_t entryBits = h[7], entryCount = LoadLE16(h + 5);
  if (mapped && (depth != 8 || (entryBits != 8 && entryBits != 24 && entryBits != 32))) return 1;
  const uint32_t width = LoadLE16(h + 12), height = LoadLE16(h + 14);
  if (!SizeWithinLimits(width, height)) return 1;
  if (h[0] > BytesLeft(file)) return 1;
  if (h[0] != 0 && file->Seek(h[0], SSystem::SeekCurrent) == 0) return 1;
  // A true-colour picture may still carry a colour map (some writers keep one): its pixels
  // start after it.
  if (!mapped && h[1] != 0) {
    const uint64_t mapBytes = uint64_t{entryCount} * ((entryBits + 7) / 8);
    if (mapBytes > BytesLeft(file)) return 1;
    const uint64_t from = file->GetPosition();
    if (mapBytes != 0 && file->Seek(static_cast<int64_t>(mapBytes), SSystem::SeekCurrent) != from + mapBytes) {
      return 1;
    }
  }

  std::vector<uint32_t> palette;
  if (mapped) {
    const uint32_t step = entryBits / 8;
    std::vector<uint8_t> raw(uint64_t{entryCount} * step);
    if (raw.size() > BytesLeft(file) || !ReadExact(file, raw.data(), raw.size())) return 1;
    // A map that starts at a later entry names its first colour with that index: the pixel
    // values are indexes into the whole table, so its entries move up. Slots below it keep the
    // grey ramp a fresh palette has.
    const uint32_t first = LoadLE16(h + 3);
    palette.resize(std::min<uint32_t>(first + entryCount, 256));
    for (uint32_t i = 0; i < first && i < palette.size(); ++i) palette[i] = i * 0x01010101u;
    for (uint32_t i = 0; first + i < palette.size(); ++i) {
      const uint8_t *e = raw.data() + uint64_t{i} * step;
      // An 8-bit entry is its single byte's value.
      palette[first + i] = step == 1 ? e[0]
                                     : (step == 4 ? uint32_t(e[3]) << 24 : 0u) | (uint32_t(e[2]) << 16) |
                                           (uint32_t(e[1]) << 8) | e[0];
    }
  }
  const uint32_t stored = depth / 8;
  const uint64_t pixelCount = uint64_t{width} * height;
  // Plain pixels must all be there before memory is taken for them.
  if (!rle && pixelCount * stored > BytesLeft(file)) return 1;
  std::vector<uint8_t> data(pixelCount * stored);
  if (rle) {
    // Worst case one header byte per pixel; more input than that cannot be used.
    const uint64_t take = std::min<uint64_t>(BytesLeft(file), pixelCount * (stored + 1));
    std::vector<uint8_t> packed(take);
    if (!ReadExact(file, packed.data(), take)) return 1;
    uint64_t at = 0, done = 0;
    while (done < pixelCount && at < take) {
      const uint8_t header = packed[at++];
      const uint64_t n = std::min<uint64_t>((header & 0x7F) + 1, pixelCount - done);
      if (header & 0x80) {
        if (take - at < stored) break;
        for (uint64_t k = 0; k < n; ++k) std::memcpy(&data[(done + k) * stored], &packed[at], stored);
        at += stored;
      } else {
        const uint64_t bytes = std::min<uint64_t>(n * stored, (take - at) / stored * stored);
        std::memcpy(&data[done * stored], &packed[at], bytes);
        at += bytes;
        if (bytes < n * stored) break;
      }
      done += n;
    }
  } else if (!ReadExact(file, data.data(), data.size())) {
    return 1;
  }

  // 16-bit pixels are 1-5-5-5 on disk: widened to 32 bits with alpha. 32-bit pixels keep their
  // colours as stored, taken as premultiplied by their alpha: the games' files are made so.
  const bool wide16 = depth == 16;
  const uint32_t outBytes = wide16 ? 4 : stored;
  MGLImageBufferInfo info{};
  info.format = formatRGB | (outBytes == 4 && depth != 24 ? formatFlagAlpha : 0u) | (mapped ? formatFlagPalette : 0u);
  info.depth = outBytes * 8;
  info.width = width;
  info.height = height;
  info.pitchPixel = static_cast<int32_t>(outBytes);
  info.pitchLine = static_cast<int32_t>(outBytes * width);
  if (const int32_t result = image->CreateBuffer(&info, 0, 1, 0)) return result;
  if (mapped) image->SetPaletteTable(palette.data(), static_cast<uint32_t>(palette.size()));
  MGLImageBufferInfo locked{};
  auto *pixels = static_cast<uint8_t *>(image->LockBuffer(&locked, lockReadWrite, nullptr));
  if (pixels == nullptr) return 1;
  // The descriptor's origin bit is honoured, although a reader that always flips would do for
  // the common bottom-left files: a picture stored top row first (as many writers store it)
  // would otherwise come out upside down.
  // The right-to-left bit is the same kind of promise about the columns.
  const bool topOrigin = (h[17] & 0x20) != 0;
  const bool rightOrigin = (h[17] & 0x10) != 0;
  const bool attributeAlpha = (h[17] & 0x0F) != 0;
  for (uint32_t i = 0; i < height; ++i) {
    const uint8_t *in = &data[uint64_t{topOrigin ? i : height - 1 - i} * width * stored];
    uint8_t *out = pixels + int64_t{i} * locked.pitchLine;
    if (!wide16 && !rightOrigin) {
      std::memcpy(out, in, uint64_t{width} * stored);
      continue;
    }
    if (!wide16) {
      for (uint32_t x = 0; x < width; ++x) {
        std::memcpy(out + uint64_t{x} * stored, in + uint64_t{width - 1 - x} * stored, stored);
      }
      continue;
    }
    for (uint32_t x = 0; x < width; ++x, out += 4) {
      const uint32_t v = LoadLE16(in + 2 * uint64_t{rightOrigin ? width - 1 - x : x});
      out[0] = static_cast<uint8_t>((v & 0x1F) * 255 / 31);
      out[1] = static_cast<uint8_t>(((v >> 5) & 0x1F) * 255 / 31);
      out[2] = static_cast<uint8_t>(((v >> 10) & 0x1F) * 255 / 31);
      out[3] = !attributeAlpha || (v & 0x8000) ? 255 : 0;
    }
  }
  return image->UnlockBuffer(lockReadWrite) == 0 ? 0 : 1;
}

}  // namespace MovenaGL
