// Reading the records of a chunk file that comes from a game: every size is held against the
// bytes the file really has before anything is allocated for it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "media/s_chunk_file.h"
#include "system/string/s_string.h"
#include "system/string/s_string_array.h"

namespace MovenaGL::model_files {

// What the current chunk still holds, bounded by the bytes of the file under it.
inline uint64_t ChunkBytesLeft(SSystem::SChunkFile &file) {
  const SSystem::SChunkFile::ChunkEntry *chunk = file.GetCurrentChunk();
  SSystem::SFileInterface *under = file.GetFile();
  if (chunk == nullptr || under == nullptr) return 0;
  const uint64_t position = under->GetPosition();
  uint64_t end = under->GetLength();
  if (chunk->length <= end && chunk->dataStart <= end - chunk->length) end = chunk->dataStart + chunk->length;
  return end > position ? end - position : 0;
}

// Whether count items of the size fit in what the chunk still holds (no overflow).
inline bool FitsChunk(SSystem::SChunkFile &file, uint64_t count, uint64_t itemBytes) {
  if (itemBytes != 0 && count > UINT64_MAX / itemBytes) return false;
  return count * itemBytes <= ChunkBytesLeft(file);
}

// Reads up to the size of the structure (the rest keeps what it held); the bytes read.
template <class T>
uint64_t ReadStruct(SSystem::SChunkFile &file, T &out, uint64_t limit = sizeof(T)) {
  return file.Read(&out, limit < sizeof(T) ? limit : sizeof(T));
}

// count items, zero-filled, read as far as the record goes; false (nothing allocated) when
// the count cannot be held by the bytes the chunk has.
template <class T>
bool ReadArray(SSystem::SChunkFile &file, std::vector<T> &out, uint64_t count, uint64_t itemsPer = 1) {
  out.clear();
  if (itemsPer != 0 && count > UINT64_MAX / itemsPer) return false;
  const uint64_t items = count * itemsPer;
  if (!FitsChunk(file, items, sizeof(T))) return false;
  out.assign(static_cast<size_t>(items), T{});
  if (items != 0) file.Read(out.data(), items * sizeof(T));
  return true;
}

inline const SSystem::SString *TextAt(const SSystem::SStringArray &strings, uint32_t index) {
  return index < strings.GetLength() ? strings[index] : nullptr;
}

inline std::wstring WideOf(const SSystem::SString &text) {
  std::wstring out;
  out.reserve(text.GetLength());
  for (uint32_t i = 0; i < text.GetLength(); ++i) out.push_back(static_cast<wchar_t>(text.GetText()[i]));
  return out;
}

inline bool IsChunk(SSystem::SChunkFile &file, const char *id) {
  const SSystem::SChunkFile::ChunkEntry *chunk = file.GetCurrentChunk();
  return chunk != nullptr && SSystem::SChunkFile::IsChunkID(chunk->id, id);
}

}  // namespace MovenaGL::model_files
