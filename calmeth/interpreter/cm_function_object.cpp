/*
 * Keeps the overloads of one function as an ordered list of prototypes that the object owns and
 * deletes. Slots may be null, so loops over the list test each one. A call is matched by walking
 * the list from the front, which makes the insertion order the priority. current_ is the default
 * overload and must point into the list or be null.
 */
#include "calmeth/interpreter/cm_function_object.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMFunctionObject, "Calmeth::CMFunctionObject", CMDynamicObject)

CMFunctionObject::CMFunctionObject(CMClass *cls, const wchar_t *name)
    : CMDynamicObject(cls, kKindFunction), name_(name) {}

CMFunctionObject::CMFunctionObject(CMClass *cls, CMNativeCallback callback, void *callbackValue)
    : CMDynamicObject(cls, kKindFunction) {
  // With no parameters and the variadic bit set, this prototype accepts 0, 1 or 50 arguments
  // alike.
  auto *prototype = new CMFunctionPrototype;
  prototype->flags = kProtoVariadic;
  prototype->callback = callback;
  prototype->callbackValue = callbackValue;
  AddPrototype(prototype, true);
}

CMFunctionObject::CMFunctionObject(const CMFunctionObject &other)
    : CMDynamicObject(other.GetClassField(), kKindFunction), name_(other.name_), owner_(other.owner_) {
  prototypes_.reserve(other.prototypes_.size());
  for (const CMFunctionPrototype *each : other.prototypes_) {
    // Null slots are copied as null so that indices mean the same in both objects.
    CMFunctionPrototype *copy = each != nullptr ? new CMFunctionPrototype(*each) : nullptr;
    if (copy != nullptr) copy->function = this;
    prototypes_.push_back(copy);
  }
  // Taken from the new list, because other's current_ points at a prototype that other will
  // delete.
  current_ = prototypes_.empty() ? nullptr : prototypes_.front();
}

CMFunctionObject::~CMFunctionObject() { DeletePrototypes(); }

void CMFunctionObject::DeletePrototypes() {
  std::vector<CMFunctionPrototype *> prototypes;
  // The list is emptied before anything is deleted, so whatever a prototype's destructor releases
  // finds no half-deleted overloads here.
  prototypes.swap(prototypes_);
  current_ = nullptr;
  for (CMFunctionPrototype *each : prototypes) delete each;
}

uint32_t CMFunctionObject::AddPrototype(CMFunctionPrototype *prototype, bool replace) {
  if (prototype == nullptr) return 0;
  prototype->function = this;
  for (uint32_t i = 0; i < prototypes_.size(); ++i) {
    CMFunctionPrototype *each = prototypes_[i];
    if (each == nullptr || !each->HasSameParameters(*prototype)) continue;
    if (replace) {
      if (current_ == each) current_ = prototype;
      prototypes_[i] = prototype;
      delete each;
    } else {
      // The caller's prototype is gone after this, so it must go on with the one at the returned
      // index.
      delete prototype;
    }
    return i;
  }
  uint32_t at = 0;
  // Goes in behind the leading run of the same owner class. With owners A, A, B, a new A lands at
  // 2, while a new C lands at 0 and is tried before all the others.
  while (at < prototypes_.size() && prototypes_[at] != nullptr &&
         prototypes_[at]->ownerClass == prototype->ownerClass) {
    ++at;
  }
  prototypes_.insert(prototypes_.begin() + at, prototype);
  if (current_ == nullptr) current_ = prototype;
  return at;
}

void CMFunctionObject::SetPrototypeAt(uint32_t index, CMFunctionPrototype *prototype) {
  if (index >= prototypes_.size()) prototypes_.resize(static_cast<size_t>(index) + 1, nullptr);
  CMFunctionPrototype *old = prototypes_[index];
  prototypes_[index] = prototype;
  if (prototype != nullptr) prototype->function = this;
  // Also true when both are null: index 2 on an empty function leaves slots 0 and 1 null and makes
  // the new prototype the default.
  if (current_ == old) current_ = prototype;
  delete old;
}

CMFunctionPrototype *CMFunctionObject::FindPrototype(CMObject **arguments, uint32_t count) const {
  for (CMFunctionPrototype *each : prototypes_) {
    if (each != nullptr && each->Accepts(arguments, count)) return each;
  }
  return nullptr;
}

void CMFunctionObject::ReleaseClosures() {
  for (CMFunctionPrototype *each : prototypes_) {
    if (each != nullptr) each->ReleaseClosure();
  }
}

const wchar_t *CMFunctionObject::GetScriptClassName() { return L"Function"; }

void CMFunctionObject::VisitHeld(CMHeldVisitor &visitor) {
  CMDynamicObject::VisitHeld(visitor);
  // Each overload holds the scope it closes over.
  for (CMFunctionPrototype *each : prototypes_) {
    if (each != nullptr && each->GetClosure() != nullptr) visitor.Held(each->GetClosure());
  }
}

void CMFunctionObject::ResetForReuse(CMContext *ctx) {
  CMDynamicObject::ResetForReuse(ctx);
  DeletePrototypes();
}

CMObject *CMFunctionObject::Clone(CMContext *ctx) {
  // The copy constructor brings the overloads, name and owner; the members come in the next step.
  auto *copy = new CMFunctionObject(*this);
  copy->LockedCloneMembersFrom(ctx, *this);
  return copy;
}

CMObject *CMFunctionObject::CloneDeep(CMContext *ctx) { return Clone(ctx); }

}  // namespace Calmeth
