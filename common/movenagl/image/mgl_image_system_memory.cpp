#include "common/movenagl/image/mgl_image_system_memory.h"

#include <cstring>

#include "common/movenagl/image/mgl_image_memory.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(MGLImageSystemMemory, "MovenaGL::MGLImageSystemMemory",
                            MGLImageBufferInterface)

MGLImageSystemMemory::~MGLImageSystemMemory() { MGLImageMemory::ReleasePixelReference(data); }

int32_t MGLImageSystemMemory::SynchronizeBuffer(MGLImageMemory *block) {
  if (block == nullptr) return 1;
  const uint64_t pitchLine = static_cast<uint64_t>(block->info.width) *
                             static_cast<uint64_t>(block->info.pitchPixel < 0 ? 0 : block->info.pitchPixel);
  const uint64_t needed = pitchLine * block->info.height;
  if (pitchLine > 0x7FFFFFFF || needed > MGLImageMemory::kMaxBytes) return 1;
  info = block->info;
  info.pitchLine = static_cast<int32_t>(pitchLine);
  if (usedSize >= needed) return 0;
  if (capacity < needed) {
    uint64_t grown = (static_cast<uint64_t>(capacity) + capacity / 2 + 7) & ~uint64_t{7};
    if (grown < needed || grown > MGLImageMemory::kMaxBytes) grown = (needed + 7) & ~uint64_t{7};
    // The copy is image memory like any other: the whole new size is counted while the old
    // one is still held (by the copy, or by a lock open on it).
    auto *moved = static_cast<uint8_t *>(mglAllocateCountedBuffer(grown));
    if (moved == nullptr) return 1;
    if (usedSize != 0) std::memcpy(moved, data, usedSize);
    MGLImageMemory::ReleasePixelReference(data);
    data = moved;
    capacity = static_cast<uint32_t>(grown);
  }
  std::memset(data + usedSize, 0, needed - usedSize);
  usedSize = static_cast<uint32_t>(needed);
  return 0;
}

}  // namespace MovenaGL
