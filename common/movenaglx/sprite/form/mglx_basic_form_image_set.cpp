/*
 * Stores ids, images and frame names in parallel arrays in order of arrival, with a separate list
 * of indices sorted by name. AddEntry inserts into that list and FindFrame searches it by halving,
 * so an index once handed out keeps its meaning as entries are added.
 */
#include "common/movenaglx/sprite/form/mglx_basic_form_image_set.h"

#include <algorithm>

#include "common/movenaglx/sprite/core/mglx_name_order.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(MGLBasicFormImageSet, "MovenaGL::MGLBasicFormImageSet", SSystem::SObject)

void MGLBasicFormImageSet::AddEntry(const wchar_t *id, MGLImageObject *image, const wchar_t *frameName) {
  const uint64_t index = ids_.size();
  ids_.emplace_back(id != nullptr ? id : L"");
  images_.emplace_back(image);
  frames_.emplace_back(frameName != nullptr ? frameName : L"");
  const std::wstring &name = frames_.back();
  // After every equal name, so that the first entry of a name stays the one found.
  auto at = std::upper_bound(sorted_.begin(), sorted_.end(), index, [&](uint64_t, uint64_t other) {
    return mglxCompareNames(frames_[other], name.c_str()) > 0;
  });
  // Adding "a", "b", "a" gives the order 0, 2, 1, and a search for "a" answers 0.
  sorted_.insert(at, index);
}

int64_t MGLBasicFormImageSet::FindFrame(const wchar_t *frameName) const {
  if (frameName == nullptr) return -1;
  uint64_t low = 0, high = sorted_.size();
  // Narrows to the first name not less than the key; an equality test must follow.
  while (low < high) {
    const uint64_t mid = low + (high - low) / 2;
    if (mglxCompareNames(frames_[sorted_[mid]], frameName) < 0) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  if (low < sorted_.size() && mglxCompareNames(frames_[sorted_[low]], frameName) == 0) {
    return static_cast<int64_t>(sorted_[low]);
  }
  return -1;
}

void MGLBasicFormImageSet::SetImage(uint64_t index, MGLImageObject *image) {
  // Slots created between the old end and index hold null.
  if (index >= images_.size()) images_.resize(index + 1);
  images_[index] = image;
}

}  // namespace MovenaGL
