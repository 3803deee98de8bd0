// The opener of "storage://": the engine's writable storage folder, whose first path element
// "game" (any ASCII letter case) leads instead into the read-only game folder.
#pragma once

#include <string>

#include "system/file/s_file_opener.h"
#include "system/file/s_offset_file_opener.h"

namespace kestrin::platform::sdl {

// True when an element of the path is exactly ".." or contains ':'.
bool EscapesRoot(const wchar_t *path);

class StorageOpener : public SSystem::SFileOpener {
  BSL_DECLARE_RUNTIME_CLASS(StorageOpener)

 public:
  // `gameRoot` empty: the game folder is "game" inside the storage folder.
  StorageOpener(const std::string &storageRoot, const std::string &gameRoot);

  // Escaping paths fail with "Storage paths must stay within their configured root"; writes
  // into the game folder with "The game folder is read-only".
  SSystem::SFileInterface *OpenFile(const wchar_t *path, uint64_t flags) override;
  bool IsExisting(const wchar_t *path) override;
  // Entries of the game folder show no write permission.
  int32_t GetFileStatus(const wchar_t *path, SSystem::FileStatus &status) override;
  // At the storage root the game folder is listed once as a directory and never hidden or
  // doubled by a file of that name.
  void EnumerateFiles(SSystem::SStringArray &files, const wchar_t *path) override;
  void EnumerateDirectories(SSystem::SStringArray &directories, const wchar_t *path) override;
  // Changes inside the game folder give -1.
  int32_t DeleteFile(const wchar_t *path) override;
  int32_t CreateDirectory(const wchar_t *path, uint64_t mode) override;
  int32_t RemoveDirectory(const wchar_t *path) override;
  int32_t RenameFile(const wchar_t *oldPath, const wchar_t *newPath) override;
  int32_t GetFullPath(SSystem::SString &fullPath, const wchar_t *path) override;

 private:
  // Splits off the element "game": true with the rest for the game folder, false with the
  // stripped path for the storage folder.
  static bool RouteToGame(const wchar_t *path, const wchar_t **rest);

  SSystem::SOffsetFileOpener storage_;
  SSystem::SOffsetFileOpener game_;
  bool separateGameFolder_;
};

}  // namespace kestrin::platform::sdl
