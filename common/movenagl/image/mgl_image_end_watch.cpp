#include "common/movenagl/image/mgl_image_end_watch.h"

#include <utility>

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
  addedScopes_.clear();
}

void MGLImageEndWatch::AddScope(const std::shared_ptr<MGLImageEndScope> &scope) {
  if (scope == nullptr) return;
  SSystem::SCriticalSection::ScopedLock hold(SSystem::ReferenceLock);
  if (scope_ == scope) return;
  // Those whose owners went are dropped here, so the list stays as long as the live ones.
  std::erase_if(addedScopes_, [](const std::weak_ptr<MGLImageEndScope> &added) { return added.expired(); });
  for (const std::weak_ptr<MGLImageEndScope> &added : addedScopes_) {
    if (added.lock() == scope) return;
  }
  addedScopes_.push_back(scope);
}

void MGLImageEndWatch::CopyScopesFrom(const MGLImageEndWatch &other) {
  if (this == &other) return;
  SSystem::SCriticalSection::ScopedLock hold(SSystem::ReferenceLock);
  scope_ = other.scope_;
  addedScopes_ = other.addedScopes_;
}

void MGLImageEndWatch::CollectScopes(std::vector<std::shared_ptr<MGLImageEndScope>> &out) const {
  if (scope_ != nullptr) out.push_back(scope_);
  for (const std::weak_ptr<MGLImageEndScope> &added : addedScopes_) {
    if (std::shared_ptr<MGLImageEndScope> live = added.lock()) out.push_back(std::move(live));
  }
}

void MGLImageEndWatch::TellWatchesOf(MGLImageObject *image) { mglTellEndWatches<MGLImageEndWatch>(image); }

}  // namespace MovenaGL
