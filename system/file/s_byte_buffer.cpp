/*
 * Serves reads, writes and seeks from one array, with position_ kept apart from the array's own
 * length. The stream loaders gather data in a queue first and size the array once the total is
 * known, while LoadFromFile reads straight into the array when the file reports a usable length.
 */
#include "system/file/s_byte_buffer.h"

#include <algorithm>
#include <cstring>

#include "system/file/s_queue_buffer.h"

BSL_IMPLEMENT_RUNTIME_CLASS(SSystem::SByteBuffer, "SSystem::SByteBuffer", SSystem::SFileInterface)

namespace SSystem {

namespace {

constexpr uint64_t kRequest = 1024;

}  // namespace

SFileInterface *SByteBuffer::Duplicate() {
  auto *copy = new SByteBuffer;
  // An empty buffer copies only its position, not its capacity.
  if (count != 0) {
    if (!copy->ReallocateExactly(capacity)) {
      delete copy;
      return nullptr;
    }
    std::memcpy(copy->items, items, count);
    copy->count = count;
  }
  copy->position_ = position_;
  return copy;
}

uint64_t SByteBuffer::Read(void *buffer, uint64_t n) {
  // Shortening the array does not move position_, which can then lie past the end; this test keeps
  // the subtraction from wrapping.
  if (position_ >= count) return 0;
  const uint64_t k = std::min<uint64_t>(n, count - position_);
  std::memcpy(buffer, items + position_, k);
  position_ += static_cast<uint32_t>(k);
  return k;
}

uint64_t SByteBuffer::Write(const void *buffer, uint64_t n) {
  if (position_ >= count) return 0;
  // Only existing bytes are overwritten: at position 8 of 10, a write of 5 stores 2.
  const uint64_t k = std::min<uint64_t>(n, count - position_);
  std::memcpy(items + position_, buffer, k);
  position_ += static_cast<uint32_t>(k);
  return k;
}

uint64_t SByteBuffer::Seek(int64_t offset, int32_t origin) {
  int64_t base = 0;
  if (origin == SeekCurrent) base = position_;
  if (origin == SeekEnd) base = count;
  int64_t target;
  // A sum too large for 64 bits is held at the maximum and then limited to the length. With length
  // 100, -30 from the end gives 70 and 500 from the start gives 100.
  if (__builtin_add_overflow(base, offset, &target)) target = offset < 0 ? -1 : INT64_MAX;
  if (target < 0) {
    position_ = 0;
    return 0;
  }
  position_ = static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint64_t>(target), count));
  return position_;
}

int32_t SByteBuffer::SetEndOfFile() {
  // Only a position left past the end needs memory; otherwise the array is just cut.
  if (position_ > count && !SetLength(position_)) return 1;
  count = position_;
  return 0;
}

uint64_t SByteBuffer::Load(SInputStream *stream, int64_t wanted, bool text) {
  if (stream == nullptr) return 0;
  SQueueBuffer queue;
  // One byte more than a 32-bit length holds tells that the data does not fit.
  constexpr uint64_t kLimit = uint64_t{UINT32_MAX} + 1;
  const int64_t limited =
      wanted < 0 || static_cast<uint64_t>(wanted) > kLimit ? static_cast<int64_t>(kLimit) : wanted;
  uint64_t total;
  if (text) {
    total = queue.ReadTextStream(stream, limited);
  } else {
    total = 0;
    while (total < static_cast<uint64_t>(limited)) {
      const uint64_t request = std::min<uint64_t>(kRequest, static_cast<uint64_t>(limited) - total);
      uint8_t *target = queue.ReserveWrite(request);
      // Out of memory ends the loop like the end of the stream, and the bytes gathered so far are
      // still delivered.
      if (target == nullptr) break;
      const uint64_t got = std::min(stream->Read(target, request), request);
      queue.CommitWrite(got);
      total += got;
      if (got == 0) break;
    }
  }
  // Checked before the array is touched: a total of 4294967296 is refused with the old content
  // intact.
  if (total > UINT32_MAX || !SetLength(static_cast<uint32_t>(total))) return 0;
  return queue.Read(items, total);
}

uint64_t SByteBuffer::LoadFromStream(SInputStream *stream, int64_t wanted) {
  return Load(stream, wanted, false);
}

uint64_t SByteBuffer::LoadTextFromStream(SInputStream *stream, int64_t wanted) {
  return Load(stream, wanted, true);
}

uint64_t SByteBuffer::LoadFromFile(SFileInterface *file, int64_t wanted) {
  if (file == nullptr) return 0;
  if (wanted < 0) {
    const uint64_t length = file->GetLength();
    wanted = length > INT64_MAX ? 0 : static_cast<int64_t>(length);
    // A length of 0 does not prove the file empty: SFile reports 0 when it cannot seek, as on a
    // pipe. Such a file is read as a stream until it ends.
    if (wanted < 1) return Load(file, -1, false);
  }
  if (static_cast<uint64_t>(wanted) > UINT32_MAX) return 0;
  if (!SetLength(static_cast<uint32_t>(wanted))) return 0;
  // Reads from the file's current position, so a file already partly read returns fewer bytes than
  // its length.
  return file->Read(items, static_cast<uint64_t>(wanted));
}

}  // namespace SSystem
