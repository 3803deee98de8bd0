// Memory streams for the fuzz targets: a source over the fuzzer's bytes that hands them out at
// most `piece` at a time, and a sink that collects what is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "system/file/s_input_stream.h"
#include "system/file/s_output_stream.h"

namespace fuzz {

class Source : public SSystem::SInputStream {
 public:
  Source(const uint8_t *data, size_t size, size_t piece = SIZE_MAX) : data_(data), size_(size), piece_(piece) {}
  // Other bytes, read from their start.
  void Reset(const uint8_t *data, size_t size) {
    data_ = data;
    size_ = size;
    position_ = 0;
  }
  uint64_t Read(void *buffer, uint64_t count) override {
    uint64_t n = count < size_ - position_ ? count : size_ - position_;
    if (n > piece_) n = piece_;
    if (n > 0) std::memcpy(buffer, data_ + position_, n);
    position_ += n;
    return n;
  }

 private:
  const uint8_t *data_;
  size_t size_;
  size_t piece_;
  size_t position_ = 0;
};

class Sink : public SSystem::SOutputStream {
 public:
  uint64_t Write(const void *data, uint64_t count) override {
    const auto *p = static_cast<const uint8_t *>(data);
    bytes.insert(bytes.end(), p, p + count);
    return count;
  }
  std::vector<uint8_t> bytes;
};

}  // namespace fuzz
