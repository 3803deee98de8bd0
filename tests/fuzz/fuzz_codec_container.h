// Walks the frames of an untrusted media container for the codec fuzz targets: every chunk
// of "Stream  " is handed to a callback with its id and bytes, read whole (capped).
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "media/mgl_media_file.h"
#include "system/file/s_memory_reference_file.h"

namespace fuzz {

template <class OnChunk>
void WalkContainer(OLBIN::MGLMediaFile &media, const uint8_t *data, size_t size, OnChunk onChunk) {
  SSystem::SMemoryReferenceFile file(const_cast<uint8_t *>(data), size);
  if (media.Open(&file, OLBIN::MGLMediaFile::kOpenStream, false, 0) != 0) return;
  std::vector<uint8_t> bytes;
  for (int i = 0; i < 64 && media.DescendChunk(nullptr) == 0; ++i) {
    const auto *chunk = media.GetCurrentChunk();
    if (chunk->length <= (1u << 20)) {
      bytes.resize(chunk->length);
      if (media.Read(bytes.data(), bytes.size()) == bytes.size()) {
        char id[9] = {};
        std::memcpy(id, &chunk->id, 8);
        onChunk(id, bytes);
      }
    }
    if (media.AscendChunk() != 0) break;
  }
  media.Close();
}

}  // namespace fuzz
