#include "lindrel/runtime/files/unlocked_memory_file.h"

#include <cstring>
#include <new>

namespace {

// The same bound as the engine's memory files.
constexpr std::uint64_t kMaxSize = 0xFFFFFFFFull;

}  // namespace

bool UnlockedMemoryFile::Reserve(std::uint64_t needed) {
  if (needed <= capacity_) return true;
  std::uint64_t size = capacity_ * 2 > needed ? capacity_ * 2 : needed;
  if (size < 4096) size = 4096;
  if (size > kMaxSize) size = kMaxSize;
  std::unique_ptr<std::uint8_t[]> block(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(size)]);
  if (block == nullptr) return false;
  if (length_ != 0) std::memcpy(block.get(), data_.get(), static_cast<std::size_t>(length_));
  data_ = std::move(block);
  capacity_ = size;
  return true;
}

std::uint64_t UnlockedMemoryFile::Read(void* buffer, std::uint64_t count) {
  if (buffer == nullptr || position_ >= length_) return 0;
  const std::uint64_t left = length_ - position_;
  const std::uint64_t n = count < left ? count : left;
  std::memcpy(buffer, data_.get() + position_, static_cast<std::size_t>(n));
  position_ += n;
  return n;
}

std::uint64_t UnlockedMemoryFile::Write(const void* data, std::uint64_t count) {
  if (data == nullptr || count == 0) return 0;
  if (position_ > kMaxSize || count > kMaxSize - position_) return 0;
  const std::uint64_t end = position_ + count;
  if (end > capacity_ && !Reserve(end)) return 0;
  if (position_ > length_) std::memset(data_.get() + length_, 0, static_cast<std::size_t>(position_ - length_));
  std::uint8_t* to = data_.get() + position_;
  const auto* from = static_cast<const std::uint8_t*>(data);
  if (count <= 8) {
    for (std::uint64_t i = 0; i < count; ++i) to[i] = from[i];
  } else {
    std::memcpy(to, from, static_cast<std::size_t>(count));
  }
  position_ = end;
  if (end > length_) length_ = end;
  return count;
}

std::uint64_t UnlockedMemoryFile::Seek(std::int64_t offset, int origin) {
  position_ = SeekTarget(position_, length_, offset, origin);
  return position_;
}

int UnlockedMemoryFile::SetEndOfFile() {
  if (position_ > kMaxSize) return 3;
  if (position_ > capacity_ && !Reserve(position_)) return 1;
  if (position_ > length_) std::memset(data_.get() + length_, 0, static_cast<std::size_t>(position_ - length_));
  length_ = position_;
  return 0;
}
