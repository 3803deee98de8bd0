// Reader of the media container: opens the chunk file, reads the header chunks into plain
// records and leaves the file where the caller goes on (before the header, inside "Stream  "
// or inside the first "ImageFrm"); frames and sound blocks are then read with the chunk-file
// operations of the object itself.
#pragma once

#include <cstdint>

#include "media/mgl_media_format.h"
#include "media/s_chunk_file.h"
#include "system/object/s_array.h"
#include "system/string/s_string.h"

namespace OLBIN {

class MGLMediaFile : public SSystem::SChunkFile {
  BSL_DECLARE_RUNTIME_CLASS(MGLMediaFile)

 public:
  // Presence flags: which header parts were read.
  static constexpr uint32_t kHasFileHeader = 0x01;
  static constexpr uint32_t kHasPreviewInfo = 0x02;
  static constexpr uint32_t kHasImageInfo = 0x04;
  static constexpr uint32_t kHasSoundInfo = 0x08;
  static constexpr uint32_t kHasCopyright = 0x10;
  static constexpr uint32_t kHasDescription = 0x20;
  static constexpr uint32_t kHasPalette = 0x40;
  static constexpr uint32_t kHasSequence = 0x80;

  // How far Open reads.
  static constexpr int32_t kOpenChunkFile = 0;  // the chunk file only
  static constexpr int32_t kOpenHeader = 1;     // the header chunks, "Header  " left
  static constexpr int32_t kOpenStream = 2;     // inside "Stream  ", before its first chunk
  // Any other mode: palettes read up to the first "ImageFrm", positioned inside it.

  // "Sequence", text and "Palette " chunks are loaded whole; a longer one makes the file
  // unreadable rather than a stated length decide how much memory is taken.
  static constexpr uint64_t kMaxLoadedChunkLength = uint64_t{1} << 20;

  MGLMediaFile() = default;
  ~MGLMediaFile() override;

  // Opens the container over `file` for reading; the ownership flag and open flags go to the
  // chunk file unchanged. 0 on success, else the chunk file's result or 1.
  int32_t Open(SSystem::SFileInterface *file, int32_t mode, bool ownFile, uint64_t openFlags);

  // Valid only while their presence flag is set.
  uint32_t presence = 0;
  MediaFileHeader fileHeader{};
  MediaImageInfo previewInfo{};
  MediaImageInfo imageInfo{};
  ZPHSoundInfo soundInfo{};
  SSystem::SArray<uint32_t> palette;  // entries of the last "Palette " read
  SSystem::SString notice;            // "cpyright"
  SSystem::SString description;       // "descript"
  SSystem::SArray<MediaSequenceEntry> sequence;

 private:
  // Reads a fixed record from the current chunk; true when all of it arrived.
  bool ReadRecord(void *record, uint64_t size);
  // Decodes the current chunk's text; false when it is too long to load.
  bool ReadText(SSystem::SString &text);
  int32_t ReadHeaderChunks();
};

}  // namespace OLBIN
