// An image a renderer reads while drawing and does not own (a shadow map, an environment or
// refraction image, a material layer's texture): it reads null once the image ends. A renderer
// drawing on another thread gives it its frame scope, so that the end waits for the frame in
// progress. Unlike a target's watch it copies (image and scope), so it lives in plain records.
#pragma once

#include <memory>

#include "common/movenagl/image/mgl_image_end_watch.h"

namespace MovenaGL {

class S3DHeldImage : public MGLImageEndWatch {
 public:
  S3DHeldImage() : MGLImageEndWatch(nullptr, &MGLImageEndWatch::ClearOnly) {}
  S3DHeldImage(MGLImageObject *image) : S3DHeldImage() { MGLImageEndWatch::operator=(image); }
  S3DHeldImage(const S3DHeldImage &other);
  S3DHeldImage &operator=(const S3DHeldImage &other);
  S3DHeldImage &operator=(MGLImageObject *image) {
    MGLImageEndWatch::operator=(image);
    return *this;
  }

  void SetScope(const std::shared_ptr<MGLImageEndScope> &scope);
  // A further renderer reading the image (a material several renderers draw).
  void AddScope(const std::shared_ptr<MGLImageEndScope> &scope) { MGLImageEndWatch::AddScope(scope); }

 private:
  // The scope given, read by copies (the watch's own is kept under the reference lock).
  std::shared_ptr<MGLImageEndScope> scope_;
};

}  // namespace MovenaGL
