/*
 * Keeps a file as two interleaved parts: bytes held in one growing block, and references to
 * outside blocks in file order. The held block has no holes for the references, so a file position
 * becomes a block offset by subtracting the lengths of the references before it. Reads, writes and
 * the final output all walk the list with that rule. The file length is the held count plus all
 * referenced lengths, and every change must keep it so.
 */
#include "lindrel/runtime/files/unlocked_memory_file.h"

#include <cstring>
#include <new>

namespace {

// The same bound as the engine's memory files.
constexpr std::uint64_t kMaxSize = 0xFFFFFFFFull;

// Most writes are a word or two: copied here rather than by the library call.
void CopyIn(std::uint8_t* to, const void* data, std::uint64_t count) {
  const auto* from = static_cast<const std::uint8_t*>(data);
  if (count <= 8) {
    for (std::uint64_t i = 0; i < count; ++i) to[i] = from[i];
  } else {
    std::memcpy(to, from, static_cast<std::size_t>(count));
  }
}

}  // namespace

// Doubles the capacity, or takes the needed size if larger: from 4096, a need of 5000 gives 8192
// and a need of 10000 gives 10000. Callers keep the need within kMaxSize, so the clamp cannot cut
// below it. On failure the old block stays intact.
bool UnlockedMemoryFile::Reserve(std::uint64_t needed) {
  if (needed <= capacity_) return true;
  std::uint64_t size = capacity_ * 2 > needed ? capacity_ * 2 : needed;
  if (size < 4096) size = 4096;
  if (size > kMaxSize) size = kMaxSize;
  std::unique_ptr<std::uint8_t[]> block(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(size)]);
  if (block == nullptr) return false;
  if (held_ != 0) std::memcpy(block.get(), data_.get(), static_cast<std::size_t>(held_));
  data_ = std::move(block);
  capacity_ = size;
  return true;
}

// With 50 bytes in place at 100, position 160 maps to offset 110, while 4 bytes at 98 would reach
// into the piece and are refused.
bool UnlockedMemoryFile::HeldOffset(std::uint64_t p, std::uint64_t count, std::uint64_t& offset) const {
  std::uint64_t before = 0;
  for (const InPlace& piece : inPlace_) {
    if (p + count <= piece.at) break;
    if (p < piece.at + piece.length) return false;
    before += piece.length;
  }
  offset = p - before;
  return true;
}

std::uint64_t UnlockedMemoryFile::Read(void* buffer, std::uint64_t count) {
  if (buffer == nullptr || position_ >= length_) return 0;
  const std::uint64_t left = length_ - position_;
  const std::uint64_t n = count < left ? count : left;
  auto* to = static_cast<std::uint8_t*>(buffer);
  // Piece by piece: held bytes up to the next bytes in place, then those.
  std::uint64_t p = position_, done = 0, before = 0;
  // With 50 bytes in place at 100, reading 70 from 90 takes 10 held bytes, the 50 in place, then
  // 10 held bytes from offset 100.
  for (const InPlace& piece : inPlace_) {
    if (done == n) break;
    if (p < piece.at) {
      const std::uint64_t k = piece.at - p < n - done ? piece.at - p : n - done;
      std::memcpy(to + done, data_.get() + (p - before), static_cast<std::size_t>(k));
      done += k;
      p += k;
    }
    if (done < n && p < piece.at + piece.length) {
      const std::uint64_t inside = piece.at + piece.length - p;
      const std::uint64_t k = inside < n - done ? inside : n - done;
      std::memcpy(to + done, piece.bytes + (p - piece.at), static_cast<std::size_t>(k));
      done += k;
      p += k;
    }
    before += piece.length;
  }
  if (done < n) std::memcpy(to + done, data_.get() + (p - before), static_cast<std::size_t>(n - done));
  position_ += n;
  return n;
}

std::uint64_t UnlockedMemoryFile::Write(const void* data, std::uint64_t count) {
  if (data == nullptr || count == 0) return 0;
  // Nearly every write appends a few bytes into room already held: nothing lies past the end.
  if (position_ == length_ && count <= capacity_ - held_ && count <= kMaxSize - length_) {
    CopyIn(data_.get() + held_, data, count);
    held_ += count;
    length_ += count;
    position_ = length_;
    return count;
  }
  // The position is tested first because Seek may have left it past the bound, where the
  // subtraction would wrap.
  if (position_ > kMaxSize || count > kMaxSize - position_) return 0;
  std::uint64_t at = 0;
  if (!HeldOffset(position_, count, at)) return 0;
  const std::uint64_t end = position_ + count;
  // Room is made before anything changes, so a failed write leaves length and position as they
  // were.
  if (at + count > capacity_ && !Reserve(at + count)) return 0;
  // A gap past the end lies after every byte in place: it is held, as zeros.
  if (position_ > length_) std::memset(data_.get() + held_, 0, static_cast<std::size_t>(position_ - length_));
  CopyIn(data_.get() + at, data, count);
  position_ = end;
  if (end > length_) {
    length_ = end;
    held_ = at + count;
  }
  return count;
}

std::uint64_t UnlockedMemoryFile::WriteInPlace(const void* data, std::uint64_t count) {
  if (data == nullptr || count == 0 || position_ != length_ || count > kMaxSize - length_) return 0;
  // The list may have to grow; when that fails the file is unchanged.
  try {
    inPlace_.push_back({length_, static_cast<const std::uint8_t*>(data), count});
  } catch (const std::bad_alloc&) {
    return 0;
  }
  length_ += count;
  position_ = length_;
  return count;
}

bool UnlockedMemoryFile::WriteTo(BSLFileObject* target) const {
  // Held bytes and bytes in place alternate in file order.
  std::uint64_t heldAt = 0, p = 0;
  for (const InPlace& piece : inPlace_) {
    // Held bytes between the previous piece and this one; zero when two pieces adjoin or the first
    // opens the file.
    const std::uint64_t k = piece.at - p;
    if (k != 0 && target->Write(data_.get() + heldAt, k) != k) return false;
    if (target->Write(piece.bytes, piece.length) != piece.length) return false;
    heldAt += k;
    p = piece.at + piece.length;
  }
  const std::uint64_t rest = held_ - heldAt;
  return rest == 0 || target->Write(data_.get() + heldAt, rest) == rest;
}

std::uint64_t UnlockedMemoryFile::Seek(std::int64_t offset, int origin) {
  position_ = SeekTarget(position_, length_, offset, origin);
  return position_;
}

int UnlockedMemoryFile::SetEndOfFile() {
  if (position_ > kMaxSize) return 3;
  // Pieces are in file order, so checking the end of the last one covers them all. What lies
  // beyond it is held, which lets the shrinking branch below simply lower the held count: cutting
  // 200 to 150 drops 50 held bytes.
  if (!inPlace_.empty() && position_ < inPlace_.back().at + inPlace_.back().length) return 1;
  if (position_ > length_) {
    const std::uint64_t grow = position_ - length_;
    if (held_ + grow > capacity_ && !Reserve(held_ + grow)) return 1;
    std::memset(data_.get() + held_, 0, static_cast<std::size_t>(grow));
    held_ += grow;
  } else {
    held_ -= length_ - position_;
  }
  length_ = position_;
  return 0;
}
