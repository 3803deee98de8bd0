#include "platform/sdl/image/jpeg_tables_check.h"

namespace kestrin::platform::sdl {

namespace {

constexpr uint8_t kDefineHuffmanTables = 0xC4;
constexpr uint8_t kEndOfImage = 0xD9;
constexpr size_t kMostHuffmanCodes = 256;

// A marker that stands alone, without a length: byte stuffing, restarts and TEM.
bool IsLoneMarker(uint8_t marker) { return marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7); }

bool TablesOfSegmentFit(const uint8_t *segment, size_t length) {
  size_t at = 0;
  while (length - at >= 17) {  // the table's class and id, then its 16 counts
    size_t codes = 0;
    for (size_t i = 1; i <= 16; ++i) codes += segment[at + i];
    if (codes > kMostHuffmanCodes) return false;
    at += 17 + codes;
    if (at > length) break;
  }
  return true;
}

}  // namespace

bool JPEGHuffmanTablesFit(const uint8_t *data, size_t size) {
  size_t at = 2;  // past the start of image
  while (at + 1 < size) {
    // Entropy-coded bytes after a scan header, and fill bytes, are passed over to the next
    // marker; a 0xFF inside coded data is always stuffed (0xFF 0x00).
    if (data[at] != 0xFF || data[at + 1] == 0xFF) {
      ++at;
      continue;
    }
    const uint8_t marker = data[at + 1];
    if (IsLoneMarker(marker)) {
      at += 2;
      continue;
    }
    if (marker == kEndOfImage || at + 4 > size) return true;
    const size_t length = size_t{data[at + 2]} << 8 | data[at + 3];
    if (length < 2 || length > size - at - 2) return true;
    if (marker == kDefineHuffmanTables && !TablesOfSegmentFit(data + at + 4, length - 2)) return false;
    at += 2 + length;
  }
  return true;
}

}  // namespace kestrin::platform::sdl
