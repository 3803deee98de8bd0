// RuxalTez4.SceneMultiModel and RuxalTez4.SceneMeshBuffer: items a script makes without a scene
// file, owned by their script objects, and the mesh buffer's vertex buffers, which a script
// reads and fills under the item's buffer lock. The lock stays taken across calls, counted per
// context and given back when the context ends.
#include "bindings/sorvath/frame/native_frame.h"
#include "bindings/sorvath/frame/script_lock_wait.h"
#include "bindings/sorvath/scene/scene_lock_attempt.h"
#include "bindings/sorvath/scene/script_section_holds.h"
#include "common/movenagl/render/buffer/s3d_vertex_buffer_interface.h"
#include "scene3d/items/meshes/buffer/s3d_mesh_buffer_item_serializer.h"
#include "scene3d/items/models/s3d_multi_model_serializer.h"
#include "sorvath/objects/l_array_obj.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"
#include "sorvath/vm/l_virtual_machine.h"
#include "system/thread/s_critical_section.h"

namespace Sorvath {

// Helpers and natives of this class; the natives are reached only through the records below.
namespace mesh_buffer_natives {

using MovenaGL::S3DMeshBufferItemSerializer;
using MovenaGL::S3DMultiModelSerializer;

SSystem::SCriticalSection *BufferLockOf(const std::shared_ptr<Object> &held) {
  auto *item = GetEngineObjectAs<S3DMeshBufferItemSerializer>(held);
  return item != nullptr ? &item->GetBufferLock() : nullptr;
}

SORVATH_NATIVE(RuxalTez4_SceneMultiModel_init) {
  LNativeArgs args(context);
  // Held through the serializer part, as every scene object's reference is.
  MovenaGL::S3DSceneComposer::Parameter *made = new S3DMultiModelSerializer();
  args.Construct<S3DMultiModelSerializer>(static_cast<SSystem::SObject *>(made));
}

SORVATH_NATIVE(RuxalTez4_SceneMeshBuffer_init) {
  LNativeArgs args(context);
  MovenaGL::S3DSceneComposer::Parameter *made = new S3DMeshBufferItemSerializer();
  args.Construct<S3DMeshBufferItemSerializer>(static_cast<SSystem::SObject *>(made));
}

// The item's vertex buffers at their places (empty places stay null) as the result.
void ReturnBuffers(LContext &context, S3DMeshBufferItemSerializer &item, LClass *bufferClass) {
  MovenaGL::S3DVertexBufferInterface *const *buffers = item.PrepareControllerBuffers();
  const uint32_t count = item.GetMaterialCount();
  LObjPtr array = LObjPtr::Adopt(new LArrayObj(context.m_pVM->GetArrayClassAs(bufferClass)));
  for (uint32_t i = 0; buffers != nullptr && i < count; ++i) {
    if (buffers[i] == nullptr) continue;
    LObjPtr wrapper = WrapEngineObject(
        bufferClass, EngineObjectPart(static_cast<MovenaGL::S3DRenderBufferInterface *>(buffers[i])));
    LObject *old = array->SetElementAt(i, wrapper.Detach());  // the array takes the count
    if (old != nullptr) LObject::ReleaseRef(&old);
  }
  ReturnObject(context, array.Get());
}

// The buffers, once the lock is the context's; it stays taken. The holder may be another
// context or an engine thread, so the wait goes in slices that see the stop; an item that
// goes meanwhile gives null. A buffer in a scene is looked up and locked under the scene lock.
SORVATH_NATIVE(RuxalTez4_SceneMeshBuffer_lockMeshBuffer) {
  LNativeArgs args(context);
  {
    SceneHoldUnlessHoldingThis lookup(ThisObjectOf(context));
    if (!lookup.Held()) return;  // stopped meanwhile
    if (args.NeedEngineObject<S3DMeshBufferItemSerializer>() == nullptr) return;
  }
  LClass *bufferClass = context.m_pVM->GetClassPathAs(U"RuxalTez4.VertexBuffer");
  if (bufferClass == nullptr) {
    ThrowNullPointer(context);
    return;
  }
  ReturnObject(context, nullptr);
  LContext *waiter = &context;
  std::shared_ptr<Object> held = args.LastHeld();
  BeginSlicedLockWait(context, -1, [waiter, held, bufferClass](int64_t ms) {
    return AttemptUnderSceneLock(ms, held, [waiter, &held, bufferClass] {
      auto *buffer = GetEngineObjectAs<S3DMeshBufferItemSerializer>(held);
      if (buffer == nullptr) return LockAttempt::kGone;
      if (!TryHoldSectionForContext(*waiter, buffer->GetBufferLock(), held, &BufferLockOf, 0)) {
        return LockAttempt::kRetry;
      }
      ReturnBuffers(*waiter, *buffer, bufferClass);
      return LockAttempt::kTaken;
    });
  });
}

// False when this context holds the lock no more (it never took it, or another context did).
SORVATH_NATIVE(RuxalTez4_SceneMeshBuffer_unlockMeshBuffer) {
  LNativeArgs args(context);
  auto *item = args.NeedEngineObject<S3DMeshBufferItemSerializer>();
  if (item == nullptr) return;
  context.SetResultBoolean(ReleaseSectionForContext(context, item->GetBufferLock()));
}

namespace {

LNativeFuncEntry sceneMultiModelNatives[] = {
    {U"RuxalTez4_SceneMultiModel_<init>", &sorvath_func_RuxalTez4_SceneMultiModel_init, nullptr},
};

LNativeFuncEntry sceneMeshBufferNatives[] = {
    {U"RuxalTez4_SceneMeshBuffer_<init>", &sorvath_func_RuxalTez4_SceneMeshBuffer_init, nullptr},
    {U"RuxalTez4_SceneMeshBuffer_lockMeshBuffer", &sorvath_func_RuxalTez4_SceneMeshBuffer_lockMeshBuffer, nullptr},
    {U"RuxalTez4_SceneMeshBuffer_unlockMeshBuffer",
     &SceneLockedUnlessHoldingThis<&sorvath_func_RuxalTez4_SceneMeshBuffer_unlockMeshBuffer>, nullptr},
};

const bool sceneMeshBufferRegistered = [] {
  for (LNativeFuncEntry &entry : sceneMultiModelNatives) LNativeFuncRegistration link(entry);
  for (LNativeFuncEntry &entry : sceneMeshBufferNatives) LNativeFuncRegistration link(entry);
  return true;
}();

}  // namespace

}  // namespace mesh_buffer_natives

}  // namespace Sorvath
