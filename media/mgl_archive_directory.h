// One directory of an archive in memory: its entries sorted by name (ASCII letters folded),
// each referring to its 36-byte record, extra block and name where they lie (the bytes of the
// "DirEntry" chunk that was read, or a buffer of an entry added in memory).
#pragma once

#include <cstddef>
#include <cstdint>

#include "media/s_stack_buffer.h"
#include "system/file/s_input_stream.h"
#include "system/object/s_array.h"
#include "system/string/s_string.h"

namespace OLBIN {

#pragma pack(push, 1)
// The record of an entry as stored; scripts see the named fields under these names.
struct MGLArchiveEntryRecord {
  uint64_t nBytes;       // size of the data as the reader gets it
  uint32_t nAttribute;   // 0x10: directory; other bits are kept as they are
  uint32_t nEncodeType;  // how the data is stored
  uint64_t offset;       // of the entry's "filedata" chunk, from the listing directory's base
  uint8_t dtFileTime[8];  // second, minute, hour, day of week, day, month, year (u16)
  uint32_t extraSize;    // bytes of the extra block after the record
};
#pragma pack(pop)
static_assert(sizeof(MGLArchiveEntryRecord) == 36);
static_assert(offsetof(MGLArchiveEntryRecord, nAttribute) == 8);
static_assert(offsetof(MGLArchiveEntryRecord, nEncodeType) == 12);
static_assert(offsetof(MGLArchiveEntryRecord, offset) == 16);
static_assert(offsetof(MGLArchiveEntryRecord, dtFileTime) == 24);
static_assert(offsetof(MGLArchiveEntryRecord, extraSize) == 32);

inline constexpr uint32_t kArchiveAttributeDirectory = 0x10;

// One entry of a directory, pointing at its bytes.
struct MGLArchiveEntry {
  MGLArchiveEntryRecord *record;
  uint8_t *extra;       // null when the extra block is empty
  uint32_t nameLength;  // with the terminating zero byte
  const char *name;

  bool IsDirectory() const { return (record->nAttribute & kArchiveAttributeDirectory) != 0; }
  // Extra words 0 (CRC-32 of the data) and 1 (the cipher's word) exist from 8 bytes on.
  bool HasChecks() const { return extra != nullptr && record->extraSize >= 8; }
  uint32_t GetExtraWord(uint32_t index) const;
  void SetExtraWord(uint32_t index, uint32_t value);
};

class MGLArchiveDirectory {
 public:
  MGLArchiveDirectory();
  ~MGLArchiveDirectory();
  MGLArchiveDirectory(const MGLArchiveDirectory &) = delete;
  MGLArchiveDirectory &operator=(const MGLArchiveDirectory &) = delete;

  // Adds an entry named by the UTF-8 form of `name`, taking the first 32 bytes of the record
  // and an extra block of max(8, its size) bytes (the given bytes, the rest zero). Returns the
  // index where it was inserted (before an equal name), or -1 when memory is short.
  int64_t AddEntry(const wchar_t *name, const MGLArchiveEntryRecord &record, const uint8_t *extra);
  // The same with the name's bytes as they are (`length` without a terminator).
  int64_t AddEntryBytes(const char *name, uint32_t length, const MGLArchiveEntryRecord &record,
                        const uint8_t *extra);

  // The entry of the name: tried as UTF-8, Shift-JIS, then CP936, CP949 and WINDOWS-1251.
  MGLArchiveEntry *FindEntry(const wchar_t *name);
  MGLArchiveEntry *FindEntryBytes(const char *name, uint32_t length);

  // Forgets every entry and frees their bytes; the base position becomes 0.
  void RemoveAll();
  // Becomes a copy of the other directory: its base position and all its entries.
  void CopyFrom(const MGLArchiveDirectory &source);

  // Reads the data of a "DirEntry" chunk of stated length `length` and builds the entries.
  // Damage ends the reading; the entries before it stay. Memory is taken only for the bytes
  // that actually arrive. 0, or 1 when memory is short.
  int32_t ReadEntries(SSystem::SInputStream *input, uint64_t length);

  uint32_t GetCount() const { return entries_.GetLength(); }
  MGLArchiveEntry *GetEntry(uint32_t index) { return entries_[index]; }
  const MGLArchiveEntry *GetEntry(uint32_t index) const { return entries_[index]; }

  // Name order: bytes compared unsigned after folding A-Z to a-z; a prefix sorts first.
  static int CompareNames(const char *a, uint32_t aLength, const char *b, uint32_t bLength);

  uint64_t basePosition = 0;

 private:
  uint32_t LowerBound(const char *name, uint32_t length) const;

  SSystem::SObjectArray<MGLArchiveEntry> entries_;
  SSystem::SStackBuffer scratch_;
  SSystem::SObjectArray<SSystem::SByteArray> entryBuffers_;
};

}  // namespace OLBIN
