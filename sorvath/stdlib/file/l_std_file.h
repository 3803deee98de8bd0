// A file on a POSIX descriptor, opened by the standard file directory.
#pragma once

#include "sorvath/text/l_pure_file.h"

namespace Sorvath {

class LStdFile : public LPureFile {
 public:
  LStdFile(int fd, LString path, uint32_t flags, LDirectory *directory)
      : m_fd(fd), m_path(std::move(path)), m_flags(flags), m_pDirectory(directory) {}
  ~LStdFile() override;

  // 0 when the call fails, as at the end of the data.
  uint64_t Read(void *buf, uint64_t bytes) override;
  uint64_t Write(const void *buf, uint64_t bytes) override;
  void Seek(int64_t pos) override;
  void Skip(int64_t bytes) override;
  int64_t GetPosition() const override;
  int64_t GetLength() const override;
  void Truncate() override;
  LString GetFilePath() const override { return m_path; }
  LDirectory *GetDirectory() const override { return m_pDirectory; }
  uint32_t GetFlags() const { return m_flags; }

 private:
  int m_fd;
  LString m_path;
  uint32_t m_flags;
  LDirectory *m_pDirectory;
};

}  // namespace Sorvath
