// An engine file object seen by Sorvath: an open file and, at the same time, a directory whose
// paths the engine object's own opener resolves (relative to it).
#pragma once

#include <memory>

#include "sorvath/text/l_directory.h"
#include "sorvath/text/l_pure_file.h"

namespace SSystem {
class SFileInterface;
}  // namespace SSystem

namespace Sorvath {

class LTez4File : public LPureFile, public LDirectory {
 public:
  // Takes the engine file (deleted with this object); null is allowed.
  explicit LTez4File(SSystem::SFileInterface *file) : m_pFile(file) {}
  ~LTez4File() override;
  LTez4File(const LTez4File &) = delete;
  LTez4File &operator=(const LTez4File &) = delete;

  // A new shared adapter owning the engine file; empty for null.
  static std::shared_ptr<LPureFile> Wrap(SSystem::SFileInterface *file);

  uint64_t Read(void *buf, uint64_t bytes) override;
  uint64_t Write(const void *buf, uint64_t bytes) override;
  void Flush() override {}
  // Commits an engine file that replaces its target at close.
  bool Close(bool stillHeld) override;
  void Seek(int64_t pos) override;
  void Skip(int64_t bytes) override;
  bool IsSeekable() const override;
  int64_t GetPosition() const override;
  int64_t GetLength() const override;
  void Truncate() override;
  LString GetFilePath() const override;
  LDirectory *GetDirectory() const override;

  std::shared_ptr<LPureFile> OpenFile(const char32_t *path, uint32_t mode) override;
  std::shared_ptr<LDirectory> Duplicate() const override;
  bool QueryFileState(LFileState *state, const char32_t *path) override;
  void ListFiles(std::vector<LString> &names, const char32_t *path) override;
  bool DeleteFile(const char32_t *path) override;
  bool RenameFile(const char32_t *pathOld, const char32_t *pathNew) override;
  bool CreateDirectory(const char32_t *path) override;
  bool DeleteDirectory(const char32_t *path) override;

  SSystem::SFileInterface *GetEngineFile() const { return m_pFile; }

 private:
  SSystem::SFileInterface *m_pFile;
};

}  // namespace Sorvath
