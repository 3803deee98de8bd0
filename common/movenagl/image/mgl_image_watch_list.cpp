#include "common/movenagl/image/mgl_image_watch_list.h"

namespace MovenaGL {

void MGLImageWatchList::assign(MGLImageObject *const *first, MGLImageObject *const *last) {
  // The new list may repeat entries of the old one: the spare watches take the new entries
  // before the old watches let go, and the two sets trade places. Watches are made only when a
  // list is longer than any before.
  const size_t count = static_cast<size_t>(last - first);
  if (count != 0 && !images_.empty() && first >= images_.data() && first < images_.data() + images_.size()) {
    // A part of this very list: copied first, as the entries are rewritten below.
    const std::vector<MGLImageObject *> copy(first, last);
    assign(copy.data(), copy.data() + copy.size());
    return;
  }
  while (spare_.size() < count) {
    spare_.push_back(std::make_unique<MGLImageEndWatch>(this, &Forget));
    if (scope_ != nullptr) spare_.back()->SetScope(scope_);
  }
  for (size_t i = 0; i < count; ++i) *spare_[i] = first[i];
  for (const std::unique_ptr<MGLImageEndWatch> &watch : watches_) *watch = nullptr;
  images_.assign(first, last);
  watches_.swap(spare_);
}

void MGLImageWatchList::SetScope(const std::shared_ptr<MGLImageEndScope> &scope) {
  scope_ = scope;
  for (auto *set : {&watches_, &spare_}) {
    for (const std::unique_ptr<MGLImageEndWatch> &watch : *set) watch->SetScope(scope);
  }
}

void MGLImageWatchList::clear() {
  for (const std::unique_ptr<MGLImageEndWatch> &watch : watches_) *watch = nullptr;
  images_.clear();
}

void MGLImageWatchList::Forget(void *owner, MGLImageEndWatch *watch) {
  auto *list = static_cast<MGLImageWatchList *>(owner);
  for (size_t i = 0; i < list->images_.size(); ++i) {
    if (list->watches_[i].get() == watch) list->images_[i] = nullptr;
  }
}

}  // namespace MovenaGL
