/*
 * Keeps the queued bytes in a list of heap blocks: writers fill the last block and add another
 * when it is full, readers drain the first and delete it once it is empty. `queued_` is the sum of
 * the blocks' `available` and grows only when bytes are committed. With no reservation open, a
 * block's `bytes.count` equals `readOffset + available`; an open reservation lies after that point
 * in the last block. PeekRead records in `peeked_` how much the following ConsumeRead may take.
 */
#include "system/file/s_queue_buffer.h"

#include <algorithm>
#include <cstring>

BSL_IMPLEMENT_RUNTIME_CLASS(SSystem::SQueueBuffer, "SSystem::SQueueBuffer", SSystem::SFileInterface)

namespace SSystem {

namespace {

constexpr uint64_t kRequest = 1024;

}  // namespace

SQueueBuffer::~SQueueBuffer() { ReleaseBlocks(); }

// The list holds plain pointers, so the blocks are deleted before it is freed. Pointers from an
// earlier peek or reservation are dead afterwards.
void SQueueBuffer::ReleaseBlocks() {
  for (uint32_t i = 0; i < blocks_.count; ++i) delete blocks_[i];
  blocks_.Free();
  queued_ = 0;
  peeked_ = 0;
  reserved_ = 0;
}

// Leaves `queued_` alone: callers have already subtracted what they took from the block.
void SQueueBuffer::RemoveHead() {
  delete blocks_[0];
  blocks_.RemoveBetween(0, 1);
}

// With `readOffset` 10, `available` 90 and 50 bytes reserved, `count` goes from 150 back to 100.
void SQueueBuffer::DropReservation() {
  if (reserved_ == 0) return;
  reserved_ = 0;
  if (Block *last = LastBlock()) {
    last->bytes.count = static_cast<uint32_t>(last->readOffset + last->available);
  }
}

// One reservation exists at a time: a second call drops the first uncommitted.
uint8_t *SQueueBuffer::ReserveWrite(uint64_t n) {
  DropReservation();
  if (n == 0) return nullptr;
  Block *last = LastBlock();
  // While a peek is outstanding the reservation gets a new block even when the last has room, so
  // the peeked block is left as it is.
  if (last == nullptr || peeked_ != 0 ||
      static_cast<uint64_t>(last->bytes.capacity) < static_cast<uint64_t>(last->bytes.count) + n) {
    // Small requests share a 1 KiB block; large ones get their own, rounded to 64 bytes.
    // A size that a block cannot hold is refused rather than wrapped.
    if (n > UINT32_MAX - 63) return nullptr;
    // A request of 1000 gives a block of 1024, one of 1500 gives 1536. The limit above keeps the
    // rounded size within 32 bits.
    const uint64_t size = n < kSmallBlock ? kSmallBlock : (n + 63) & ~uint64_t{63};
    auto *block = new Block;
    if (!block->bytes.ReallocateExactly(static_cast<uint32_t>(size)) || blocks_.Add(block) < 0) {
      delete block;
      return nullptr;
    }
    last = block;
  }
  const uint32_t start = last->bytes.count;
  last->bytes.SetLength(static_cast<uint32_t>(start + n));  // within the capacity: zeroes only
  reserved_ = n;
  return last->bytes.items + start;
}

// After reserving 1024 and committing 300, `available` grows by 300 and the other 724 bytes are
// cut off `count`, so the next write follows directly.
void SQueueBuffer::CommitWrite(uint64_t n) {
  Block *last = LastBlock();
  const uint64_t k = std::min(reserved_, n);
  reserved_ = 0;
  if (last == nullptr) return;
  last->available += k;
  queued_ += k;
  last->bytes.count = static_cast<uint32_t>(last->readOffset + last->available);
}

uint8_t *SQueueBuffer::PeekRead(uint64_t &count) {
  if (blocks_.count == 0) {
    count = 0;
    return nullptr;
  }
  Block *head = blocks_[0];
  // The head alone can serve the request: nothing moves, and an open reservation survives.
  if (head->available >= count) {
    peeked_ = count;
    return head->bytes.items + head->readOffset;
  }
  // Gathering moves bytes between blocks, so an open reservation cannot survive it.
  DropReservation();
  // The unread bytes go to the front of the head so that the next blocks can be joined on behind
  // them.
  if (head->readOffset != 0) {
    std::memmove(head->bytes.items, head->bytes.items + head->readOffset, head->available);
    head->readOffset = 0;
  }
  head->bytes.count = static_cast<uint32_t>(head->available);
  count = std::min<uint64_t>(count, std::min<uint64_t>(queued_, UINT32_MAX));
  if (head->bytes.capacity < count) head->bytes.ReallocateExactly(static_cast<uint32_t>(count));
  // Whole blocks are merged, so the head may end up with more than was asked: with 100 bytes in
  // the head, 1000 in the second block and a request of 500, the head holds 1100 and `count` stays
  // 500.
  while (head->available < count && blocks_.count > 1) {
    Block *second = blocks_[1];
    const uint64_t more = second->available;
    const uint64_t total = head->available + more;
    if (total > UINT32_MAX || !head->bytes.Reserve(total)) break;
    std::memcpy(head->bytes.items + head->available, second->bytes.items + second->readOffset,
                more);
    head->available = total;
    head->bytes.count = static_cast<uint32_t>(total);
    delete second;
    blocks_.RemoveBetween(1, 1);
  }
  // When a merge stopped early, the caller gets the smaller count that is really contiguous.
  count = std::min(count, head->available);
  peeked_ = count;
  return head->bytes.items;
}

// A peek is good for one consume: `peeked_` is cleared at once, so a second call without a new
// peek removes nothing.
void SQueueBuffer::ConsumeRead(int64_t n) {
  const uint64_t k = n < 0 ? peeked_ : std::min<uint64_t>(static_cast<uint64_t>(n), peeked_);
  peeked_ = 0;
  if (blocks_.count == 0 || k == 0) return;
  Block *head = blocks_[0];
  const uint64_t taken = std::min(k, head->available);
  head->readOffset += taken;
  head->available -= taken;
  queued_ -= taken;
  if (head->available == 0) {
    // The only block is also the one that holds any reservation; it is forgotten before the block
    // goes, so a later CommitWrite adds nothing.
    if (blocks_.count == 1) DropReservation();
    RemoveHead();
  }
}

// Reads straight into reserved tail space, at most 1024 bytes a turn. Bytes that follow the 0x1A
// in the same chunk have left the stream but are not queued.
uint64_t SQueueBuffer::ReadTextStream(SInputStream *stream, int64_t count) {
  uint64_t total = 0;
  if (stream == nullptr) return 0;
  for (;;) {
    uint64_t request = kRequest;
    if (count >= 0) {
      if (total >= static_cast<uint64_t>(count)) break;
      request = std::min<uint64_t>(kRequest, static_cast<uint64_t>(count) - total);
    }
    uint8_t *target = ReserveWrite(request);
    if (target == nullptr) break;
    // Capped at the request, so that a larger answer cannot carry the search past the reserved
    // bytes.
    const uint64_t got = std::min(stream->Read(target, request), request);
    const void *end = std::memchr(target, 0x1A, got);
    // With 0x1A at index 700 of a 1024-byte chunk, 700 bytes are committed and the marker itself
    // is left out.
    const uint64_t k = end ? static_cast<uint64_t>(static_cast<const uint8_t *>(end) - target) : got;
    CommitWrite(k);
    total += k;
    if (end != nullptr || got == 0) break;
  }
  return total;
}

SFileInterface *SQueueBuffer::Duplicate() { return new SQueueBuffer; }

// Copies across as many blocks as needed and returns fewer bytes when the queue runs out. It also
// ends any peek and drops any reservation, even when `count` is 0.
uint64_t SQueueBuffer::Read(void *buffer, uint64_t count) {
  auto *out = static_cast<uint8_t *>(buffer);
  uint64_t done = 0;
  while (count > 0 && blocks_.count != 0) {
    Block *head = blocks_[0];
    if (head == nullptr) {
      blocks_.RemoveBetween(0, 1);
      continue;
    }
    const uint64_t c = std::min(head->available, count);
    if (c != 0) std::memcpy(out + done, head->bytes.items + head->readOffset, c);
    head->readOffset += c;
    head->available -= c;
    queued_ -= c;
    done += c;
    count -= c;
    if (head->available == 0) {
      if (blocks_.count == 1) DropReservation();
      RemoveHead();
    }
  }
  peeked_ = 0;
  DropReservation();
  return done;
}

// An open reservation is committed in full first, since new bytes must follow it. With 24 bytes
// spare in the last block, a write of 100 puts 24 there and 76 in a new block.
uint64_t SQueueBuffer::Write(const void *buffer, uint64_t count) {
  if (reserved_ != 0) CommitWrite(reserved_);
  const auto *in = static_cast<const uint8_t *>(buffer);
  uint64_t k = 0;
  if (Block *last = LastBlock()) {
    k = std::min<uint64_t>(count, last->bytes.capacity - last->bytes.count);
    if (k != 0) {
      std::memcpy(last->bytes.items + last->bytes.count, in, k);
      last->bytes.count += static_cast<uint32_t>(k);
      last->available += k;
      queued_ += k;
    }
  }
  if (count > k) {
    uint8_t *target = ReserveWrite(count - k);
    // The bytes already placed in the last block stay queued, and the result tells the caller how
    // many they are.
    if (target == nullptr) return k;
    std::memcpy(target, in + k, count - k);
    CommitWrite(count - k);
  }
  return count;
}

}  // namespace SSystem
