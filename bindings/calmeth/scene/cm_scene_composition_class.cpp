// `SceneComposition`: a composition's timeline and the creation and removal of the objects of
// its spaces.
#include "bindings/calmeth/cm_engine_argument.h"
#include "bindings/calmeth/cm_integer_constants.h"
#include "bindings/calmeth/render/cm_library_ids.h"
#include "bindings/calmeth/scene/cm_scene_classes.h"
#include "bindings/calmeth/scene/cm_scene_values.h"
#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/native/cm_native_object.h"
#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/s3d_scene_composer.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMSceneCompositionClass, "Calmeth::CMSceneCompositionClass", CMClass)

namespace scene_composition_members {

using MovenaGL::S3DSceneComposer;
using Composition = S3DSceneComposer::Composition;
using ItemSerializer = S3DSceneComposer::ItemSerializer;
using SpaceSerializer = S3DSceneComposer::SpaceSerializer;

// The values are not consecutive: 1 has no name here.
constexpr CMIntegerConstant kConstants[] = {{L"seekStream", 0}, {L"seekJump", 2}, {L"seekJumpReset", 3}};

Composition *CompositionThis(CMContext *ctx, CMObject *self) {
  return SceneThis<Composition>(ctx, self, L"SceneComposition");
}

// A space argument the composition may change: one of its own tree, not of a nested or
// another composition, whose objects it does not own.
SpaceSerializer *OwnSpaceArgument(Composition *composition, const CMNativeArguments &args) {
  auto *space = SceneObjectOf<SpaceSerializer>(args.GetObject(0));
  return space != nullptr && space->GetCompositionSpace() == composition ? space : nullptr;
}

CMObject *PostTimelineFrame(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  Composition *composition = CompositionThis(ctx, self);
  if (composition == nullptr) return nullptr;
  // Read before the lock is taken, so that the lock covers only the engine call. 0.0 is the
  // fallback frame.
  const double frame = CMNativeArguments(arguments, count).GetNumber(0, 0.0);
  CMSceneGraphLock lock(composition->GetScene());
  composition->PostTimelineFrame(frame);
  return nullptr;
}

// The composer, the space and the type id are all checked before anything is created, so a refused
// call leaves no unattached item behind. Each refusal returns null without raising a message here.
CMObject *CreateSpaceChild(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  Composition *composition = CompositionThis(ctx, self);
  S3DSceneComposer *composer = composition != nullptr ? composition->GetComposer() : nullptr;
  if (composer == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  SpaceSerializer *space = OwnSpaceArgument(composition, args);
  if (space == nullptr) return nullptr;
  CMTextArgument type(args, 1);
  if (type.Wide() == nullptr) return nullptr;
  ItemSerializer *item = composer->CreateItemSerializer(type.Wide());
  if (item == nullptr) return nullptr;
  // Unlike the type id, the item id is not tested: a null text goes on to AddChildObject.
  CMTextArgument id(args, 2);
  {
    // The inner block ends the lock once the item is attached, before the script value is made.
    CMSceneGraphLock lock(composition->GetScene());
    composition->AddChildObject(space, item, id.Wide());
  }
  return NewParameterValue(ctx, L"SceneItem", item);
}

// The space and item arguments of the removals, or false.
bool RemovalArguments(const CMNativeArguments &args, SpaceSerializer *&space, ItemSerializer *&item) {
  // With fewer than two arguments both outputs stay untouched. Otherwise `space` may be set
  // although the result is false, when only the item fails, so callers use the two only after
  // true.
  if (args.GetCount() < 2) return false;
  space = SceneObjectOf<SpaceSerializer>(args.GetObject(0));
  item = SceneObjectOf<ItemSerializer>(args.GetObject(1));
  return space != nullptr && item != nullptr;
}

// Null means that `self` gave no composition; unusable arguments give false instead.
CMObject *RemoveSpaceChild(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  Composition *composition = CompositionThis(ctx, self);
  if (composition == nullptr) return nullptr;
  SpaceSerializer *space = nullptr;
  ItemSerializer *item = nullptr;
  if (!RemovalArguments(CMNativeArguments(arguments, count), space, item)) return ctx->NewBoolean(false);
  CMSceneGraphLock lock(composition->GetScene());
  // RemoveChildObject answers 0 for success, so the comparison turns that code into the script's
  // true and any other code into false.
  return ctx->NewBoolean(composition->RemoveChildObject(space, item) == 0);
}

// Only queues the pair; the child is still in place when this returns. Unusable arguments are
// passed over and the script gets no result that would tell it, unlike removeSpaceChild.
CMObject *DelayRemoveItem(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  Composition *composition = CompositionThis(ctx, self);
  if (composition == nullptr) return nullptr;
  SpaceSerializer *space = nullptr;
  ItemSerializer *item = nullptr;
  // The composition's removal lock guards the queue; its update empties it under the same.
  if (RemovalArguments(CMNativeArguments(arguments, count), space, item)) composition->QueueChildRemoval(space, item);
  return nullptr;
}

}  // namespace scene_composition_members

// The base has to be set before CMClass::Initialize runs, which otherwise goes on with the default
// one. A base already set is kept, and a failed lookup of SceneItem leaves the base null for that
// call.
void CMSceneCompositionClass::Initialize(CMContext *ctx) {
  if (GetBaseClass() == nullptr) {
    if (CMClass *base = ctx->FindClass(L"SceneItem")) SetBaseClass(ctx, base);
  }
  CMClass::Initialize(ctx);
}

void CMSceneCompositionClass::DeclareMembers(CMContext *ctx) {
  using namespace scene_composition_members;
  // The template wraps no engine object.
  SetInstanceTemplate(ctx, new CMNativeObject(this, nullptr));
  CMNativeDeclarer declare(ctx, this);
  DeclareIntegerConstants(declare, kConstants);
  declare.Method(L"postTimelineFrame", nullptr, L"double frame", &SceneLockedMember<&PostTimelineFrame>);
  // The script signature asks only for a SceneItem, as spaces have no script class of their own
  // here. An item that is not a space therefore gets past the declared types and is turned away by
  // the SpaceSerializer cast in the callback.
  declare.Method(L"createSpaceChild", L"SceneItem", L"SceneItem space, String typeId, String itemId",
                 &SceneLockedMember<&CreateSpaceChild>);
  declare.Method(L"removeSpaceChild", L"boolean", L"SceneItem space, SceneItem item", &SceneLockedMember<&RemoveSpaceChild>);
  declare.Method(L"delayRemoveItem", nullptr, L"SceneItem space, SceneItem item", &SceneLockedMember<&DelayRemoveItem>);
}

// Narrower than the SceneItem class it derives from: an item serializer that is no composition is
// refused.
bool CMSceneCompositionClass::CastNativeObject(BSLObject *object) {
  return object != nullptr && BSLCast<MovenaGL::S3DSceneComposer::Composition>(object) != nullptr;
}

}  // namespace Calmeth
