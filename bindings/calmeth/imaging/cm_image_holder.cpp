/*
 * Keeps pixel views from showing memory that an image has given up. Each locked view is recorded
 * twice: in the held objects of the value that locked it, and in one registry keyed by the engine
 * image. RememberLockView enters it in both. Unlocking and emptying by value walk the held list
 * and clear both records, while EmptyViewsOfImage uses the registry and so reaches views made
 * through other values. Callers must empty the views before the pixels are freed or replaced.
 */
#include "bindings/calmeth/imaging/cm_image_holder.h"

#include <map>
#include <mutex>
#include <vector>

#include "calmeth/values/memory/cm_array_buffer.h"
#include "common/movenagl/image/mgl_image_object.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMImageHolder, "Calmeth::CMImageHolder", SSystem::SSmartObject,
                            CMNativeObject::ObjectListener)

CMImageHolder::CMImageHolder(MovenaGL::MGLImageObject *image) : SSystem::SSmartObject(image) {}

void CMImageHolder::OnWrapperReleased(CMNativeObject *) {}

// Runs before the holder lets the image go: no view may show its memory afterwards.
void CMImageHolder::OnOwnerReleased(CMNativeObject *wrapper) {
  // The value's own views come first, which also takes them off its held list; the registry then
  // finds what other values locked.
  EmptyLockViews(wrapper);
  // Values that borrowed the image (a paint context's target, say) may have locked it too.
  if (auto *image = BSLCast<MovenaGL::MGLImageObject>(GetWrappedObject())) EmptyViewsOfImage(image);
}

void AttachOwnedImage(CMNativeObject *wrapper, MovenaGL::MGLImageObject *image) {
  // Both steps must precede AttachNativeObject, which puts the new holder in the old one's place.
  EmptyLockViews(wrapper);
  if (auto *old = BSLCast<MovenaGL::MGLImageObject>(wrapper->GetNativeObject())) EmptyViewsOfImage(old);
  wrapper->AttachNativeObject(new CMImageHolder(image));
}

namespace {

// Views by the image they show; each entry holds one reference to its view.
struct ViewRegistry {
  // Guards the map. It is held only while entries are looked up or changed, not while views are
  // emptied or released.
  std::mutex lock;
  std::multimap<const MovenaGL::MGLImageObject *, CMArrayBuffer *> views;
};

ViewRegistry &Registry() {
  static ViewRegistry registry;
  return registry;
}

// Searches by view because the caller does not know the image. A view that EmptyViewsOfImage has
// already taken out is not found, and then nothing is released.
void Forget(CMArrayBuffer *view) {
  CMArrayBuffer *released = nullptr;
  {
    ViewRegistry &registry = Registry();
    std::lock_guard<std::mutex> hold(registry.lock);
    for (auto it = registry.views.begin(); it != registry.views.end(); ++it) {
      if (it->second == view) {
        released = view;
        registry.views.erase(it);
        break;
      }
    }
  }
  // The release waits until the lock is dropped: std::mutex is not recursive, so a release that
  // led back into the registry would block for good.
  if (released != nullptr) CMObject::ReleaseDirect(released);
}

// Empties the view and takes it off the value's list and the registry.
void EmptyHeld(CMNativeObject *wrapper, uint32_t index, CMArrayBuffer *view) {
  // Emptying comes first, while the references still keep the view alive; the value's own hold is
  // dropped last.
  view->Borrow(nullptr, 0);
  Forget(view);
  wrapper->RemoveHeldObjects(index, 1);
}

}  // namespace

void RememberLockView(CMNativeObject *wrapper, CMArrayBuffer *view, MovenaGL::MGLImageObject *image) {
  wrapper->HoldObject(view);
  // The registry's own reference, separate from the value's hold. Forget or EmptyViewsOfImage
  // gives it back.
  CMObject::AddRef(view);
  ViewRegistry &registry = Registry();
  std::lock_guard<std::mutex> hold(registry.lock);
  registry.views.emplace(image, view);
}

void EmptyViewsOfImage(MovenaGL::MGLImageObject *image) {
  // The entries are moved out under the lock and emptied after it. The values that locked them
  // still hold the views, now empty, until their own lists are cleared.
  std::vector<CMArrayBuffer *> emptied;
  {
    ViewRegistry &registry = Registry();
    std::lock_guard<std::mutex> hold(registry.lock);
    auto range = registry.views.equal_range(image);
    for (auto it = range.first; it != range.second; ++it) emptied.push_back(it->second);
    registry.views.erase(range.first, range.second);
  }
  for (CMArrayBuffer *view : emptied) {
    view->Borrow(nullptr, 0);
    CMObject::ReleaseDirect(view);
  }
}

void EmptyPixelViews(CMNativeObject *wrapper, MovenaGL::MGLImageObject *image) {
  if (wrapper != nullptr) EmptyLockViews(wrapper);
  if (image != nullptr) EmptyViewsOfImage(image);
}

void EmptyLatestLockView(CMNativeObject *wrapper) {
  // Walks from the end because the newest view was added last. Held objects of other classes are
  // skipped.
  for (uint32_t i = wrapper->GetHeldCount(); i > 0; --i) {
    if (auto *view = BSLCast<CMArrayBuffer>(wrapper->GetHeldObject(i - 1))) {
      EmptyHeld(wrapper, i - 1, view);
      return;
    }
  }
}

void EmptyLockViews(CMNativeObject *wrapper) {
  // Going backwards matters: removing entry i - 1 shifts only entries already visited.
  for (uint32_t i = wrapper->GetHeldCount(); i > 0; --i) {
    if (auto *view = BSLCast<CMArrayBuffer>(wrapper->GetHeldObject(i - 1))) EmptyHeld(wrapper, i - 1, view);
  }
}

}  // namespace Calmeth
