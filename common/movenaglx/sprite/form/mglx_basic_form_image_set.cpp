#include "common/movenaglx/sprite/form/mglx_basic_form_image_set.h"

#include <algorithm>

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(MGLBasicFormImageSet, "MovenaGL::MGLBasicFormImageSet", SSystem::SObject)

namespace {

// Unit-by-unit comparison of unsigned character codes; a prefix sorts first.
int CompareImageSetNames(const std::wstring &a, const wchar_t *b) {
  const uint64_t n = a.size();
  for (uint64_t i = 0;; ++i) {
    const uint32_t ca = i < n ? static_cast<uint32_t>(a[i]) : 0;
    const uint32_t cb = static_cast<uint32_t>(b[i]);
    if (i >= n) return cb == 0 ? 0 : -1;
    if (cb == 0) return 1;
    if (ca != cb) return ca < cb ? -1 : 1;
  }
}

}  // namespace

void MGLBasicFormImageSet::AddEntry(const wchar_t *id, MGLImageObject *image, const wchar_t *frameName) {
  const uint64_t index = ids_.size();
  ids_.emplace_back(id != nullptr ? id : L"");
  images_.emplace_back(image);
  frames_.emplace_back(frameName != nullptr ? frameName : L"");
  const std::wstring &name = frames_.back();
  // After every equal name, so that the first entry of a name stays the one found.
  auto at = std::upper_bound(sorted_.begin(), sorted_.end(), index, [&](uint64_t, uint64_t other) {
    return CompareImageSetNames(frames_[other], name.c_str()) > 0;
  });
  sorted_.insert(at, index);
}

int64_t MGLBasicFormImageSet::FindFrame(const wchar_t *frameName) const {
  if (frameName == nullptr) return -1;
  uint64_t low = 0, high = sorted_.size();
  while (low < high) {
    const uint64_t mid = low + (high - low) / 2;
    if (CompareImageSetNames(frames_[sorted_[mid]], frameName) < 0) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  if (low < sorted_.size() && CompareImageSetNames(frames_[sorted_[low]], frameName) == 0) {
    return static_cast<int64_t>(sorted_[low]);
  }
  return -1;
}

void MGLBasicFormImageSet::SetImage(uint64_t index, MGLImageObject *image) {
  if (index >= images_.size()) images_.resize(index + 1);
  images_[index] = image;
}

}  // namespace MovenaGL
