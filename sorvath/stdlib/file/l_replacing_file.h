// A file the standard file directory opens to be written anew: its bytes go to a temporary
// beside the target, which replaces the target at Close or when the last reference drops. A
// game that dies or fills the disc mid-write keeps its previous file.
#pragma once

#include <memory>

#include "sorvath/text/l_pure_file.h"

namespace SSystem {
class SReplacingStream;
}  // namespace SSystem

namespace Sorvath {

class LReplacingFile : public LPureFile {
 public:
  LReplacingFile(std::unique_ptr<SSystem::SReplacingStream> stream, LString path, LDirectory *directory);
  ~LReplacingFile() override;

  uint64_t Read(void *buf, uint64_t bytes) override;
  uint64_t Write(const void *buf, uint64_t bytes) override;
  bool Close(bool stillHeld) override;
  void Seek(int64_t pos) override;
  void Skip(int64_t bytes) override;
  int64_t GetPosition() const override;
  int64_t GetLength() const override;
  void Truncate() override;
  LString GetFilePath() const override { return m_path; }
  LDirectory *GetDirectory() const override { return m_pDirectory; }

 private:
  std::unique_ptr<SSystem::SReplacingStream> m_stream;
  LString m_path;
  LDirectory *m_pDirectory;
};

}  // namespace Sorvath
