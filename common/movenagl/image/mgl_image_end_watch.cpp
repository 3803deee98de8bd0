#include "common/movenagl/image/mgl_image_end_watch.h"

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

void MGLImageEndWatch::TellWatchesOf(MGLImageObject *image) {
  if (image->GetReferenceHead() == nullptr) return;
  for (;;) {
    MGLImageEndWatch *found = nullptr;
    {
      SSystem::SCriticalSection::ScopedLock hold(SSystem::ReferenceLock);
      for (SSystem::SReference *node = image->GetReferenceHead(); node != nullptr; node = node->GetNext()) {
        if (node->GetRuntimeClass() == &kClassRecord) {
          found = static_cast<MGLImageEndWatch *>(node);
          break;
        }
      }
      if (found == nullptr) return;
      // Unlinked first, so that a handler detaching its other watches does not meet this one.
      found->Unlink();
    }
    // Outside the lock: the holder's detach may wait for its workers or a replay.
    found->handler_(found->owner_, found);
  }
}

}  // namespace MovenaGL
