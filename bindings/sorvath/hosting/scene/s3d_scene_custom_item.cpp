/*
 * Lets a script class act as a scene item by joining the basic item serializer to a set of script
 * properties. The constructor builds the properties and appends them to the item's parameter
 * table, so a parameter index is answered either by the basic item or by the property layer.
 * Driving events run the basic item's own step first, then turn their arguments into script values
 * and go through Call, which skips handlers the script class does not define. CreateFor ties the
 * item's lifetime to the script object, and the destructor cuts the wrappers that still refer to
 * it.
 */
#include "bindings/sorvath/hosting/scene/s3d_scene_custom_item.h"

#include "bindings/sorvath/hosting/l_reference.h"
#include "common/movenagl/opengl/device/s3d_render_device.h"
#include "common/movenagl/render/context/s3d_render_context_interface.h"
#include "common/movenagl/render/s3d_render_buffer_interface.h"
#include "scene3d/scene/s3d_scene.h"
#include "sorvath/objects/l_native_obj.h"
#include "sorvath/vm/l_virtual_machine.h"
#include "system/object/s_smart_object.h"

BSL_IMPLEMENT_RUNTIME_CLASS(Sorvath::S3DSceneCustomItem, "Sorvath::S3DSceneCustomItem",
                            MovenaGL::S3DSceneComposer::ItemBasicSerializer, Sorvath::S3DSceneCustomProperty)

