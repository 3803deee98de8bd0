/*
 * Lets scripts pose models and fill mesh buffers by turning engine callbacks into calls of named
 * script methods. CreateFor builds a controller for a script object and hands it to that object,
 * so the controller is reached through the object's native reference. ApplyPose, BuildMesh and
 * UpdateMesh then wrap the engine objects they receive and pass them to the inherited Call. A
 * disabled controller returns before it wraps anything. The destructors release the references to
 * the controller before its bases go.
 */
#include "bindings/sorvath/hosting/l_reference.h"
#include "bindings/sorvath/hosting/scene/scene_mesh_controller.h"
#include "bindings/sorvath/hosting/scene/scene_pose_controller.h"
#include "common/movenagl/render/buffer/s3d_vertex_buffer_interface.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "sorvath/objects/l_array_obj.h"
#include "sorvath/objects/l_native_obj.h"
#include "sorvath/vm/l_virtual_machine.h"
#include "system/object/s_smart_object.h"

BSL_IMPLEMENT_RUNTIME_CLASS(Sorvath::ScenePoseController, "Sorvath::ScenePoseController", Sorvath::SceneCustomController,
                            MovenaGL::S3DDynamicModelSerializer::PoseInterface)
BSL_IMPLEMENT_RUNTIME_CLASS(Sorvath::SceneMeshController, "Sorvath::SceneMeshController", Sorvath::SceneCustomController)

namespace Sorvath {

namespace {

// The script object owns the new controller through a counted holder until a composer adopts it.
template <class T>
T *Owned(LObject &object, T *controller) {
  // The cast is not tested here: both CreateFor methods have already turned away an object that is
  // not an LNativeObj, and a new caller must do the same.
  auto *native = dynamic_cast<LNativeObj *>(&object);
  auto *holder = new SSystem::SSmartObject(static_cast<MovenaGL::S3DSceneComposer::Controller *>(controller));
  // From here the chain of ownership is script object, reference, holder, controller; the pointer
  // returned below is only a second view of that controller.
  native->SetNativeObject(LReference::MakeReference(holder));
  return controller;
}

}  // namespace

ScenePoseController::ScenePoseController(LVirtualMachine &vm, LObject &object, const char32_t *tag)
    : SceneCustomController(vm, object, tag), m_pModelBufferClass(vm.GetClassPathAs(U"RuxalTez4.ModelBuffer")) {}

// The kind of the object is tested before the controller is made, so a refusal returns null with
// nothing allocated.
ScenePoseController *ScenePoseController::CreateFor(LVirtualMachine &vm, LObject &object, const char32_t *tag) {
  if (dynamic_cast<LNativeObj *>(&object) == nullptr) return nullptr;
  return Owned(object, new ScenePoseController(vm, object, tag));
}

void ScenePoseController::ApplyPose(MovenaGL::S3DDynamicModelSerializer *item, MovenaGL::S3DModelBuffer *model) {
  if (IsDisabled()) return;
  // A null item skips the cast and is passed on as a null serializer, so the script method is
  // still called.
  auto *serializer = item != nullptr ? static_cast<MovenaGL::S3DSceneComposer::ItemSerializer *>(
                                           item->DynamicCast(BSL_RUNTIME_CLASS(MovenaGL::S3DSceneComposer::ItemSerializer)))
                                     : nullptr;
  Call(U"onPoseTrack", {ItemValue(serializer), WrapperValue(m_pModelBufferClass, EngineObjectPart(model))});
}

// The interface base goes before the controller's own destructor runs: the wrappers are
// cleared first.
ScenePoseController::~ScenePoseController() { LReference::ReleaseReferencesOf(*EngineObjectPart(this)); }

SceneMeshController::SceneMeshController(LVirtualMachine &vm, LObject &object, const char32_t *tag)
    : SceneCustomController(vm, object, tag), m_pVertexBufferClass(vm.GetClassPathAs(U"RuxalTez4.VertexBuffer")) {
  // Without the vertex buffer class there is no typed array class to ask for, so the machine's
  // general array class stands in and CallMesh can still build its array.
  m_pVertexBufferArrayClass = m_pVertexBufferClass != nullptr ? vm.GetArrayClassAs(m_pVertexBufferClass) : vm.m_pArrayClass;
}

SceneMeshController::~SceneMeshController() { LReference::ReleaseReferencesOf(*EngineObjectPart(this)); }

SceneMeshController *SceneMeshController::CreateFor(LVirtualMachine &vm, LObject &object, const char32_t *tag) {
  if (dynamic_cast<LNativeObj *>(&object) == nullptr) return nullptr;
  return Owned(object, new SceneMeshController(vm, object, tag));
}

// Shared body of BuildMesh and UpdateMesh, which differ only in the script method's name. The
// array is new for each call, so one that a script keeps is not refilled by a later update.
void SceneMeshController::CallMesh(const char32_t *name, MovenaGL::S3DScene *scene,
                                   MovenaGL::S3DSceneComposer::ItemCommonSerializer *item,
                                   MovenaGL::S3DVertexBufferInterface *const *buffers, uint32_t count) {
  if (IsDisabled()) return;
  LObjPtr array = LObjPtr::Adopt(new LArrayObj(m_pVertexBufferArrayClass));
  for (uint32_t i = 0; buffers != nullptr && i < count; ++i) {
    // Positions are kept rather than closed up: buffers {A, null, C} put A at 0 and C at 2. A null
    // at the end stores nothing, so {A, null} gives an array of one element although count is 2.
    if (buffers[i] == nullptr) continue;
    // Storing past the end grows the array; the skipped places stay null.
    LObjPtr wrapper = WrapEngineObject(m_pVertexBufferClass, EngineObjectPart(static_cast<MovenaGL::S3DRenderBufferInterface *>(buffers[i])));
    LObject *old = array->SetElementAt(i, wrapper.Detach());  // the array takes the count
    // SetElementAt hands back the element it replaced, and that count must be dropped here. Each
    // index is stored once into a new array, so normally there is none.
    if (old != nullptr) LObject::ReleaseRef(&old);
  }
  Call(name, {SceneValue(scene), ItemValue(item), LValue(LType(LType::typeObject, 0, m_pVertexBufferArrayClass), array.Get())});
}

void SceneMeshController::BuildMesh(MovenaGL::S3DScene *scene, MovenaGL::S3DSceneComposer::ItemCommonSerializer *item,
                                    MovenaGL::S3DVertexBufferInterface *const *buffers, uint32_t count) {
  CallMesh(U"addMesh", scene, item, buffers, count);
}

void SceneMeshController::UpdateMesh(MovenaGL::S3DScene *scene, MovenaGL::S3DSceneComposer::ItemCommonSerializer *item,
                                     MovenaGL::S3DVertexBufferInterface *const *buffers, uint32_t count) {
  CallMesh(U"updateMesh", scene, item, buffers, count);
}

}  // namespace Sorvath
