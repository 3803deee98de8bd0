// The opener of the game folder and of the install disc: it opens files by absolute native
// path, hands out shared readers for read-only opens, records the files that were missing, and
// refuses every path that leaves its folder once symbolic links are resolved.
#pragma once

#include <string>

#include "system/file/s_file_opener.h"
#include "system/file/s_standard_file_opener.h"

namespace kestrin::platform::sdl {

class GameFileOpener : public SSystem::SFileOpener {
  BSL_DECLARE_RUNTIME_CLASS(GameFileOpener)

 public:
  // `folder`: the folder this opener serves (UTF-8); paths that resolve outside it are
  // refused, so a symbolic link inside the game folder cannot lead out of it.
  explicit GameFileOpener(const std::string &folder);

  // Read-only opens come back as shared readers; a failed one is recorded as a file miss.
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

 private:
  // The path stays inside the folder with links resolved; sets the SDL error text otherwise.
  bool IsInsideFolder(const wchar_t *path) const;

  SSystem::SStandardFileOpener standard_;
  std::string folder_;  // resolved
};

}  // namespace kestrin::platform::sdl
