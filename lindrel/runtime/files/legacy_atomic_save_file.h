// A writable save file under the save folder, as the script runtime's file object: its bytes are
// staged in a temporary beside the destination (LegacyAtomicPath) and reach the destination only
// when the path commits. Duplicate makes further handles on the same path, each with its own
// position; a handle is shared while another one exists.
#pragma once

#include <cstdint>
#include <memory>

#include "base/bsl_file_object.h"
#include "lindrel/runtime/files/legacy_atomic_path.h"

class LegacyAtomicSaveFile : public BSLFileObject {
 public:
  LegacyAtomicSaveFile(std::shared_ptr<LegacyAtomicPath> path, std::uint32_t flags, std::int64_t position = 0);
  ~LegacyAtomicSaveFile() override;

  BSLFileObject *Duplicate() override;
  std::uint64_t Read(void *buffer, std::uint64_t count) override;
  std::uint64_t Write(const void *data, std::uint64_t count) override;
  std::uint64_t GetLength() override;
  std::uint64_t Seek(std::int64_t offset, int origin) override;
  std::uint64_t GetPosition() override;
  int SetEndOfFile() override;
  std::uint64_t GetLargeLength() override;
  std::uint64_t LargeSeek(std::int64_t offset, int origin) override;
  std::uint64_t GetLargePosition() override;

  // Puts a thumbnail at the position without committing it: null on success, else the message.
  const char *StageThumbnail(const void *data, std::uint64_t length);
  // A whole save: the destination becomes its first `offset` bytes and the payload, committed
  // at once; the position then follows the payload. Callers refuse shared handles first.
  bool ReplaceFrom(const void *data, std::uint64_t length, std::int64_t offset);

  bool IsShared() const { return path_.use_count() > 1; }
  LegacyAtomicPath &GetPath() { return *path_; }

 private:
  std::shared_ptr<LegacyAtomicPath> path_;
  std::int64_t position_ = 0;
};
