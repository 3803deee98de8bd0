/*
 * Turns the file object calls of one handle into positioned transfers on a staged path that
 * several handles may share. The handle adds little more than its own position: it passes that
 * with each read or write and moves on by the count that came back, so after a short transfer it
 * stands at the first byte not done. Length, truncation and the staged bytes belong to the path,
 * so a change through one handle shows in its duplicates.
 */
#include "lindrel/runtime/files/legacy_atomic_save_file.h"

#include <limits>
#include <utility>

LegacyAtomicSaveFile::LegacyAtomicSaveFile(std::shared_ptr<LegacyAtomicPath> path, std::uint32_t flags,
                                           std::int64_t position)
    : path_(std::move(path)), position_(position) {
  openFlags_ = flags;
}

// Dropping the last handle closes the path (committing what was staged unless discarded).
LegacyAtomicSaveFile::~LegacyAtomicSaveFile() = default;

BSLFileObject *LegacyAtomicSaveFile::Duplicate() {
  return new LegacyAtomicSaveFile(path_, openFlags_, position_);
}

std::uint64_t LegacyAtomicSaveFile::Read(void *buffer, std::uint64_t count) {
  const std::uint64_t got = path_->ReadAt(buffer, count, position_);
  position_ += static_cast<std::int64_t>(got);
  return got;
}

std::uint64_t LegacyAtomicSaveFile::Write(const void *data, std::uint64_t count) {
  const std::uint64_t put = path_->WriteAt(data, count, position_);
  position_ += static_cast<std::int64_t>(put);
  return put;
}

std::uint64_t LegacyAtomicSaveFile::GetLength() { return path_->GetSize(); }
std::uint64_t LegacyAtomicSaveFile::GetLargeLength() { return path_->GetSize(); }

std::uint64_t LegacyAtomicSaveFile::Seek(std::int64_t offset, int origin) {
  std::int64_t base;
  switch (origin) {
    case kSeekBegin: base = 0; break;
    case kSeekCurrent: base = position_; break;
    case kSeekEnd: base = static_cast<std::int64_t>(path_->GetSize()); break;
    // An unknown origin moves nothing and answers the position as it is.
    default: return static_cast<std::uint64_t>(position_);
  }
  // A step back to or past the start ends at 0. Adding one before negating keeps the smallest
  // offset from overflowing: with base 3, offset -5 gives 4 >= 3 and lands on 0, while -2 gives 1
  // and the sum below yields 1.
  if (offset < 0 && -(offset + 1) >= base) {
    position_ = 0;
  } else if (offset <= 0 || base <= std::numeric_limits<std::int64_t>::max() - offset) {
    position_ = base + offset;
  }  // else the sum would pass the largest position: the position stays
  return static_cast<std::uint64_t>(position_);
}

std::uint64_t LegacyAtomicSaveFile::LargeSeek(std::int64_t offset, int origin) { return Seek(offset, origin); }
std::uint64_t LegacyAtomicSaveFile::GetPosition() { return static_cast<std::uint64_t>(position_); }
std::uint64_t LegacyAtomicSaveFile::GetLargePosition() { return static_cast<std::uint64_t>(position_); }

int LegacyAtomicSaveFile::SetEndOfFile() { return path_->Truncate(position_) ? 0 : 1; }

const char *LegacyAtomicSaveFile::StageThumbnail(const void *data, std::uint64_t length) {
  // A duplicate could write over the staged picture from its own position, so shared handles are
  // refused before any byte is staged.
  if (IsShared()) return "Cannot stage a thumbnail through duplicated writable handles";
  if (!path_->StageAt(data, length, position_)) return "Cannot stage thumbnail without changing the old slot";
  position_ += static_cast<std::int64_t>(length);
  return nullptr;
}

bool LegacyAtomicSaveFile::ReplaceFrom(const void *data, std::uint64_t length, std::int64_t offset) {
  // The position moves only on success, so a failed save can be repeated from the same place.
  if (!path_->ReplaceFrom(data, length, offset)) return false;
  position_ = offset + static_cast<std::int64_t>(length);
  return true;
}
