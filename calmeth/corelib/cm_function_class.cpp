/*
 * Sets up the classes of function values: the general one hangs under "HashMap", and one per
 * signature hangs under the general one. A signature class owns a copy of its prototype and
 * exposes it through the pointer inherited from its base.
 */
#include "calmeth/corelib/cm_function_class.h"

#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_function_prototype.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMFunctionClass, "Calmeth::CMFunctionClass", CMClass)
BSL_IMPLEMENT_RUNTIME_CLASS(CMGenericFunctionClass, "Calmeth::CMGenericFunctionClass", CMFunctionClass)

void CMFunctionClass::Initialize(CMContext *ctx) {
  // A function value is also a map of named members.
  if (CMClass *hashMap = ctx != nullptr ? ctx->FindClass(L"HashMap") : nullptr) SetBaseClass(ctx, hashMap);
  CMClass::Initialize(ctx);
}

CMGenericFunctionClass::CMGenericFunctionClass(CMClass *metaClass, const wchar_t *name,
                                               const CMFunctionPrototype &prototype)
    : CMFunctionClass(metaClass, name), owned_(std::make_unique<CMFunctionPrototype>(prototype)) {
  // prototype_ is a plain alias of owned_, so the inherited getter works without knowing who owns
  // the copy.
  prototype_ = owned_.get();
}

CMGenericFunctionClass::~CMGenericFunctionClass() { prototype_ = nullptr; }

void CMGenericFunctionClass::Initialize(CMContext *ctx) {
  // CMFunctionClass::Initialize is bypassed on purpose of the base: it would put "HashMap" here
  // instead of "Function".
  if (ctx != nullptr) SetBaseClass(ctx, ctx->GetCachedClass(kCachedFunction));
  CMClass::Initialize(ctx);
}

void CMGenericFunctionClass::ReleaseMembers() {
  CMClass::ReleaseMembers();
  // The prototype object itself stays, so prototype_ remains valid after the release.
  if (owned_ != nullptr) owned_->ReleaseClosure();
}

SSystem::SString CMGenericFunctionClass::MakeName(const CMFunctionPrototype &prototype) {
  SSystem::SString name(L"Function<");
  if (prototype.resultClass != nullptr) {
    name += prototype.resultClass->GetFullName();
  } else {
    name += L"void";
  }
  name += L",";
  if (prototype.ownerClass != nullptr) {
    name += prototype.ownerClass->GetFullName();
  } else {
    name += L"Object";
  }
  // With result int, no owner and one String parameter, this yields "Function<int,Object,String>".
  for (uint32_t i = 0; i < prototype.GetParameterCount(); ++i) {
    name += L",";
    CMClass *cls = prototype.GetParameterClass(i);
    if (cls != nullptr) {
      name += cls->GetFullName();
    } else {
      name += L"Object";
    }
  }
  name += L">";
  return name;
}

}  // namespace Calmeth
