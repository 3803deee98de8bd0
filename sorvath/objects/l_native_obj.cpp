/*
 * Wraps an engine object in a script object. Copies and clones of a wrapper share ownership of the
 * same engine object, and the pointer is read and replaced under m_lockNative.
 */
#include "sorvath/objects/l_native_obj.h"

#include "sorvath/objects/runtime_exceptions.h"
#include "sorvath/vm/l_argument_reader.h"
#include "sorvath/vm/l_context.h"

namespace Sorvath {

namespace {

Object *IdentityOf(LObject *operand) {
  auto *native = dynamic_cast<LNativeObj *>(operand);
  return native != nullptr ? native->GetNativeObject().get() : nullptr;
}

}  // namespace

LNativeObj::LNativeObj(const LNativeObj &source)
    : LGenericObj(source), m_pNativeObject(const_cast<LNativeObj &>(source).GetNativeObject()) {}

LNativeObj::~LNativeObj() = default;

std::shared_ptr<Object> LNativeObj::GetNativeObject() {
  LSpinLocker lock(m_lockNative);
  return m_pNativeObject;
}

void LNativeObj::SetNativeObject(std::shared_ptr<Object> object) {
  if (object != nullptr && object->MayHoldObjects()) EnlistForCollection();
  {
    LSpinLocker lock(m_lockNative);
    m_pNativeObject.swap(object);
  }
  // The replaced engine object is released after the lock: its destructor may be anything.
}

LObject *LNativeObj::Clone() {
  auto *copy = new LNativeObj(m_pClass);
  copy->CloneMembersFrom(*this);
  copy->SetNativeObject(GetNativeObject());
  return copy;
}

// The copy constructor reads the names and elements, so both locks are held around it;
// m_lockNative is then taken inside them.
LObject *LNativeObj::Duplicate() {
  LSpinLocker names(m_lockNames);
  LSpinLocker elements(m_lockElements);
  return new LNativeObj(*this);
}

void LNativeObj::Dispose() {
  LGenericObj::Dispose();
  SetNativeObject(nullptr);
}

void LNativeObj::method_dispose(LContext &context) {
  LArgumentReader args(context);
  LObjPtr self = args.NextObject();
  auto *native = dynamic_cast<LNativeObj *>(self.Get());
  if (native == nullptr) {
    context.ThrowException(kNullPointerMessage, kNullPointerException);
    return;
  }
  // The local reference keeps the engine object alive through OnScriptDispose. A second dispose
  // finds no object and skips the call.
  if (std::shared_ptr<Object> held = native->GetNativeObject()) held->OnScriptDispose();
  native->SetNativeObject(nullptr);
}

// Compares the engine objects, not the wrappers, so a clone equals its source while both hold the
// same one.
bool LNativeObj::operator_eq(LObject *left, LObject *right) {
  return IdentityOf(left) == IdentityOf(right);
}

}  // namespace Sorvath
