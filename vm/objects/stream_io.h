// Whole reads and writes on the machine's save streams, and the bound that every size read
// from a stream must fit before anything is allocated for it.
#pragma once

#include <cstdint>

#include "system/file/s_file_interface.h"

namespace BVSMovena2 {

inline bool ReadExact(SSystem::SFileInterface *stream, void *buffer, uint64_t count) {
  return count == 0 || (stream != nullptr && stream->Read(buffer, count) == count);
}
inline bool WriteExact(SSystem::SFileInterface *stream, const void *buffer, uint64_t count) {
  return count == 0 || (stream != nullptr && stream->Write(buffer, count) == count);
}
inline bool ReadU32(SSystem::SFileInterface *stream, uint32_t &value) {
  return ReadExact(stream, &value, 4);
}
inline bool WriteU32(SSystem::SFileInterface *stream, uint32_t value) {
  return WriteExact(stream, &value, 4);
}
inline bool ReadU64(SSystem::SFileInterface *stream, uint64_t &value) {
  return ReadExact(stream, &value, 8);
}
inline bool WriteU64(SSystem::SFileInterface *stream, uint64_t value) {
  return WriteExact(stream, &value, 8);
}
// Bytes between the position and the end (0 when the length is unknown).
inline uint64_t BytesLeft(SSystem::SFileInterface *stream) {
  if (stream == nullptr) return 0;
  const uint64_t length = stream->GetLength();
  const uint64_t position = stream->GetPosition();
  return length > position ? length - position : 0;
}

}  // namespace BVSMovena2
