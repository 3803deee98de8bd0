#include "common/movenagl/render/context/s3d_held_image.h"

#include "common/movenagl/image/mgl_image_object.h"
#include "system/thread/system_locks.h"

namespace MovenaGL {

S3DHeldImage::S3DHeldImage(const S3DHeldImage &other) : S3DHeldImage() { *this = other; }

S3DHeldImage &S3DHeldImage::operator=(const S3DHeldImage &other) {
  if (this == &other) return *this;
  scope_ = other.scope_;
  CopyScopesFrom(other);
  // Let go first: the old image's last-reference hook runs outside the lock.
  MGLImageEndWatch::operator=(nullptr);
  // Read under the reference lock: the other's image may be ending in its scope meanwhile.
  SSystem::SCriticalSection::ScopedLock hold(SSystem::ReferenceLock);
  MGLImageEndWatch::operator=(other.Get());
  return *this;
}

void S3DHeldImage::SetScope(const std::shared_ptr<MGLImageEndScope> &scope) {
  if (scope_ == scope) return;
  scope_ = scope;
  MGLImageEndWatch::SetScope(scope);
}

}  // namespace MovenaGL
