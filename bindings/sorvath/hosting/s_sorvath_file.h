// A Sorvath file seen by the engine: the engine routines that read or write engine files take
// a script File's file through this. Paths open through the Sorvath file's own directory.
#pragma once

#include <memory>

#include "system/file/s_file_interface.h"

namespace Sorvath {

class LPureFile;

class SSorvathFile : public SSystem::SFileInterface {
  BSL_DECLARE_RUNTIME_CLASS(SSorvathFile)

 public:
  explicit SSorvathFile(std::shared_ptr<LPureFile> file) : m_pFile(std::move(file)) {}
  ~SSorvathFile() override;

  SSystem::SFileInterface *OpenFile(const wchar_t *path, uint64_t flags) override;
  bool IsExisting(const wchar_t *path) override;
  int32_t GetFileStatus(const wchar_t *path, SSystem::FileStatus &status) override;
  void EnumerateFiles(SSystem::SStringArray &files, const wchar_t *path) override;
  void EnumerateDirectories(SSystem::SStringArray &directories, const wchar_t *path) override;

  // Shares the Sorvath file, and so its position.
  SSystem::SFileInterface *Duplicate() override;
  uint64_t Read(void *buffer, uint64_t count) override;
  uint64_t Write(const void *buffer, uint64_t count) override;
  bool IsOpen() override;
  uint64_t GetLength() override;
  uint64_t Seek(int64_t offset, int32_t origin) override;
  uint64_t GetPosition() override;
  // The Sorvath side reports nothing: always 0.
  int32_t SetEndOfFile() override;

  const std::shared_ptr<LPureFile> &GetSorvathFile() const { return m_pFile; }

 private:
  void ListEntries(SSystem::SStringArray &names, const wchar_t *path, bool directories);

  std::shared_ptr<LPureFile> m_pFile;
};

}  // namespace Sorvath
