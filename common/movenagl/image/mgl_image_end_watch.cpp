/*
 * Links a watch to an image through the reference base class and keeps its scopes in a separate
 * holder. When an image dies, TellWatchesOf runs the shared loop, which reads those scopes,
 * unlinks each watch and calls its handler.
 */
#include "common/movenagl/image/mgl_image_end_watch.h"

#include <utility>

#include "common/movenagl/image/mgl_end_watch_tell.h"
#include "common/movenagl/image/mgl_image_object.h"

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
  scopes_.Set(std::move(scope));
}

void MGLImageEndWatch::AddScope(const std::shared_ptr<MGLImageEndScope> &scope) {
  scopes_.Add(scope);
}

void MGLImageEndWatch::CopyScopesFrom(const MGLImageEndWatch &other) {
  scopes_.CopyFrom(other.scopes_);
}

void MGLImageEndWatch::CollectScopes(std::vector<std::shared_ptr<MGLImageEndScope>> &out) const {
  scopes_.Collect(out);
}

// Returns once no watch of this class is linked to the image, so a handler must not attach its
// watch to the dying image again.
void MGLImageEndWatch::TellWatchesOf(MGLImageObject *image) { mglTellEndWatches<MGLImageEndWatch>(image); }

}  // namespace MovenaGL
