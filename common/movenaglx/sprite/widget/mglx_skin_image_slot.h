// One skin image with its source rectangle, as bars, frames, buttons and skin pages hold it.
#pragma once

#include <cstdint>

#include "common/movenagl/image/mgl_image_object.h"
#include "system/object/s_smart_reference.h"

namespace MovenaGL {

struct MGLSkinImageSlot {
  SSystem::SSmartReference<MGLImageObject> image;
  // Set only when the image source named a clip of positive width and height; points at the
  // rectangle below.
  const MGLRect *clip = nullptr;
  MGLRect rect{};

  MGLSkinImageSlot() = default;
  MGLSkinImageSlot(const MGLSkinImageSlot &other) { *this = other; }
  MGLSkinImageSlot &operator=(const MGLSkinImageSlot &other) {
    if (this != &other) {
      image = other.image;
      rect = other.rect;
      clip = other.clip != nullptr ? &rect : nullptr;
    }
    return *this;
  }

  bool HasClip() const { return clip != nullptr; }
  // The clip's size when one is set, else the image's (0 x 0 without one).
  int32_t Width() const;
  int32_t Height() const;
  void Reset() {
    image = nullptr;
    clip = nullptr;
    rect = MGLRect{};
  }
};

}  // namespace MovenaGL
