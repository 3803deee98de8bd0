#include "base/e_memory_file.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

BSL_IMPLEMENT_RUNTIME_CLASS(EMemoryFile, "EMemoryFile", BSLFileObject)

EMemoryFile::~EMemoryFile() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  ReleaseBlock();
}

void EMemoryFile::ReleaseBlock() {
  if ((openFlags_ & kOpenWrite) != 0) std::free(data_);
  data_ = nullptr;
  length_ = position_ = capacity_ = 0;
  openFlags_ = 0;
}

int EMemoryFile::SetBufferLength(std::uint64_t capacity) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  ReleaseBlock();
  if (capacity > kMaxSize) return 3;
  auto* block = static_cast<std::uint8_t*>(std::malloc(std::max<std::uint64_t>(capacity, 1)));
  if (block == nullptr) return 1;
  data_ = block;
  capacity_ = capacity;
  openFlags_ = kOpenCreate | kOpenRead | kOpenWrite;
  return 0;
}

bool EMemoryFile::Grow(std::uint64_t needed) {
  std::uint64_t size = std::max(needed, capacity_ + capacity_ / 2 + 4096);
  size = std::min(size, kMaxSize);
  auto* block = static_cast<std::uint8_t*>(std::realloc(data_, static_cast<std::size_t>(size)));
  if (block == nullptr) return false;
  // The write that grows fills up to `needed` (a gap before it included): only the room past
  // it is cleared here.
  const std::uint64_t filled = std::max(needed, capacity_);
  std::memset(block + filled, 0, static_cast<std::size_t>(size - filled));
  data_ = block;
  capacity_ = size;
  return true;
}

std::uint64_t EMemoryFile::Read(void* buffer, std::uint64_t count) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if ((openFlags_ & kOpenRead) == 0 || buffer == nullptr || position_ >= length_) return 0;
  const std::uint64_t n = std::min(length_ - position_, count);
  std::memcpy(buffer, data_ + position_, static_cast<std::size_t>(n));
  position_ += n;
  return n;
}

std::uint64_t EMemoryFile::Write(const void* data, std::uint64_t count) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (data == nullptr || count == 0 || (openFlags_ & kOpenWrite) == 0) return 0;
  if (position_ > kMaxSize || count > kMaxSize - position_) return 0;
  const std::uint64_t end = position_ + count;
  if (capacity_ < end && !Grow(end)) return 0;
  if (position_ > length_) {
    std::memset(data_ + length_, 0, static_cast<std::size_t>(position_ - length_));
  }
  std::memcpy(data_ + position_, data, static_cast<std::size_t>(count));
  length_ = std::max(length_, end);
  position_ = end;
  return count;
}

std::uint64_t EMemoryFile::GetLength() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  return length_;
}

std::uint64_t EMemoryFile::GetPosition() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  return position_;
}

std::uint64_t EMemoryFile::Seek(std::int64_t offset, int origin) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  position_ = SeekTarget(position_, length_, offset, origin);
  return position_;
}

int EMemoryFile::SetEndOfFile() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if ((openFlags_ & kOpenWrite) == 0) return 1;
  if (position_ <= length_) {
    length_ = position_;
    return 0;
  }
  if (position_ > kMaxSize) return 3;
  const std::uint64_t target = position_;
  position_ = target - 1;
  const std::uint8_t zero = 0;
  if (Write(&zero, 1) != 1) {
    position_ = target;
    return 1;
  }
  return 0;
}

BSLFileObject* EMemoryFile::Duplicate() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  auto* copy = new (std::nothrow) EMemoryFile;
  if (copy == nullptr) return nullptr;
  if (copy->SetBufferLength(length_) != 0 ||
      (length_ != 0 && copy->Write(data_, length_) != length_)) {
    delete copy;
    return nullptr;
  }
  copy->position_ = 0;
  return copy;
}
