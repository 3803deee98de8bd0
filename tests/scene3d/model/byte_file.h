// A file over a byte vector the test owns, for writing a file and reading it back.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "system/file/s_file_interface.h"

namespace model_test {

// All operations share one position, which Seek may leave beyond the end. The vector is held by
// reference, so it must outlive this file and each duplicate; duplicates see the same bytes but
// move their own positions.
class ByteFile : public SSystem::SFileInterface {
 public:
  explicit ByteFile(std::vector<uint8_t> &bytes) : bytes_(bytes) {}
  SSystem::SFileInterface *Duplicate() override {
    auto *copy = new ByteFile(bytes_);
    copy->position_ = position_;
    return copy;
  }
  uint64_t Read(void *buffer, uint64_t count) override {
    // Must precede the subtraction below, which is unsigned and would wrap for a position beyond
    // the end.
    if (position_ >= bytes_.size()) return 0;
    const uint64_t n = std::min<uint64_t>(count, bytes_.size() - position_);
    std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return n;
  }
  uint64_t Write(const void *buffer, uint64_t count) override {
    // Writing beyond the end fills the gap with zeros: 4 bytes, position 6 and count 2 give 8
    // bytes, with bytes 4 and 5 zero.
    if (position_ + count > bytes_.size()) bytes_.resize(position_ + count);
    if (count > 0) std::memcpy(bytes_.data() + position_, buffer, count);
    position_ += count;
    return count;
  }
  bool IsOpen() override { return true; }
  uint64_t GetLength() override { return bytes_.size(); }
  uint64_t Seek(int64_t offset, int32_t origin) override {
    const int64_t base = origin == SSystem::SeekCurrent ? static_cast<int64_t>(position_)
                         : origin == SSystem::SeekEnd   ? static_cast<int64_t>(bytes_.size())
                                                        : 0;
    // A target before the start becomes 0: with 10 bytes, -12 from the end gives 0, not -2.
    position_ = static_cast<uint64_t>(std::max<int64_t>(0, base + offset));
    return position_;
  }
  uint64_t GetPosition() override { return position_; }
  int32_t SetEndOfFile() override {
    bytes_.resize(position_);
    return 0;
  }

 private:
  std::vector<uint8_t> &bytes_;
  uint64_t position_ = 0;
};

}  // namespace model_test
