/*
 * Collects a writer's output in a growing memory buffer and hands the finished bytes to the
 * hosting in one call, and wraps files opened for reading in the stream type the engine expects.
 */
#include "bindings/sorvath/models/staged_engine_file.h"

#include "bindings/sorvath/hosting/script_file_hosting.h"
#include "sorvath/stdlib/file/l_buffered_file.h"
#include "sorvath/vm/l_array_buf_storage.h"

namespace Sorvath {

// The file is built on m_pBytes, so that member must stay declared first.
StagedEngineFile::StagedEngineFile()
    : m_pBytes(LArrayBufStorage::Make(0)),
      m_pFile(std::make_unique<SSorvathFile>(
          std::make_shared<LBufferedFile>(LPureFile::modeReadWrite, m_pBytes, nullptr, U"", nullptr))) {}

StagedEngineFile::~StagedEngineFile() = default;

bool StagedEngineFile::CommitTo(const char32_t *path) {
  return ReplaceEngineFile(path, m_pBytes->data(), m_pBytes->size());
}

std::unique_ptr<SSorvathFile> OpenEngineFileForReading(const char32_t *path) {
  std::shared_ptr<LPureFile> opened = OpenEngineFile(path, LPureFile::modeRead);
  if (!opened) return nullptr;
  return std::make_unique<SSorvathFile>(std::move(opened));
}

}  // namespace Sorvath
