// The system-memory copy of a block without pixel memory: a CPU-side buffer that follows the
// block's size (it never shrinks). The data is a counted buffer, as pixel memory is: a lock open
// on the copy holds its own reference, so the bytes it shows outlive the copy growing or going.
#pragma once

#include <cstdint>

#include "common/movenagl/image/mgl_image_buffer_interface.h"

namespace MovenaGL {

class MGLImageSystemMemory : public MGLImageBufferInterface {
  BSL_DECLARE_RUNTIME_CLASS(MGLImageSystemMemory)

 public:
  MGLImageSystemMemory() : MGLImageBufferInterface(kindSystemMemory) {}
  ~MGLImageSystemMemory() override;

  int32_t OnBufferEvent(MGLImageMemory *, int32_t *) override { return 0; }
  int32_t OnBufferUpdate(MGLImageMemory *, const MGLRect *) override { return 0; }
  // Copies the block's description (rows packed) and grows the data to fit, zero-filled.
  int32_t SynchronizeBuffer(MGLImageMemory *block) override;
  int32_t RebuildBuffer(MGLImageMemory *, int32_t) override { return 0; }
  int32_t InvalidateBuffer() override { return 0; }
  bool IsDeviceBuffer() override { return true; }
  bool IsBoundTo(MGLImageObject *) override { return false; }

  MGLImageBufferInfo info{};
  uint8_t *data = nullptr;
  uint32_t usedSize = 0;
  uint32_t capacity = 0;
};

}  // namespace MovenaGL
