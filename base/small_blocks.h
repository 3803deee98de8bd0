// Small heap blocks kept for reuse: each thread keeps a short list of freed blocks per size
// class (multiples of 16 bytes up to kLargestBlock), so that the many short-lived objects and
// buffers of a hot loop (the script compiler's type records and names) skip the C allocator.
// Every block is an ordinary malloc block of its class size, so realloc and free accept it.
// Sanitizer builds keep nothing, so that a use after free is still caught.
#pragma once

#include <cstddef>

namespace BSLSmallBlocks {

inline constexpr std::size_t kLargestBlock = 256;
inline constexpr std::size_t kBlockGranule = 16;

// The size a block of `bytes` is allocated with: its class size, or `bytes` above the classes.
constexpr std::size_t BlockSize(std::size_t bytes) {
  if (bytes > kLargestBlock) return bytes;
  return bytes == 0 ? kBlockGranule : (bytes + kBlockGranule - 1) / kBlockGranule * kBlockGranule;
}

// A block of at least `bytes` bytes (BlockSize of them), 16-byte aligned; null on failure.
void* Allocate(std::size_t bytes);
// Gives back a block from Allocate; `bytes` is the size asked for there (any size of the
// same class will do). Null does nothing.
void Free(void* block, std::size_t bytes);
// Frees the calling thread's kept blocks (a thread's end does it too).
void ReleaseThreadBlocks();
// False in sanitizer builds, which keep nothing.
bool KeepsBlocks();

}  // namespace BSLSmallBlocks
