// Memory files for the record-file tests: one filled with given bytes, one that refuses
// writes after a budget (to make a head patch or a body come up short).
#pragma once

#include <cstdint>
#include <vector>

#include "base/e_memory_file.h"

namespace runtime_test {

using Bytes = std::vector<std::uint8_t>;

// A readable and writable memory file holding `bytes`, positioned at 0.
inline void Fill(EMemoryFile& file, const Bytes& bytes) {
  file.SetBufferLength(bytes.size());
  if (!bytes.empty()) file.Write(bytes.data(), bytes.size());
  file.Seek(0, BSLFileObject::kSeekBegin);
}

inline Bytes Contents(EMemoryFile& file) {
  const std::uint8_t* data = file.GetData();
  return data != nullptr ? Bytes(data, data + file.GetLength()) : Bytes{};
}

// Writes at most `budget` bytes in all; later writes come up short.
class BudgetFile : public EMemoryFile {
 public:
  explicit BudgetFile(std::uint64_t budget) : budget_(budget) { SetBufferLength(64); }
  std::uint64_t Write(const void* data, std::uint64_t count) override {
    const std::uint64_t n = count < budget_ ? count : budget_;
    budget_ -= n;
    return n == 0 ? 0 : EMemoryFile::Write(data, n);
  }

 private:
  std::uint64_t budget_;
};

}  // namespace runtime_test
