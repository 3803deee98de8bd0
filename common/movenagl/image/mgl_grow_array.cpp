/*
 * Grows a raw array by reallocating it and zeroing the added tail; pointer and capacity change
 * only after the allocation succeeds.
 */
#include "common/movenagl/image/mgl_grow_array.h"

#include <cstring>

#include "system/platform/memory_hooks.h"

namespace MovenaGL {

bool mglGrowArrayBytes(void **items, uint32_t *capacity, uint64_t needed, std::size_t elementSize) {
  if (needed <= *capacity) return true;
  // Capacity 16 gives 16 + 8 + 7 = 31, cut to 24; capacity 0 gives 0, so the needed count decides.
  uint64_t grown = (uint64_t{*capacity} + *capacity / 2 + 7) & ~uint64_t{7};
  if (grown < needed) grown = (needed + 7) & ~uint64_t{7};
  // Dividing the limit keeps the later multiplication from overflowing.
  if (grown > 0x7FFFFFF0ull / elementSize) return false;
  void *moved = SSystem::ReallocateMemory(*items, grown * elementSize);
  if (moved == nullptr) return false;
  std::memset(static_cast<uint8_t *>(moved) + uint64_t{*capacity} * elementSize, 0,
              (grown - *capacity) * elementSize);
  *items = moved;
  *capacity = static_cast<uint32_t>(grown);
  return true;
}

}  // namespace MovenaGL
