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
}

void S3DMaterialEndWatch::TellWatchesOf(S3DMaterial *material) { mglTellEndWatches<S3DMaterialEndWatch>(material); }

}  // namespace MovenaGL
