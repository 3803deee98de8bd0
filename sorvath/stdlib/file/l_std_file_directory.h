// The system's file system as a directory: what the root schemer's "" and "file" schemes reach.
// Every path is confined to the host's roots (file_roots.h) before a system call sees it.
#pragma once

#include "sorvath/text/l_directory.h"

namespace Sorvath {

class LStdFileDirectory : public LDirectory {
 public:
  std::shared_ptr<LPureFile> OpenFile(const char32_t *path, uint32_t mode) override;
  std::shared_ptr<LDirectory> Duplicate() const override;
  bool QueryFileState(LFileState *state, const char32_t *path) override;
  void ListFiles(std::vector<LString> &names, const char32_t *path) override;
  bool DeleteFile(const char32_t *path) override;
  bool RenameFile(const char32_t *pathOld, const char32_t *pathNew) override;
  bool CreateDirectory(const char32_t *path) override;
  bool DeleteDirectory(const char32_t *path) override;

  static bool StatFile(LFileState *state, const char32_t *path);
  // Replaces the file at a system path inside a writable root by the bytes: written beside
  // it, synced and renamed over it, so that a failure keeps the previous file.
  static bool ReplaceFile(const char32_t *path, const void *bytes, uint64_t size);
  // Makes the missing folders of the path, then the path itself; the result is the last one's.
  static bool MakeDirectories(const char32_t *path);
  static bool MakeDirectory(const char32_t *path);
};

}  // namespace Sorvath
