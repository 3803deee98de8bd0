/*
 * Writes an image as a bitmap: 54 header bytes, the palette if there is one, then the rows from
 * bottom to top. Each row is built in one reused buffer, by conversion, by repacking 16-bit pixels
 * or by plain copy, depending on depth and colour model. Headers and palette go out before the
 * pixels are locked, so a failed call may already have written part of the file.
 */
#include "common/movenagl/imageio/mgl_windows_bitmap_encoder.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/imageio/image_io_bytes.h"
#include "common/movenagl/pixel/mgl_pixel_convert.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(MGLWindowsBitmapEncoder, "MovenaGL::MGLWindowsBitmapEncoder", MGLImageEncoderInterface)

bool MGLWindowsBitmapEncoder::IsSavableFileExtension(const char32_t *extension, SSystem::SString &mime) {
  if (!mglEqualsNoCase(extension, "BMP")) return false;
  // The MIME type is set only on a match; otherwise the caller's string stays as it was.
  mime = SSystem::SString("image/bmp");
  return true;
}

bool MGLWindowsBitmapEncoder::IsSavableMIMEType(const char32_t *mime) { return mglEqualsNoCase(mime, "image/bmp"); }

int32_t MGLWindowsBitmapEncoder::EncodeImage(SSystem::SFileInterface *output, MGLImageObject *image, const char32_t *,
                                             const MGLImageEncodeOptions *) {
  using namespace imageio;
  if (output == nullptr || image == nullptr) return 1;
  MGLImageBufferInfo info{};
  if (image->GetImageInfo(&info) != 0) return 1;
  if (info.depth != 8 && info.depth != 16 && info.depth != 24 && info.depth != 32) return 1;
  uint32_t palette[256];
  // Capped at the array's size, since the count drives the loop and the header fields below.
  const uint32_t n = std::min<uint32_t>(image->GetPaletteTable(palette, 256), 256);
  const uint32_t bytesPerPixel = info.depth / 8;
  const uint64_t used = uint64_t{bytesPerPixel} * info.width;
  // Rounded up to four bytes: 5 pixels of 24 bits use 15 bytes and are stored in 16.
  const uint64_t rowSize = (used + 3) & ~uint64_t{3};
  // A full palette puts the pixels at 54 + 1024 = 1078; without one they start at 54.
  const uint32_t offset = 54 + 4 * n;
  // Fields not stored below stay zero, among them the compression field, which marks the rows as
  // uncompressed.
  uint8_t head[54] = {'B', 'M'};
  StoreLE32(head + 2, static_cast<uint32_t>(offset + info.height * rowSize));
  StoreLE32(head + 10, offset);
  StoreLE32(head + 14, 40);
  StoreLE32(head + 18, info.width);
  // A positive height declares bottom-up rows, which the loop below must match.
  StoreLE32(head + 22, info.height);
  StoreLE16(head + 26, 1);
  StoreLE16(head + 28, info.depth);
  StoreLE32(head + 34, static_cast<uint32_t>(info.height * rowSize));
  StoreLE32(head + 46, n);
  if (!WriteExact(output, head, 2) || !WriteExact(output, head + 2, 12) || !WriteExact(output, head + 14, 40)) return 1;
  uint8_t entries[1024];
  for (uint32_t i = 0; i < n; ++i) StoreLE32(entries + 4 * i, palette[i]);
  if (!WriteExact(output, entries, uint64_t{n} * 4)) return 1;

  MGLImageBufferInfo locked{};
  auto *pixels = static_cast<uint8_t *>(image->LockBuffer(&locked, lockRead, nullptr));
  if (pixels == nullptr) return 1;
  // Colour models other than RGB (ABGR once GL runs) are converted to RGB rows of the same
  // depth; 16-bit pixels (5-6-5 in the image) are written 5-5-5 as bitmaps store them.
  const uint32_t model = locked.format & formatTypeMask;
  const bool convert = bytesPerPixel >= 3 && model != formatRGB && model != formatGray;
  MGLImageBufferInfo rowInfo = locked;
  rowInfo.format = (locked.format & ~uint32_t{formatTypeMask}) | formatRGB;
  rowInfo.height = 1;
  // The conversion target is a single row that has the file's pitch, so each result can be written
  // as it stands.
  rowInfo.pitchLine = static_cast<int32_t>(rowSize);
  // Starts zeroed, and the copying branches touch only the used bytes, so their padding goes out
  // as zeros.
  std::vector<uint8_t> row(rowSize, 0);
  bool ok = true;
  for (uint32_t i = 0; i < locked.height && ok; ++i) {
    const uint32_t y = locked.height - 1 - i;
    const uint8_t *in = pixels + int64_t{y} * locked.pitchLine;
    if (convert) {
      MGLImageMemory source = mglMakeImageBuffer(locked, pixels);
      MGLImageMemory target = mglMakeImageBuffer(rowInfo, row.data());
      // Selects source row y alone; it lands at the target's origin.
      const MGLRect line{0, static_cast<int32_t>(y), static_cast<int32_t>(locked.width), 1};
      ok = mglConvertImageBuffer(&target, &source, 0, 0, &line) == 0;
    } else if (bytesPerPixel == 2) {
      for (uint32_t x = 0; x < locked.width; ++x) {
        const uint32_t v = LoadLE16(in + 2 * x);
        // Red and green move down one bit and green's lowest bit is dropped: 0xFFFF becomes
        // 0x7FFF, and a green of 33 becomes 16.
        StoreLE16(row.data() + 2 * x, ((v >> 1) & 0x7FE0) | (v & 0x1F));
      }
    } else {
      std::memcpy(row.data(), in, used);
    }
    // A row that failed to convert is not written, and the loop ends through the flag so that the
    // unlock below still runs.
    ok = ok && WriteExact(output, row.data(), rowSize);
  }
  image->UnlockBuffer(lockRead);
  return ok ? 0 : 1;
}

}  // namespace MovenaGL
