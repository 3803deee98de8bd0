/*
 * Walks the media container from the front: Open takes the file header first, hands the other
 * header chunks to ReadHeaderChunks, then enters the stream chunk and collects palettes until an
 * image frame turns up. A chunk that has been dealt with is left by AscendChunk before the next is
 * looked for, while those Open stops inside stay open for the caller. The mode decides where Open
 * stops, and presence records which parts were read.
 */
#include "media/mgl_media_file.h"

#include <cstring>

#include "system/file/s_byte_buffer.h"
#include "system/string/text_encoding.h"

BSL_IMPLEMENT_RUNTIME_CLASS(OLBIN::MGLMediaFile, "OLBIN::MGLMediaFile", SSystem::SChunkFile)

namespace OLBIN {

MGLMediaFile::~MGLMediaFile() {
  sequence.Free();
  description.SetNull();
  notice.SetNull();
  palette.Free();
}

bool MGLMediaFile::ReadRecord(void *record, uint64_t size) { return Read(record, size) == size; }

bool MGLMediaFile::ReadText(SSystem::SString &text) {
  if (GetLength() > kMaxLoadedChunkLength) return false;
  SSystem::SByteBuffer body;
  const uint64_t got = body.LoadFromFile(this, -1);
  // The smaller of the bytes reported and the bytes held is decoded, so a short load never reaches
  // past the body.
  const uint64_t n = got < body.count ? got : body.count;
  static const uint8_t kNothing = 0;
  // When the load leaves no buffer, the checks and the decoder below still get a valid pointer
  // instead of null.
  const uint8_t *bytes = body.items != nullptr ? body.items : &kNothing;
  // 0xFF 0xFE: UTF-16LE after those two bytes (the decoder steps over them); else UTF-8,
  // whose decoder steps over a byte-order mark.
  const bool utf16 = n >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE;
  text.DecodeText(utf16 ? SSystem::kEncodingUTF16 : SSystem::kEncodingUTF8, bytes, static_cast<int64_t>(n));
  return true;
}

int32_t MGLMediaFile::ReadHeaderChunks() {
  // Any result but 0 from the descent ends the loop and counts as the end of the header, not as a
  // failure. Chunks with other ids are passed over by the ascent alone.
  while (DescendChunk(nullptr) == 0) {
    const uint64_t id = GetCurrentChunk()->id;
    const uint64_t length = GetLength();
    if (IsChunkID(id, kMediaPreviewInfoChunk)) {
      // A short record leaves its flag clear and reading goes on; Open decides afterwards whether
      // enough was found.
      if (ReadRecord(&previewInfo, sizeof previewInfo)) presence |= kHasPreviewInfo;
    } else if (IsChunkID(id, kMediaImageInfoChunk)) {
      if (ReadRecord(&imageInfo, sizeof imageInfo)) presence |= kHasImageInfo;
    } else if (IsChunkID(id, kMediaSoundInfoChunk)) {
      if (ReadRecord(&soundInfo, sizeof soundInfo)) presence |= kHasSoundInfo;
    } else if (IsChunkID(id, kMediaSequenceChunk)) {
      if (length > kMaxLoadedChunkLength) return 1;
      // Whole entries only: a length of 20 gives 20 / 8 = 2 entries, and the last 4 bytes are not
      // read.
      const auto entries = static_cast<uint32_t>(length / sizeof(MediaSequenceEntry));
      if (!sequence.SetLength(entries)) return 1;
      const uint64_t bytes = uint64_t{entries} * sizeof(MediaSequenceEntry);
      if (bytes == 0 || Read(sequence.items, bytes) == bytes) presence |= kHasSequence;
    } else if (IsChunkID(id, kMediaCopyrightChunk)) {
      // The flag says the chunk was met, before its text is read.
      presence |= kHasCopyright;
      if (!ReadText(notice)) return 1;
    } else if (IsChunkID(id, kMediaDescriptionChunk)) {
      presence |= kHasDescription;
      if (!ReadText(description)) return 1;
    }
    if (AscendChunk() != 0) return 1;
  }
  return 0;
}

int32_t MGLMediaFile::Open(SSystem::SFileInterface *file, int32_t mode, bool ownFile, uint64_t openFlags) {
  presence = 0;
  palette.count = 0;
  sequence.count = 0;

  if (const int32_t result = SChunkFile::Open(file, ownFile, openFlags, nullptr); result != 0) return result;
  if (mode == kOpenChunkFile) return 0;

  if (const int32_t result = DescendChunk(kMediaHeaderChunk); result != 0) return result;
  if (const int32_t result = DescendChunk(kMediaFileHeaderChunk); result != 0) return result;
  if (!ReadRecord(&fileHeader, sizeof fileHeader)) return 1;
  if (const int32_t result = AscendChunk(); result != 0) return result;
  presence |= kHasFileHeader;
  if (fileHeader.version > kMediaFileVersion) return 1;

  if (ReadHeaderChunks() != 0) return 1;
  if (AscendChunk() != 0) return 1;
  if ((presence & (kHasImageInfo | kHasSoundInfo)) == 0) return 1;
  if (mode == kOpenHeader) return 0;

  if (const int32_t result = DescendChunk(kMediaStreamChunk); result != 0) return result;
  if (mode == kOpenStream) return 0;

  for (;;) {
    if (const int32_t result = DescendChunk(nullptr); result != 0) return result;
    const uint64_t id = GetCurrentChunk()->id;
    if (IsChunkID(id, kMediaImageFrameChunk)) return 0;
    if (IsChunkID(id, kMediaPaletteChunk)) {
      const uint64_t length = GetLength();
      if (length > kMaxLoadedChunkLength) return 1;
      const auto entries = static_cast<uint32_t>(length / 4);
      if (!palette.SetLength(entries)) return 1;
      // Zeroed first, so that entries a short read does not fill hold 0.
      if (entries != 0) std::memset(palette.items, 0, uint64_t{entries} * 4);
      Read(palette.items, uint64_t{entries} * 4);
      presence |= kHasPalette;
    }
    if (AscendChunk() != 0) return 1;
  }
}

}  // namespace OLBIN
