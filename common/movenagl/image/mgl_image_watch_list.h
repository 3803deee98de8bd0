// A list of images a context draws into (further render targets), read as plain image
// pointers: an image that ends leaves a null in its place, so the places of the others stay.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "common/movenagl/image/mgl_image_end_watch.h"

namespace MovenaGL {

class MGLImageWatchList {
 public:
  MGLImageWatchList() = default;
  MGLImageWatchList(const MGLImageWatchList &) = delete;
  MGLImageWatchList &operator=(const MGLImageWatchList &) = delete;

  void assign(MGLImageObject *const *first, MGLImageObject *const *last);
  // The scope every watch of the list is told in (MGLImageEndWatch::SetScope).
  void SetScope(const std::shared_ptr<MGLImageEndScope> &scope);
  void clear();

  size_t size() const { return images_.size(); }
  bool empty() const { return images_.empty(); }
  MGLImageObject **data() { return images_.data(); }
  MGLImageObject *operator[](size_t i) const { return images_[i]; }
  std::vector<MGLImageObject *>::const_iterator begin() const { return images_.begin(); }
  std::vector<MGLImageObject *>::const_iterator end() const { return images_.end(); }
  operator const std::vector<MGLImageObject *> &() const { return images_; }

 private:
  static void Forget(void *owner, MGLImageEndWatch *watch);

  std::vector<MGLImageObject *> images_;
  // One per entry, same places (a longer tail watches nothing); the spare set takes the next list.
  std::vector<std::unique_ptr<MGLImageEndWatch>> watches_;
  std::vector<std::unique_ptr<MGLImageEndWatch>> spare_;
  std::shared_ptr<MGLImageEndScope> scope_;
};

}  // namespace MovenaGL
