// An archive opened over one of a script File's streams, presented as a file object again so
// that the File can stack it on its stream list: reads, seeks and lengths act on the entry that
// is open in the archive. The parent stream is not owned; it stays on the File's list below.
#pragma once

#include <cstdint>

#include "base/bsl_file_object.h"
#include "media/mgl_archive_file.h"
#include "system/file/s_bsl_file_interface.h"

class LegacyScriptArchive : public BSLFileObject {
  BSL_DECLARE_RUNTIME_CLASS(LegacyScriptArchive)

 public:
  // Takes the parent's access flags; the archive is not open yet.
  explicit LegacyScriptArchive(BSLFileObject *parent);
  ~LegacyScriptArchive() override;

  // Opens the archive over the parent for reading: 0, or the archive's non-zero result.
  int32_t Open();

  // A second file over the open entry, wrapped in an owning adapter; null when there is none.
  BSLFileObject *Duplicate() override;
  std::uint64_t Read(void *buffer, std::uint64_t count) override;
  std::uint64_t Write(const void *data, std::uint64_t count) override;
  std::uint64_t GetLength() override;
  std::uint64_t Seek(std::int64_t offset, int origin) override;
  std::uint64_t GetPosition() override;
  // An archive entry cannot be cut: nothing changes and the answer is success.
  int SetEndOfFile() override { return 0; }
  std::uint64_t GetLargeLength() override;
  std::uint64_t LargeSeek(std::int64_t offset, int origin) override;
  std::uint64_t GetLargePosition() override;

  OLBIN::MGLArchiveFile &GetArchive() { return archive_; }

 private:
  SBSLFileInterface stream_;  // declared first: the archive reads through it until it closes
  OLBIN::MGLArchiveFile archive_;
};
