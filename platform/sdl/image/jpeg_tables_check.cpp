#include "platform/sdl/image/jpeg_tables_check.h"

namespace kestrin::platform::sdl {

namespace {

constexpr uint8_t kDefineHuffmanTables = 0xC4;
constexpr uint8_t kEndOfImage = 0xD9;
constexpr size_t kMostHuffmanCodes = 256;

// A marker that stands alone, without a length: byte stuffing, restarts and TEM.
bool IsLoneMarker(uint8_t marker) { return marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7); }

// The tables of a DHT segment at `at` (its length field first), read the way the decoder reads
// them: table after table while the length it declares has bytes left, each table's class and
// 16 counts taken even from past the segment's end, and bytes past the stream read as 0.
bool TablesOfSegmentFit(const uint8_t *data, size_t size, size_t at, size_t length) {
  auto byte = [&](size_t i) -> size_t { return i < size ? data[i] : 0; };
  int64_t left = static_cast<int64_t>(length) - 2;
  size_t p = at + 4;
  while (left > 0) {
    size_t codes = 0;
    for (size_t i = 1; i <= 16; ++i) codes += byte(p + i);
    if (codes > kMostHuffmanCodes) return false;
    p += 17 + codes;
    left -= static_cast<int64_t>(17 + codes);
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
    if (marker == kEndOfImage) return true;
    const size_t length = (at + 2 < size ? size_t{data[at + 2]} << 8 : 0) | (at + 3 < size ? data[at + 3] : 0);
    if (marker == kDefineHuffmanTables && !TablesOfSegmentFit(data, size, at, length)) return false;
    if (length < 2) return true;  // the decoder refuses a segment shorter than its length field
    at += 2 + length;
  }
  return true;
}

}  // namespace kestrin::platform::sdl
