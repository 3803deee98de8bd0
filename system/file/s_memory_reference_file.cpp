/*
 * Copies bytes between callers and a borrowed memory block through one cursor, position_, which
 * Read and Write advance and Seek moves. Both transfers test the cursor against length_ again,
 * because AttachMemory can bring in a shorter block without moving it. A transfer that reaches the
 * end is cut short and reports the smaller count.
 */
#include "system/file/s_memory_reference_file.h"

#include <algorithm>
#include <cstring>

BSL_IMPLEMENT_RUNTIME_CLASS(SSystem::SMemoryReferenceFile, "SSystem::SMemoryReferenceFile",
                            SSystem::SFileInterface)

namespace SSystem {

namespace {

int64_t Clamp(int64_t value, uint64_t length) {
  if (value < 0) return 0;
  return static_cast<uint64_t>(value) > length ? static_cast<int64_t>(length) : value;
}

}  // namespace

void SMemoryReferenceFile::AttachMemory(void *memory, uint64_t length) {
  memory_ = static_cast<uint8_t *>(memory);
  length_ = length;
}

// The copy shares the bytes but has its own length and cursor, so a later Seek or SetEndOfFile on
// one leaves the other as it was.
SFileInterface *SMemoryReferenceFile::Duplicate() {
  auto *copy = new SMemoryReferenceFile(memory_, length_);
  copy->position_ = Clamp(position_, length_);
  return copy;
}

uint64_t SMemoryReferenceFile::Read(void *buffer, uint64_t count) {
  if (memory_ == nullptr || position_ < 0 || static_cast<uint64_t>(position_) >= length_) return 0;
  const uint64_t n = std::min(count, length_ - static_cast<uint64_t>(position_));
  if (n == 0 || buffer == nullptr) return 0;
  // The caller's buffer may itself lie inside the view, and memmove allows the overlap.
  std::memmove(buffer, memory_ + position_, n);
  position_ += static_cast<int64_t>(n);
  return n;
}

uint64_t SMemoryReferenceFile::Write(const void *buffer, uint64_t count) {
  if (memory_ == nullptr || position_ < 0 || static_cast<uint64_t>(position_) >= length_) return 0;
  // With length 10 and position 8, a write of 5 stores 2 bytes and returns 2.
  const uint64_t n = std::min(count, length_ - static_cast<uint64_t>(position_));
  if (n == 0 || buffer == nullptr) return 0;
  std::memmove(memory_ + position_, buffer, n);
  position_ += static_cast<int64_t>(n);
  return n;
}

uint64_t SMemoryReferenceFile::Seek(int64_t offset, int32_t origin) {
  int64_t base = 0;
  if (origin == SeekCurrent) base = position_;
  if (origin == SeekEnd) base = static_cast<int64_t>(std::min<uint64_t>(length_, INT64_MAX));
  // Saturate instead of overflowing: the target is limited to the view anyway.
  int64_t target;
  if (__builtin_add_overflow(base, offset, &target)) target = offset < 0 ? 0 : INT64_MAX;
  // With length 100 and position 90, moving 50 on from the current position gives 140, which lands
  // on 100.
  position_ = Clamp(target, length_);
  return static_cast<uint64_t>(position_);
}

int32_t SMemoryReferenceFile::SetEndOfFile() {
  if (position_ < 0 || static_cast<uint64_t>(position_) > length_) return 1;
  // Only this view shrinks; the bytes beyond it stay in memory.
  length_ = static_cast<uint64_t>(position_);
  return 0;
}

}  // namespace SSystem
