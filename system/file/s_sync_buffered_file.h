// A buffered file with its own recursive lock around each Read, Write and Flush, so that one
// object may be shared by threads without tearing a single transfer.
#pragma once

#include "system/file/s_buffered_file.h"
#include "system/thread/s_critical_section.h"

namespace SSystem {

class SSyncBufferedFile : public SBufferedFile {
  BSL_DECLARE_RUNTIME_CLASS(SSyncBufferedFile)

 public:
  SSyncBufferedFile() = default;
  SSyncBufferedFile(SObject *opener, SFileInterface *file, bool ownsFile)
      : SBufferedFile(opener, file, ownsFile) {}
  ~SSyncBufferedFile() override;

  uint64_t Read(void *buffer, uint64_t count) override;
  uint64_t Write(const void *buffer, uint64_t count) override;
  int32_t Flush() override;

 private:
  SCriticalSection lock_;
};

}  // namespace SSystem
