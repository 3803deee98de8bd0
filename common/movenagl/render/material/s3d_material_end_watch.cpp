/*
 * Narrows a general object reference to materials and hands the scope calls on to scopes_, which
 * is read back through CollectScopes when a material ends.
 */
#include "common/movenagl/render/material/s3d_material_end_watch.h"

#include <utility>

#include "common/movenagl/image/mgl_end_watch_tell.h"
#include "common/movenagl/render/material/s3d_material.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DMaterialEndWatch, "MovenaGL::S3DMaterialEndWatch", SSystem::SSyncReference)

S3DMaterialEndWatch &S3DMaterialEndWatch::operator=(S3DMaterial *material) {
  Attach(material);
  return *this;
}

// The cast is unchecked, so it relies on operator= being the way a target gets attached.
S3DMaterial *S3DMaterialEndWatch::Get() const {
  // Only materials are attached (above).
  return static_cast<S3DMaterial *>(GetTarget());
}

void S3DMaterialEndWatch::SetScope(std::shared_ptr<MGLImageEndScope> scope) {
  scopes_.Set(std::move(scope));
}

void S3DMaterialEndWatch::AddScope(const std::shared_ptr<MGLImageEndScope> &scope) {
  scopes_.Add(scope);
}

void S3DMaterialEndWatch::CollectScopes(std::vector<std::shared_ptr<MGLImageEndScope>> &out) const {
  scopes_.Collect(out);
}

// The template is a friend of the class, which lets it reach the private owner and handler.
void S3DMaterialEndWatch::TellWatchesOf(S3DMaterial *material) { mglTellEndWatches<S3DMaterialEndWatch>(material); }

}  // namespace MovenaGL
