#include "bindings/sorvath/frame/native_frame.h"

#include <limits>
#include <typeinfo>
#include <utility>

#include "bindings/sorvath/frame/kept_script_objects.h"
#include "bindings/sorvath/frame/l_array_buf_alias.h"
#include "common/movenagl/object/mgl_object_hold.h"
#include "sorvath/objects/l_native_obj.h"
#include "sorvath/objects/l_pointer_obj.h"
#include "sorvath/objects/l_string_obj.h"
#include "sorvath/objects/runtime_exceptions.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_virtual_machine.h"
#include "system/object/s_smart_object.h"

namespace Sorvath {

LOwningReference::LOwningReference() : m_pAliases(std::make_unique<LAliasSet>()) {}

// Aliases are revoked first; then the holder, and with it the engine object, goes while what it
// points at is still kept.
LOwningReference::~LOwningReference() {
  m_pAliases->RevokeAll();
  Detach();
}

void LOwningReference::PushOpenStep(std::function<void()> undo) {
  std::lock_guard<std::mutex> hold(m_mtxOpen);
  m_vecOpenSteps.push_back(std::move(undo));
}

void LOwningReference::DropNewestOpenStep() {
  std::lock_guard<std::mutex> hold(m_mtxOpen);
  if (!m_vecOpenSteps.empty()) m_vecOpenSteps.pop_back();
}

void LOwningReference::OnScriptDispose() {
  m_pAliases->RevokeAll();
  std::vector<std::function<void()>> steps;
  {
    std::lock_guard<std::mutex> hold(m_mtxOpen);
    steps.swap(m_vecOpenSteps);
  }
  for (auto step = steps.rbegin(); step != steps.rend(); ++step) (*step)();
}

void LOwningReference::Keep(size_t slot, std::shared_ptr<Object> held) {
  std::shared_ptr<Object> previous;
  {
    std::lock_guard<std::mutex> hold(m_mtxKept);
    if (m_vecKept.size() <= slot) m_vecKept.resize(slot + 1);
    previous.swap(m_vecKept[slot]);
    m_vecKept[slot] = std::move(held);
  }
  // The replaced object goes outside the lock: its destructor may be anything.
}

std::shared_ptr<Object> LOwningReference::Kept(size_t slot) {
  std::lock_guard<std::mutex> hold(m_mtxKept);
  return slot < m_vecKept.size() ? m_vecKept[slot] : nullptr;
}

void LOwningReference::VisitHeldObjects(HeldObjectVisit visit, void *data) { VisitScriptObjectsKeptBy(*this, visit, data); }

bool LOwningReference::HoldOwner() {
  // Expired once the last wrapper let go: the reference, and the object, are ending.
  std::shared_ptr<LOwningReference> self = m_pSelf.lock();
  if (!self) return false;
  std::lock_guard<std::mutex> hold(m_mtxHolds);
  if (m_nHolds++ == 0) m_pHeldSelf = std::move(self);
  return true;
}

void LOwningReference::DropOwner() {
  std::shared_ptr<LOwningReference> last;
  {
    std::lock_guard<std::mutex> hold(m_mtxHolds);
    if (m_nHolds == 0 || --m_nHolds != 0) return;
    last.swap(m_pHeldSelf);
  }
  // Outside the lock: this reference, and the object with it, may end here.
}

void *GetEngineObject(const std::shared_ptr<Object> &held, const BSLClassRecord *cls) {
  Object *object = held.get();
  if (object == nullptr) return nullptr;
  // The frame's own two reference types are tested exactly first: that spares the cast's walk
  // of the class tree on every native call.
  const std::type_info &type = typeid(*object);
  LReference *reference;
  if (type == typeid(LOwningReference)) {
    reference = static_cast<LOwningReference *>(object);
  } else if (type == typeid(LReference)) {
    reference = static_cast<LReference *>(object);
  } else {
    reference = dynamic_cast<LReference *>(object);
  }
  return reference != nullptr ? reference->GetTargetAs(cls) : nullptr;
}

std::shared_ptr<LOwningReference> MakeOwningReference(BSLObject *made) {
  auto reference = std::make_shared<LOwningReference>();
  reference->m_pSelf = reference;
  reference->m_bMayHoldObjects = MayKeepScriptObjects(made);
  // A graphics object's box links it to the reference, which the engine holds while it calls
  // out of a pass over the object.
  SSystem::SObject *owner = MovenaGL::MakeOwningBox(made, reference.get());
  reference->AttachPinned(owner);  // the holder deletes itself with the last reference
  return reference;
}

std::shared_ptr<LReference> MakeReference(SSystem::SObject *kept) { return LReference::MakeReference(kept); }

LObjPtr NewNativeObject(LVirtualMachine &vm, const char32_t *classPath, std::shared_ptr<Object> held) {
  auto *wrapper = new LNativeObj(vm.GetClassPathAs(classPath));
  wrapper->SetNativeObject(std::move(held));
  return LObjPtr::Adopt(wrapper);
}

void ReturnObject(LContext &context, LObject *object) { context.SetResultObject(object); }

void ReturnOwnedObject(LContext &context, const char32_t *classPath, BSLObject *made) {
  if (made == nullptr) {
    ReturnObject(context, nullptr);
    return;
  }
  LObjPtr wrapper = NewNativeObject(*context.m_pVM, classPath, MakeOwningReference(made));
  ReturnObject(context, wrapper.Get());
}

void ThrowNullPointer(LContext &context) { context.ThrowException(kNullPointerMessage, kNullPointerException); }

void *LNativeArgs::NextPointer(int64_t count, uint64_t elementBytes) {
  if (count < 0 || (elementBytes != 0 && static_cast<uint64_t>(count) > std::numeric_limits<uint64_t>::max() / elementBytes)) {
    m_reader.NextPointer(std::numeric_limits<uint64_t>::max());  // still moves past it
    return nullptr;
  }
  return m_reader.NextPointer(static_cast<uint64_t>(count) * elementBytes);
}

void *LNativeArgs::NeedPointer(uint64_t bytes) {
  void *at = NextPointer(bytes);
  if (at == nullptr) ThrowNullPointer(m_context);
  return at;
}

void *LNativeArgs::NeedPointer(int64_t count, uint64_t elementBytes) {
  void *at = NextPointer(count, elementBytes);
  if (at == nullptr) ThrowNullPointer(m_context);
  return at;
}

void LNativeArgs::AttachToThis(BSLObject *made) {
  std::shared_ptr<Object> reference = MakeOwningReference(made);
  m_reader.SetNativeObject(0, reference);
  // On a foreign this the reference was the last holder: the made object goes with it.
  reference.reset();
}

std::shared_ptr<LArrayBufAlias> ReturnAlias(LContext &context, void *address, uint64_t bytes,
                                            std::shared_ptr<Object> owner, LAliasSet *aliases) {
  if (address == nullptr) {
    ReturnObject(context, nullptr);
    return nullptr;
  }
  auto alias = std::make_shared<LArrayBufAlias>(address, bytes, std::move(owner));
  if (aliases != nullptr) aliases->Add(alias);
  LObjPtr pointer = LObjPtr::Adopt(context.NewPointerObj(alias));
  ReturnObject(context, pointer.Get());
  return alias;
}

void ReturnCopy(LContext &context, const void *address, uint64_t bytes) {
  LObjPtr pointer = LObjPtr::Adopt(context.NewPointerObjOnMemory(address, bytes));
  ReturnObject(context, pointer.Get());
}

void ReturnString(LContext &context, const wchar_t *text) {
  // Wide texts are UTF-32 here, as the machine's.
  LObjPtr made = LObjPtr::Adopt(
      new LStringObj(context.m_pVM->m_pStringClass, reinterpret_cast<const char32_t *>(text != nullptr ? text : L"")));
  ReturnObject(context, made.Get());
}

}  // namespace Sorvath
