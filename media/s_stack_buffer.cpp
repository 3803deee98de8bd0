/*
 * Serves scratch memory by moving an offset forward through pooled blocks, and gives large
 * requests a block each. current_ walks along the pool and only FreeAll sends it back to 0, so
 * room left in a passed block waits until then. FreeAll also releases the large blocks, so no
 * pointer handed out before it may be used afterwards.
 */
#include "media/s_stack_buffer.h"

#include <cstdlib>
#include <new>

BSL_IMPLEMENT_RUNTIME_CLASS(SSystem::SStackBuffer, "SSystem::SStackBuffer", SSystem::SObject)

namespace SSystem {

SStackBuffer::SStackBuffer(uint64_t blockSize) : blockSize_(blockSize < 64 ? 64 : blockSize) {
  if (blockSize_ > UINT32_MAX - 16) blockSize_ = UINT32_MAX - 16;
}

SStackBuffer::~SStackBuffer() {
  DeleteAll(pool_);
  DeleteAll(large_);
}

SStackBuffer::Block *SStackBuffer::NewBlock(uint64_t size) {
  if (size > UINT32_MAX - 8) return nullptr;
  const uint64_t capacity = (size + 7) & ~uint64_t{7};
  auto *block = new (std::nothrow) Block{nullptr, static_cast<uint32_t>(size), static_cast<uint32_t>(capacity), 0};
  if (block == nullptr) return nullptr;
  block->data = static_cast<uint8_t *>(std::calloc(capacity, 1));
  if (block->data == nullptr) {
    delete block;
    return nullptr;
  }
  return block;
}

void SStackBuffer::DeleteAll(SPointerArray<Block> &list) {
  for (uint32_t i = 0; i < list.GetLength(); ++i) {
    std::free(list[i]->data);
    delete list[i];
  }
  list.Free();
}

void *SStackBuffer::Allocate(uint64_t n) {
  // Anything over half a unit gets its own block, so a request that reaches the pool fits any
  // fresh block and the loop below comes to an end.
  if (n > blockSize_ / 2) {
    if (n > UINT32_MAX - 32) return nullptr;
    Block *block = NewBlock(n + 16);
    if (block == nullptr) return nullptr;
    if (large_.Add(block) < 0) {
      std::free(block->data);
      delete block;
      return nullptr;
    }
    block->used = block->size;
    // Rounding down to 16 and adding 16 moves the start by 1 to 16 bytes; the 16 bytes added to
    // the request above cover that.
    return reinterpret_cast<void *>((reinterpret_cast<uintptr_t>(block->data) & ~uintptr_t{15}) + 16);
  }
  // A request of 20 takes 32 bytes, which keeps the address after it aligned.
  const uint64_t m = (n + 15) & ~uint64_t{15};
  for (;;) {
    while (current_ < pool_.GetLength()) {
      Block *block = pool_[static_cast<uint32_t>(current_)];
      if (block->used + m <= block->size) {
        void *result = block->data + block->used;
        block->used += m;
        return result;
      }
      ++current_;  // passed over: not tried again before FreeAll
    }
    Block *block = NewBlock(blockSize_);
    if (block == nullptr) return nullptr;
    block->used = FirstAligned(block);
    if (pool_.Add(block) < 0) {
      std::free(block->data);
      delete block;
      return nullptr;
    }
  }
}

int32_t SStackBuffer::FreeAll() {
  for (uint32_t i = 0; i < pool_.GetLength(); ++i) pool_[i]->used = FirstAligned(pool_[i]);
  current_ = 0;
  DeleteAll(large_);
  return 0;
}

bool SStackBuffer::FreeTopBlock(const void *block, uint64_t n) {
  if (block == nullptr || n > blockSize_ / 2 || current_ >= pool_.GetLength()) return false;
  Block *top = pool_[static_cast<uint32_t>(current_)];
  const uint64_t m = (n + 15) & ~uint64_t{15};
  // The last piece carved from the current block ends at used: with used 48 and n 20, the piece
  // must start at offset 16.
  if (m > top->used || top->data + (top->used - m) != block) return false;
  top->used -= m;
  return true;
}

uint64_t SStackBuffer::SetBufferUnitSize(uint64_t size) {
  // The size comes from scripts: above the largest unit every small block would cost a pool
  // block of gigabytes. Larger requests still get blocks of their own.
  uint64_t unit = size <= 256 ? 256 : size >= kLargestUnitSize ? kLargestUnitSize : (size + 15) & ~uint64_t{15};
  blockSize_ = unit;
  return blockSize_;
}

}  // namespace SSystem
