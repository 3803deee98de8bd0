// The tagged record file of the script runtime: a file object that lays a tree of records
// over another file object. A 64-byte header ("Ruxal" 1A 00 00, a file id, a zero word, the
// description, then the root record's head), then records of an 8-byte space-padded tag, a
// u64 body length and the body. Positions, lengths and seeks are those of the record that
// is open. Compiled images, saved contexts and save files are stored in it.
//
// It is the same container as SSystem::SChunkFile over system streams and shares its header
// layout; it differs in keeping the recorded length of a record being written until a seek,
// a cut or the ascent raises it, and in patching the root record's head when it is closed.
#pragma once

#include <cstdint>

#include "base/bsl_file_object.h"
#include "media/s_chunk_file.h"

// The 64-byte header block.
using BMC_FILE_HEADER = SSystem::SChunkFile::FileHeader;

class BMCFile : public BSLFileObject {
  BSL_DECLARE_RUNTIME_CLASS(BMCFile)

 public:
  // File id of images, saved contexts and save files of the script runtime.
  static constexpr std::uint32_t kScriptFileID = 0xFFFFFFFFu;
  // A record body that runs to the end of the file.
  static constexpr std::uint64_t kLengthToEnd = 0xFFFFFFFFFFFFFFFFull;

  // One open record, innermost on top.
  struct BMC_RECORD_INFO {
    BMC_RECORD_INFO* enclosing;
    std::uint32_t mode;  // 1 being written, 0 being read
    std::uint64_t base;  // absolute position of the body's first byte
    char tag[8];
    std::uint64_t length;
  };

  BMCFile() = default;
  ~BMCFile() override;

  // Magic, id, a zero word, at most 41 bytes of the description from offset 16, zeros. A
  // null description takes the id's default text.
  static void MakeFileHeader(BMC_FILE_HEADER& header, std::uint32_t id, const char* description);

  // Takes `file` (not owned) as the underlying file. With a header and a file open for
  // writing (flag bit 0): writes the header and starts the root record. Otherwise reads and
  // checks the header (magic, zero reserved word). 0, or 1 with nothing open.
  int Open(BSLFileObject* file, const BMC_FILE_HEADER* header);
  // Ascends every open record (a writer patches their lengths and the root's head), then
  // forgets the underlying file. 0, or 1 when a length could not be patched.
  int Close();

  // Opens a record inside the current one. Writing: a new record with `tag` (8 bytes,
  // required). Reading: the next record with that tag (null: whatever its tag). 0 or 1.
  virtual int DescendRecord(const char* tag);
  // Leaves the current record; a writer first patches its head. 0, or 1 when the head could
  // not be written back (the record is left all the same).
  virtual int AscendRecord();

  BSLFileObject* Duplicate() override;
  std::uint64_t Read(void* buffer, std::uint64_t count) override;
  std::uint64_t Write(const void* data, std::uint64_t count) override;
  std::uint64_t GetLength() override;
  std::uint64_t Seek(std::int64_t offset, int origin) override;
  std::uint64_t GetPosition() override;
  int SetEndOfFile() override;
  std::uint64_t GetLargeLength() override { return GetLength(); }
  std::uint64_t LargeSeek(std::int64_t offset, int origin) override { return Seek(offset, origin); }
  std::uint64_t GetLargePosition() override { return GetPosition(); }

  bool IsWriting() const { return (openFlags_ & 1u) != 0; }
  bool IsOpen() const { return file_ != nullptr; }
  const BMC_RECORD_INFO* GetCurrentRecord() const { return top_; }
  // The header as read by Open (read mode only).
  const BMC_FILE_HEADER& GetFileHeader() const { return header_; }

 private:
  bool Push(std::uint32_t mode, std::uint64_t base, const char tag[8], std::uint64_t length);
  void Pop();
  // Position inside the current record.
  std::uint64_t Relative() const;
  // Bytes left in the current record from the current position.
  std::uint64_t Left() const;

  BSLFileObject* file_ = nullptr;
  BSLFileObject* ownedFile_ = nullptr;  // a duplicate made for Duplicate
  BMC_RECORD_INFO* top_ = nullptr;
  BMC_FILE_HEADER header_{};
};

static_assert(sizeof(BMC_FILE_HEADER) == 64);
