// Small in-memory streams and files for the media tests: a growable memory file whose
// duplicates share the bytes, streams that deliver or accept in limited pieces, and data
// generators.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "system/file/s_file_interface.h"
#include "system/file/s_input_stream.h"
#include "system/file/s_output_stream.h"

namespace media_test {

using Bytes = std::vector<uint8_t>;

// Collects what is written; after `limit` bytes it accepts only part of a write, then nothing.
class CollectingStream : public SSystem::SOutputStream {
 public:
  explicit CollectingStream(uint64_t limit = UINT64_MAX) : limit_(limit) {}
  uint64_t Write(const void *data, uint64_t count) override {
    ++calls;
    uint64_t n = count;
    if (bytes.size() + n > limit_) n = limit_ > bytes.size() ? limit_ - bytes.size() : 0;
    const auto *p = static_cast<const uint8_t *>(data);
    bytes.insert(bytes.end(), p, p + n);
    writes.push_back(count);
    return n;
  }
  Bytes bytes;
  std::vector<uint64_t> writes;  // sizes offered, in order
  int calls = 0;

 private:
  uint64_t limit_;
};

// Delivers the bytes at most `piece` at a time.
class PieceStream : public SSystem::SInputStream {
 public:
  explicit PieceStream(Bytes data, uint64_t piece = UINT64_MAX) : data_(std::move(data)), piece_(piece) {}
  uint64_t Read(void *buffer, uint64_t count) override {
    uint64_t n = std::min({count, piece_, static_cast<uint64_t>(data_.size() - position_)});
    if (n > 0) std::memcpy(buffer, data_.data() + position_, n);
    position_ += n;
    return n;
  }

 private:
  Bytes data_;
  uint64_t piece_;
  size_t position_ = 0;
};

// A growable file in memory; duplicates share the bytes and keep their own position. The
// write budget, shared by duplicates, makes writes short once it is spent.
class MemoryFile : public SSystem::SFileInterface {
 public:
  struct Shared {
    Bytes bytes;
    uint64_t writeBudget = UINT64_MAX;
    // Absolute targets of every Seek, in order. Duplicates read on other threads (a player's
    // decoding thread) seek at the same time as the test's own: appends take `seekLock`, and
    // a test reads the log through SeekLog() or after those threads stopped.
    std::vector<int64_t> seeks;
    std::mutex seekLock;
    std::vector<int64_t> SeekLog() {
      std::lock_guard<std::mutex> hold(seekLock);
      return seeks;
    }
  };
  MemoryFile() : shared_(std::make_shared<Shared>()) {}
  explicit MemoryFile(Bytes bytes) : MemoryFile() { shared_->bytes = std::move(bytes); }
  explicit MemoryFile(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

  Bytes &Data() { return shared_->bytes; }
  Shared &State() { return *shared_; }

  SSystem::SFileInterface *Duplicate() override {
    auto *copy = new MemoryFile(shared_);
    copy->position_ = position_;
    return copy;
  }
  uint64_t Read(void *buffer, uint64_t count) override {
    const Bytes &b = shared_->bytes;
    if (position_ >= b.size()) return 0;
    const uint64_t n = std::min<uint64_t>(count, b.size() - position_);
    std::memcpy(buffer, b.data() + position_, n);
    position_ += n;
    return n;
  }
  uint64_t Write(const void *buffer, uint64_t count) override {
    uint64_t n = std::min(count, shared_->writeBudget);
    if (shared_->writeBudget != UINT64_MAX) shared_->writeBudget -= n;
    Bytes &b = shared_->bytes;
    if (position_ + n > b.size()) b.resize(position_ + n);
    if (n > 0) std::memcpy(b.data() + position_, buffer, n);
    position_ += n;
    return n;
  }
  bool IsOpen() override { return true; }
  uint64_t GetLength() override { return shared_->bytes.size(); }
  uint64_t Seek(int64_t offset, int32_t origin) override {
    int64_t base = origin == SSystem::SeekCurrent ? static_cast<int64_t>(position_)
                   : origin == SSystem::SeekEnd   ? static_cast<int64_t>(shared_->bytes.size())
                                                  : 0;
    int64_t target = base + offset;
    if (target < 0) target = 0;
    {
      std::lock_guard<std::mutex> hold(shared_->seekLock);
      shared_->seeks.push_back(target);
    }
    position_ = static_cast<uint64_t>(target);
    return position_;
  }
  uint64_t GetPosition() override { return position_; }
  int32_t SetEndOfFile() override {
    shared_->bytes.resize(position_);
    return 0;
  }

 private:
  std::shared_ptr<Shared> shared_;
  uint64_t position_ = 0;
};

inline Bytes RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto &x : b) x = static_cast<uint8_t>(rng());
  return b;
}

// Text-like, image-like and random stretches, so every coding path gets exercised.
inline Bytes MixedBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  static const char *const kWords[] = {"the ", "engine ", "reads ", "archive ", "entry ", "\xe3\x81\x82",
                                       "script ", "0123 ", "\n", "sprite ", "window ", "message "};
  Bytes b;
  b.reserve(n);
  while (b.size() < n) {
    const uint32_t kind = rng() % 3;
    const size_t stretch = 1000 + rng() % 20000;
    for (size_t i = 0; i < stretch && b.size() < n; ++i) {
      if (kind == 0) {
        const char *w = kWords[rng() % 12];
        while (*w && b.size() < n) b.push_back(static_cast<uint8_t>(*w++));
      } else if (kind == 1) {
        b.push_back(static_cast<uint8_t>((i % 256) / 3 + (rng() % 4)));
      } else {
        b.push_back(static_cast<uint8_t>(rng()));
      }
    }
  }
  b.resize(n);
  return b;
}

inline Bytes FromText(const std::string &s) { return Bytes(s.begin(), s.end()); }

}  // namespace media_test
