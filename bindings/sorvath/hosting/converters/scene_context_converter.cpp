/*
 * Translates between a scene context record of engine pointers and a script object whose members
 * wrap those engine objects. Reading unwraps each member into a bare pointer; writing builds a new
 * wrapper for each pointer and swaps it into the member. Both directions accept a null context.
 */
#include "bindings/sorvath/hosting/converters/scene_context_converter.h"

#include "bindings/sorvath/hosting/l_reference.h"
#include "bindings/sorvath/hosting/scene/script_method_call.h"
#include "common/movenaglx/sprite/input/mglx_virtual_input.h"
#include "common/movenaglx/sprite/window/mglx_window_sprite.h"
#include "scene3d/composer/s3d_scene_composer.h"
#include "scene3d/sprites/mglx3d_scene_sprite.h"
#include "sorvath/classes/l_class.h"
#include "sorvath/objects/l_obj_ptr.h"
#include "sorvath/objects/l_object.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

namespace {

template <class T>
T *MemberObject(LObject *context, const char32_t *name) {
  // Adopt takes over the reference the lookup hands back and drops it on return, so the result is
  // a bare pointer that owns nothing.
  LObjPtr member = LObjPtr::Adopt(context->GetElementAs(name));
  return member ? EngineObjectAs<T>(member.Get()) : nullptr;
}

// A wrapper of the object under the class path; one the machine does not know still wraps the
// object, with no class.
template <class T>
void SetMember(LObject *context, LVirtualMachine *vm, const char32_t *name, T *target, const wchar_t *classPath) {
  LClass *cls = vm != nullptr && classPath != nullptr ? vm->GetClassPathAs(reinterpret_cast<const char32_t *>(classPath))
                                                      : nullptr;
  LObjPtr wrapper = target != nullptr ? WrapperValue(cls, EngineObjectPart(target)).m_pObject : LObjPtr();
  // The member takes over the detached reference and hands back its former value, which has to be
  // released here.
  LObject *old = context->SetElementAs(name, wrapper.Detach());
  if (old != nullptr) LObject::ReleaseRef(&old);
}

}  // namespace

// The pointers are cleared first, so a null context yields nulls and not stale values. The bytes
// in the record's further array are left to the caller.
void ConvertSceneContext(LSceneContext &out, LObject *context) {
  out.composer = nullptr;
  out.window = nullptr;
  out.scene = nullptr;
  out.input = nullptr;
  out.reserved = 0;
  if (context == nullptr) return;
  LObjPtr hold(context);
  out.composer = MemberObject<MovenaGL::S3DSceneComposer>(context, U"composer");
  out.window = MemberObject<MovenaGL::MGLWindowSprite>(context, U"window");
  out.scene = MemberObject<MovenaGL::S3DSceneSprite>(context, U"scene");
  out.input = MemberObject<MovenaGL::MGLVirtualInput>(context, U"input");
}

void ConvertSceneContextBack(LObject *context, const LSceneContext &record) {
  if (context == nullptr) return;
  LObjPtr hold(context);
  LClass *own = context->GetClass();
  // Class paths are looked up in the context's own machine; without one, the wrappers get no
  // class.
  LVirtualMachine *vm = own != nullptr ? own->m_pVM : nullptr;
  SetMember(context, vm, U"composer", record.composer, L"RuxalTez4.SceneComposer");
  // The class name comes from the object itself, so the null test must precede the call.
  SetMember(context, vm, U"window", record.window, record.window != nullptr ? record.window->GetSerialClassName() : nullptr);
  SetMember(context, vm, U"scene", record.scene, record.scene != nullptr ? record.scene->GetSerialClassName() : nullptr);
  SetMember(context, vm, U"input", record.input, L"RuxalTez4.VirtualInput");
}

}  // namespace Sorvath
