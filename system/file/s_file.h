// The engine's file on the host file system: a file object over one POSIX descriptor, the
// carrier of the standard streams "<stdout>" and "<stdin>", and an opener that resolves paths
// against the directory of its own file.
#pragma once

#include <cstdint>
#include <string>

#include "system/file/s_file_interface.h"
#include "system/string/s_string.h"

namespace SSystem {

class SFile : public SFileInterface {
  BSL_DECLARE_RUNTIME_CLASS(SFile)

 public:
  SFile() = default;
  ~SFile() override;
  SFile(const SFile &) = delete;
  SFile &operator=(const SFile &) = delete;

  // Path operations resolve against the directory part of this file's path; a rooted argument
  // is used as it is. Every path they reach must stay inside the host's folders
  // (file_confinement.h). GetFileStatus is the file-object default (the default opener).
  SFileInterface *OpenFile(const wchar_t *path, uint64_t flags) override;
  bool IsExisting(const wchar_t *path) override;
  void EnumerateFiles(SStringArray &files, const wchar_t *path) override;
  void EnumerateDirectories(SStringArray &directories, const wchar_t *path) override;
  int32_t DeleteFile(const wchar_t *path) override;
  int32_t CreateDirectory(const wchar_t *path, uint64_t mode) override;
  int32_t RemoveDirectory(const wchar_t *path) override;
  int32_t RenameFile(const wchar_t *oldPath, const wchar_t *newPath) override;
  // The resolved path with slashes; pure text, always 0.
  int32_t GetFullPath(SString &fullPath, const wchar_t *path) override;

  // Reopens the resolved path without following links (own position from 0) or, failing
  // that, duplicates the descriptor.
  SFileInterface *Duplicate() override;
  // Interrupted calls are retried, and a short transfer continues until the count is done,
  // the data ends or the system reports an error.
  uint64_t Read(void *buffer, uint64_t count) override;
  uint64_t Write(const void *buffer, uint64_t count) override;
  bool IsOpen() override { return descriptor_ != -1; }
  uint64_t GetLength() override;
  uint64_t Seek(int64_t offset, int32_t origin) override;
  uint64_t GetPosition() override;
  int32_t SetEndOfFile() override;

  // Opens a native path (mapped with MakeNativePath; backslashes become slashes) or one of the
  // names "<stdout>" (write flag required) and "<stdin>". Closes first. The file opened is the
  // one the path leads to once every link is resolved; a link that appears on that path while
  // it opens fails the open. 0 success, 1 failure; a failed open of a file traces
  // "failed to open '%s' %03X (error=%d, %s)\n".
  virtual int32_t Open(const wchar_t *path, uint64_t flags);
  virtual void Close();
  // Last modification time in local time; 1 when closed or on failure.
  virtual int32_t GetFileTime(DateTime &time);
  // Not supported: always 1.
  virtual int32_t SetFileTime(const DateTime *time);

  const SString &GetPath() const { return path_; }
  uint64_t GetOpenFlags() const { return openFlags_; }
  int GetDescriptor() const { return descriptor_; }

 private:
  friend SFileInterface *OpenConfinedNativeFile(const wchar_t *path, uint64_t flags);

  SFile(int descriptor, const SString &path, uint64_t flags);
  // Opens `resolved` (what ResolveEveryLink gave for `utf8`, "" when nothing) with no link
  // followed; `utf8` stays the file's own path.
  int32_t OpenResolved(const std::string &utf8, const std::string &resolved, uint64_t flags);
  // The argument joined to the directory of this file's path.
  SString FullPath(const wchar_t *path) const;

  int descriptor_ = -1;
  uint64_t openFlags_ = 0;
  SString path_;
  std::string resolved_;
};

// The last resort of every open chain: a plain SFile on the path, when the path stays inside
// the host's folders (file_confinement.h) or is one of the standard stream names; else null.
SFileInterface *OpenConfinedNativeFile(const wchar_t *path, uint64_t flags);

}  // namespace SSystem
