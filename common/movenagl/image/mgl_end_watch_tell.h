// How a dying object tells the watches of one class on it (image end watches, material end
// watches): each lets go and its handler runs, one at a time, each inside the scope its holder
// gave it (none: at once). A scope is entered outside the reference lock (its holders take that
// lock inside it), so the first watch is looked up again once it is held: the watch may have let
// go, or its holder gone, meanwhile. A watch may have several scopes (an image that several
// renderers read): it is told inside all of them. The watch class befriends this function; it
// has owner_, handler_ and CollectScopes (read under the reference lock).
#pragma once

#include <algorithm>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "common/movenagl/image/mgl_image_end_scope.h"
#include "system/object/s_object.h"
#include "system/object/s_reference.h"
#include "system/thread/system_locks.h"

namespace MovenaGL {

using MGLImageEndScopeList = std::vector<std::shared_ptr<MGLImageEndScope>>;

// Enters every scope of the list without waiting for one while holding another: the holders
// of a scope may wait for another scope inside it (a copy between two renderers), so it takes
// one, tries the others, and on a refusal lets go of all and starts from the one refused.
inline void mglEnterEndScopes(const MGLImageEndScopeList &scopes,
                              std::vector<std::unique_lock<std::recursive_mutex>> &inside) {
  size_t first = 0;
  while (!scopes.empty()) {
    inside.clear();
    inside.emplace_back(scopes[first]->Lock());
    size_t refused = scopes.size();
    for (size_t i = 0; i < scopes.size() && refused == scopes.size(); ++i) {
      if (i == first) continue;
      std::unique_lock<std::recursive_mutex> tried(scopes[i]->Lock(), std::try_to_lock);
      if (tried.owns_lock()) {
        inside.push_back(std::move(tried));
      } else {
        refused = i;
      }
    }
    if (refused == scopes.size()) return;
    first = refused;
    inside.clear();
    std::this_thread::yield();
  }
}

template <class Watch>
void mglTellEndWatches(SSystem::SObject *target) {
  if (target->GetReferenceHead() == nullptr) return;
  MGLImageEndScopeList held;  // in address order
  std::vector<std::unique_lock<std::recursive_mutex>> inside;
  for (;;) {
    Watch *found = nullptr;
    void *owner = nullptr;
    typename Watch::Handler handler = nullptr;
    MGLImageEndScopeList wanted;
    {
      SSystem::SCriticalSection::ScopedLock hold(SSystem::ReferenceLock);
      for (SSystem::SReference *node = target->GetReferenceHead(); node != nullptr; node = node->GetNext()) {
        if (node->GetRuntimeClass() == &Watch::kClassRecord) {
          found = static_cast<Watch *>(node);
          break;
        }
      }
      if (found == nullptr) return;
      found->CollectScopes(wanted);
      std::sort(wanted.begin(), wanted.end(), [](const auto &a, const auto &b) { return a.get() < b.get(); });
      wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
      if (wanted != held) {
        found = nullptr;
      } else {
        owner = found->owner_;
        handler = found->handler_;
        // Unlinked first, so that a handler detaching its other watches does not meet this one.
        found->Unlink();
      }
    }
    if (found == nullptr) {
      inside.clear();
      held = std::move(wanted);
      mglEnterEndScopes(held, inside);
      continue;
    }
    // Outside the reference lock: the holder's detach may wait for its workers or a replay.
    handler(owner, found);
  }
}

}  // namespace MovenaGL
