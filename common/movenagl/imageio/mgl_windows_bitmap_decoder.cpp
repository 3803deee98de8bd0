/*
 * Turns a bitmap into a one-frame image by checking the headers, choosing a pixel format, creating
 * the buffer and then copying the rows in. The file is read strictly forward through headers and
 * colour table, and one seek then leads to the pixels. Bad headers, a colour table cut short or a
 * failed seek refuse the picture, while missing pixel rows do not. Failures return 1 or the code
 * CreateBuffer gave, success returns 0.
 */
#include "common/movenagl/imageio/mgl_windows_bitmap_decoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/imageio/image_io_bytes.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(MGLWindowsBitmapDecoder, "MovenaGL::MGLWindowsBitmapDecoder", MGLImageDecoderInterface)

bool MGLWindowsBitmapDecoder::IsLoadableFileExtension(const char32_t *extension) {
  return mglEqualsNoCase(extension, "BMP");
}

bool MGLWindowsBitmapDecoder::IsLoadableMIMEType(const char32_t *mime) { return mglEqualsNoCase(mime, "image/bmp"); }

int32_t MGLWindowsBitmapDecoder::DecodeImage(MGLImageObject *image, SSystem::SFileInterface *file, uint32_t) {
  using namespace imageio;
  if (image == nullptr || file == nullptr) return 1;
  const uint64_t start = file->GetPosition();
  uint8_t head[54];
  if (!ReadExact(file, head, 2) || head[0] != 'B' || head[1] != 'M') return 1;
  if (!ReadExact(file, head + 2, 12)) return 1;
  const uint32_t pixelOffset = LoadLE32(head + 10);
  // The two reserved words must be zero, and pixels cannot begin inside the 54 header bytes.
  if (LoadLE16(head + 6) != 0 || LoadLE16(head + 8) != 0 || pixelOffset < 54) return 1;
  if (!ReadExact(file, head + 14, 40)) return 1;
  const uint8_t *bih = head + 14;
  const int32_t width = static_cast<int32_t>(LoadLE32(bih + 4));
  const int32_t storedHeight = static_cast<int32_t>(LoadLE32(bih + 8));
  const uint32_t bits = LoadLE16(bih + 14);
  const uint32_t colorsUsed = LoadLE32(bih + 32);
  if (LoadLE32(bih) != 40 || LoadLE32(bih + 16) != 0) return 1;
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return 1;
  // A negative height stores the rows top-down; a negative width means nothing.
  const bool topDown = storedHeight < 0;
  // Widened before the sign is dropped, because -2147483648 has no positive 32-bit counterpart.
  const int64_t height = std::llabs(int64_t{storedHeight});
  if (!SizeWithinLimits(width, height)) return 1;

  MGLImageBufferInfo info{};
  info.format = formatRGB;
  info.depth = bits;
  info.width = static_cast<uint32_t>(width);
  info.height = static_cast<uint32_t>(height);
  info.pitchPixel = static_cast<int32_t>((bits + 7) / 8);
  // Rows are padded to four bytes: 5 pixels of 24 bits take 15 bytes, stored as 16.
  info.pitchLine = (width * info.pitchPixel + 3) & ~3;
  std::vector<uint32_t> palette;
  if (bits == 8) {
    // A count of zero stands for the full table of 256.
    const uint32_t entries = colorsUsed != 0 ? colorsUsed : 256;
    if (entries > 256) return 1;
    std::vector<uint8_t> raw(entries * 4);
    if (!ReadExact(file, raw.data(), raw.size())) return 1;
    palette.resize(entries);
    // Only a full table whose entry i is the grey i in all three colours makes a grey image; the
    // fourth byte is not compared.
    bool gray = entries == 256;
    for (uint32_t i = 0; i < entries; ++i) {
      palette[i] = LoadLE32(raw.data() + 4 * i);
      if (raw[4 * i] != i || raw[4 * i + 1] != i || raw[4 * i + 2] != i) gray = false;
    }
    // Colour tables need the palette flag: an image without it keeps no palette.
    info.format = gray ? uint32_t{formatGray} : uint32_t{formatRGB | formatFlagPalette};
  }
  if (const int32_t result = image->CreateBuffer(&info, 0, 1, 0)) return result;
  if (!palette.empty()) image->SetPaletteTable(palette.data(), static_cast<uint32_t>(palette.size()));
  // The offset counts from where the bitmap began, so one embedded further into a file decodes
  // too.
  if (file->Seek(static_cast<int64_t>(start + pixelOffset), SSystem::SeekBegin) != start + pixelOffset) return 1;
  MGLImageBufferInfo locked{};
  auto *pixels = static_cast<uint8_t *>(image->LockBuffer(&locked, lockReadWrite, nullptr));
  if (pixels == nullptr) return 1;
  const uint32_t fileRow = static_cast<uint32_t>(info.pitchLine);
  // Padding is read with each row but not copied, and the target advances by its own locked pitch.
  const uint32_t used = static_cast<uint32_t>(width) * static_cast<uint32_t>(info.pitchPixel);
  std::vector<uint8_t> row(fileRow);
  for (int64_t i = 0; i < height; ++i) {
    // A short read ends the copy; the picture keeps what arrived, the row cut short included.
    const uint64_t got = file->Read(row.data(), fileRow);
    const uint32_t arrived = static_cast<uint32_t>(std::min<uint64_t>(got, used));
    // With 3 bottom-up rows, the first one read lands in row 2.
    uint8_t *out = pixels + (topDown ? i : height - 1 - i) * locked.pitchLine;
    if (bits == 16) {
      // Stored 5-5-5; the image's 16-bit pixels are 5-6-5.
      for (uint32_t x = 0; x < arrived / 2; ++x) {
        const uint32_t v = LoadLE16(row.data() + 2 * x);
        const uint32_t g5 = (v >> 5) & 0x1F;
        // Red moves up one bit and green gains a sixth bit copied from its top one, so 16 becomes
        // 33 and 31 becomes 63.
        StoreLE16(out + 2 * x, ((v & 0x7C00) << 1) | (((g5 << 1) | (g5 >> 4)) << 5) | (v & 0x1F));
      }
    } else {
      std::memcpy(out, row.data(), arrived);
    }
    if (got < fileRow) break;
  }
  return image->UnlockBuffer(lockReadWrite) == 0 ? 0 : 1;
}

}  // namespace MovenaGL
