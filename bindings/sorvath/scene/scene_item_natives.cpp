// RuxalTez4.SceneItem: what every object of a composition offers scripts: its transformation
// and colours, the "visible" parameter, its place among spaces, compositions and the scene,
// its children and its controllers. The composition owns the objects; wrappers only refer to
// them. Writes into an object of a scene hold the scene's lock, so a script thread never
// tears a frame the scene's update is reading.
#include <cstring>

#include "bindings/sorvath/frame/engine_text.h"
#include "bindings/sorvath/frame/native_frame.h"
#include "bindings/sorvath/frame/scene_parameter_object.h"
#include "bindings/sorvath/scene/parameter_scene_hold.h"
#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/controller/s3d_controller.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/composer/serializer/s3d_common_serializer.h"
#include "scene3d/composer/serializer/s3d_item_serializer.h"
#include "scene3d/scene/graph/s3d_scene_item.h"
#include "scene3d/scene/s3d_scene.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"
#include "sorvath/vm/l_virtual_machine.h"
#include "system/thread/s_critical_section.h"

namespace Sorvath {

namespace {

using MovenaGL::S3DSceneComposer;
using Common = S3DSceneComposer::CommonSerializer;
using Item = S3DSceneComposer::ItemSerializer;
using Matrix3 = S3DSceneComposer::Matrix3;
using Vector3 = S3DSceneComposer::Vector3;

struct ItemColorEffect {
  uint32_t multiply;
  uint32_t add;
};
static_assert(sizeof(ItemColorEffect) == 8, "scripts pass the colour effect as 8 bytes");

Common *CommonThis(LNativeArgs &args) { return args.NeedEngineObject<Common>(); }
Item *ItemThis(LNativeArgs &args) { return args.NeedEngineObject<Item>(); }

void ReturnWrapped(LContext &context, const char32_t *classPath, SSystem::SObject *object) {
  if (object == nullptr) {
    ReturnObject(context, nullptr);
    return;
  }
  LObjPtr wrapper = NewNativeObject(*context.m_pVM, classPath, MakeReference(object));
  ReturnObject(context, wrapper.Get());
}

Matrix3 ReadMatrix(const void *bytes) {
  Matrix3 m;
  std::memcpy(m.m, bytes, sizeof m.m);
  return m;
}

Vector3 ReadVector(const void *bytes) {
  Vector3 v;
  std::memcpy(v.v, bytes, sizeof v.v);
  return v;
}

// The two transformations write into the script's records: the matrix is checked first.
template <void (Item::*Transformation)(Matrix3 &, Vector3 &)>
void WriteTransformation(LContext &context) {
  LNativeArgs args(context);
  Item *item = ItemThis(args);
  if (item == nullptr) return;
  void *matrixOut = args.NeedPointer(uint64_t{sizeof(Matrix3)});
  if (matrixOut == nullptr) return;
  void *positionOut = args.NeedPointer(uint64_t{sizeof(Vector3)});
  if (positionOut == nullptr) return;
  Matrix3 m;
  Vector3 p;
  (item->*Transformation)(m, p);
  std::memcpy(matrixOut, m.m, sizeof m.m);
  std::memcpy(positionOut, p.v, sizeof p.v);
}

// The first controller with the id; the empty id also matches a controller that has none.
int64_t FindControllerByID(Item &item, const wchar_t *id) {
  if (id != nullptr && id[0] != L'\0') return item.FindControllerID(id);
  const uint64_t count = item.GetControllerCount();
  for (uint64_t i = 0; i < count; ++i) {
    S3DSceneComposer::Controller *controller = item.GetControllerAt(static_cast<int64_t>(i));
    const wchar_t *own = controller != nullptr ? controller->GetID() : nullptr;
    if (controller != nullptr && (own == nullptr || own[0] == L'\0')) return static_cast<int64_t>(i);
  }
  return -1;
}

}  // namespace

SORVATH_NATIVE(RuxalTez4_SceneItem_getItemRotation) {
  LNativeArgs args(context);
  Common *item = CommonThis(args);
  if (item == nullptr) return;
  const Matrix3 rotation = item->GetRotation();
  ReturnCopy(context, rotation.m, sizeof rotation.m);
}

SORVATH_NATIVE(RuxalTez4_SceneItem_setItemRotation) {
  LNativeArgs args(context);
  Common *item = CommonThis(args);
  if (item == nullptr) return;
  const void *bytes = args.NeedPointer(uint64_t{sizeof(Matrix3)});
  if (bytes == nullptr) return;
  ParameterSceneHold hold(item);
  item->SetRotation(ReadMatrix(bytes));
  item->CommitTransformation();
}

SORVATH_NATIVE(RuxalTez4_SceneItem_getItemZoom) {
  LNativeArgs args(context);
  Common *item = CommonThis(args);
  if (item == nullptr) return;
  const Vector3 zoom = item->GetZoom();
  ReturnCopy(context, zoom.v, sizeof zoom.v);
}

SORVATH_NATIVE(RuxalTez4_SceneItem_setItemZoom) {
  LNativeArgs args(context);
  Common *item = CommonThis(args);
  if (item == nullptr) return;
  const void *bytes = args.NeedPointer(uint64_t{sizeof(Vector3)});
  if (bytes == nullptr) return;
  ParameterSceneHold hold(item);
  item->SetZoom(ReadVector(bytes));
  item->CommitTransformation();
}

SORVATH_NATIVE(RuxalTez4_SceneItem_getItemPosition) {
  LNativeArgs args(context);
  Common *item = CommonThis(args);
  if (item == nullptr) return;
  double position[3] = {0, 0, 0};
  {
    ParameterSceneHold hold(item);
    if (const MovenaGL::S3DScene::SpaceInfo *frame = item->GetColorEffect()) std::memcpy(position, frame->position, sizeof position);
  }
  ReturnCopy(context, position, sizeof position);
}

SORVATH_NATIVE(RuxalTez4_SceneItem_getItemTransparency) {
  LNativeArgs args(context);
  Common *item = CommonThis(args);
  if (item == nullptr) return;
  const MovenaGL::S3DScene::SpaceInfo *frame = item->GetColorEffect();
  context.SetResultInteger(frame != nullptr ? int64_t{static_cast<uint32_t>(frame->transparency)} : 0);
}

SORVATH_NATIVE(RuxalTez4_SceneItem_getItemColorEffect) {
  LNativeArgs args(context);
  Common *item = CommonThis(args);
  if (item == nullptr) return;
  ItemColorEffect effect{0x00FFFFFF, 0};
  if (const MovenaGL::S3DScene::SpaceInfo *frame = item->GetColorEffect()) {
    effect.multiply = frame->colorMultiplier;
    effect.add = frame->colorOffset;
  }
  ReturnCopy(context, &effect, sizeof effect);
}

SORVATH_NATIVE(RuxalTez4_SceneItem_getVisibleParameter) {
  LNativeArgs args(context);
  Common *item = CommonThis(args);
  if (item == nullptr) return;
  context.SetResultBoolean(item->IsVisible());
}

SORVATH_NATIVE(RuxalTez4_SceneItem_setVisibleParameter) {
  LNativeArgs args(context);
  Common *item = CommonThis(args);
  if (item == nullptr) return;
  const bool visible = args.NextBoolean();
  ParameterSceneHold hold(item);
  item->SetVisible(visible);
}

SORVATH_NATIVE(RuxalTez4_SceneItem_setItemMatrix) {
  LNativeArgs args(context);
  Common *item = CommonThis(args);
  if (item == nullptr) return;
  const void *bytes = args.NeedPointer(uint64_t{sizeof(Matrix3)});
  if (bytes == nullptr) return;
  ParameterSceneHold hold(item);
  item->DecomposeMatrix(ReadMatrix(bytes));
}

SORVATH_NATIVE(RuxalTez4_SceneItem_setItemPositioin) {
  LNativeArgs args(context);
  Common *item = CommonThis(args);
  if (item == nullptr) return;
  const void *bytes = args.NeedPointer(uint64_t{sizeof(Vector3)});
  if (bytes == nullptr) return;
  ParameterSceneHold hold(item);
  item->CommitPosition(ReadVector(bytes));
}

SORVATH_NATIVE(RuxalTez4_SceneItem_getParentSpaceItem) {
  LNativeArgs args(context);
  Common *item = CommonThis(args);
  if (item == nullptr) return;
  ReturnSceneParameter(context, item->GetParentSpaceItem());
}

SORVATH_NATIVE(RuxalTez4_SceneItem_getComposition) {
  LNativeArgs args(context);
  Common *item = CommonThis(args);
  if (item == nullptr) return;
  ReturnSceneParameter(context, item->GetComposition());
}

SORVATH_NATIVE(RuxalTez4_SceneItem_getComposer) {
  LNativeArgs args(context);
  Common *item = CommonThis(args);
  if (item == nullptr) return;
  ReturnWrapped(context, U"RuxalTez4.SceneComposer", item->GetComposer());
}

SORVATH_NATIVE(RuxalTez4_SceneItem_getManager) {
  LNativeArgs args(context);
  Common *item = CommonThis(args);
  if (item == nullptr) return;
  S3DSceneComposer *composer = item->GetComposer();
  ReturnWrapped(context, U"RuxalTez4.SceneManager", composer != nullptr ? composer->GetManager() : nullptr);
}

SORVATH_NATIVE(RuxalTez4_SceneItem_getScene) {
  LNativeArgs args(context);
  Common *item = CommonThis(args);
  if (item == nullptr) return;
  MovenaGL::S3DScene *scene = item->GetScene();
  if (scene == nullptr) {
    ReturnObject(context, nullptr);
    return;
  }
  const wchar_t *name = scene->GetScriptClassName();
  const std::u32string path = name != nullptr ? std::u32string(reinterpret_cast<const char32_t *>(name)) : U"";
  ReturnWrapped(context, context.m_pVM->GetClassPathAs(path.c_str()) != nullptr ? path.c_str() : U"RuxalTez4.Scene",
                scene);
}

SORVATH_NATIVE(RuxalTez4_SceneItem_getSceneItemAs) {
  LNativeArgs args(context);
  Item *item = ItemThis(args);
  if (item == nullptr) return;
  const LString path = args.Reader().NextString();
  S3DSceneComposer::Composition *composition = item->GetComposition();
  BSLObject *found = composition != nullptr ? composition->FindItemByPath(EngineTextOf(path)) : nullptr;
  ReturnSceneParameter(context, found != nullptr ? static_cast<Item *>(found->DynamicCast(BSL_RUNTIME_CLASS(Item))) : nullptr);
}

SORVATH_NATIVE(RuxalTez4_SceneItem_getItemLinkTransformation) {
  WriteTransformation<&Item::GetItemLinkTransformation>(context);
}
SORVATH_NATIVE(RuxalTez4_SceneItem_getGlobalTransformation) {
  WriteTransformation<&Item::GetGlobalTransformation>(context);
}

SORVATH_NATIVE(RuxalTez4_SceneItem_getGlobalColorEffect) {
  LNativeArgs args(context);
  Item *item = ItemThis(args);
  if (item == nullptr) return;
  void *out = args.NeedPointer(uint64_t{sizeof(ItemColorEffect)});
  if (out == nullptr) return;
  MovenaGL::S3DSceneColorPair pair{0xFFFFFFFF, 0};
  item->GetGlobalColorEffect(pair);
  const ItemColorEffect effect{pair.multiplier, pair.offset};
  std::memcpy(out, &effect, sizeof effect);
}

SORVATH_NATIVE(RuxalTez4_SceneItem_getChildItemCount) {
  LNativeArgs args(context);
  Item *item = ItemThis(args);
  if (item == nullptr) return;
  context.SetResultInteger(static_cast<int64_t>(item->GetChildItemCount()));
}

SORVATH_NATIVE(RuxalTez4_SceneItem_getChildItemAt) {
  LNativeArgs args(context);
  Item *item = ItemThis(args);
  if (item == nullptr) return;
  const int64_t index = args.NextInt64();
  const bool within = index >= 0 && static_cast<uint64_t>(index) < item->GetChildItemCount();
  ReturnSceneParameter(context, within ? item->GetChildItemAt(index) : nullptr);
}

SORVATH_NATIVE(RuxalTez4_SceneItem_findChildItem) {
  LNativeArgs args(context);
  Item *item = ItemThis(args);
  if (item == nullptr) return;
  Item *child = args.NeedEngineObject<Item>();
  if (child == nullptr) return;
  context.SetResultInteger(item->FindChildItem(child));
}

SORVATH_NATIVE(RuxalTez4_SceneItem_getControllerCount) {
  LNativeArgs args(context);
  Item *item = ItemThis(args);
  if (item == nullptr) return;
  context.SetResultInteger(static_cast<int64_t>(item->GetControllerCount()));
}

SORVATH_NATIVE(RuxalTez4_SceneItem_findControllerID) {
  LNativeArgs args(context);
  Item *item = ItemThis(args);
  if (item == nullptr) return;
  const LString id = args.Reader().NextString();
  SSystem::SCriticalSection::ScopedLock list(&item->GetSerializerLock());
  context.SetResultInteger(FindControllerByID(*item, EngineTextOf(id)));
}

SORVATH_NATIVE(RuxalTez4_SceneItem_findController) {
  LNativeArgs args(context);
  Item *item = ItemThis(args);
  if (item == nullptr) return;
  auto *controller = args.NeedEngineObject<S3DSceneComposer::Controller>();
  if (controller == nullptr) return;
  context.SetResultInteger(item->IndexOfController(controller));
}

SORVATH_NATIVE(RuxalTez4_SceneItem_getControllerAt) {
  LNativeArgs args(context);
  Item *item = ItemThis(args);
  if (item == nullptr) return;
  const int64_t index = args.NextInt64();
  ReturnSceneParameter(context, index >= 0 ? item->GetControllerAt(index) : nullptr);
}

SORVATH_NATIVE(RuxalTez4_SceneItem_getControllerAs) {
  LNativeArgs args(context);
  Item *item = ItemThis(args);
  if (item == nullptr) return;
  const LString id = args.Reader().NextString();
  SSystem::SCriticalSection::ScopedLock list(&item->GetSerializerLock());
  const int64_t index = FindControllerByID(*item, EngineTextOf(id));
  ReturnSceneParameter(context, index >= 0 ? item->GetControllerAt(index) : nullptr);
}

// The list changes under the serializer's lock, the one its controller passes hold; the
// scene's lock comes first, as in the scene's update.
SORVATH_NATIVE(RuxalTez4_SceneItem_removeControllerAt) {
  LNativeArgs args(context);
  Item *item = ItemThis(args);
  if (item == nullptr) return;
  const int64_t index = args.NextInt64();
  ParameterSceneHold hold(item);
  SSystem::SCriticalSection::ScopedLock list(&item->GetSerializerLock());
  const bool within = index >= 0 && static_cast<uint64_t>(index) < item->GetControllerCount();
  context.SetResultBoolean(within && item->RemoveControllerAt(index) == 0);
}

SORVATH_NATIVE(RuxalTez4_SceneItem_removeControllerAs) {
  LNativeArgs args(context);
  Item *item = ItemThis(args);
  if (item == nullptr) return;
  const LString id = args.Reader().NextString();
  ParameterSceneHold hold(item);
  SSystem::SCriticalSection::ScopedLock list(&item->GetSerializerLock());
  const int64_t index = FindControllerByID(*item, EngineTextOf(id));
  context.SetResultBoolean(index >= 0 && item->RemoveControllerAt(index) == 0);
}

SORVATH_NATIVE(RuxalTez4_SceneItem_isEditMode) {
  LNativeArgs args(context);
  Item *item = ItemThis(args);
  if (item == nullptr) return;
  S3DSceneComposer::Composition *composition = item->GetComposition();
  context.SetResultBoolean(composition != nullptr && composition->GetEditHost() != nullptr);
}

namespace {

#define SCENE_ITEM_NATIVE(method) {U"RuxalTez4_SceneItem_" #method, &SceneLocked<&sorvath_func_RuxalTez4_SceneItem_##method>, nullptr}

LNativeFuncEntry sceneItemNatives[] = {
    SCENE_ITEM_NATIVE(getItemRotation),           SCENE_ITEM_NATIVE(setItemRotation),
    SCENE_ITEM_NATIVE(getItemZoom),               SCENE_ITEM_NATIVE(setItemZoom),
    SCENE_ITEM_NATIVE(getItemPosition),           SCENE_ITEM_NATIVE(getItemTransparency),
    SCENE_ITEM_NATIVE(getItemColorEffect),        SCENE_ITEM_NATIVE(getVisibleParameter),
    SCENE_ITEM_NATIVE(setVisibleParameter),       SCENE_ITEM_NATIVE(setItemMatrix),
    SCENE_ITEM_NATIVE(setItemPositioin),          SCENE_ITEM_NATIVE(getParentSpaceItem),
    SCENE_ITEM_NATIVE(getComposition),            SCENE_ITEM_NATIVE(getComposer),
    SCENE_ITEM_NATIVE(getManager),                SCENE_ITEM_NATIVE(getScene),
    SCENE_ITEM_NATIVE(getSceneItemAs),            SCENE_ITEM_NATIVE(getItemLinkTransformation),
    SCENE_ITEM_NATIVE(getGlobalTransformation),   SCENE_ITEM_NATIVE(getGlobalColorEffect),
    SCENE_ITEM_NATIVE(getChildItemCount),         SCENE_ITEM_NATIVE(getChildItemAt),
    SCENE_ITEM_NATIVE(findChildItem),             SCENE_ITEM_NATIVE(getControllerCount),
    SCENE_ITEM_NATIVE(findControllerID),          SCENE_ITEM_NATIVE(findController),
    SCENE_ITEM_NATIVE(getControllerAt),           SCENE_ITEM_NATIVE(getControllerAs),
    SCENE_ITEM_NATIVE(removeControllerAt),        SCENE_ITEM_NATIVE(removeControllerAs),
    SCENE_ITEM_NATIVE(isEditMode),
};

const bool sceneItemRegistered = [] {
  for (LNativeFuncEntry &entry : sceneItemNatives) LNativeFuncRegistration link(entry);
  return true;
}();

}  // namespace

}  // namespace Sorvath
