// A growable memory file for one thread's use, without the file lock: a writer that makes
// many small writes (an image's records, four bytes at a time) builds its bytes here and
// hands them to the real file in one write.
#pragma once

#include <cstdint>
#include <memory>

#include "base/bsl_file_object.h"

class UnlockedMemoryFile : public BSLFileObject {
 public:
  UnlockedMemoryFile() { openFlags_ = kOpenCreate | kOpenRead | kOpenWrite; }

  BSLFileObject* Duplicate() override { return nullptr; }
  std::uint64_t Read(void* buffer, std::uint64_t count) override;
  // Writing past the end leaves zeros in the gap; 0 when the bytes cannot be held.
  std::uint64_t Write(const void* data, std::uint64_t count) override;
  std::uint64_t GetLength() override { return length_; }
  std::uint64_t Seek(std::int64_t offset, int origin) override;
  std::uint64_t GetPosition() override { return position_; }
  int SetEndOfFile() override;

  const std::uint8_t* GetData() const { return data_.get(); }

 private:
  bool Reserve(std::uint64_t needed);

  std::unique_ptr<std::uint8_t[]> data_;
  std::uint64_t length_ = 0;
  std::uint64_t capacity_ = 0;
  std::uint64_t position_ = 0;
};
