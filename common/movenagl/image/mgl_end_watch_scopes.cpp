/*
 * Keeps one strongly held scope and a list of weakly held ones, and hands the live ones to the
 * loop that tells watches. The writers all take one global reference lock, so a single hold covers
 * both objects in a copy. Collect takes no lock itself, because its caller already holds it.
 */
#include "common/movenagl/image/mgl_end_watch_scopes.h"

#include <utility>

#include "system/thread/system_locks.h"

namespace MovenaGL {

void MGLEndWatchScopes::Set(std::shared_ptr<MGLImageEndScope> scope) {
  SSystem::SCriticalSection::ScopedLock hold(SSystem::ReferenceLock);
  // A null scope leaves nothing held, so Collect then adds nothing.
  set_ = std::move(scope);
  added_.clear();
}

void MGLEndWatchScopes::Add(const std::shared_ptr<MGLImageEndScope> &scope) {
  if (scope == nullptr) return;
  SSystem::SCriticalSection::ScopedLock hold(SSystem::ReferenceLock);
  // The strong hold already covers this scope; listing it weakly too would make Collect give it
  // twice.
  if (set_ == scope) return;
  // Those whose owners went are dropped here, so the list stays as long as the live ones.
  std::erase_if(added_, [](const std::weak_ptr<MGLImageEndScope> &added) { return added.expired(); });
  for (const std::weak_ptr<MGLImageEndScope> &added : added_) {
    if (added.lock() == scope) return;
  }
  added_.push_back(scope);
}

void MGLEndWatchScopes::CopyFrom(const MGLEndWatchScopes &other) {
  if (this == &other) return;
  SSystem::SCriticalSection::ScopedLock hold(SSystem::ReferenceLock);
  set_ = other.set_;
  added_ = other.added_;
}

void MGLEndWatchScopes::Collect(std::vector<std::shared_ptr<MGLImageEndScope>> &out) const {
  if (set_ != nullptr) out.push_back(set_);
  for (const std::weak_ptr<MGLImageEndScope> &added : added_) {
    // Locking the weak pointer keeps the scope alive in the caller's list even if its owner goes
    // meanwhile.
    if (std::shared_ptr<MGLImageEndScope> live = added.lock()) out.push_back(std::move(live));
  }
}

}  // namespace MovenaGL
