/*
 * Lets a script class act as a scene controller: the item serializer's calls arrive as overrides,
 * their arguments are wrapped as script values, and Call passes them to the handler if the script
 * class defines one. The events go to the script alone, without a call to the base controller;
 * only CollectSequenceFlags consults it. Parameters are the script's properties with no offset, so
 * the accessors merely convert types. SceneValue, ItemValue, ContextPart and ModelArguments do the
 * wrapping and are protected, so derived controllers can reuse them.
 */
#include "bindings/sorvath/hosting/scene/scene_custom_controller.h"

#include "bindings/sorvath/hosting/l_reference.h"
#include "common/movenagl/opengl/device/s3d_render_device.h"
#include "common/movenagl/render/context/s3d_render_context_interface.h"
#include "common/movenagl/render/s3d_render_buffer_interface.h"
#include "scene3d/composer/serializer/s3d_item_serializer.h"
#include "scene3d/scene/s3d_scene.h"
#include "sorvath/objects/l_native_obj.h"
#include "sorvath/vm/l_virtual_machine.h"
#include "system/object/s_smart_object.h"

BSL_IMPLEMENT_RUNTIME_CLASS(Sorvath::SceneCustomController, "Sorvath::SceneCustomController",
                            MovenaGL::S3DSceneComposer::Controller, Sorvath::S3DSceneCustomProperty)

namespace Sorvath {

SceneCustomController::SceneCustomController(LVirtualMachine &vm, LObject &object, const char32_t *tag)
    : Controller(nullptr), m_pVM(&vm) {
  // Has to come before the loop at the end of the constructor, which appends the descriptors this
  // step creates in their own order.
  BuildProperties(vm, object);
  if (tag != nullptr) m_tag.AssignWide(reinterpret_cast<const wchar_t *>(tag));
  // GetTagName returns a pointer into this copy, which is not written again after construction.
  if (const wchar_t *wide = m_tag.GetWideCharArray()) m_tagWide = wide;
  m_pRenderDeviceClass = vm.GetClassPathAs(U"RuxalTez4.RenderDevice");
  m_pRenderContextClass = vm.GetClassPathAs(U"RuxalTez4.RenderContext");
  m_pCollisionClass = vm.GetClassPathAs(U"RuxalTez4.Collision");
  // No parameters of its own: parameter n is property n.
  for (uint64_t i = 0; i < GetDescriptorCount(); ++i) AppendParameter(GetDescriptors()[i]);
}

// Scripts on other threads look the controller up through its wrappers: they see null from
// here on. The pose and mesh controllers do the same before their own parts go.
SceneCustomController::~SceneCustomController() { LReference::ReleaseReferencesOf(*EngineObjectPart(this)); }

// Gives null, before anything is created, if the script object is not a native one. On success the
// caller gets a pointer it must not delete, since the script object holds the controller.
SceneCustomController *SceneCustomController::CreateFor(LVirtualMachine &vm, LObject &object, const char32_t *tag) {
  auto *native = dynamic_cast<LNativeObj *>(&object);
  if (native == nullptr) return nullptr;
  auto *controller = new SceneCustomController(vm, object, tag);
  // The class has two bases, and the cast chooses the controller side as the one the holder
  // counts.
  auto *holder = new SSystem::SSmartObject(static_cast<Composer::Controller *>(controller));
  native->SetNativeObject(LReference::MakeReference(holder));
  return controller;
}

LValue SceneCustomController::SceneValue(MovenaGL::S3DScene *scene) {
  return SceneWrapperValue(m_pVM, scene);
}

// Wraps the item in the script class it names, so a handler sees a scripted item as its own class
// and not just as a general parameter.
LValue SceneCustomController::ItemValue(Composer::ItemSerializer *item) {
  const wchar_t *name = item != nullptr ? item->GetScriptClassName() : nullptr;
  // Looked up on each call and not kept in a member, because one controller may be handed items of
  // different classes.
  LClass *cls = name != nullptr ? m_pVM->GetClassPathAs(reinterpret_cast<const char32_t *>(name)) : nullptr;
  // Covers three cases at once: no item, an item that gives no class name, and a name the virtual
  // machine cannot resolve.
  if (cls == nullptr) cls = m_pVM->GetClassPathAs(U"RuxalTez4.SceneParameter");
  // A missing item still arrives as a wrapper, one that refers to nothing.
  LObjPtr wrapper = WrapEngineObject(cls, EngineObjectPart(item));
  // The value's declared type uses the same class as the wrapper, so the two agree after the
  // fallback as well.
  return LValue(LType(LType::typeObject, 0, cls), wrapper.Get());
}

// Goes through the buffer interface base before taking the object part, so all three render-model
// calls wrap the same part of the context. A null context stays null through the cast.
SSystem::SObject *SceneCustomController::ContextPart(MovenaGL::S3DRenderContextInterface *context) {
  return EngineObjectPart(static_cast<MovenaGL::S3DRenderBufferInterface *>(context));
}

void SceneCustomController::Call(const char32_t *name, const std::vector<LValue> &args) {
  // Events arrive for every frame whether or not the script handles them, so an undefined handler
  // ends here without entering the script. The argument list has already been built by then.
  if (!m_handlers.Defines(GetScriptObject(), name)) return;
  CallScriptMethod(*this, m_guard, name, args);
}

// Builds the list shared by the three render-model handlers, in the order scene, phase, item,
// context, pass. It takes the context as a CallScopedWrapper owned by the caller, who must keep it
// alive until the script call has returned.
std::vector<LValue> SceneCustomController::ModelArguments(const CallScopedWrapper &context, int32_t phase,
                                                          Composer::ItemSerializer *item, void *scene, void *pass) {
  // A cast from void* neither checks nor adjusts, so the pointer must have started as an
  // S3DScene*. The pass is never dereferenced: its pointer bits are handed on as a 64-bit number.
  return {SceneValue(static_cast<MovenaGL::S3DScene *>(scene)), IntValue(LType::typeUint32, static_cast<uint32_t>(phase)),
          ItemValue(item), context.Value(),
          IntValue(LType::typeUint64, static_cast<int64_t>(reinterpret_cast<uintptr_t>(pass)))};
}

void SceneCustomController::OnExtendNotify(const wchar_t *notification, void *, void *, void *) {
  // The three unnamed pointers are dropped. A null text, an empty block and 0 fill the remaining
  // places, so the handler gets the same four arguments as a scripted item's onExtendNotify.
  Call(U"onExtendNotify", {StringValue(m_pVM, notification), StringValue(m_pVM, nullptr), BlockValue(*this, nullptr, 0),
                           IntValue(LType::typeUint64, 0)});
}

void SceneCustomController::PrepareFrame(MovenaGL::S3DScene *scene, Composer::ItemSerializer *item, double elapsedMs) {
  // The time is cut to whole milliseconds: 33.9 arrives as 33.
  Call(U"onTimer", {SceneValue(scene), ItemValue(item), IntValue(LType::typeUint32, static_cast<int64_t>(elapsedMs))});
}

void SceneCustomController::ProgressFrame(Composer::ItemSerializer *item, int32_t mode, double position) {
  // Position comes before mode in the script's argument order, unlike in this method.
  Call(U"onUpdateFrame", {ItemValue(item), RealValue(position), IntValue(LType::typeInt32, mode)});
}

void SceneCustomController::OnPrepareToRender(void *device, void *value) {
  Call(U"onPrepareToRender",
       {WrapperValue(m_pRenderDeviceClass, EngineObjectPart(static_cast<MovenaGL::S3DRenderDevice *>(device))),
        IntValue(LType::typeUint32, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(value)))});
}

