// `SceneController` and `SceneItem`: the controllers attached to items, and the items and
// spaces of a composition, through their serializers: navigation, controllers, and the
// placement and visibility of the object.
#include "bindings/calmeth/cm_engine_argument.h"
#include "bindings/calmeth/render/cm_library_ids.h"
#include "bindings/calmeth/scene/cm_scene_classes.h"
#include "bindings/calmeth/scene/cm_scene_values.h"
#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "calmeth/values/native/cm_native_object.h"
#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/controller/s3d_controller.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/composer/serializer/s3d_common_serializer.h"
#include "scene3d/scene/s3d_scene.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMSceneControllerClass, "Calmeth::CMSceneControllerClass", CMClass)
BSL_IMPLEMENT_RUNTIME_CLASS(CMSceneItemClass, "Calmeth::CMSceneItemClass", CMClass)

namespace scene_item_members {

using MovenaGL::S3DSceneComposer;
using ItemSerializer = S3DSceneComposer::ItemSerializer;
using CommonSerializer = S3DSceneComposer::CommonSerializer;

// Both pointers refer to string literals, so an entry owns nothing and the table can be built at
// compile time.
struct StringConstant {
  const wchar_t *name;
  const wchar_t *value;
};

// The left column of the table first, then the right one.
constexpr StringConstant kParameterIds[] = {
    {L"paramPosition", L"position"},
    {L"paramRotation", L"rotation"},
    {L"paramZoom", L"zoom"},
    {L"paramTransparency", L"transparency"},
    {L"paramColorMul", L"color_mul"},
    {L"paramColorAdd", L"color_add"},
    {L"paramVisible", L"visible"},
    {L"paramForceToon", L"force_toon"},
    {L"paramForceBorder", L"force_border"},
    {L"paramFreeToon", L"free_toon"},
    {L"paramFreeBorder", L"free_border"},
    {L"paramUseCollision", L"use_collision"},
    {L"paramGlobalSpace", L"global_space"},
    {L"paramCameraShift", L"camera_shift"},
    {L"paramCameraSpace", L"camera_space"},
    {L"paramHideNear", L"hide_near"},
    {L"paramHideFar", L"hide_far"},
    {L"paramItemClass", L"item_class"},
    {L"paramItemPriority", L"render_priority"},
    {L"paramIgnore", L"space_ignore"},
    {L"paramSetLayerSace", L"layered_space"},
    {L"paramLayeredPriority", L"layered_priority"},
    {L"paramLayeredParam", L"layered_param"},
    {L"paramLayeredReflMap", L"layered_refl_map"},
    {L"paramLayeredRefrMap", L"layered_refr_map"},
    {L"paramLayeredField", L"layered_field"},
    {L"paramLayeredStaticItem1", L"layered_static_item1"},
    {L"paramLayeredStaticItem2", L"layered_static_item2"},
    {L"paramLayeredDynamicItem1", L"layered_dynamic_item1"},
    {L"paramLayeredDynamicItem2", L"layered_dynamic_item2"},
    {L"paramLayeredDynamicItem3", L"layered_dynamic_item3"},
    {L"paramLayeredEffectItem", L"layered_effect_item"},
};
// Adding or dropping a row stops the build until this count is changed too. The names are what
// scripts write and the values are the ids they get, so changing either breaks scripts that use
// it. The one cannot be derived from the other: paramItemPriority stands for "render_priority" and
// paramIgnore for "space_ignore".
static_assert(sizeof(kParameterIds) / sizeof(kParameterIds[0]) == 32, "SceneItem declares 32 constants");

// Null when `self` gives no item serializer; the members below test for that before they call the
// engine.
ItemSerializer *ItemThis(CMContext *ctx, CMObject *self) { return SceneThis<ItemSerializer>(ctx, self, L"SceneItem"); }

// Callers pass engine results on untested, so `item` may be null here: an item without a parent
// space or a path that finds nothing ends up in this call.
CMObject *NewItemValue(CMContext *ctx, ItemSerializer *item) { return NewParameterValue(ctx, L"SceneItem", item); }

CMObject *GetParentSpace(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  ItemSerializer *item = ItemThis(ctx, self);
  return item != nullptr ? NewItemValue(ctx, item->GetParentSpaceItem()) : nullptr;
}

CMObject *GetComposition(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  ItemSerializer *item = ItemThis(ctx, self);
  return item != nullptr ? NewParameterValue(ctx, L"SceneComposition", item->GetComposition()) : nullptr;
}

CMObject *GetComposer(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  ItemSerializer *item = ItemThis(ctx, self);
  return item != nullptr ? NewSceneValue(ctx, L"SceneComposer", item->GetComposer()) : nullptr;
}

// The manager is reached through the item's composer, so an item without a composer gives null
// just as an unusable `self` does.
CMObject *GetManager(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  ItemSerializer *item = ItemThis(ctx, self);
  S3DSceneComposer *composer = item != nullptr ? item->GetComposer() : nullptr;
  return composer != nullptr ? NewSceneValue(ctx, L"SceneManager", composer->GetManager()) : nullptr;
}

CMObject *GetScene(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  ItemSerializer *item = ItemThis(ctx, self);
  return item != nullptr ? NewSceneValue(ctx, L"Scene", item->GetScene()) : nullptr;
}

// The search starts at the item's composition, not at the item itself: two items of one
// composition get the same answer for the same path. An item outside a composition, or a null
// text, gives null without a search.
CMObject *GetSceneItemAs(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  ItemSerializer *item = ItemThis(ctx, self);
  if (item == nullptr) return nullptr;
  CMTextArgument id(CMNativeArguments(arguments, count), 0);
  S3DSceneComposer::Composition *composition = item->GetComposition();
  if (composition == nullptr || id.Wide() == nullptr) return nullptr;
  BSLObject *found = composition->FindItemByPath(id.Wide());
  // The path may lead to an object of another kind; the cast turns that into the same null item as
  // a path that finds nothing.
  return NewItemValue(ctx, found != nullptr ? BSLCast<ItemSerializer>(found) : nullptr);
}

CMObject *GetChildItemCount(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  ItemSerializer *item = ItemThis(ctx, self);
  return item != nullptr ? ctx->NewInteger(static_cast<int64_t>(item->GetChildItemCount()), 7) : nullptr;
}

// The index is handed on as a signed 32-bit number with no range check in this callback, so a
// negative one reaches GetChildItemAt as it is.
CMObject *GetChildItemAt(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  ItemSerializer *item = ItemThis(ctx, self);
  if (item == nullptr) return nullptr;
  return NewItemValue(ctx, item->GetChildItemAt(Signed32Argument(CMNativeArguments(arguments, count), 0)));
}

CMObject *GetControllerCount(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  ItemSerializer *item = ItemThis(ctx, self);
  return item != nullptr ? ctx->NewInteger(static_cast<int64_t>(item->GetControllerCount()), 7) : nullptr;
}

// As with getChildItemAt, the signed index goes on unchecked and whatever comes back, null
// included, is wrapped.
CMObject *GetControllerAt(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  ItemSerializer *item = ItemThis(ctx, self);
  if (item == nullptr) return nullptr;
  return NewParameterValue(ctx, L"SceneController",
                           item->GetControllerAt(Signed32Argument(CMNativeArguments(arguments, count), 0)));
}

CMObject *GetControllerAs(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  ItemSerializer *item = ItemThis(ctx, self);
  if (item == nullptr) return nullptr;
  CMTextArgument id(CMNativeArguments(arguments, count), 0);
  // A null text skips the lookup but still goes through NewParameterValue, so it gives the script
  // the same result as an id that no controller has.
  return NewParameterValue(ctx, L"SceneController", id.Wide() != nullptr ? item->GetControllerAs(id.Wide()) : nullptr);
}

// The script passes index, type id and controller id, but the type id is read first: without it,
// or without a composer, the call returns before a controller exists that would need an owner.
CMObject *CreateController(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  ItemSerializer *item = ItemThis(ctx, self);
  S3DSceneComposer *composer = item != nullptr ? item->GetComposer() : nullptr;
  if (composer == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  CMTextArgument type(args, 1);
  if (type.Wide() == nullptr) return nullptr;
  S3DSceneComposer::Controller *controller = composer->CreateController(type.Wide());
  if (controller == nullptr) return nullptr;
  CMTextArgument id(args, 2);
  // Set before the insertion, so the controller already has its id when it appears in the item's
  // list. A null text is passed on as it is.
  controller->SetID(id.Wide());
  {
    // Only the insertion changes the scene's graph, so this lock starts after the controller is
    // made and named, and the block ends it before the script value is built.
    CMSceneGraphLock lock(item->GetScene());
    item->InsertControllerAt(Signed32Argument(args, 0), controller);
  }
  return NewParameterValue(ctx, L"SceneController", controller);
}

// The results go out through the two arguments and the call itself returns nothing. They are the
// script's own objects, changed in place.
CMObject *GetGlobalTransformation(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  ItemSerializer *item = ItemThis(ctx, self);
  if (item == nullptr) return nullptr;
  S3DSceneComposer::Matrix3 m;
  // Gives each of the nine elements a value first, so that none reaches the script undefined
  // should the engine call leave it alone.
  for (double &e : m.m) e = 0;
  S3DSceneComposer::Vector3 v;
  item->GetGlobalTransformation(m, v);
  const CMNativeArguments args(arguments, count);
  // Nine matrix elements go to argument 0 and three vector elements to argument 1, the order in
  // which DeclareMembers declares them.
  WriteNarrowedFloats(args, 0, m.m, 9);
  WriteNarrowedFloats(args, 1, v.v, 3);
  return nullptr;
}

// The serializer part that holds placement, or null (no message) for other serializers.
CommonSerializer *CommonThis(CMContext *ctx, CMObject *self) {
  // Two cases end in null here: a `self` that is no item, and an item whose serializer has no
  // CommonSerializer part. Callers cannot tell them apart.
  ItemSerializer *item = ItemThis(ctx, self);
  return item != nullptr ? BSLCast<CommonSerializer>(static_cast<S3DSceneComposer::Parameter *>(item)) : nullptr;
}

// Null for an item without placement, where getItemPosition can still answer zeros for one that
// has placement but no record.
CMObject *GetItemRotation(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CommonSerializer *item = CommonThis(ctx, self);
  return item != nullptr ? NewFloatStructure(ctx, L"Matrix3D", item->GetRotation().m, 9) : nullptr;
}

CMObject *SetItemRotation(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CommonSerializer *item = CommonThis(ctx, self);
  S3DSceneComposer::Matrix3 m;
  // The argument is read into a local matrix before the lock is taken. If nine numbers cannot be
  // read, the call ends here and the item keeps its old rotation.
  if (item == nullptr || !ReadWidenedFloats(CMNativeArguments(arguments, count), 0, m.m, 9)) return nullptr;
  CMSceneGraphLock lock(item->GetScene());
  item->SetRotation(m);
  // SetRotation stores the value and the commit follows it; in the other order the commit would
  // work with the old rotation. Both run under one lock, so nobody else holding it meets the item
  // between the two steps.
  item->CommitTransformation();
  return nullptr;
}

CMObject *GetItemZoom(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CommonSerializer *item = CommonThis(ctx, self);
  return item != nullptr ? NewFloatStructure(ctx, L"Vector3D", item->GetZoom().v, 3) : nullptr;
}

// Follows the same steps as SetItemRotation with three numbers: read, lock, store, commit. An
// unreadable argument changes nothing.
CMObject *SetItemZoom(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CommonSerializer *item = CommonThis(ctx, self);
  S3DSceneComposer::Vector3 v;
  if (item == nullptr || !ReadWidenedFloats(CMNativeArguments(arguments, count), 0, v.v, 3)) return nullptr;
  CMSceneGraphLock lock(item->GetScene());
  item->SetZoom(v);
  item->CommitTransformation();
  return nullptr;
}

CMObject *GetItemPosition(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CommonSerializer *item = CommonThis(ctx, self);
  if (item == nullptr) return nullptr;
  // The position is kept in the same record as the colour effect, hence the getter's name. An item
  // without a record reports (0, 0, 0), not null, so a script cannot tell it from an item placed
  // at the origin.
  const MovenaGL::S3DScene::SpaceInfo *record = item->GetColorEffect();
  const double none[3] = {0, 0, 0};
  return NewFloatStructure(ctx, L"Vector3D", record != nullptr ? record->position : none, 3);
}

CMObject *SetItemPosition(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CommonSerializer *item = CommonThis(ctx, self);
  S3DSceneComposer::Vector3 v;
  if (item == nullptr || !ReadWidenedFloats(CMNativeArguments(arguments, count), 0, v.v, 3)) return nullptr;
  CMSceneGraphLock lock(item->GetScene());
  // Position needs no separate store: this one call takes the vector, where rotation and zoom are
  // set first and then committed with CommitTransformation.
  item->CommitPosition(v);
  return nullptr;
}

// Gives a boolean in each case: an unusable `self` or an item without placement counts as not
// visible, where the other getters return null.
CMObject *IsItemVisible(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CommonSerializer *item = CommonThis(ctx, self);
  return ctx->NewBoolean(item != nullptr && item->IsVisible());
}

CMObject *SetItemVisible(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CommonSerializer *item = CommonThis(ctx, self);
  if (item == nullptr) return nullptr;
  // The fallback is false, so a call whose argument gives no boolean hides the item.
  const bool visible = CMNativeArguments(arguments, count).GetBoolean(0, false);
  CMSceneGraphLock lock(item->GetScene());
  item->SetVisible(visible);
  return nullptr;
}

// Shared by the two Initialize methods below. A base that is already set stays, and a name that is
// not found leaves the base null without raising anything here.
void FindPropertyBase(CMContext *ctx, CMClass *cls, const wchar_t *base) {
  if (cls->GetBaseClass() == nullptr) {
    if (CMClass *found = ctx->FindClass(base)) cls->SetBaseClass(ctx, found);
  }
}

}  // namespace scene_item_members

void CMSceneControllerClass::Initialize(CMContext *ctx) {
  // Must come before CMClass::Initialize, which settles on the default base when none is set.
  scene_item_members::FindPropertyBase(ctx, this, L"SceneProperty");
  CMClass::Initialize(ctx);
}

// Adds no members of its own: what scripts can call on a controller comes from its base class.
void CMSceneControllerClass::DeclareMembers(CMContext *ctx) { SetInstanceTemplate(ctx, new CMNativeObject(this, nullptr)); }

// Null is refused before the cast, and an engine object of another kind gives false.
bool CMSceneControllerClass::CastNativeObject(BSLObject *object) {
  return object != nullptr && BSLCast<MovenaGL::S3DSceneComposer::Controller>(object) != nullptr;
}

void CMSceneItemClass::Initialize(CMContext *ctx) {
  // Items and controllers share SceneProperty as their base, and the lookup again has to precede
  // CMClass::Initialize.
  scene_item_members::FindPropertyBase(ctx, this, L"SceneProperty");
  CMClass::Initialize(ctx);
}

void CMSceneItemClass::DeclareMembers(CMContext *ctx) {
  using namespace scene_item_members;
  SetInstanceTemplate(ctx, new CMNativeObject(this, nullptr));
  CMNativeDeclarer declare(ctx, this);
  // Each constant is a new string object behind a pointer value typed with the context's cached
  // String class, made once for each run of this declaration.
  for (const StringConstant &constant : kParameterIds) {
    declare.Constant(constant.name,
                     ctx->NewPointer(ctx->NewString(constant.value), ctx->GetCachedClass(kCachedString)));
  }
  // kNativeConst marks the members that leave the item as it is. createController and the four
  // setters are declared without it, and a new member that changes the item should be too.
  declare.Method(L"getParentSpace", L"SceneItem", L"", &SceneLockedMember<&GetParentSpace>, kNativeConst);
  declare.Method(L"getComposition", L"SceneComposition", L"", &SceneLockedMember<&GetComposition>, kNativeConst);
  declare.Method(L"getComposer", L"SceneComposer", L"", &SceneLockedMember<&GetComposer>, kNativeConst);
  declare.Method(L"getManager", L"SceneManager", L"", &SceneLockedMember<&GetManager>, kNativeConst);
  declare.Method(L"getScene", L"Scene", L"", &SceneLockedMember<&GetScene>, kNativeConst);
  declare.Method(L"getSceneItemAs", L"SceneItem", L"String id", &SceneLockedMember<&GetSceneItemAs>, kNativeConst);
  declare.Method(L"getChildItemCount", L"int", L"", &SceneLockedMember<&GetChildItemCount>, kNativeConst);
  declare.Method(L"getChildItemAt", L"SceneItem", L"int i", &SceneLockedMember<&GetChildItemAt>, kNativeConst);
  declare.Method(L"getControllerCount", L"int", L"", &SceneLockedMember<&GetControllerCount>, kNativeConst);
  declare.Method(L"getControllerAt", L"SceneController", L"int i", &SceneLockedMember<&GetControllerAt>, kNativeConst);
  // The order of this list is what the callback relies on: it reads the index at 0, the type id at
  // 1 and the controller id at 2.
  declare.Method(L"createController", L"SceneController", L"int i, String typeId, String ctrlId", &SceneLockedMember<&CreateController>);
  declare.Method(L"getControllerAs", L"SceneController", L"String id", &SceneLockedMember<&GetControllerAs>, kNativeConst);
  // A null return type goes with callbacks that give no value. The member counts as const although
  // it fills its arguments, since the item itself does not change.
  declare.Method(L"getGlobalTransformation", nullptr, L"Matrix3D matGlobal, Vector3D vGlobalPos",
                 &SceneLockedMember<&GetGlobalTransformation>, kNativeConst);
  declare.Method(L"getItemRotation", L"Matrix3D", L"", &SceneLockedMember<&GetItemRotation>, kNativeConst);
  declare.Method(L"setItemRotation", nullptr, L"Matrix3D matRotation", &SceneLockedMember<&SetItemRotation>);
  declare.Method(L"getItemZoom", L"Vector3D", L"", &SceneLockedMember<&GetItemZoom>, kNativeConst);
  declare.Method(L"setItemZoom", nullptr, L"Vector3D vZoom", &SceneLockedMember<&SetItemZoom>);
  declare.Method(L"getItemPosition", L"Vector3D", L"", &SceneLockedMember<&GetItemPosition>, kNativeConst);
  declare.Method(L"setItemPosition", nullptr, L"Vector3D vPos", &SceneLockedMember<&SetItemPosition>);
  declare.Method(L"isItemVisible", L"boolean", L"", &SceneLockedMember<&IsItemVisible>, kNativeConst);
  declare.Method(L"setItemVisible", nullptr, L"boolean flagVisible", &SceneLockedMember<&SetItemVisible>);
}

// Accepts any item serializer, with or without placement; the placement members sort out the
// latter themselves through CommonThis.
bool CMSceneItemClass::CastNativeObject(BSLObject *object) {
  return object != nullptr && BSLCast<MovenaGL::S3DSceneComposer::ItemSerializer>(object) != nullptr;
}

}  // namespace Calmeth
