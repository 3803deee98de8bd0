#include "common/movenagl/image/mgl_image_watch_list.h"

namespace MovenaGL {

void MGLImageWatchList::assign(MGLImageObject *const *first, MGLImageObject *const *last) {
  // The new list may repeat entries of the old one: watched before the old watches go.
  std::vector<MGLImageObject *> images(first, last);
  std::vector<std::unique_ptr<MGLImageEndWatch>> watches;
  watches.reserve(images.size());
  for (MGLImageObject *image : images) {
    watches.push_back(std::make_unique<MGLImageEndWatch>(this, &Forget));
    *watches.back() = image;
  }
  images_.swap(images);
  watches_.swap(watches);
}

void MGLImageWatchList::clear() {
  watches_.clear();
  images_.clear();
}

void MGLImageWatchList::Forget(void *owner, MGLImageEndWatch *watch) {
  auto *list = static_cast<MGLImageWatchList *>(owner);
  for (size_t i = 0; i < list->watches_.size(); ++i) {
    if (list->watches_[i].get() == watch) list->images_[i] = nullptr;
  }
}

}  // namespace MovenaGL
