// An image locked for one call: the engine's image-memory record over its pixels (and palette),
// unlocked when the call ends. Locks taken in one call end in the opposite order.
#pragma once

#include <cstdint>

#include "common/movenagl/image/mgl_image_memory.h"

namespace MovenaGL {
class MGLImageObject;
}

namespace Calmeth {

class CMLockedImage {
 public:
  CMLockedImage(MovenaGL::MGLImageObject *image, uint32_t flags);
  ~CMLockedImage();
  CMLockedImage(const CMLockedImage &) = delete;
  CMLockedImage &operator=(const CMLockedImage &) = delete;

  bool IsLocked() const { return pixels_ != nullptr; }
  MovenaGL::MGLImageMemory *Record() { return &record_; }

 private:
  MovenaGL::MGLImageObject *image_;
  uint32_t flags_;
  void *pixels_ = nullptr;
  uint32_t palette_[256] = {};
  MovenaGL::MGLImageMemory record_;
};

}  // namespace Calmeth
