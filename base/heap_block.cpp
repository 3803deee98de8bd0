#include "base/heap_block.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "base/small_blocks.h"

namespace BSLHeap {
namespace {

unsigned char* BlockOf(const void* area) {
  return static_cast<unsigned char*>(const_cast<void*>(area)) - kHeaderSize;
}

void* Finish(unsigned char* block, std::size_t bytes) {
  const std::uint64_t size = bytes;
  std::memcpy(block, &size, sizeof size);
  return block + kHeaderSize;
}

}  // namespace

void* Allocate(std::size_t bytes) {
  if (bytes > std::numeric_limits<std::size_t>::max() - kHeaderSize) return nullptr;
  auto* block = static_cast<unsigned char*>(BSLSmallBlocks::Allocate(kHeaderSize + bytes));
  return block ? Finish(block, bytes) : nullptr;
}

void* Reallocate(void* area, std::size_t bytes) {
  if (area == nullptr) return Allocate(bytes);
  if (bytes > std::numeric_limits<std::size_t>::max() - kHeaderSize) return nullptr;
  const std::uint64_t kept = AreaSize(area);
  const std::size_t oldBlock = BSLSmallBlocks::BlockSize(kHeaderSize + kept);
  const std::size_t newBlock = BSLSmallBlocks::BlockSize(kHeaderSize + bytes);
  // Within one size class the block already has the room.
  if (newBlock == oldBlock && newBlock <= BSLSmallBlocks::kLargestBlock) {
    return Finish(BlockOf(area), bytes);
  }
  // A small block grows or shrinks through the kept blocks: arrays grow a few entries at a
  // time, and the C allocator's realloc costs more than the copy.
  if (oldBlock <= BSLSmallBlocks::kLargestBlock || newBlock <= BSLSmallBlocks::kLargestBlock) {
    void* moved = Allocate(bytes);
    if (moved == nullptr) return nullptr;
    std::memcpy(moved, area, kept < bytes ? kept : bytes);
    Free(area);
    return moved;
  }
  // Sized to its class, so that the block can be kept for reuse once it is freed.
  auto* block = static_cast<unsigned char*>(
      std::realloc(BlockOf(area), BSLSmallBlocks::BlockSize(kHeaderSize + bytes)));
  return block ? Finish(block, bytes) : nullptr;
}

void Free(void* area) {
  if (area != nullptr) BSLSmallBlocks::Free(BlockOf(area), kHeaderSize + AreaSize(area));
}

std::uint64_t AreaSize(const void* area) {
  if (area == nullptr) return 0;
  std::uint64_t size;
  std::memcpy(&size, BlockOf(area), sizeof size);
  return size;
}

}  // namespace BSLHeap
