// First-in, first-out byte queue made of a chain of heap blocks. Writers append at the tail
// (copying, or reserving room and filling it), readers take from the head, and a block is
// freed as soon as it is empty.
#pragma once

#include <cstdint>

#include "base/bsl_object.h"

class EStreamBuffer : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(EStreamBuffer)

 public:
  struct Block {
    Block* next = nullptr;
    std::uint8_t* data = nullptr;  // area of a base-library heap block; null until reserved
    std::uint32_t readOffset = 0;
    std::uint32_t count = 0;
    std::uint32_t capacity = 0;  // a multiple of 4,096

    // Room for n more bytes after the held ones (compacting or growing the buffer); does
    // not change the count. Null when the room cannot be had.
    std::uint8_t* Reserve(std::uint32_t n);
    void FreeData();
  };

  static constexpr std::uint32_t kBlockStep = 4096;

  EStreamBuffer() = default;
  ~EStreamBuffer() override;
  EStreamBuffer(const EStreamBuffer&) = delete;
  EStreamBuffer& operator=(const EStreamBuffer&) = delete;

  // n bytes of room at the end of the chain. The caller fills it, then adds what it wrote
  // to the tail block's count and the total (CommitBuffer does both). Null when no room.
  std::uint8_t* PutBuffer(std::uint32_t n);
  // Adds n bytes written into the room of PutBuffer (clamped to that room).
  void CommitBuffer(std::uint32_t n);
  // Appends n bytes; returns n, or 0 when they could not be stored (nothing changed).
  std::uint32_t Write(const void* src, std::uint32_t n);
  // Removes up to n bytes from the head into dst; returns how many.
  std::uint32_t Read(void* dst, std::uint32_t n);
  // The first n bytes (0 = all) in one piece, without removing them; null and 0 when empty.
  const std::uint8_t* GetContiguousBuffer(std::uint32_t n, std::uint32_t* size);

  std::uint32_t GetTotal() const { return total_; }
  const Block* GetHead() const { return head_; }
  const Block* GetTail() const { return tail_; }

 private:
  Block* TailWithRoom(std::uint32_t n, std::uint8_t** room);

  Block* head_ = nullptr;
  Block* tail_ = nullptr;
  std::uint32_t total_ = 0;
};
