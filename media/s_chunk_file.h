// The engine's chunked container: a 64-byte header ("Ruxal" 1A 00 00, a file id, a zero word
// and a 48-byte description), then a tree of chunks, each an 8-character id and a 64-bit
// length in front of its data. The chunk file is a domain whose window is always the chunk
// currently entered; DescendChunk and AscendChunk move through the tree.
#pragma once

#include <cstddef>
#include <cstdint>

#include "media/s_file_domain_interface.h"
#include "system/object/s_array.h"

namespace SSystem {

class SChunkFile : public SFileDomainInterface {
  BSL_DECLARE_RUNTIME_CLASS(SChunkFile)

 public:
  struct FileHeader {
    char magic[5];    // "Ruxal"
    uint8_t eof;      // 0x1A
    uint8_t zero[2];  // 0x00 0x00
    uint32_t fileID;  // kind and version of the file
    uint32_t reserved;  // 0
    char description[48];  // zero-padded; 48 bytes or more leave no terminator
  };
  // The 16 bytes in front of every chunk's data; the id's first character is its low byte.
  struct ChunkRecord {
    uint64_t id;
    uint64_t length;
  };
  // One open chunk: the root (id 0) at the bottom, the current chunk on top.
  struct ChunkEntry {
    uint64_t id;
    uint64_t length;
    uint64_t dataStart;  // absolute position in the underlying file
  };

  SChunkFile() = default;
  // Closes the file (patching the lengths of chunks a writer left open).
  ~SChunkFile() override;

  static void MakeFileHeader(FileHeader &header, uint32_t fileID, const char *description);
  // Up to 8 characters of the name, padded with spaces.
  static uint64_t MakeChunkID(const char *name);
  // The id spells the name (its first 8 characters), the rest spaces. Zero padding does not
  // match.
  static bool IsChunkID(uint64_t id, const char *name);

  // Starts reading (header read and checked) or, with bit 0 of the flags, writing (the header
  // written) at the file's current position. 0, or 1 with the object closed; a failed open
  // leaves the file to the caller.
  int32_t Open(SFileInterface *file, bool ownsFile, uint64_t openFlags, const FileHeader *header);
  // Ends the file: a writer's open chunks are ascended (their lengths patched), an owned file
  // deleted. 0, or 1 when a writer's lengths could not be patched.
  virtual int32_t Close();
  // Enters a chunk. Writing: a new chunk with the id (required). Reading: the next chunk with
  // the id, searching on from the current position (null: the next chunk whatever its id).
  // 0 when entered, 1 otherwise.
  virtual int32_t DescendChunk(const char *id);
  // Leaves the current chunk (a writer patches its length first). At the root: nothing, 0.
  virtual int32_t AscendChunk();

  // While writing, these keep the current chunk's recorded length up to date as well.
  uint64_t Write(const void *buffer, uint64_t count) override;
  uint64_t Seek(int64_t offset, int32_t origin) override;
  int32_t SetEndOfFile() override;

  // The chunk currently entered (the root right after Open); null when closed.
  const ChunkEntry *GetCurrentChunk() const {
    return stack_.GetLength() != 0 ? &stack_[stack_.GetLength() - 1] : nullptr;
  }
  uint32_t GetDepth() const { return stack_.GetLength(); }
  const FileHeader &GetFileHeader() const { return header_; }
  bool IsWriting() const { return file_ != nullptr && IsExtensible(); }

 protected:
  void RecordCurrentLength();

  SArray<ChunkEntry> stack_;
  FileHeader header_{};
};

static_assert(sizeof(SChunkFile::FileHeader) == 64);
static_assert(offsetof(SChunkFile::FileHeader, fileID) == 8);
static_assert(offsetof(SChunkFile::FileHeader, reserved) == 12);
static_assert(offsetof(SChunkFile::FileHeader, description) == 16);
static_assert(sizeof(SChunkFile::ChunkRecord) == 16);

}  // namespace SSystem
