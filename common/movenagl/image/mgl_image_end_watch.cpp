#include "common/movenagl/image/mgl_image_end_watch.h"

#include "common/movenagl/image/mgl_end_watch_tell.h"
#include "common/movenagl/image/mgl_image_object.h"
#include "system/thread/system_locks.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(MGLImageEndWatch, "MovenaGL::MGLImageEndWatch", SSystem::SSyncReference)

MGLImageEndWatch &MGLImageEndWatch::operator=(MGLImageObject *image) {
  Attach(image);
  return *this;
}

MGLImageObject *MGLImageEndWatch::Get() const {
  // Only images are attached (above).
  return static_cast<MGLImageObject *>(GetTarget());
}

void MGLImageEndWatch::SetScope(std::shared_ptr<MGLImageEndScope> scope) {
  SSystem::SCriticalSection::ScopedLock hold(SSystem::ReferenceLock);
  scope_ = std::move(scope);
}

void MGLImageEndWatch::TellWatchesOf(MGLImageObject *image) { mglTellEndWatches<MGLImageEndWatch>(image); }

}  // namespace MovenaGL
