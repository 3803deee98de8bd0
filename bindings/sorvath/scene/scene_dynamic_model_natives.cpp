// RuxalTez4.SceneDynamicModel: what a posable model item draws and collides with, by a model a
// script holds or by the id of one of the composer's model assets, and the item it draws its
// variant into. The scene's update reads the displayed and collision models, so the writes
// hold the scene's lock; a model a script hands in is held by the item as well, so either may
// let go first.
#include <memory>

#include "bindings/sorvath/frame/engine_text.h"
#include "bindings/sorvath/frame/native_frame.h"
#include "bindings/sorvath/scene/parameter_scene_hold.h"
#include "common/movenagl/render/buffer/s3d_vertex_buffer_interface.h"
#include "scene3d/items/models/s3d_dynamic_model_serializer.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"

namespace Sorvath {

// Helpers and natives of this class; the natives are reached only through the records below.
namespace dynamic_model_natives {

using MovenaGL::S3DDynamicModelSerializer;
using Model = S3DDynamicModelSerializer;

Model *ModelThis(LNativeArgs &args) { return args.NeedEngineObject<Model>(); }

// The reference the last object argument is held by; empty for none.
SSystem::SSyncReference HolderOfLast(LNativeArgs &args) {
  auto *reference = dynamic_cast<LReference *>(args.LastHeld().get());
  return reference != nullptr ? SSystem::SSyncReference(*reference) : SSystem::SSyncReference();
}

template <void (Model::*Set)(const wchar_t *)>
void SetText(LContext &context) {
  LNativeArgs args(context);
  Model *item = ModelThis(args);
  if (item == nullptr) return;
  const LString text = args.Reader().NextString();
  ParameterSceneHold hold(item);
  (item->*Set)(EngineTextOf(text));
}

template <int64_t Index>
void GetText(LContext &context) {
  LNativeArgs args(context);
  Model *item = ModelThis(args);
  if (item == nullptr) return;
  ParameterSceneHold hold(item);
  ReturnEngineText(context, item->GetStringValue(Index));
}

SORVATH_NATIVE(RuxalTez4_SceneDynamicModel_init) {
  LNativeArgs args(context);
  // Held through the serializer part, as every scene object's reference is.
  MovenaGL::S3DSceneComposer::Parameter *made = new Model();
  args.Construct<Model>(static_cast<SSystem::SObject *>(made));
}

// Null or an object of another kind detaches; the model id stays.
SORVATH_NATIVE(RuxalTez4_SceneDynamicModel_attachModelRef) {
  LNativeArgs args(context);
  Model *item = ModelThis(args);
  if (item == nullptr) return;
  auto *model = args.NextEngineObject<MovenaGL::S3DModelBuffer>();
  const SSystem::SSyncReference holder = model != nullptr ? HolderOfLast(args) : SSystem::SSyncReference();
  ParameterSceneHold hold(item);
  item->AttachHeldModel(model, holder);
}

SORVATH_NATIVE(RuxalTez4_SceneDynamicModel_setModelID) { SetText<&Model::SetModelID>(context); }
SORVATH_NATIVE(RuxalTez4_SceneDynamicModel_getModelID) { GetText<Model::indexModel>(context); }

SORVATH_NATIVE(RuxalTez4_SceneDynamicModel_attachCollisionModel) {
  LNativeArgs args(context);
  Model *item = ModelThis(args);
  if (item == nullptr) return;
  auto *buffer = args.NextEngineObject<MovenaGL::S3DVertexBufferInterface>();
  const SSystem::SSyncReference holder = buffer != nullptr ? HolderOfLast(args) : SSystem::SSyncReference();
  ParameterSceneHold hold(item);
  item->AttachHeldCollisionModel(buffer, holder);
}

SORVATH_NATIVE(RuxalTez4_SceneDynamicModel_setCollisionID) { SetText<&Model::SetCollisionID>(context); }
SORVATH_NATIVE(RuxalTez4_SceneDynamicModel_getCollisionID) { GetText<Model::indexCollision>(context); }

SORVATH_NATIVE(RuxalTez4_SceneDynamicModel_isDynamicCollision) {
  LNativeArgs args(context);
  Model *item = ModelThis(args);
  if (item == nullptr) return;
  context.SetResultBoolean(item->IsDynamicCollision());
}

// Read at the next pose update; nothing is rebuilt now.
SORVATH_NATIVE(RuxalTez4_SceneDynamicModel_setDynamicCollisionFlag) {
  LNativeArgs args(context);
  Model *item = ModelThis(args);
  if (item == nullptr) return;
  const bool dynamic = (args.NextInt64() & 1) != 0;
  ParameterSceneHold hold(item);
  item->SetBooleanValue(Model::indexDynamicCollision, dynamic);
}

SORVATH_NATIVE(RuxalTez4_SceneDynamicModel_setVariantDrawTaregt) { SetText<&Model::SetVariantDrawTarget>(context); }
SORVATH_NATIVE(RuxalTez4_SceneDynamicModel_getVariantDrawTarget) { GetText<Model::indexVariantTarget>(context); }

namespace {

LNativeFuncEntry sceneDynamicModelNatives[] = {
    {U"RuxalTez4_SceneDynamicModel_<init>", &SceneLocked<&sorvath_func_RuxalTez4_SceneDynamicModel_init>, nullptr},
    {U"RuxalTez4_SceneDynamicModel_attachModelRef", &SceneLocked<&sorvath_func_RuxalTez4_SceneDynamicModel_attachModelRef>, nullptr},
    {U"RuxalTez4_SceneDynamicModel_setModelID", &SceneLocked<&sorvath_func_RuxalTez4_SceneDynamicModel_setModelID>, nullptr},
    {U"RuxalTez4_SceneDynamicModel_getModelID", &SceneLocked<&sorvath_func_RuxalTez4_SceneDynamicModel_getModelID>, nullptr},
    {U"RuxalTez4_SceneDynamicModel_attachCollisionModel",
     &SceneLocked<&sorvath_func_RuxalTez4_SceneDynamicModel_attachCollisionModel>, nullptr},
    {U"RuxalTez4_SceneDynamicModel_setCollisionID", &SceneLocked<&sorvath_func_RuxalTez4_SceneDynamicModel_setCollisionID>, nullptr},
    {U"RuxalTez4_SceneDynamicModel_getCollisionID", &SceneLocked<&sorvath_func_RuxalTez4_SceneDynamicModel_getCollisionID>, nullptr},
    {U"RuxalTez4_SceneDynamicModel_isDynamicCollision", &SceneLocked<&sorvath_func_RuxalTez4_SceneDynamicModel_isDynamicCollision>,
     nullptr},
    {U"RuxalTez4_SceneDynamicModel_setDynamicCollisionFlag",
     &SceneLocked<&sorvath_func_RuxalTez4_SceneDynamicModel_setDynamicCollisionFlag>, nullptr},
    {U"RuxalTez4_SceneDynamicModel_setVariantDrawTaregt",
     &SceneLocked<&sorvath_func_RuxalTez4_SceneDynamicModel_setVariantDrawTaregt>, nullptr},
    {U"RuxalTez4_SceneDynamicModel_getVariantDrawTarget",
     &SceneLocked<&sorvath_func_RuxalTez4_SceneDynamicModel_getVariantDrawTarget>, nullptr},
};

const bool sceneDynamicModelRegistered = [] {
  for (LNativeFuncEntry &entry : sceneDynamicModelNatives) LNativeFuncRegistration link(entry);
  return true;
}();

}  // namespace

}  // namespace dynamic_model_natives

}  // namespace Sorvath
