/*
 * Passes writes and truncations to the base memory file and notes a failure while returning the
 * base result unchanged.
 */
#include "lindrel/runtime/files/checked_save_memory.h"

std::uint64_t CheckedSaveMemory::Write(const void *data, std::uint64_t count) {
  const std::uint64_t written = EMemoryFile::Write(data, count);
  if (written != count) failed_ = true;
  return written;
}

int CheckedSaveMemory::SetEndOfFile() {
  const int result = EMemoryFile::SetEndOfFile();
  if (result != 0) failed_ = true;
  return result;
}
