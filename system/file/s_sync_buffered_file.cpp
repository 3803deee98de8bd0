#include "system/file/s_sync_buffered_file.h"

BSL_IMPLEMENT_RUNTIME_CLASS(SSystem::SSyncBufferedFile, "SSystem::SSyncBufferedFile",
                            SSystem::SBufferedFile)

namespace SSystem {

// The inner file is settled while the lock still exists.
SSyncBufferedFile::~SSyncBufferedFile() { SSyncBufferedFile::DetachFile(); }

uint64_t SSyncBufferedFile::Read(void *buffer, uint64_t count) {
  SCriticalSection::ScopedLock hold(&lock_);
  return SBufferedFile::Read(buffer, count);
}

uint64_t SSyncBufferedFile::Write(const void *buffer, uint64_t count) {
  SCriticalSection::ScopedLock hold(&lock_);
  return SBufferedFile::Write(buffer, count);
}

int32_t SSyncBufferedFile::Flush() {
  SCriticalSection::ScopedLock hold(&lock_);
  return FlushBuffer(nullptr);
}

}  // namespace SSystem