void SceneCustomController::OnRenderEvent(void *scene, void *phase, Composer::ItemSerializer *item) {
  Call(U"onRenderEvent", {SceneValue(static_cast<MovenaGL::S3DScene *>(scene)),
                          IntValue(LType::typeUint32, static_cast<uint32_t>(reinterpret_cast<intptr_t>(phase))),
                          ItemValue(item)});
}

void SceneCustomController::OnRenderCollision(void *scene, Composer::ItemSerializer *item,
                                              MovenaGL::S3DRenderBufferInterface *collision) {
  Call(U"renderCollision", {SceneValue(static_cast<MovenaGL::S3DScene *>(scene)), ItemValue(item),
                            WrapperValue(m_pCollisionClass, EngineObjectPart(collision))});
}

// The render context is the engine's for the one call: a kept wrapper of it refuses later calls
// (the same for the calls around it).
void SceneCustomController::OnRenderModel(MovenaGL::S3DRenderContextInterface *context, int32_t phase,
                                          Composer::ItemSerializer *item, void *scene, void *pass) {
  // Declared ahead of the call so that it is destroyed after the handler returns; as a temporary
  // inside ModelArguments it would end before the script ran.
  const CallScopedWrapper lent(m_pRenderContextClass, ContextPart(context));
  Call(U"renderModel", ModelArguments(lent, phase, item, scene, pass));
}

void SceneCustomController::OnBeforeRenderModel(MovenaGL::S3DRenderContextInterface *context, int32_t phase,
                                                Composer::ItemSerializer *item, void *scene, void *pass) {
  const CallScopedWrapper lent(m_pRenderContextClass, ContextPart(context));
  Call(U"beforeRenderModel", ModelArguments(lent, phase, item, scene, pass));
}

void SceneCustomController::OnAfterRenderModel(MovenaGL::S3DRenderContextInterface *context, int32_t phase,
                                               Composer::ItemSerializer *item, void *scene, void *pass) {
  const CallScopedWrapper lent(m_pRenderContextClass, ContextPart(context));
  Call(U"afterRenderModel", ModelArguments(lent, phase, item, scene, pass));
}

