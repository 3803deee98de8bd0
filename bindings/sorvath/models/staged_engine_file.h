// Engine writers that produce a file for a script path write into memory first; the file is
// created through the hosting's confined opening only once the writer succeeded, so a failed
// or refused save leaves no partial file behind.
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
  // Writes the staged bytes to the path; false when the path is refused or a write fails.
  bool CommitTo(const char32_t *path);

 private:
  std::shared_ptr<LArrayBufStorage> m_pBytes;
  std::unique_ptr<SSorvathFile> m_pFile;
};

// The engine's view of a script path opened for reading through the confined opening; null
// when it does not open.
std::unique_ptr<SSorvathFile> OpenEngineFileForReading(const char32_t *path);

}  // namespace Sorvath
