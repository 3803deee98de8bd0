// The opener of "disc://": the install disc, read-only as a whole.
#pragma once

#include <string>

#include "system/file/s_file_opener.h"
#include "system/file/s_offset_file_opener.h"

namespace kestrin::platform::sdl {

class ReadOnlyDiscOpener : public SSystem::SFileOpener {
  BSL_DECLARE_RUNTIME_CLASS(ReadOnlyDiscOpener)

 public:
  explicit ReadOnlyDiscOpener(const std::string &discRoot);

  // Escaping paths fail with "Disc paths must stay within their configured root"; anything
  // but reading with "The install disc is read-only".
  SSystem::SFileInterface *OpenFile(const wchar_t *path, uint64_t flags) override;
  bool IsExisting(const wchar_t *path) override;
  int32_t GetFileStatus(const wchar_t *path, SSystem::FileStatus &status) override;
  void EnumerateFiles(SSystem::SStringArray &files, const wchar_t *path) override;
  void EnumerateDirectories(SSystem::SStringArray &directories, const wchar_t *path) override;
  int32_t GetFullPath(SSystem::SString &fullPath, const wchar_t *path) override;

 private:
  SSystem::SOffsetFileOpener disc_;
};

}  // namespace kestrin::platform::sdl
