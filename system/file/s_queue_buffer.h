// A first-in first-out byte queue made of blocks: writers append at the tail, readers take
// from the head. Besides the stream operations it offers zero-copy access at both ends
// (reserve/commit at the tail, peek/consume at the head). It has no position and cannot seek.
#pragma once

#include <cstdint>

#include "system/file/s_file_interface.h"
#include "system/object/s_array.h"

namespace SSystem {

class SQueueBuffer : public SFileInterface {
  BSL_DECLARE_RUNTIME_CLASS(SQueueBuffer)

 public:
  struct Block {
    SArray<uint8_t> bytes;    // count: end of the written data, reserved bytes included
    uint64_t readOffset = 0;  // first unread byte
    uint64_t available = 0;   // committed bytes not yet read
  };

  static constexpr uint32_t kSmallBlock = 1024;

  SQueueBuffer() = default;
  ~SQueueBuffer() override;
  SQueueBuffer(const SQueueBuffer &) = delete;
  SQueueBuffer &operator=(const SQueueBuffer &) = delete;

  // Pointer to n writable bytes at the tail (zeroed), or null when n is 0 or cannot be held.
  uint8_t *ReserveWrite(uint64_t n);
  // The first min(reserved, n) reserved bytes become data; the rest of the reservation is
  // dropped.
  void CommitWrite(uint64_t n);
  // Pointer to the first unread byte with `count` bytes (cut to what is queued) contiguous
  // there; null and count 0 when the queue is empty.
  uint8_t *PeekRead(uint64_t &count);
  // Removes min(n, peeked) bytes from the head (negative n: all peeked).
  void ConsumeRead(int64_t n);
  // Queues the stream's bytes up to the first 0x1A (count < 0: to the end of the stream);
  // returns the bytes queued.
  uint64_t ReadTextStream(SInputStream *stream, int64_t count);
  void ReleaseBlocks();

  // A new, empty queue.
  SFileInterface *Duplicate() override;
  uint64_t Read(void *buffer, uint64_t count) override;
  uint64_t Write(const void *buffer, uint64_t count) override;
  bool IsOpen() override { return false; }
  uint64_t GetLength() override { return queued_; }
  uint64_t Seek(int64_t, int32_t) override { return 0; }
  uint64_t GetPosition() override { return 0; }
  int32_t SetEndOfFile() override { return 1; }

  uint32_t GetBlockCount() const { return blocks_.GetLength(); }
  const Block *GetBlock(uint32_t index) const {
    return index < blocks_.GetLength() ? blocks_[index] : nullptr;
  }

 private:
  Block *LastBlock() const { return blocks_.count != 0 ? blocks_[blocks_.count - 1] : nullptr; }
  void RemoveHead();
  // Forgets an outstanding reservation and trims its bytes off the last block, so that data
  // appended later follows the committed bytes directly.
  void DropReservation();

  SArray<Block *> blocks_;
  uint64_t queued_ = 0;
  uint64_t peeked_ = 0;
  uint64_t reserved_ = 0;
};

}  // namespace SSystem
