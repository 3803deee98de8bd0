// How a dying object tells the watches of one class on it (image end watches, material end
// watches): each lets go and its handler runs, one at a time, each inside the scope its holder
// gave it (none: at once). A scope is entered outside the reference lock (its holders take that
// lock inside it), so the first watch is looked up again once it is held: the watch may have let
// go, or its holder gone, meanwhile. The watch class befriends this function; it has owner_,
// handler_ and scope_ (the last read under the reference lock).
#pragma once

#include <memory>
#include <mutex>
#include <utility>

#include "common/movenagl/image/mgl_image_end_scope.h"
#include "system/object/s_object.h"
#include "system/object/s_reference.h"
#include "system/thread/system_locks.h"

namespace MovenaGL {

template <class Watch>
void mglTellEndWatches(SSystem::SObject *target) {
  if (target->GetReferenceHead() == nullptr) return;
  std::shared_ptr<MGLImageEndScope> held;
  std::unique_lock<std::recursive_mutex> inside;
  for (;;) {
    Watch *found = nullptr;
    void *owner = nullptr;
    typename Watch::Handler handler = nullptr;
    std::shared_ptr<MGLImageEndScope> wanted;
    {
      SSystem::SCriticalSection::ScopedLock hold(SSystem::ReferenceLock);
      for (SSystem::SReference *node = target->GetReferenceHead(); node != nullptr; node = node->GetNext()) {
        if (node->GetRuntimeClass() == &Watch::kClassRecord) {
          found = static_cast<Watch *>(node);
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
