// A growable list of image objects, indexed from 0; the list owns what it holds. Letterers keep
// their cached letter images here, meshes their vertex-data images, form items their frames.
#pragma once

#include <cstdint>
#include <vector>

namespace MovenaGL {

class MGLImageObject;

class MGLImageList {
 public:
  MGLImageList() = default;
  ~MGLImageList();
  MGLImageList(const MGLImageList &) = delete;
  MGLImageList &operator=(const MGLImageList &) = delete;

  // Stores image at index, growing the list to index + 1 (new slots null) when needed; an image
  // already there is deleted first. Storing the image already held there keeps it.
  void SetAt(uint32_t index, MGLImageObject *image);
  // The image at index, or null past the end.
  MGLImageObject *GetAt(uint32_t index) const;
  uint32_t GetCount() const { return static_cast<uint32_t>(items_.size()); }
  // Deletes every image and empties the list.
  void Clear();
  // Exchanges the contents of the two lists.
  void Swap(MGLImageList &other) { items_.swap(other.items_); }

 private:
  std::vector<MGLImageObject *> items_;
};

}  // namespace MovenaGL
