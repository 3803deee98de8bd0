// A reader of one open game file that any number of readers, on any threads, share at their
// own positions: every read seeks the shared file under its lock, so readers never disturb one
// another, and duplicating a reader never touches the file system.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "system/file/s_file_interface.h"

namespace kestrin::platform::sdl {

// The state every reader of one file shares; the file is deleted with the last reader.
struct SharedReadOwner {
  explicit SharedReadOwner(SSystem::SFileInterface *owned) : file(owned) {}
  ~SharedReadOwner() { delete file; }
  SharedReadOwner(const SharedReadOwner &) = delete;
  SharedReadOwner &operator=(const SharedReadOwner &) = delete;

  SSystem::SFileInterface *file;
  std::mutex lock;  // guards every use of the file
};

class SharedReadFile : public SSystem::SFileInterface {
  BSL_DECLARE_RUNTIME_CLASS(SharedReadFile)

 public:
  SharedReadFile(std::shared_ptr<SharedReadOwner> owner, int64_t position);

  // A read-only open whose result is open and positioned becomes a new shared reader; any
  // other result is returned as it is.
  static SSystem::SFileInterface *WrapForReading(SSystem::SFileInterface *file, uint64_t flags);

  // Path requests go to the shared file under its lock.
  SSystem::SFileInterface *OpenFile(const wchar_t *path, uint64_t flags) override;
  bool IsExisting(const wchar_t *path) override;
  int32_t GetFileStatus(const wchar_t *path, SSystem::FileStatus &status) override;
  void EnumerateFiles(SSystem::SStringArray &files, const wchar_t *path) override;
  void EnumerateDirectories(SSystem::SStringArray &directories, const wchar_t *path) override;
  int32_t DeleteFile(const wchar_t *path) override;
  int32_t CreateDirectory(const wchar_t *path, uint64_t mode) override;
  int32_t RemoveDirectory(const wchar_t *path) override;
  int32_t RenameFile(const wchar_t *oldPath, const wchar_t *newPath) override;
  int32_t GetFullPath(SSystem::SString &fullPath, const wchar_t *path) override;

  // A reader on the same file at this reader's position.
  SSystem::SFileInterface *Duplicate() override;
  uint64_t Read(void *buffer, uint64_t count) override;
  // Game files are read-only: nothing is written.
  uint64_t Write(const void *buffer, uint64_t count) override;
  bool IsOpen() override { return true; }
  uint64_t GetLength() override;
  // Positions past the end are allowed (reads there give 0); a seek before the start or past
  // the largest position fails with 0 and leaves the position as it was.
  uint64_t Seek(int64_t offset, int32_t origin) override;
  uint64_t GetPosition() override;
  // -1: the shared file cannot be changed.
  int32_t SetEndOfFile() override { return -1; }

 private:
  std::shared_ptr<SharedReadOwner> owner_;
  std::mutex positionLock_;  // taken before the owner's lock
  int64_t position_;
};

}  // namespace kestrin::platform::sdl
