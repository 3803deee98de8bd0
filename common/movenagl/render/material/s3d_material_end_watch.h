// A hold on a material that hears its end: a dying material tells every watch on it first
// thing, while it is whole, and the watch reads null from then on. A holder whose materials
// another thread uses (the GL side replaying recorded drawing) gives its watches a scope it
// holds while it uses them: a material ending on another thread then waits for that use to end.
#pragma once

#include <memory>
#include <vector>

#include "common/movenagl/image/mgl_end_watch_scopes.h"
#include "common/movenagl/image/mgl_image_end_scope.h"
#include "system/object/s_reference.h"

namespace MovenaGL {

class S3DMaterial;

class S3DMaterialEndWatch : public SSystem::SSyncReference {
  BSL_DECLARE_RUNTIME_CLASS(S3DMaterialEndWatch)

 public:
  // Runs once per ending material the watch was on, after the watch let go of it.
  using Handler = void (*)(void *owner, S3DMaterialEndWatch *watch);

  S3DMaterialEndWatch() = default;
  S3DMaterialEndWatch(void *owner, Handler handler) : owner_(owner), handler_(handler) {}
  S3DMaterialEndWatch(const S3DMaterialEndWatch &) = delete;
  S3DMaterialEndWatch &operator=(const S3DMaterialEndWatch &) = delete;

  S3DMaterialEndWatch &operator=(S3DMaterial *material);
  S3DMaterial *Get() const;

  // The scope the end is heard in (none: at once, on the ending material's thread); it
  // replaces every scope given before.
  void SetScope(std::shared_ptr<MGLImageEndScope> scope);
  // One more scope the end is heard in, as long as its owner lives (a holder several renderers
  // draw with, each on its own thread): the end waits for every one of them.
  void AddScope(const std::shared_ptr<MGLImageEndScope> &scope);

  // Told by a dying material before it lets go of anything.
  static void TellWatchesOf(S3DMaterial *material);

  // The live scopes, under the reference lock (the form the telling reads every watch's
  // scopes in).
  void CollectScopes(std::vector<std::shared_ptr<MGLImageEndScope>> &out) const;

 private:
  template <class Watch>
  friend void mglTellEndWatches(SSystem::SObject *target);

  static void ClearOnly(void *, S3DMaterialEndWatch *) {}

  void *owner_ = nullptr;
  Handler handler_ = &ClearOnly;
  MGLEndWatchScopes scopes_;
};

}  // namespace MovenaGL
