// A file held in a growable memory block that it owns. Its size stays below 4 GiB; bytes
// added by growth are zero, so seeking past the end and writing leaves zeros in the gap.
#pragma once

#include <cstdint>

#include "base/bsl_file_object.h"

class EMemoryFile : public BSLFileObject {
  BSL_DECLARE_RUNTIME_CLASS(EMemoryFile)

 public:
  static constexpr std::uint64_t kMaxSize = 0xFFFFFFFFull;

  EMemoryFile() = default;
  ~EMemoryFile() override;

  // Drops the contents and gives the file an empty block of the capacity (at least one
  // byte), readable and writable. 0 done, 1 no memory, 3 a capacity of 4 GiB or more.
  int SetBufferLength(std::uint64_t capacity);

  BSLFileObject* Duplicate() override;
  std::uint64_t Read(void* buffer, std::uint64_t count) override;
  std::uint64_t Write(const void* data, std::uint64_t count) override;
  std::uint64_t GetLength() override;
  std::uint64_t Seek(std::int64_t offset, int origin) override;
  std::uint64_t GetPosition() override;
  int SetEndOfFile() override;

  // The content (valid until the next write or SetBufferLength; null before a block exists).
  const std::uint8_t* GetData() const { return data_; }
  std::uint64_t GetCapacity() const { return capacity_; }

 private:
  void ReleaseBlock();
  // Room for `needed` bytes, for a write that fills every byte before `needed`.
  bool Grow(std::uint64_t needed);

  std::uint8_t* data_ = nullptr;
  std::uint64_t length_ = 0;
  std::uint64_t position_ = 0;
  std::uint64_t capacity_ = 0;
};
