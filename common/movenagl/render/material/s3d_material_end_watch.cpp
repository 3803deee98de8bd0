#include "common/movenagl/render/material/s3d_material_end_watch.h"

#include <utility>

#include "common/movenagl/image/mgl_end_watch_tell.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "system/thread/system_locks.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DMaterialEndWatch, "MovenaGL::S3DMaterialEndWatch", SSystem::SSyncReference)

S3DMaterialEndWatch &S3DMaterialEndWatch::operator=(S3DMaterial *material) {
  Attach(material);
  return *this;
}

S3DMaterial *S3DMaterialEndWatch::Get() const {
  // Only materials are attached (above).
  return static_cast<S3DMaterial *>(GetTarget());
}

void S3DMaterialEndWatch::SetScope(std::shared_ptr<MGLImageEndScope> scope) {
  SSystem::SCriticalSection::ScopedLock hold(SSystem::ReferenceLock);
  scope_ = std::move(scope);
  addedScopes_.clear();
}

void S3DMaterialEndWatch::AddScope(const std::shared_ptr<MGLImageEndScope> &scope) {
  if (scope == nullptr) return;
  SSystem::SCriticalSection::ScopedLock hold(SSystem::ReferenceLock);
  if (scope_ == scope) return;
  std::erase_if(addedScopes_, [](const std::weak_ptr<MGLImageEndScope> &added) { return added.expired(); });
  for (const std::weak_ptr<MGLImageEndScope> &added : addedScopes_) {
    if (added.lock() == scope) return;
  }
  addedScopes_.push_back(scope);
}

void S3DMaterialEndWatch::CollectScopes(std::vector<std::shared_ptr<MGLImageEndScope>> &out) const {
  if (scope_ != nullptr) out.push_back(scope_);
  for (const std::weak_ptr<MGLImageEndScope> &added : addedScopes_) {
    if (std::shared_ptr<MGLImageEndScope> live = added.lock()) out.push_back(std::move(live));
  }
}

void S3DMaterialEndWatch::TellWatchesOf(S3DMaterial *material) { mglTellEndWatches<S3DMaterialEndWatch>(material); }

}  // namespace MovenaGL
