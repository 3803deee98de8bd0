// The memory file a save is built in: it remembers any write that came up short and any cut
// that failed, for the rest of its life, so the save pipeline can refuse to commit it.
#pragma once

#include <cstdint>

#include "base/e_memory_file.h"

class CheckedSaveMemory : public EMemoryFile {
 public:
  std::uint64_t Write(const void *data, std::uint64_t count) override;
  int SetEndOfFile() override;

  bool HasFailed() const { return failed_; }

 private:
  bool failed_ = false;
};
