// Writing images out: encoding by MIME type into memory with a proof decode of the result, the
// straight-alpha 32-bit copy every encoder is given (all frames, frame sequence and origin), and
// a copy drawn at another size over opaque black (save previews). Results: null, or a small
// code (3 bad argument or size beyond the limits, -1 unsupported type or format, 1 failure).
#pragma once

#include <cstdint>

class EMemoryFile;

namespace MovenaGL {
class MGLImage;
class MGLImageObject;
}  // namespace MovenaGL

namespace ResourceExport {

// Limits of an exported image.
constexpr uint64_t kMaxPixels = 0x4000000;
constexpr uint32_t kMaxFrames = 65536;
constexpr uint32_t kMaxSequence = 0x100000;
// The export format: RGB with straight alpha, 32 bits.
constexpr uint32_t kExportFormat = 0x0C000001;

// "image/bmp", "image/x-olb", "image/x-olbna", "image/x-olbin", "image/png", "image/jpeg" in any
// ASCII case. On success the memory file holds the bytes and its position is at the end.
const char *ExportImage(MovenaGL::MGLImageObject *image, EMemoryFile &target, const wchar_t *mimeType,
                        int32_t quality);
const char *NormalizeImageForExport(MovenaGL::MGLImageObject *source, MovenaGL::MGLImage &target);
// Width and height 0 keep the source's size.
const char *RenderScaledImage(MovenaGL::MGLImageObject *source, MovenaGL::MGLImage &target, int32_t width,
                              int32_t height);
// The encoder's quality (0..256) for a script quality of 0 or more.
uint32_t ExportQualityValue(int32_t quality);

}  // namespace ResourceExport
