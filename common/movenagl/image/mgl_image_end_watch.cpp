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

void MGLImageEndWatch::SetScope(std::shared_ptr<MGLImageEndScope> scope) {
  SSystem::SCriticalSection::ScopedLock hold(SSystem::ReferenceLock);
  scope_ = std::move(scope);
}

void MGLImageEndWatch::TellWatchesOf(MGLImageObject *image) {
  if (image->GetReferenceHead() == nullptr) return;
  // The scope entered, whose watches are told while it is held. It is entered outside the
  // reference lock (its holders take that lock inside it), so the first watch is looked up again
  // once it is held: the watch may have let go, or its holder gone, meanwhile.
  std::shared_ptr<MGLImageEndScope> held;
  std::unique_lock<std::recursive_mutex> inside;
  for (;;) {
    MGLImageEndWatch *found = nullptr;
    void *owner = nullptr;
    Handler handler = nullptr;
    std::shared_ptr<MGLImageEndScope> wanted;
    {
      SSystem::SCriticalSection::ScopedLock hold(SSystem::ReferenceLock);
      for (SSystem::SReference *node = image->GetReferenceHead(); node != nullptr; node = node->GetNext()) {
        if (node->GetRuntimeClass() == &kClassRecord) {
          found = static_cast<MGLImageEndWatch *>(node);
          break;
        }
      }
      if (found == nullptr) return;
      if (found->scope_ != held) {
        wanted = found->scope_;
        found = nullptr;
      } else {
        owner = found->owner_;
        handler = found->handler_;
        // Unlinked first, so that a handler detaching its other watches does not meet this one.
        found->Unlink();
      }
    }
    if (found == nullptr) {
      if (inside.owns_lock()) inside.unlock();
      inside = std::unique_lock<std::recursive_mutex>();
      held = std::move(wanted);
      if (held != nullptr) inside = std::unique_lock<std::recursive_mutex>(held->Lock());
      continue;
    }
    // Outside the reference lock: the holder's detach may wait for its workers or a replay.
    handler(owner, found);
  }
}

}  // namespace MovenaGL
