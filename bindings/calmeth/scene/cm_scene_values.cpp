/*
 * Carries values between scripts and the scene engine: it wraps engine objects without taking
 * ownership, converts between the 4-byte floats of script structures and the engine's doubles, and
 * holds the scene lock. The conversions check that an argument covers all the floats asked for
 * before touching any of them. SceneOfParameter finds the scene whose lock a change needs, and
 * CMSceneGraphLock takes it, falling back to the scene system's lock when there is none.
 */
#include "bindings/calmeth/scene/cm_scene_values.h"

#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_structure.h"
#include "calmeth/corelib/declaration/cm_native_wrapper.h"
#include "calmeth/interpreter/cm_context.h"
#include "bindings/calmeth/cm_structure_bytes.h"
#include "scene3d/composer/controller/s3d_controller.h"
#include "scene3d/composer/parameter/s3d_parameter.h"
#include "scene3d/composer/serializer/s3d_item_serializer.h"
#include "scene3d/scene/s3d_scene.h"

namespace Calmeth {

CMObject *NewSceneValue(CMContext *ctx, const wchar_t *className, SSystem::SObject *engine) {
  // The last argument, false, leaves the engine object unowned: the end of the script value does
  // not free it.
  return NewWrappedResult(ctx, className, engine, false);
}

CMObject *NewParameterValue(CMContext *ctx, const wchar_t *className, MovenaGL::S3DSceneComposer::Parameter *parameter) {
  return NewSceneValue(ctx, className, static_cast<SSystem::SObject *>(parameter));
}

CMObject *NewWideString(CMContext *ctx, const wchar_t *text) { return ctx->NewString(text != nullptr ? text : L""); }

// No size is checked here, so the named class must hold at least n floats: n = 3 fills bytes 0 to
// 11.
CMObject *NewFloatStructure(CMContext *ctx, const wchar_t *className, const double *values, int n) {
  uint8_t *bytes = nullptr;
  CMObject *made = NewStructureResult(ctx, className, bytes);
  if (made == nullptr || bytes == nullptr) return made;
  for (int i = 0; i < n; ++i) StoreFloat(bytes + 4 * i, static_cast<float>(values[i]));
  return made;
}

bool ReadWidenedFloats(const CMNativeArguments &arguments, uint32_t i, double *out, int n) {
  // `n` is widened before the multiplication, so the byte count is formed in 64 bits. On failure
  // `out` is left untouched.
  const uint8_t *at = StructureArgument(arguments, i, static_cast<uint64_t>(n) * 4);
  if (at == nullptr) return false;
  for (int k = 0; k < n; ++k) out[k] = LoadFloat(at + 4 * k);
  return true;
}

bool WriteNarrowedFloats(const CMNativeArguments &arguments, uint32_t i, const double *values, int n) {
  uint8_t *at = StructureArgument(arguments, i, static_cast<uint64_t>(n) * 4);
  if (at == nullptr) return false;
  for (int k = 0; k < n; ++k) StoreFloat(at + 4 * k, static_cast<float>(values[k]));
  return true;
}

// An item answers for itself and a controller through its owner; a controller without an owner
// yields null, just like an item in no scene.
MovenaGL::S3DScene *SceneOfParameter(MovenaGL::S3DSceneComposer::Parameter *parameter) {
  using MovenaGL::S3DSceneComposer;
  if (parameter == nullptr) return nullptr;
  auto *item = BSLCast<S3DSceneComposer::ItemSerializer>(parameter);
  if (item == nullptr) {
    auto *controller = BSLCast<S3DSceneComposer::Controller>(parameter);
    item = controller != nullptr ? controller->GetOwner() : nullptr;
  }
  return item != nullptr ? item->GetScene() : nullptr;
}

CMSceneGraphLock::CMSceneGraphLock(MovenaGL::S3DScene *scene) : scene_(scene) {
  // A result of 0 means the lock was obtained. The outcome is kept so that the destructor does not
  // release a lock it never got.
  locked_ = (scene_ != nullptr ? scene_->Lock(-1) : MovenaGL::LockSceneSystem(-1)) == 0;
}

CMSceneGraphLock::~CMSceneGraphLock() {
  if (!locked_) return;
  if (scene_ != nullptr) {
    scene_->Unlock();
  } else {
    MovenaGL::UnlockSceneSystem();
  }
}

}  // namespace Calmeth