// The flags are the base controller's and are fixed before the properties are refreshed, so the
// refresh affects later reads of the properties but not this result.
uint32_t SceneCustomController::CollectSequenceFlags(int32_t frame, BSLObject *item, uint32_t request) {
  const uint32_t flags = Controller::CollectSequenceFlags(frame, item, request);
  for (uint64_t i = 0; i < GetPropertyCount(); ++i) UpdateObjectProperty(i);
  return flags;
}

// The index is the property number itself, starting at 0. Callers must not pass a negative one,
// since the cast turns -1 into 18446744073709551615. This applies to all the accessors below.
SceneCustomController::Composer::Matrix3 SceneCustomController::GetMatrixValue(int64_t index) {
  Composer::Matrix3 value;
  S3DSceneCustomProperty::GetMatrixValue(value.m, static_cast<uint64_t>(index));
  return value;
}

SceneCustomController::Composer::Vector3 SceneCustomController::GetVectorValue(int64_t index) {
  Composer::Vector3 value;
  S3DSceneCustomProperty::GetVectorValue(value.v, static_cast<uint64_t>(index));
  return value;
}

double SceneCustomController::GetRealValue(int64_t index) {
  return S3DSceneCustomProperty::GetRealValue(static_cast<uint64_t>(index));
}

int32_t SceneCustomController::GetIntegerValue(int64_t index) {
  return static_cast<int32_t>(S3DSceneCustomProperty::GetIntegerValue(static_cast<uint64_t>(index)));
}

bool SceneCustomController::GetBooleanValue(int64_t index) {
  // Booleans are kept as integers in the property layer, and anything but 0 counts as true.
  return S3DSceneCustomProperty::GetIntegerValue(static_cast<uint64_t>(index)) != 0;
}

const wchar_t *SceneCustomController::GetStringValue(int64_t index) {
  // The cast relabels the characters without converting them, so it needs a 32-bit wchar_t.
  // SetStringValue relies on the same thing in the other direction.
  return reinterpret_cast<const wchar_t *>(S3DSceneCustomProperty::GetStringValue(static_cast<uint64_t>(index)));
}

// Takes the index last, whereas SetValue takes it first.
uint32_t SceneCustomController::GetValue(void *buffer, uint32_t size, int64_t index) {
  return static_cast<uint32_t>(S3DSceneCustomProperty::GetValue(buffer, size, static_cast<uint64_t>(index)));
}

void SceneCustomController::SetMatrixValue(int64_t index, const Composer::Matrix3 &value) {
  S3DSceneCustomProperty::SetMatrixValue(static_cast<uint64_t>(index), value.m);
}

void SceneCustomController::SetVectorValue(int64_t index, const Composer::Vector3 &value) {
  S3DSceneCustomProperty::SetVectorValue(static_cast<uint64_t>(index), value.v);
}

void SceneCustomController::SetRealValue(int64_t index, double value) {
  S3DSceneCustomProperty::SetRealValue(static_cast<uint64_t>(index), value);
}

void SceneCustomController::SetIntegerValue(int64_t index, int32_t value) {
  S3DSceneCustomProperty::SetIntegerValue(static_cast<uint64_t>(index), value);
}

void SceneCustomController::SetBooleanValue(int64_t index, bool value) {
  S3DSceneCustomProperty::SetIntegerValue(static_cast<uint64_t>(index), value ? 1 : 0);
}

void SceneCustomController::SetStringValue(int64_t index, const wchar_t *text) {
  S3DSceneCustomProperty::SetStringValue(static_cast<uint64_t>(index), reinterpret_cast<const char32_t *>(text));
}

uint32_t SceneCustomController::SetValue(int64_t index, const void *buffer, uint32_t size) {
  S3DSceneCustomProperty::SetValue(static_cast<uint64_t>(index), buffer, size);
  // Echoes the caller's size; the property layer's own outcome is not reported.
  return size;
}

bool SceneCustomController::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  return S3DSceneCustomProperty::ListValueChoices(static_cast<uint64_t>(index), choices);
}

// Callers must be ready for null, which stands for a controller without a tag.
const wchar_t *SceneCustomController::GetTagName() const { return m_tag.IsNull() ? nullptr : m_tagWide.c_str(); }

const wchar_t *SceneCustomController::GetScriptClassName() const {
  return reinterpret_cast<const wchar_t *>(GetScriptClassNameText().c_str());
}

const wchar_t *SceneCustomController::GetParameterCategoryName(uint32_t category) {
  // There is no caption for category 0 as a scripted item has, because a controller brings no
  // basic parameters.
  return category == 7 ? L"プロパティ" : nullptr;
}

// A controller keeps no composition itself and asks its owner each time, so the answer follows a
// change of owner. Without an owner the result is null.
SceneCustomController::Composer::Composition *SceneCustomController::GetComposition() {
  Composer::ItemSerializer *owner = GetOwner();
  return owner != nullptr ? owner->GetComposition() : nullptr;
}

}  // namespace Sorvath
