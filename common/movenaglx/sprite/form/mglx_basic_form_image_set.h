// A named set of images, one per frame name ("normal", "focus", "upper_left", ...): what
// selectors, buttons, track bars and stretch frames choose their images from. The parser
// keeps the sets; items hold them by smart reference, so a set removed under them reads null.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/movenagl/image/mgl_image_object.h"
#include "system/object/s_object.h"
#include "system/object/s_smart_reference.h"

namespace MovenaGL {

class MGLBasicFormImageSet : public SSystem::SObject {
  BSL_DECLARE_RUNTIME_CLASS(MGLBasicFormImageSet)

 public:
  MGLBasicFormImageSet() = default;
  ~MGLBasicFormImageSet() override = default;
  MGLBasicFormImageSet(const MGLBasicFormImageSet &) = delete;
  MGLBasicFormImageSet &operator=(const MGLBasicFormImageSet &) = delete;

  // Appends an entry: the resource id, its image (may be null) and its frame name.
  void AddEntry(const wchar_t *id, MGLImageObject *image, const wchar_t *frameName);
  // Index of the entry of that frame name (exact match), or -1.
  int64_t FindFrame(const wchar_t *frameName) const;

  uint64_t GetEntryCount() const { return ids_.size(); }
  uint64_t GetImageCount() const { return images_.size(); }
  // The image of entry index; null past the end or when the image is gone.
  MGLImageObject *GetImage(uint64_t index) const {
    return index < images_.size() ? images_[index].Get() : nullptr;
  }
  void SetImage(uint64_t index, MGLImageObject *image);
  const std::wstring &GetEntryId(uint64_t index) const { return ids_[index]; }
  const std::wstring &GetFrameName(uint64_t index) const { return frames_[index]; }

  int32_t duration = 0;

 private:
  std::vector<std::wstring> ids_;
  std::vector<SSystem::SSmartReference<MGLImageObject>> images_;
  std::vector<std::wstring> frames_;
  std::vector<uint64_t> sorted_;  // entry indices ordered by frame name
};

}  // namespace MovenaGL
