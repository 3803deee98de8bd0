// `Scene` and `Scene.Space`: a run-time scene made by a script, and the spaces of its graph,
// which the scene owns.
#include "bindings/calmeth/scene/cm_scene_classes.h"
#include "bindings/calmeth/scene/cm_scene_values.h"
#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/corelib/declaration/cm_native_wrapper.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/native/cm_native_object.h"
#include "scene3d/composer/serializer/s3d_space_serializer.h"
#include "scene3d/scene/graph/s3d_scene_space.h"
#include "scene3d/scene/s3d_scene.h"

namespace Calmeth {

// The nested class is registered under its full C++ name, apart from the script name `Scene.Space`
// that its values are made with.
BSL_IMPLEMENT_RUNTIME_CLASS(CMSceneClass, "Calmeth::CMSceneClass", CMClass)
BSL_IMPLEMENT_RUNTIME_CLASS(CMSceneClass::CMSpaceClass, "Calmeth::CMSceneClass::CMSpaceClass", CMClass)

namespace scene_members {

using MovenaGL::S3DScene;

constexpr const wchar_t *kSpaceClass = L"Scene.Space";

// Neither caller passes null: the root space comes as a reference, and a child has already been
// matched by its id.
CMObject *NewSpaceValue(CMContext *ctx, S3DScene::Space *space) {
  return NewSceneValue(ctx, kSpaceClass, static_cast<MovenaGL::MGLObject *>(space));
}

// The new scene goes into the wrapper of `self` and the return value carries nothing. Without a
// wrapper no scene is built, so none is left without an owner.
CMObject *Construct(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMNativeObject *wrapper = WrapperConstructorThis(ctx, self, L"Scene");
  if (wrapper != nullptr) AttachOwnedObject(wrapper, new S3DScene());
  return nullptr;
}

CMObject *GetRootSpace(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  S3DScene *scene = SceneThis<S3DScene>(ctx, self, L"Scene");
  return scene != nullptr ? NewSpaceValue(ctx, &scene->GetRootSpace()) : nullptr;
}

// A space's id is its serializer's; plain spaces of the run-time graph have none.
const wchar_t *SpaceIdOf(S3DScene::Space *space) {
  auto *serializer = BSLCast<MovenaGL::S3DSceneComposer::SpaceSerializer>(static_cast<MovenaGL::MGLObject *>(space));
  return serializer != nullptr ? serializer->GetID() : nullptr;
}

// Exact, case-sensitive comparison of two terminated, non-null texts. The difference is tested
// before the end, so "ab" against "abc" stops at the third unit (0 against 'c') and neither text
// is read past its terminator.
bool SameId(const wchar_t *a, const wchar_t *b) {
  for (;; ++a, ++b) {
    if (*a != *b) return false;
    if (*a == 0) return true;
  }
}

CMObject *GetChildAs(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DScene::Space *space = SceneThis<S3DScene::Space>(ctx, self, L"Scene.Space");
  if (space == nullptr) return nullptr;
  SSystem::SString id;
  if (!CMNativeArguments(arguments, count).GetText(0, id)) return nullptr;
  // SameId reads through both pointers, so a null text has to be replaced before the loop.
  const wchar_t *wanted = id.GetWideCharArray() != nullptr ? id.GetWideCharArray() : L"";
  const auto &children = space->Children();
  // Only direct children are searched, in their order, and the first match wins: of two children
  // with one id the later is not reached. Null entries and plain spaces have no id and are passed
  // over, so even an empty wanted id cannot match them.
  for (uint32_t i = 0; i < children.count; ++i) {
    S3DScene::Space *child = children.items[i];
    const wchar_t *childId = child != nullptr ? SpaceIdOf(child) : nullptr;
    if (childId != nullptr && SameId(childId, wanted)) return NewSpaceValue(ctx, child);
  }
  return nullptr;
}

}  // namespace scene_members

void CMSceneClass::DeclareMembers(CMContext *ctx) {
  using namespace scene_members;
  SetInstanceTemplate(ctx, new CMNativeObject(this, nullptr));
  CMNativeDeclarer declare(ctx, this);
  declare.NestedClass(new CMSpaceClass(ctx->GetCachedClass(kCachedClass), L"Space"));
  declare.Constructor(L"", &Construct);
  declare.Method(L"getRootSpace", L"Scene.Space", L"", &SceneLockedMember<&GetRootSpace>, kNativeConst);
}

// CMSpaceClass has no override of this, so its values follow the rule of CMClass.
bool CMSceneClass::CastNativeObject(BSLObject *object) {
  return object != nullptr && BSLCast<MovenaGL::S3DScene>(object) != nullptr;
}

void CMSceneClass::CMSpaceClass::DeclareMembers(CMContext *ctx) {
  SetInstanceTemplate(ctx, new CMNativeObject(this, nullptr));
  CMNativeDeclarer declare(ctx, this);
  declare.Method(L"getChildAs", L"Scene.Space", L"String id", &SceneLockedMember<&scene_members::GetChildAs>,
                 kNativeConst);
}

}  // namespace Calmeth
