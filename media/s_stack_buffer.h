// Many short-lived scratch blocks handed out cheaply and taken back all at once: small
// requests are carved from pooled blocks that are reused after FreeAll, large ones get memory
// of their own. Blocks are never freed one by one.
#pragma once

#include <cstdint>

#include "system/object/s_array.h"
#include "system/object/s_object.h"

namespace SSystem {

class SStackBuffer : public SObject {
  BSL_DECLARE_RUNTIME_CLASS(SStackBuffer)

 public:
  // The size of each pooled block (at least 64 bytes).
  explicit SStackBuffer(uint64_t blockSize = 4096);
  ~SStackBuffer() override;
  SStackBuffer(const SStackBuffer &) = delete;
  SStackBuffer &operator=(const SStackBuffer &) = delete;

  // n bytes on a 16-byte boundary, valid until FreeAll or destruction; null when memory
  // cannot be had or n is beyond what one block record can describe (about 4 GiB). Fresh
  // memory is zero; memory given out again after FreeAll keeps what was written into it.
  void *Allocate(uint64_t n);
  // Takes back everything handed out; pooled blocks stay for reuse. Returns 0.
  int32_t FreeAll();
  // Takes back the most recent pooled block when it is the one at `block` of n bytes (the
  // size it was asked for); false, and nothing changes, for any other block.
  bool FreeTopBlock(const void *block, uint64_t n);
  // The largest size of pooled blocks.
  static constexpr uint64_t kLargestUnitSize = uint64_t{16} << 20;
  // The size of pooled blocks made from now on: 256 for up to 256 bytes, else rounded up to
  // a multiple of 16, at most kLargestUnitSize. Returns the size in force.
  uint64_t SetBufferUnitSize(uint64_t size);
  uint64_t GetBufferUnitSize() const { return blockSize_; }

  uint32_t GetPoolBlockCount() const { return pool_.GetLength(); }
  uint32_t GetLargeBlockCount() const { return large_.GetLength(); }

 private:
  struct Block {
    uint8_t *data;
    uint32_t size;
    uint32_t capacity;
    uint64_t used;  // offset of the next free byte
  };
  static Block *NewBlock(uint64_t size);
  static void DeleteAll(SPointerArray<Block> &list);
  static uint64_t FirstAligned(const Block *block) {
    return 16 - (reinterpret_cast<uintptr_t>(block->data) % 16);
  }

  SPointerArray<Block> pool_;
  SPointerArray<Block> large_;
  uint64_t blockSize_;
  uint64_t current_ = 0;  // the first pool block that may still have room
};

}  // namespace SSystem
