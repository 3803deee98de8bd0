/*
 * Locks an image's pixels on construction and unlocks them with the same flags on destruction,
 * provided the lock gave a pointer; in between, Record() describes those pixels to the pixel
 * routines.
 */
#include "bindings/sorvath/image/image_locked_record.h"

#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/pixel/mgl_pixel_convert.h"

namespace Sorvath {

LLockedImageRecord::LLockedImageRecord(MovenaGL::MGLImageObject &image, uint32_t flags) : m_image(image), m_nFlags(flags) {
  MovenaGL::MGLImageBufferInfo info{};
  m_pPixels = m_image.LockBuffer(&info, m_nFlags, nullptr);
  if (m_pPixels != nullptr) m_record = MovenaGL::mglMakeImageBuffer(info, m_pPixels, nullptr);
}

LLockedImageRecord::~LLockedImageRecord() {
  if (m_pPixels != nullptr) m_image.UnlockBuffer(m_nFlags);
}

}  // namespace Sorvath
