// The plain opener of the process: every request goes to the process-wide virtual URL opener
// (directly, so it works before system start has made that the default opener). URL roots and
// native paths both work through it.
#pragma once

#include "system/file/s_file_opener.h"

namespace SSystem {

class SStandardFileOpener : public SFileOpener {
  BSL_DECLARE_RUNTIME_CLASS(SStandardFileOpener)

 public:
  SFileInterface *OpenFile(const wchar_t *path, uint64_t flags) override;
  bool IsExisting(const wchar_t *path) override;
  int32_t GetFileStatus(const wchar_t *path, FileStatus &status) override;
  void EnumerateFiles(SStringArray &files, const wchar_t *path) override;
  void EnumerateDirectories(SStringArray &directories, const wchar_t *path) override;
  int32_t DeleteFile(const wchar_t *path) override;
  int32_t CreateDirectory(const wchar_t *path, uint64_t mode) override;
  int32_t RemoveDirectory(const wchar_t *path) override;
  int32_t RenameFile(const wchar_t *oldPath, const wchar_t *newPath) override;
  // The path with backslashes turned into slashes; no root is consulted. Always 0.
  int32_t GetFullPath(SString &fullPath, const wchar_t *path) override;
};

}  // namespace SSystem
