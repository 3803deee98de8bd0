/*
 * Stores owned image pointers by index, deleting them on replacement, clearing and destruction.
 * One image must not sit at two indexes, since each slot is deleted separately.
 */
#include "common/movenagl/image/mgl_image_list.h"

#include <cstddef>

#include "common/movenagl/image/mgl_image_object.h"

namespace MovenaGL {

MGLImageList::~MGLImageList() { Clear(); }

void MGLImageList::SetAt(uint32_t index, MGLImageObject *image) {
  if (index >= items_.size()) {
    // Grow by half again plus a few, in steps of 8, so repeated appends stay linear.
    const std::size_t wanted = static_cast<std::size_t>(index) + 1;
    if (wanted > items_.capacity()) {
      std::size_t grown = items_.capacity() + items_.capacity() / 2 + 7;
      // With capacity 16 and index 16, 16 + 8 + 7 = 31 becomes 24.
      if (grown < wanted) grown = wanted + 7;
      items_.reserve(grown / 8 * 8);
    }
    items_.resize(wanted, nullptr);
  }
  // Taken after the resize, which may move the slots.
  MGLImageObject *&slot = items_[index];
  if (slot != image) delete slot;
  slot = image;
}

MGLImageObject *MGLImageList::GetAt(uint32_t index) const {
  return index < items_.size() ? items_[index] : nullptr;
}

void MGLImageList::Clear() {
  for (MGLImageObject *image : items_) delete image;
  items_.clear();
}

}  // namespace MovenaGL
