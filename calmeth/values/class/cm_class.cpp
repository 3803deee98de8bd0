#include "calmeth/values/class/cm_class.h"

#include "calmeth/interpreter/cm_function_object.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMClass, "Calmeth::CMClass", CMObject)

namespace {
// Chains are short; the bound only stops a cycle a broken set-up left behind.
constexpr int32_t kMaxClassDepth = 256;
}  // namespace

CMClass::CMClass(CMClass *metaClass, const wchar_t *name)
    : CMObject(kKindClass, metaClass), name_(name) {}

CMClass::~CMClass() { SetFinalizer(nullptr); }

bool CMClass::Reaches(const CMClass *cls, int32_t depth) const {
  if (this == cls) return true;
  if (depth >= kMaxClassDepth) return false;
  if (base_ != nullptr && base_->Reaches(cls, depth + 1)) return true;
  for (const CMClass *each : interfaces_) {
    if (each != nullptr && each->Reaches(cls, depth + 1)) return true;
  }
  return false;
}

bool CMClass::ReachesName(const wchar_t *name, int32_t depth) const {
  if (name_.Compare(name) == 0) return true;
  if (depth >= kMaxClassDepth) return false;
  if (base_ != nullptr && base_->ReachesName(name, depth + 1)) return true;
  for (const CMClass *each : interfaces_) {
    if (each != nullptr && each->ReachesName(name, depth + 1)) return true;
  }
  return false;
}

bool CMClass::IsDerivedFrom(const CMClass *cls) const { return cls != nullptr && Reaches(cls, 0); }

bool CMClass::IsDerivedFromName(const wchar_t *name) const {
  return name != nullptr && ReachesName(name, 0);
}

void CMClass::SetFinalizer(CMFunctionObject *function) {
  CMObject::AddRef(function);
  CMFunctionObject *old = finalizer_;
  finalizer_ = function;
  CMObject::ReleaseDirect(old);
}

CMFunctionObject *CMClass::FindMethodFunction(const wchar_t *name) {
  if (name != nullptr && finalizer_ != nullptr && SSystem::CompareWideText(name, L"finalize") == 0) {
    finalizer_->AddRef();
    return finalizer_;
  }
  return nullptr;
}

CMObject *CMClass::CloneDeep(CMContext *) {
  // A class is one object shared by all its users.
  AddRef();
  return this;
}

void CMClass::ResetForReuse(CMContext *ctx) {
  SetFinalizer(nullptr);
  CMObject::ResetForReuse(ctx);
}

}  // namespace Calmeth
