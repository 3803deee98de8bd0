// Engine writers that produce a file for a script path write into memory first; only once the
// writer succeeded are the bytes written beside the path (through the engine's file routes)
// and renamed over it, so a failed or refused save keeps the previous file.
#pragma once

#include <memory>

#include "bindings/sorvath/hosting/s_sorvath_file.h"

namespace Sorvath {

class LArrayBufStorage;

class StagedEngineFile {
 public:
  StagedEngineFile();
  ~StagedEngineFile();
  StagedEngineFile(const StagedEngineFile &) = delete;
  StagedEngineFile &operator=(const StagedEngineFile &) = delete;

  // What the writer writes to.
  SSystem::SFileInterface *File() { return m_pFile.get(); }
  // Replaces the path with the staged bytes; false, the path as it was, when the path is
  // refused or a write, the sync or the rename fails.
  bool CommitTo(const char32_t *path);

 private:
  std::shared_ptr<LArrayBufStorage> m_pBytes;
  std::unique_ptr<SSorvathFile> m_pFile;
};

// The engine's view of a script path opened for reading through the confined opening; null
// when it does not open.
std::unique_ptr<SSorvathFile> OpenEngineFileForReading(const char32_t *path);

}  // namespace Sorvath
