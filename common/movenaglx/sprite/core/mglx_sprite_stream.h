// Little-endian fields of the sprite bodies in the object stream, and the bound that every
// count read from a saved game is checked against before anything grows.
#pragma once

#include <cstdint>
#include <cstring>

#include "system/file/s_file_interface.h"

namespace MovenaGL {
namespace SpriteStream {

inline bool WriteBytes(SSystem::SFileInterface *stream, const void *data, uint64_t size) {
  return size == 0 || stream->Write(data, size) == size;
}

template <class T>
bool WriteValue(SSystem::SFileInterface *stream, T value) {
  uint8_t bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  return WriteBytes(stream, bytes, sizeof(T));
}

inline bool ReadBytes(SSystem::SFileInterface *stream, void *data, uint64_t size) {
  return size == 0 || stream->Read(data, size) == size;
}

// Replaces value only when all its bytes were read.
template <class T>
bool ReadValue(SSystem::SFileInterface *stream, T *value) {
  uint8_t bytes[sizeof(T)];
  if (!ReadBytes(stream, bytes, sizeof(T))) return false;
  std::memcpy(value, bytes, sizeof(T));
  return true;
}

// What remains of the stream; the most a stream of unknown length may hold otherwise.
inline uint64_t BytesLeft(SSystem::SFileInterface *stream) {
  const uint64_t length = stream->GetLength();
  const uint64_t position = stream->GetPosition();
  if (length == 0) return uint64_t{1} << 30;
  return position <= length ? length - position : 0;
}

// Whether count items of at least itemSize bytes each can still be in the stream.
inline bool CountFits(SSystem::SFileInterface *stream, uint64_t count, uint64_t itemSize) {
  if (itemSize == 0) return true;
  return count <= BytesLeft(stream) / itemSize;
}

}  // namespace SpriteStream
}  // namespace MovenaGL
