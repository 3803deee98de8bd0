// Heap blocks of the base library: a 16-byte header whose first 8 bytes hold the byte size
// of the area that follows; owners keep a pointer just past the header. Array storage,
// string buffers and stream-buffer blocks all use this shape.
#pragma once

#include <cstddef>
#include <cstdint>

namespace BSLHeap {

constexpr std::size_t kHeaderSize = 16;

// A new block with an area of `bytes` bytes; null when it cannot be allocated.
void* Allocate(std::size_t bytes);
// Resizes the block of `area` (null: allocates) keeping min(old, new) bytes of its area.
// On failure returns null and leaves the old block untouched.
void* Reallocate(void* area, std::size_t bytes);
// Releases the block of `area` (null: nothing).
void Free(void* area);
// The byte size recorded in the block's header.
std::uint64_t AreaSize(const void* area);

}  // namespace BSLHeap
