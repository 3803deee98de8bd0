// A growable memory file for one thread's use, without the file lock: a writer that makes
// many small writes (an image's records, four bytes at a time) builds its bytes here and
// hands them to the real file in one pass. Large blocks that already lie in memory (an
// image's code) can stand in the file by reference instead of being copied into it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/bsl_file_object.h"

class UnlockedMemoryFile : public BSLFileObject {
 public:
  UnlockedMemoryFile() { openFlags_ = kOpenCreate | kOpenRead | kOpenWrite; }

  BSLFileObject* Duplicate() override { return nullptr; }
  std::uint64_t Read(void* buffer, std::uint64_t count) override;
  // Writing past the end leaves zeros in the gap; 0 when the bytes cannot be held or would
  // land on bytes written in place.
  std::uint64_t Write(const void* data, std::uint64_t count) override;
  std::uint64_t GetLength() override { return length_; }
  std::uint64_t Seek(std::int64_t offset, int origin) override;
  std::uint64_t GetPosition() override { return position_; }
  // 1 when it would cut into bytes written in place.
  int SetEndOfFile() override;

  // Appends count bytes at the end without copying them: WriteTo sends them from where they
  // lie, so they must stay alive and unchanged until then. 0 when the position is not at the
  // end or the file would pass its bound.
  std::uint64_t WriteInPlace(const void* data, std::uint64_t count);
  // Writes the whole file, bytes in place included, to target at its position; false when a
  // write falls short.
  bool WriteTo(BSLFileObject* target) const;

 private:
  // Bytes the file refers to instead of holding; `at` is their file position.
  struct InPlace {
    std::uint64_t at;
    const std::uint8_t* bytes;
    std::uint64_t length;
  };

  bool Reserve(std::uint64_t needed);
  // Where file position p lies in the held bytes, when [p, p + count) meets no bytes in place.
  bool HeldOffset(std::uint64_t p, std::uint64_t count, std::uint64_t& offset) const;

  std::unique_ptr<std::uint8_t[]> data_;
  std::vector<InPlace> inPlace_;  // in file order
  std::uint64_t held_ = 0;        // bytes of data_ in use
  std::uint64_t length_ = 0;      // of the file, bytes in place included
  std::uint64_t capacity_ = 0;
  std::uint64_t position_ = 0;
};
