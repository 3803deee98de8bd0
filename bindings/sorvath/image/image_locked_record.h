// An image locked for one native call, as the pixel routines' memory record; unlocked when
// the call ends, whatever the routine reported.
#pragma once

#include <cstdint>

#include "common/movenagl/image/mgl_image_memory.h"

namespace MovenaGL {
class MGLImageObject;
}

namespace Sorvath {

class LLockedImageRecord {
 public:
  LLockedImageRecord(MovenaGL::MGLImageObject &image, uint32_t flags);
  ~LLockedImageRecord();
  LLockedImageRecord(const LLockedImageRecord &) = delete;
  LLockedImageRecord &operator=(const LLockedImageRecord &) = delete;

  // The record; an empty one (which every routine refuses) when the image had nothing to lock.
  MovenaGL::MGLImageMemory *Record() { return &m_record; }

 private:
  MovenaGL::MGLImageObject &m_image;
  uint32_t m_nFlags;
  void *m_pPixels = nullptr;
  MovenaGL::MGLImageMemory m_record{};
};

}  // namespace Sorvath
