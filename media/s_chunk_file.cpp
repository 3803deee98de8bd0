#include "media/s_chunk_file.h"

#include <cstring>
#include <limits>

BSL_IMPLEMENT_RUNTIME_CLASS(SSystem::SChunkFile, "SSystem::SChunkFile", SSystem::SFileDomainInterface)

namespace SSystem {

namespace {

constexpr char kMagic[6] = {'R', 'u', 'x', 'a', 'l', 0x1A};

uint64_t LoadLittle64(const uint8_t *p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

void StoreLittle64(uint8_t *p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

SChunkFile::~SChunkFile() {
  Close();
  stack_.Free();
}

void SChunkFile::MakeFileHeader(FileHeader &header, uint32_t fileID, const char *description) {
  std::memset(&header, 0, sizeof header);
  std::memcpy(header.magic, kMagic, 5);
  header.eof = 0x1A;
  header.fileID = fileID;
  header.reserved = 0;
  if (description != nullptr) {
    const size_t n = strnlen(description, sizeof header.description);
    std::memcpy(header.description, description, n);
  }
}

uint64_t SChunkFile::MakeChunkID(const char *name) {
  uint8_t bytes[8];
  std::memset(bytes, ' ', 8);
  for (int i = 0; i < 8 && name != nullptr && name[i] != 0; ++i) bytes[i] = static_cast<uint8_t>(name[i]);
  return LoadLittle64(bytes);
}

bool SChunkFile::IsChunkID(uint64_t id, const char *name) {
  if (name == nullptr) return false;
  int i = 0;
  for (; i < 8 && name[i] != 0; ++i) {
    if (static_cast<uint8_t>(id >> (8 * i)) != static_cast<uint8_t>(name[i])) return false;
  }
  for (; i < 8; ++i) {
    if (static_cast<uint8_t>(id >> (8 * i)) != ' ') return false;
  }
  return true;
}

int32_t SChunkFile::Open(SFileInterface *file, bool ownsFile, uint64_t openFlags, const FileHeader *header) {
  Close();
  if (file == nullptr) return 1;
  if (openFlags & kExtensible) {
    if (header == nullptr || file->Write(header, sizeof *header) < sizeof *header) return 1;
    header_ = *header;
  } else {
    FileHeader read{};
    if (file->Read(&read, sizeof read) < sizeof read) return 1;
    if (std::memcmp(read.magic, kMagic, 5) != 0 || read.eof != 0x1A || read.zero[0] != 0 || read.zero[1] != 0) {
      return 1;
    }
    header_ = read;
  }
  const uint64_t position = file->GetPosition();
  const uint64_t length = file->GetLength();
  if (!stack_.Reserve(8)) return 1;
  stack_.SetLength(0);
  stack_.Add(ChunkEntry{0, length > position ? length - position : 0, position});
  file_ = file;
  ownsFile_ = ownsFile;
  openFlags_ = openFlags;
  base_ = position;
  length_ = length > position ? length - position : 0;
  return 0;
}

int32_t SChunkFile::Close() {
  int32_t result = 0;
  if (IsWriting()) {
    while (stack_.GetLength() > 1) {
      if (AscendChunk() != 0) {
        result = 1;
        break;
      }
    }
  }
  stack_.SetLength(0);
  if (ownsFile_ && file_ != nullptr) delete file_;
  file_ = nullptr;
  ownsFile_ = false;
  openFlags_ = 0;
  base_ = 0;
  length_ = 0;
  return result;
}

void SChunkFile::RecordCurrentLength() {
  if (IsWriting() && stack_.GetLength() != 0) stack_[stack_.GetLength() - 1].length = length_;
}

int32_t SChunkFile::DescendChunk(const char *id) {
  if (file_ == nullptr) return 1;
  if (IsWriting()) {
    if (id == nullptr) return 1;
    uint8_t record[16];
    StoreLittle64(record, MakeChunkID(id));
    StoreLittle64(record + 8, 0);
    if (file_->Write(record, sizeof record) < sizeof record) return 1;
    const uint64_t start = file_->GetPosition();
    if (stack_.Add(ChunkEntry{MakeChunkID(id), 0, start}) < 0) return 1;
    base_ = start;
    length_ = 0;
    return 0;
  }
  uint8_t record[16];
  if (SFileDomainInterface::Read(record, sizeof record) < sizeof record) return 1;
  for (;;) {
    const uint64_t chunkID = LoadLittle64(record);
    const uint64_t chunkLength = LoadLittle64(record + 8);
    if (id == nullptr || IsChunkID(chunkID, id)) {
      const uint64_t start = file_->GetPosition();
      if (stack_.Add(ChunkEntry{chunkID, chunkLength, start}) < 0) return 1;
      base_ = start;
      length_ = chunkLength;
      return 0;
    }
    // Skip the chunk's data; a length past the window's end leaves nothing further to find.
    const uint64_t position = file_->GetPosition();
    const uint64_t end = WindowEnd();
    if (position > end || chunkLength > end - position) return 1;
    SeekFileTo(position + chunkLength);
    if (SFileDomainInterface::Read(record, sizeof record) < sizeof record) return 1;
  }
}

int32_t SChunkFile::AscendChunk() {
  if (file_ == nullptr) return 1;
  const uint32_t depth = stack_.GetLength();
  if (depth <= 1) return 0;
  ChunkEntry &current = stack_[depth - 1];
  if (IsWriting()) {
    if (base_ < 16 || SeekFileTo(base_ - 16) != base_ - 16) return 1;
    current.length = length_;
    uint8_t record[16];
    StoreLittle64(record, current.id);
    StoreLittle64(record + 8, current.length);
    if (file_->Write(record, sizeof record) < sizeof record) return 1;
  }
  const uint64_t childEnd = WindowEnd();
  SeekFileTo(childEnd);
  stack_.SetLength(depth - 1);
  const ChunkEntry &parent = stack_[depth - 2];
  base_ = parent.dataStart;
  if (IsWriting()) {
    const uint64_t covered = childEnd > parent.dataStart ? childEnd - parent.dataStart : 0;
    length_ = parent.length > covered ? parent.length : covered;
    stack_[depth - 2].length = length_;
  } else {
    length_ = parent.length;
  }
  return 0;
}

uint64_t SChunkFile::Write(const void *buffer, uint64_t count) {
  const uint64_t written = SFileDomainInterface::Write(buffer, count);
  RecordCurrentLength();
  return written;
}

uint64_t SChunkFile::Seek(int64_t offset, int32_t origin) {
  const uint64_t position = SFileDomainInterface::Seek(offset, origin);
  RecordCurrentLength();
  return position;
}

int32_t SChunkFile::SetEndOfFile() {
  const int32_t result = SFileDomainInterface::SetEndOfFile();
  RecordCurrentLength();
  return result;
}

}  // namespace SSystem
