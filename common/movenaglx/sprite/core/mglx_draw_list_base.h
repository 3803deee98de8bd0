// The base a draw list applies after every entry's own transformation and transparency, as
// a sprite or form element narrows it for what it draws inside itself.
#pragma once

#include <algorithm>
#include <cstdint>

#include "common/movenagl/paint/mgl_draw_image_param_list.h"
#include "common/movenagl/paint/mgl_paint_types.h"

namespace MovenaGL {

// Composes the list's base with an element's transformation and transparency (0 opaque to
// 256 invisible, already brought into that range by the caller) while it lives, and restores
// the base when it ends (a base past 256 comes back as 256).
class MGLDrawListBaseScope {
 public:
  MGLDrawListBaseScope(MGLDrawImageParamList *list, const MGLAffine &affine, uint32_t transparency)
      : list_(list), affine_(list->baseAffine), transparency_(list->baseTransparency) {
    list->baseAffine = mglMultiplyAffine(affine_, affine);
    const uint32_t outer = static_cast<uint32_t>(std::clamp(transparency_, 0, 256));
    list->baseTransparency = static_cast<int32_t>(256 - (((256 - transparency) * (256 - outer)) >> 8));
  }
  ~MGLDrawListBaseScope() {
    list_->baseAffine = affine_;
    list_->baseTransparency = std::min(transparency_, 256);
  }
  MGLDrawListBaseScope(const MGLDrawListBaseScope &) = delete;
  MGLDrawListBaseScope &operator=(const MGLDrawListBaseScope &) = delete;

 private:
  MGLDrawImageParamList *list_;
  MGLAffine affine_;
  int32_t transparency_;
};

}  // namespace MovenaGL
