/*
 * Gives a skin slot its size, from the clip rectangle when one is set and otherwise by asking the
 * image.
 */
#include "common/movenaglx/sprite/widget/mglx_skin_image_slot.h"

namespace MovenaGL {

namespace {

MGLImageBufferInfo SkinSlotImageInfo(const MGLSkinImageSlot &slot) {
  MGLImageBufferInfo info{};
  MGLImageObject *image = slot.image.Get();
  // A failed query yields a fresh zeroed record, so the size is 0 x 0.
  if (image == nullptr || image->GetImageInfo(&info) != 0) return MGLImageBufferInfo{};
  return info;
}

}  // namespace

int32_t MGLSkinImageSlot::Width() const {
  if (clip != nullptr) return rect.width;
  return static_cast<int32_t>(SkinSlotImageInfo(*this).width);
}

int32_t MGLSkinImageSlot::Height() const {
  if (clip != nullptr) return rect.height;
  return static_cast<int32_t>(SkinSlotImageInfo(*this).height);
}

}  // namespace MovenaGL
