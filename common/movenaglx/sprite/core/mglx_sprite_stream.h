// Little-endian fields of the sprite bodies in the object stream, the bound that every count
// read from a saved game is checked against before anything grows, and lists of object records
// of one kind.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "common/movenagl/object/mgl_object.h"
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

// Whether a class name of an object record (UTF-16 units widened, no terminator) is of the
// kind a list holds.
using RecordKindTest = bool (*)(const wchar_t *name, uint32_t length);

// Reads one object record whose class name passes accepts, checked before anything is made; the
// record of another class is skipped over its body length. *out is null for that record and
// for the record of no object. False when the stream cannot be followed further.
bool ReadObjectOfKind(SSystem::SFileInterface *stream, RecordKindTest accepts, MGLObject **out);

// The count, then every object as a record; the first failed write's result, else 0.
template <class Kind>
int32_t WriteObjectList(SSystem::SFileInterface *stream, const std::vector<Kind *> &list) {
  if (!WriteValue(stream, static_cast<uint32_t>(list.size()))) return 1;
  for (Kind *object : list) {
    if (const int32_t result = MGLObject::WriteObject(object, stream)) return result;
  }
  return 0;
}

// Reads a count and that many records onto list, which takes them over: null for a record
// skipped, of no object or of a class that is no Kind. False when the count or a record is
// cut short or cannot be followed.
template <class Kind>
bool ReadObjectList(SSystem::SFileInterface *stream, RecordKindTest accepts, std::vector<Kind *> *list) {
  uint32_t count = 0;
  // Each record takes at least its four-byte name count.
  if (!ReadValue(stream, &count) || !CountFits(stream, count, 4)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    MGLObject *object = nullptr;
    if (!ReadObjectOfKind(stream, accepts, &object)) return false;
    Kind *entry = BSLCast<Kind>(object);
    if (entry == nullptr) delete object;
    list->push_back(entry);
  }
  return true;
}

}  // namespace SpriteStream
}  // namespace MovenaGL
