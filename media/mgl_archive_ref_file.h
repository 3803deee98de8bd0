// The handle of an entry streamed through its archive: reads and writes go to the archive's
// current entry, and releasing the handle ends that entry, keeping EndWriteEntry's result.
#pragma once

#include <cstdint>

#include "system/file/s_smart_file.h"

namespace OLBIN {

class MGLArchiveFile;

class MGLArchiveRefFile : public SSystem::SSmartFile {
  BSL_DECLARE_RUNTIME_CLASS(MGLArchiveRefFile)

 public:
  // Refers to the archive as opener and file, owning neither.
  explicit MGLArchiveRefFile(MGLArchiveFile *archive);
  ~MGLArchiveRefFile() override;

  void DetachFile() override;

  // The file slots answer nothing once the archive is gone.
  SSystem::SFileInterface *Duplicate() override;
  uint64_t Read(void *buffer, uint64_t count) override;
  uint64_t Write(const void *buffer, uint64_t count) override;
  bool IsOpen() override;
  uint64_t GetLength() override;
  uint64_t Seek(int64_t offset, int32_t origin) override;
  uint64_t GetPosition() override;
  int32_t SetEndOfFile() override;

  // 5 while the entry is open, then the result of EndWriteEntry.
  uint64_t GetEndStatus() const { return endStatus_; }

 private:
  void EndEntry();
  // The archive while it lives, else null.
  SSystem::SFileInterface *Live() const { return GetOpener() != nullptr ? file_ : nullptr; }

  uint64_t endStatus_ = 5;
};

}  // namespace OLBIN