namespace Sorvath {

namespace {

using Composer = MovenaGL::S3DSceneComposer;

}  // namespace

// The base receives the address of m_table before that member is constructed. The table gets its
// real contents further down, because the count and descriptors exist only after BuildProperties
// has read the script object.
S3DSceneCustomItem::S3DSceneCustomItem(LVirtualMachine &vm, LObject &object, const char32_t *tag)
    : ItemBasicSerializer(nullptr, &m_table), m_pVM(&vm) {
  BuildProperties(vm, object);
  // The cast converts nothing: it relies on wchar_t being as wide as char32_t, 32 bits. The same
  // holds for the other text casts in this class.
  if (tag != nullptr) m_tag.AssignWide(reinterpret_cast<const wchar_t *>(tag));
  // This second copy is what GetTagName hands out. It is written only here, so the returned
  // pointer stays valid for the item's life.
  if (const wchar_t *wide = m_tag.GetWideCharArray()) m_tagWide = wide;
  // The update bit is added to the flags already set, so those from the base constructor survive.
  MovenaGL::S3DScene::Item::SetItemFlags(MovenaGL::S3DScene::Item::GetItemFlags() | MovenaGL::sceneItemUpdate);
  // Counts the script's properties alone, since the table's first member already links to the
  // basic item's table. With 3 properties the count is 3 and they answer to parameters 19, 20 and
  // 21.
  m_table.count = GetPropertyCount();
  m_table.entries = GetDescriptors();
  // These classes are looked up once and kept, so that the render events can wrap their arguments
  // without a path lookup on every call.
  m_pRenderDeviceClass = vm.GetClassPathAs(U"RuxalTez4.RenderDevice");
  m_pRenderContextClass = vm.GetClassPathAs(U"RuxalTez4.RenderContext");
  m_pCollisionClass = vm.GetClassPathAs(U"RuxalTez4.Collision");
}

// Scripts on other threads look the item up through its wrappers: they see null from here on.
S3DSceneCustomItem::~S3DSceneCustomItem() { LReference::ReleaseReferencesOf(*EngineObjectPart(this)); }

// Returns null, with nothing allocated, when the script object is not a native one. Otherwise the
// result is a plain pointer that gives the caller no ownership.
S3DSceneCustomItem *S3DSceneCustomItem::CreateFor(LVirtualMachine &vm, LObject &object, const char32_t *tag) {
  auto *native = dynamic_cast<LNativeObj *>(&object);
  if (native == nullptr) return nullptr;
  auto *item = new S3DSceneCustomItem(vm, object, tag);
  // Until a composer adopts it, the script object owns the item through this holder.
  auto *holder = new SSystem::SSmartObject(static_cast<Composer::ItemSerializer *>(item));
  // From here the script object keeps the item through the reference, so the pointer returned
  // below is good only while some owner remains.
  native->SetNativeObject(LReference::MakeReference(holder));
  return item;
}

LValue S3DSceneCustomItem::SceneValue(MovenaGL::S3DScene *scene) {
  return SceneWrapperValue(m_pVM, scene);
}

// The presence test comes before the script call, but callers have built the argument list by
// then. A missing handler therefore saves the call, not the wrapping. All events of one item share
// m_guard.
void S3DSceneCustomItem::Call(const char32_t *name, const std::vector<LValue> &args) {
  if (!m_handlers.Defines(GetScriptObject(), name)) return;
  CallScriptMethod(*this, m_guard, name, args);
}

void S3DSceneCustomItem::UpdateInScene(MovenaGL::S3DScene *scene, double elapsed) {
  ItemBasicSerializer::UpdateInScene(scene, elapsed);
  // The fraction of the elapsed time is dropped: 16.7 reaches the script as 16.
  Call(U"onTimer", {SceneValue(scene), IntValue(LType::typeUint32, static_cast<int64_t>(elapsed))});
}

void S3DSceneCustomItem::ProgressFrame(int32_t mode, double position) {
  ItemBasicSerializer::ProgressFrame(mode, position);
  // The script takes the position first and the mode second, the reverse of this method's
  // parameters.
  Call(U"onUpdateFrame", {RealValue(position), IntValue(LType::typeInt32, mode)});
}

// The three pointers go to the basic item only; the script learns just the text.
void S3DSceneCustomItem::ExtendNotifyControllers(const wchar_t *text, void *x, void *y, void *z) {
  ItemBasicSerializer::ExtendNotifyControllers(text, x, y, z);
  // The composition's notifications carry no second text and no data block.
  Call(U"onExtendNotify",
       {StringValue(m_pVM, text), StringValue(m_pVM, nullptr), BlockValue(*this, nullptr, 0),
        IntValue(LType::typeUint64, 0)});
}

void S3DSceneCustomItem::OnCollectRenderResources(MovenaGL::S3DRenderDevice *device, uint64_t flags) {
  ItemBasicSerializer::OnCollectRenderResources(device, flags);
  // Only the low 32 bits of the flags reach the script: 0x100000003 arrives as 3.
  Call(U"onPrepareToRender", {WrapperValue(m_pRenderDeviceClass, EngineObjectPart(device)),
                              IntValue(LType::typeUint32, static_cast<int64_t>(static_cast<uint32_t>(flags)))});
}

void S3DSceneCustomItem::OnRenderPhase(MovenaGL::S3DScene *scene, int32_t phase) {
  ItemBasicSerializer::OnRenderPhase(scene, phase);
  // Going through uint32_t keeps a negative phase within the declared type: -1 arrives as
  // 4294967295, not as a sign-extended 64-bit number.
  Call(U"onItemRenderEvent", {SceneValue(scene), IntValue(LType::typeUint32, static_cast<uint32_t>(phase))});
}

void S3DSceneCustomItem::OnPreRender(MovenaGL::S3DScene *scene, MovenaGL::S3DRenderBufferInterface *buffer) {
  ItemBasicSerializer::OnPreRender(scene, buffer);
  Call(U"onItemRenderCollision", {SceneValue(scene), WrapperValue(m_pCollisionClass, EngineObjectPart(buffer))});
}

// The render context is the engine's for the one call: a kept wrapper of it refuses later calls.
void S3DSceneCustomItem::OnDraw(MovenaGL::S3DScene *scene, MovenaGL::S3DRenderContextInterface *context,
                                uint64_t drawFlags) {
  ItemBasicSerializer::OnDraw(scene, context, drawFlags);
  // Must be a named local that outlives the Call below, because the context wrapper is usable only
  // while this object exists. The two methods around the draw depend on the same order.
  const CallScopedWrapper lent(m_pRenderContextClass, EngineObjectPart(context));
  Call(U"onItemRenderModel", {SceneValue(scene), lent.Value(),
                              IntValue(LType::typeUint64, static_cast<int64_t>(drawFlags))});
}

void S3DSceneCustomItem::OnBeforeDraw(MovenaGL::S3DScene *scene, MovenaGL::S3DRenderContextInterface *context,
                                      uint64_t drawFlags) {
  ItemBasicSerializer::OnBeforeDraw(scene, context, drawFlags);
  const CallScopedWrapper lent(m_pRenderContextClass, EngineObjectPart(context));
  Call(U"beforeItemRenderModel", {SceneValue(scene), lent.Value(),
                                  IntValue(LType::typeUint64, static_cast<int64_t>(drawFlags))});
}

void S3DSceneCustomItem::OnAfterDraw(MovenaGL::S3DScene *scene, MovenaGL::S3DRenderContextInterface *context,
                                     uint64_t drawFlags) {
  // The basic item's step comes first here too, not mirrored around the draw, so the script's
  // handler is the last thing to run.
  ItemBasicSerializer::OnAfterDraw(scene, context, drawFlags);
  const CallScopedWrapper lent(m_pRenderContextClass, EngineObjectPart(context));
  Call(U"afterItemRenderModel", {SceneValue(scene), lent.Value(),
                                 IntValue(LType::typeUint64, static_cast<int64_t>(drawFlags))});
}

uint32_t S3DSceneCustomItem::CollectSequenceFlags(int32_t frame, uint32_t mask) {
  const uint32_t flags = ItemBasicSerializer::CollectSequenceFlags(frame, mask);
  // Refreshes each script property as a side effect of collecting the flags. The result was taken
  // beforehand, so the refresh cannot change it. Here i is a property index, without the offset of
  // 19 that parameters carry.
  for (uint64_t i = 0; i < GetPropertyCount(); ++i) UpdateObjectProperty(i);
  return flags;
}

// Parameters: the basic item's below 19, the script's properties from there.

Composer::Matrix3 S3DSceneCustomItem::GetMatrixValue(int64_t index) {
  // The comparison is made on the signed index, so negative values also go to the basic item and
  // the subtraction below can never wrap when cast to unsigned. Index 18 is the last basic
  // parameter, 19 becomes property 0 and 21 becomes property 2. Every accessor down to
  // ListValueChoices splits the range this way.
  if (index < kOwnParameterCount) return ItemBasicSerializer::GetMatrixValue(index);
  Composer::Matrix3 value;
  S3DSceneCustomProperty::GetMatrixValue(value.m, static_cast<uint64_t>(index - kOwnParameterCount));
  return value;
}

Composer::Vector3 S3DSceneCustomItem::GetVectorValue(int64_t index) {
  if (index < kOwnParameterCount) return ItemBasicSerializer::GetVectorValue(index);
  Composer::Vector3 value;
  S3DSceneCustomProperty::GetVectorValue(value.v, static_cast<uint64_t>(index - kOwnParameterCount));
  return value;
}

double S3DSceneCustomItem::GetRealValue(int64_t index) {
  if (index < kOwnParameterCount) return ItemBasicSerializer::GetRealValue(index);
  return S3DSceneCustomProperty::GetRealValue(static_cast<uint64_t>(index - kOwnParameterCount));
}

int32_t S3DSceneCustomItem::GetIntegerValue(int64_t index) {
  if (index < kOwnParameterCount) return ItemBasicSerializer::GetIntegerValue(index);
  return static_cast<int32_t>(S3DSceneCustomProperty::GetIntegerValue(static_cast<uint64_t>(index - kOwnParameterCount)));
}

bool S3DSceneCustomItem::GetBooleanValue(int64_t index) {
  if (index < kOwnParameterCount) return ItemBasicSerializer::GetBooleanValue(index);
  // The property layer is asked for an integer, not a boolean, so any non-zero value reads as
  // true.
  return S3DSceneCustomProperty::GetIntegerValue(static_cast<uint64_t>(index - kOwnParameterCount)) != 0;
}

const wchar_t *S3DSceneCustomItem::GetStringValue(int64_t index) {
  if (index < kOwnParameterCount) return ItemBasicSerializer::GetStringValue(index);
  return reinterpret_cast<const wchar_t *>(
      S3DSceneCustomProperty::GetStringValue(static_cast<uint64_t>(index - kOwnParameterCount)));
}

// The index comes last here but first in SetValue, which is easy to mix up when calling either.
uint32_t S3DSceneCustomItem::GetValue(void *buffer, uint32_t size, int64_t index) {
  if (index < kOwnParameterCount) return ItemBasicSerializer::GetValue(buffer, size, index);
  return static_cast<uint32_t>(
      S3DSceneCustomProperty::GetValue(buffer, size, static_cast<uint64_t>(index - kOwnParameterCount)));
}

void S3DSceneCustomItem::SetMatrixValue(int64_t index, const Composer::Matrix3 &value) {
  if (index < kOwnParameterCount) return ItemBasicSerializer::SetMatrixValue(index, value);
  S3DSceneCustomProperty::SetMatrixValue(static_cast<uint64_t>(index - kOwnParameterCount), value.m);
}

void S3DSceneCustomItem::SetVectorValue(int64_t index, const Composer::Vector3 &value) {
  if (index < kOwnParameterCount) return ItemBasicSerializer::SetVectorValue(index, value);
  S3DSceneCustomProperty::SetVectorValue(static_cast<uint64_t>(index - kOwnParameterCount), value.v);
}

void S3DSceneCustomItem::SetRealValue(int64_t index, double value) {
  if (index < kOwnParameterCount) return ItemBasicSerializer::SetRealValue(index, value);
  S3DSceneCustomProperty::SetRealValue(static_cast<uint64_t>(index - kOwnParameterCount), value);
}

void S3DSceneCustomItem::SetIntegerValue(int64_t index, int32_t value) {
  if (index < kOwnParameterCount) return ItemBasicSerializer::SetIntegerValue(index, value);
  S3DSceneCustomProperty::SetIntegerValue(static_cast<uint64_t>(index - kOwnParameterCount), value);
}

void S3DSceneCustomItem::SetBooleanValue(int64_t index, bool value) {
  if (index < kOwnParameterCount) return ItemBasicSerializer::SetBooleanValue(index, value);
  // Stores exactly 1 or 0, the form GetBooleanValue reads back.
  S3DSceneCustomProperty::SetIntegerValue(static_cast<uint64_t>(index - kOwnParameterCount), value ? 1 : 0);
}

void S3DSceneCustomItem::SetStringValue(int64_t index, const wchar_t *text) {
  if (index < kOwnParameterCount) return ItemBasicSerializer::SetStringValue(index, text);
  S3DSceneCustomProperty::SetStringValue(static_cast<uint64_t>(index - kOwnParameterCount),
                                         reinterpret_cast<const char32_t *>(text));
}

uint32_t S3DSceneCustomItem::SetValue(int64_t index, const void *buffer, uint32_t size) {
  if (index < kOwnParameterCount) return ItemBasicSerializer::SetValue(index, buffer, size);
  S3DSceneCustomProperty::SetValue(static_cast<uint64_t>(index - kOwnParameterCount), buffer, size);
  // For a script property the result is the size passed in, not a count reported by the property
  // layer.
  return size;
}

bool S3DSceneCustomItem::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  if (index < kOwnParameterCount) return ItemBasicSerializer::ListValueChoices(index, choices);
  return S3DSceneCustomProperty::ListValueChoices(static_cast<uint64_t>(index - kOwnParameterCount), choices);
}

// Null means there is no tag, so callers have to test for it before reading the text.
const wchar_t *S3DSceneCustomItem::GetTagName() const { return m_tag.IsNull() ? nullptr : m_tagWide.c_str(); }

const wchar_t *S3DSceneCustomItem::GetScriptClassName() const {
  return reinterpret_cast<const wchar_t *>(GetScriptClassNameText().c_str());
}

// Replaces the basic item's answer altogether: the two numbers named here are the only ones with a
// caption, and others give null.
const wchar_t *S3DSceneCustomItem::GetParameterCategoryName(uint32_t category) {
  if (category == 0) return L"基本設定";
  if (category == 7) return L"プロパティ";
  return nullptr;
}

// The qualified call is needed, as an unqualified one would call this override again without end.
// The same goes for GetComposer.
Composer::Composition *S3DSceneCustomItem::GetComposition() { return ItemBasicSerializer::GetComposition(); }

MovenaGL::S3DSceneComposer *S3DSceneCustomItem::GetComposer() { return ItemBasicSerializer::GetComposer(); }

}  // namespace Sorvath
