/*
 * Locks an image on construction, builds the engine's pixel record over the locked memory with any
 * palette copied into the object, and unlocks with the same flags on destruction unless the lock
 * returned null.
 */
#include "bindings/calmeth/imaging/cm_locked_image.h"

#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/pixel/mgl_pixel_convert.h"

namespace Calmeth {

CMLockedImage::CMLockedImage(MovenaGL::MGLImageObject *image, uint32_t flags) : image_(image), flags_(flags) {
  MovenaGL::MGLImageBufferInfo info{};
  pixels_ = image_->LockBuffer(&info, flags_, nullptr);
  const bool palette = (info.format & MovenaGL::formatFlagPalette) != 0 && image_->GetPaletteTable(palette_, 256) != 0;
  record_ = MovenaGL::mglMakeImageBuffer(info, pixels_, palette ? palette_ : nullptr);
}

CMLockedImage::~CMLockedImage() {
  if (pixels_ != nullptr) image_->UnlockBuffer(flags_);
}

}  // namespace Calmeth
