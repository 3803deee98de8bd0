// Little helpers of the image readers and writers: little-endian fields, exact reads and
// writes on the stream interface, and the size limits every decoder applies.
#pragma once

#include <cstdint>

#include "system/file/s_file_interface.h"

namespace MovenaGL::imageio {

// Untrusted pictures: sides and pixel count checked before any pixel memory is taken.
inline constexpr int64_t kMaxSide = 32768;
inline constexpr int64_t kMaxPixels = 0x4000000;

inline bool SizeWithinLimits(int64_t width, int64_t height) {
  return width >= 1 && height >= 1 && width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels;
}

inline uint16_t LoadLE16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t LoadLE32(const uint8_t *p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline void StoreLE16(uint8_t *p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void StoreLE32(uint8_t *p, uint32_t v) {
  StoreLE16(p, v);
  StoreLE16(p + 2, v >> 16);
}

inline uint64_t BytesLeft(SSystem::SFileInterface *file) {
  const uint64_t length = file->GetLength(), position = file->GetPosition();
  return length > position ? length - position : 0;
}

inline bool ReadExact(SSystem::SFileInterface *file, void *buffer, uint64_t count) {
  return count == 0 || file->Read(buffer, count) == count;
}

inline bool WriteExact(SSystem::SFileInterface *file, const void *buffer, uint64_t count) {
  return count == 0 || file->Write(buffer, count) == count;
}

}  // namespace MovenaGL::imageio
