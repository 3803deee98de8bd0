// What the scene classes share: `this` dereferenced and unwrapped to the engine class, new
// values that refer to scene objects without owning them, the structure conversions between
// script floats and engine doubles, and the scene lock held while a script changes the graph.
#pragma once

#include <cstdint>

#include "calmeth/corelib/declaration/cm_native_this.h"
#include "calmeth/interpreter/functions/cm_native_callback.h"
#include "calmeth/values/object/cm_object.h"
#include "scene3d/composer/s3d_scene_composer.h"

namespace SSystem {
class SObject;
}

namespace MovenaGL {
class S3DScene;
}

namespace Calmeth {

class CMContext;
class CMNativeArguments;

// `this` after Dereference, unwrapped to T; null after "this が <Class> ではありません".
template <class T>
T *SceneThis(CMContext *ctx, CMObject *self, const wchar_t *className) {
  CMObject *value = self != nullptr ? self->Dereference() : nullptr;
  return ResolveEngineThis<T>(ctx, value, CMThisForm::kPlain, className, nullptr);
}

// The same without a message (quiet checks of arguments).
template <class T>
T *SceneObjectOf(CMObject *value) {
  CMObject *target = value != nullptr ? value->Dereference() : nullptr;
  SSystem::SObject *engine = ResolveEngineObject(target);
  return engine != nullptr ? BSLCast<T>(engine) : nullptr;
}

// A new value of the named class referring to the engine object, which it does not own; null
// for no object.
CMObject *NewSceneValue(CMContext *ctx, const wchar_t *className, SSystem::SObject *engine);
// The serializer objects have two SObject parts; values refer to their parameter part.
CMObject *NewParameterValue(CMContext *ctx, const wchar_t *className,
                            MovenaGL::S3DSceneComposer::Parameter *parameter);

// A wide text made a String (the empty String for none).
CMObject *NewWideString(CMContext *ctx, const wchar_t *text);

// Engine doubles as new structures of floats, and structure floats widened; the readers give
// false when the argument is absent, no view or shorter than n floats.
CMObject *NewFloatStructure(CMContext *ctx, const wchar_t *className, const double *values, int n);
bool ReadWidenedFloats(const CMNativeArguments &arguments, uint32_t i, double *out, int n);
// Narrows into the view of argument i when it covers n floats; false (nothing written) else.
bool WriteNarrowedFloats(const CMNativeArguments &arguments, uint32_t i, const double *values, int n);

// The scene an item, or the item of a controller, hangs in; null for other parameter objects
// and for objects outside any scene.
MovenaGL::S3DScene *SceneOfParameter(MovenaGL::S3DSceneComposer::Parameter *parameter);

// The scene lock for the length of a call that changes a scene graph: the scene's own when
// the object hangs in one, else the lock of objects outside any scene (the same mutex).
// Re-entrant, so a script running inside a locked pass may change its own scene.
class CMSceneGraphLock {
 public:
  explicit CMSceneGraphLock(MovenaGL::S3DScene *scene);
  ~CMSceneGraphLock();
  CMSceneGraphLock(const CMSceneGraphLock &) = delete;
  CMSceneGraphLock &operator=(const CMSceneGraphLock &) = delete;

 private:
  MovenaGL::S3DScene *scene_;
  bool locked_;
};

// A scene member run whole under the scene lock (the one lock of every scene): it finds its
// objects (this, arguments, ids, lists) and uses them there, so that another thread's removal,
// made under the same lock, never frees one it has found.
template <CMNativeCallback Member>
CMObject *SceneLockedMember(CMContext *ctx, void *value, CMObject *self, CMObject **arguments, uint32_t count) {
  CMSceneGraphLock lock(nullptr);
  return Member(ctx, value, self, arguments, count);
}

}  // namespace Calmeth
