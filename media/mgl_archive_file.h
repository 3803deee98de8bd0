// An archive (".kva"): a chunk file holding a tree of directories and entries, itself a file
// opener and a file object. It opens entries as file objects of their own (decoded into
// memory when they are coded), navigates and caches directories, and writes archives entry
// by entry. Every operation runs under the archive's own recursive lock.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "media/archive_entry_chains.h"
#include "media/mgl_archive_directory.h"
#include "media/s_chunk_file.h"
#include "system/string/s_string.h"
#include "system/thread/s_critical_section.h"

namespace OLBIN {

class MGLArchiveRefFile;

class MGLArchiveFile : public SSystem::SChunkFile {
  BSL_DECLARE_RUNTIME_CLASS(MGLArchiveFile)

 public:
  using Directory = MGLArchiveDirectory;
  using RefFile = MGLArchiveRefFile;

  static constexpr uint32_t kFileID = 0x02000400;
  static constexpr const char *kDescription = "OLBIN archive file";
  // OpenFile flag: stream the named entry of the current directory through the archive.
  static constexpr uint64_t kOpenStream = 0x100;
  // EndWriteEntry's result while a streamed entry is still open, as a RefFile keeps it.
  static constexpr uint64_t kEntryOpen = 5;

  MGLArchiveFile() = default;
  // Closes the archive.
  ~MGLArchiveFile() override;

  // Opens for reading (flags without create) or writing (create and write, for example
  // 0x85; the layout lists the root's entries). 0, or 1; on failure an owned file is deleted.
  int32_t Open(SSystem::SFileInterface *file, bool ownsFile, uint64_t openFlags, const Directory *layout);
  // Ends the current entry, rewrites the current directory of a writer and closes the chunk
  // file. 0, or 1 when something could not be written.
  int32_t Close() override;

  // The directory at the path (slash or backslash separated; empty: the root), from the
  // cache or by walking there (which makes it current). Null when it does not exist.
  Directory *FindDirectory(const wchar_t *path);
  // Enters a directory entry of the current directory: with a layout a writer starts it,
  // without one a reader loads it. 0 or 1.
  int32_t DescendDirectory(const wchar_t *name, const Directory *layout);
  // Back to the parent; a writer rewrites the directory with its final sizes first. 0 or 1.
  int32_t AscendDirectory();
  // Begins an entry of the current directory (listed in its layout when writing). A reader
  // gets coded entries decoded into memory unless `streamOnly` is set or they exceed 1 GiB.
  // 0 or 1.
  int32_t BeginWriteEntry(const wchar_t *name, const wchar_t *key, bool streamOnly);
  // Ends the current entry. 0; 1 when a streamed read found a CRC-32 mismatch (also for a
  // read stopped early) or when writing the entry failed anywhere.
  int32_t EndWriteEntry();
  // Writes a "DirEntry" chunk of the directory at the current position. 0 or 1.
  int32_t WriteDirectory(Directory *directory);

  // The key of enciphered and shuffled entries that OpenFile opens. A secret: never logged.
  void SetKeyString(const wchar_t *key);
  static void AddAlternativeKey(const wchar_t *key, const wchar_t *alternative);

  Directory *GetCurrentDirectory() const { return currentDirectory_; }
  MGLArchiveEntry *GetCurrentEntry() const { return currentEntry_; }
  const SSystem::SString &GetCurrentPath() const { return currentPath_; }
  // Open for writing entries (created), not for reading them.
  bool IsWriting() const { return IsWritingEntries(); }

  // File-opener slots: paths name entries from the root.
  SSystem::SFileInterface *OpenFile(const wchar_t *path, uint64_t flags) override;
  bool IsExisting(const wchar_t *path) override;
  int32_t GetFileStatus(const wchar_t *path, SSystem::FileStatus &status) override;
  void EnumerateFiles(SSystem::SStringArray &files, const wchar_t *path) override;
  void EnumerateDirectories(SSystem::SStringArray &directories, const wchar_t *path) override;

  // File-object slots: the current entry (or, without one, the current chunk).
  SSystem::SFileInterface *Duplicate() override;
  uint64_t Read(void *buffer, uint64_t count) override;
  uint64_t Write(const void *buffer, uint64_t count) override;
  bool IsOpen() override;
  uint64_t GetLength() override;
  // Through a coding chain nothing can be positioned: UINT64_MAX, as for any stream that cannot seek.
  uint64_t Seek(int64_t offset, int32_t origin) override;
  uint64_t GetPosition() override;
  int32_t SetEndOfFile() override { return 0; }

 private:
  bool IsWritingEntries() const { return (openFlags_ & SSystem::OpenWrite) != 0; }
  // The cache holds lower-case backslash paths without leading or trailing separators.
  static std::u16string NormalizePath(const wchar_t *path);
  static std::u16string LowerPath(const SSystem::SString &path);
  Directory *Cached(const std::u16string &path) const;
  Directory *Cache(const std::u16string &path, std::unique_ptr<Directory> directory);
  // Splits a path at its last separator.
  static void SplitPath(const wchar_t *path, std::wstring *directory, std::wstring *name);
  SSystem::SString ChildPath(const wchar_t *name) const;
  void DropReadingState();
  int32_t EndEntryLocked();

  SSystem::SCriticalSection lock_;
  std::map<std::u16string, std::unique_ptr<Directory>> cache_;
  SSystem::SString currentPath_;
  Directory *currentDirectory_ = nullptr;
  MGLArchiveEntry *currentEntry_ = nullptr;
  std::unique_ptr<SSystem::SFileInterface> memoryFile_;
  ArchiveWriteChain writeChain_;
  ArchiveReadChain readChain_;
  std::unique_ptr<SSystem::SFileInterface> chainSource_;  // the duplicate a streamed read uses
  bool entryWriteFailed_ = false;
  SSystem::SString keyString_;
};

}  // namespace OLBIN
