// The listeners that hang on an image memory block: device buffers (a GL texture, the
// system-memory copy) and the holder that keeps a block's image object alive. The block owns
// them and deletes them through the deleting destructor when it dies or drops them.
#pragma once

#include <cstdint>

#include "base/bsl_object.h"
#include "common/movenagl/image/mgl_image_types.h"

namespace MovenaGL {

struct MGLImageMemory;
class MGLImageObject;

class MGLImageBufferInterface : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(MGLImageBufferInterface)

 public:
  // Kinds of listener.
  enum : uint32_t {
    kindImageObjectHolder = 4,
    kindSystemMemory = 16,
    kindTexture = 0x1000000,
  };

  explicit MGLImageBufferInterface(uint32_t kind) : kind(kind) {}
  ~MGLImageBufferInterface() override = default;
  MGLImageBufferInterface(const MGLImageBufferInterface &) = delete;
  MGLImageBufferInterface &operator=(const MGLImageBufferInterface &) = delete;

  // An event for the listener; non-zero is an error that the image collects.
  virtual int32_t OnBufferEvent(MGLImageMemory *block, int32_t *event) = 0;
  // The area (null: everything) of the block changed, in the block's coordinates.
  virtual int32_t OnBufferUpdate(MGLImageMemory *block, const MGLRect *rect) = 0;
  // Bring the listener up to date with the block.
  virtual int32_t SynchronizeBuffer(MGLImageMemory *block) = 0;
  // Recreate device data from the block.
  virtual int32_t RebuildBuffer(MGLImageMemory *block, int32_t reserved) = 0;
  // Everything is stale (after mipmap normalisation).
  virtual int32_t InvalidateBuffer() = 0;
  // True for device buffers (texture, system-memory copy); false for the holder.
  virtual bool IsDeviceBuffer() = 0;
  // True when the listener belongs to that image object and dies with it.
  virtual bool IsBoundTo(MGLImageObject *image) = 0;

  MGLImageBufferInterface *next = nullptr;  // next listener of the block
  uint32_t kind;
};

}  // namespace MovenaGL
