// A file whose whole contents live in a byte buffer: memory files, text written to memory and
// read back, and a file read whole and written back when its last reference goes.
#pragma once

#include <memory>

#include "sorvath/text/l_pure_file.h"

namespace Sorvath {

class LBufferedFile : public LPureFile {
 public:
  LBufferedFile(uint32_t flags, std::shared_ptr<LArrayBufStorage> buffer, LDirectory *directory,
                const char32_t *path, std::shared_ptr<LPureFile> file);
  // A modified file with a backing file writes its bytes there, replacing what it held.
  ~LBufferedFile() override;

  uint64_t Read(void *buf, uint64_t bytes) override;
  // Writes nothing (0) past the buffer-bytes limit or when the end would overflow.
  uint64_t Write(const void *buf, uint64_t bytes) override;
  void Seek(int64_t pos) override { m_position = static_cast<uint64_t>(pos); }
  void Skip(int64_t bytes) override;
  bool IsSeekable() const override { return true; }
  int64_t GetPosition() const override { return static_cast<int64_t>(m_position); }
  int64_t GetLength() const override { return static_cast<int64_t>(m_pBuffer->size()); }
  void Truncate() override;
  LString GetFilePath() const override { return m_path; }
  LDirectory *GetDirectory() const override { return m_pDirectory; }

  const std::shared_ptr<LArrayBufStorage> &GetBuffer() const { return m_pBuffer; }
  bool IsModified() const { return m_modified; }

  // Reads the whole file into the buffer (up to the source-bytes limit); nothing for a null
  // file. A file of unknown length is read in a buffer that doubles from 1024 bytes.
  static void LoadWholeFile(std::shared_ptr<LArrayBufStorage> &buffer, std::shared_ptr<LPureFile> &file);

 private:
  std::shared_ptr<LArrayBufStorage> m_pBuffer;
  uint64_t m_position = 0;
  bool m_modified = false;
  LDirectory *m_pDirectory;
  LString m_path;
  std::shared_ptr<LPureFile> m_pFile;
  uint32_t m_flags;
};

}  // namespace Sorvath
