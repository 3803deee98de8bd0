// Something that answers file-system requests on paths: open, test, list, delete, create and
// remove directories, rename and full path. Every file object is one too, so a file can open
// further files relative to itself.
#pragma once

#include <atomic>
#include <cstdint>

#include "system/file/s_file_status.h"
#include "system/object/s_object.h"
#include "system/string/s_string_array.h"

namespace SSystem {

class SFileInterface;

// Open flags (the second argument of OpenFile and SFile::Open). Bits 0x08 to 0x40 are not
// read by the file layer and are passed on unchanged.
constexpr uint64_t OpenCreate = 0x01;   // create when missing, cut an existing file to 0
constexpr uint64_t OpenRead = 0x02;
constexpr uint64_t OpenWrite = 0x04;
constexpr uint64_t OpenCreateDirectories = 0x80;  // with OpenCreate: missing folders too
constexpr uint64_t OpenAccessMask = 0x87;         // readers test (flags & mask) == OpenRead
constexpr uint64_t OpenPermissionMask = 0x01FF0000;  // POSIX mode bits << 16; 0 means 0644
constexpr int OpenPermissionShift = 16;

// True when the flags ask for reading and nothing that changes the file.
inline bool IsReadOnlyRequest(uint64_t flags) { return (flags & OpenAccessMask) == OpenRead; }

class SFileOpener : public SObject {
  BSL_DECLARE_RUNTIME_CLASS(SFileOpener)

 public:
  // Paths are zero-terminated wide texts borrowed for the call; a null path is allowed.
  // Results: 0 success, 1 failure or "not supported".

  // A new file owned by the caller (deleted through its virtual destructor), or null.
  virtual SFileInterface *OpenFile(const wchar_t *path, uint64_t flags) = 0;
  // A file or directory exists at the path.
  virtual bool IsExisting(const wchar_t *path) = 0;
  virtual int32_t GetFileStatus(const wchar_t *path, FileStatus &status) = 0;
  // One string per entry that is not a directory / per sub-directory.
  virtual void EnumerateFiles(SStringArray &files, const wchar_t *path) = 0;
  virtual void EnumerateDirectories(SStringArray &directories, const wchar_t *path) = 0;
  virtual int32_t DeleteFile(const wchar_t *path);
  // `mode`: permission bits, 0 for the implementation's default.
  virtual int32_t CreateDirectory(const wchar_t *path, uint64_t mode);
  virtual int32_t RemoveDirectory(const wchar_t *path);
  virtual int32_t RenameFile(const wchar_t *oldPath, const wchar_t *newPath);
  virtual int32_t GetFullPath(SString &fullPath, const wchar_t *path);
};

// The process-wide default opener: the virtual URL opener once the system has registered its
// URL roots; null before that and after system end.
extern std::atomic<SFileOpener *> DefaultFileOpener;

}  // namespace SSystem
