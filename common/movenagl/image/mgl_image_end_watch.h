// A context's hold on an image it draws into. A dying image tells every watch on it first
// thing, while it can still answer (its pixels, its locks): the holder detaches and unlocks
// there, and the watch reads null from then on. Holders and their images are used on one
// thread, as the contexts themselves are, unless the holder gives its watches a scope: the watch
// then lets go and its holder hears of it inside that scope. The watch's own link is kept under
// the reference lock.
#pragma once

#include <memory>
#include <vector>

#include "common/movenagl/image/mgl_end_watch_scopes.h"
#include "common/movenagl/image/mgl_image_end_scope.h"
#include "system/object/s_reference.h"

namespace MovenaGL {

class MGLImageObject;

class MGLImageEndWatch : public SSystem::SSyncReference {
  BSL_DECLARE_RUNTIME_CLASS(MGLImageEndWatch)

 public:
  // Runs once per ending image the watch was on, after the watch let go of it.
  using Handler = void (*)(void *owner, MGLImageEndWatch *watch);

  MGLImageEndWatch(void *owner, Handler handler) : owner_(owner), handler_(handler) {}
  MGLImageEndWatch(const MGLImageEndWatch &) = delete;
  MGLImageEndWatch &operator=(const MGLImageEndWatch &) = delete;

  MGLImageEndWatch &operator=(MGLImageObject *image);
  MGLImageObject *Get() const;
  operator MGLImageObject *() const { return Get(); }
  MGLImageObject *operator->() const { return Get(); }

  // A handler for owners whose answer to an ending target is their own DetachTargetImage.
  template <class Owner>
  static void DetachOwner(void *owner, MGLImageEndWatch *) {
    static_cast<Owner *>(owner)->DetachTargetImage();
  }

  // A handler for a watch whose owner reads null and needs to do nothing more.
  static void ClearOnly(void *, MGLImageEndWatch *) {}

  // The scope the end is heard in (none: at once, on the ending image's thread); it replaces
  // every scope given before.
  void SetScope(std::shared_ptr<MGLImageEndScope> scope);
  // One more scope the end is heard in, as long as its owner lives (an image several renderers
  // read, each drawing on its own thread): the end waits for every one of them.
  void AddScope(const std::shared_ptr<MGLImageEndScope> &scope);
  // Takes the scopes of another watch (the copy of a hold).
  void CopyScopesFrom(const MGLImageEndWatch &other);
  // The live scopes, under the reference lock.
  void CollectScopes(std::vector<std::shared_ptr<MGLImageEndScope>> &out) const;

  // Told by a dying image before it lets go of anything.
  static void TellWatchesOf(MGLImageObject *image);

 private:
  template <class Watch>
  friend void mglTellEndWatches(SSystem::SObject *target);

  void *owner_;
  Handler handler_;
  MGLEndWatchScopes scopes_;
};

}  // namespace MovenaGL
