#include "bindings/calmeth/lindrel/cm_lindrel_func_object.h"

#include "base/e_wide_string.h"
#include "bindings/calmeth/lindrel/cm_lindrel_object.h"
#include "calmeth/interpreter/cm_context.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/objects/context_services.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "lindrel/runtime/types/bvs_prototype_info.h"
#include "lindrel/runtime/types/bvs_type_info.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMLindrelFuncObject, "Calmeth::CMLindrelFuncObject", CMFunctionObject)

namespace {

// The Calmeth class a Lindrel type object stands for, or null (no class of its own).
CMClass *ClassOfType(CMContext *ctx, const BVSObject *type) {
  if (ctx == nullptr || type == nullptr) return nullptr;
  switch (type->GetKind()) {
    case BVSKind::kInteger:
      return ctx->GetCachedClass(static_cast<const BVSInteger *>(type)->GetMask() == BVSInteger::kBoolean
                                     ? kCachedBoolean
                                     : kCachedInteger);
    case BVSKind::kReal:
      return ctx->GetCachedClass(kCachedNumber);
    case BVSKind::kString:
      return ctx->GetCachedClass(kCachedString);
    default:
      return nullptr;
  }
}

}  // namespace

CMLindrelFuncObject::CMLindrelFuncObject(CMClass *functionClass, const wchar_t *name, BVSContextServices *context,
                                         BVSReference *target)
    : CMFunctionObject(functionClass, name), context_(context), target_(target), thread_(std::this_thread::get_id()) {}

CMLindrelFuncObject::~CMLindrelFuncObject() {
  // The reference is the context's temporary: back to its pool, or deleted when the last
  // reference ends elsewhere (it holds nothing, so nothing else goes with it).
  CMLindrelObject::ReleaseTemporaryOf(context_, target_, thread_);
  target_ = nullptr;
}

BVSObject *CMLindrelFuncObject::GetTarget() const { return target_ != nullptr ? target_->GetTarget() : nullptr; }

CMLindrelFuncObject *CMLindrelFuncObject::Make(CMContext *ctx, CMLindrelObject *owner, const wchar_t *name) {
  BVSContextServices *context = owner->GetContext();
  BVSObject *target = FollowReferences(owner->GetObject());
  BVSReference *reference = AimedLindrelTemporary(context, target);
  if (reference == nullptr) return nullptr;
  // The callback finds the member by name on each call's receiver; the context keeps the
  // name for as long as it lives, which every value of its evaluation does not outlast.
  const wchar_t *key = context->FindNamedString(name);
  auto *function = new CMLindrelFuncObject(ctx != nullptr ? ctx->GetCachedClass(kCachedFunction) : nullptr, name,
                                           context, reference);
  BVSClassInfo *info = target != nullptr ? target->GetClassInfo() : nullptr;
  const BVSClassInfo::MemberFunction *member = nullptr;
  if (info != nullptr) {
    const int at = info->MemberFunctionNames.FindTag(name);
    if (at >= 0) {
      function->functionIndex_ = static_cast<uint32_t>(at);
      member = info->MemberFunctions.GetAt(static_cast<uint32_t>(at));
    }
  }
  auto *prototype = new CMFunctionPrototype;
  prototype->callback = &CallLindrelMethod;
  prototype->callbackValue = const_cast<wchar_t *>(key);
  if (member == nullptr) {
    prototype->flags = kProtoVariadic;
  } else {
    // A member that takes any number of arguments takes them from Calmeth too.
    if ((member->Flags & BVSPrototypeInfo::kVariadic) != 0) prototype->flags |= kProtoVariadic;
    prototype->resultClass = ClassOfType(ctx, member->ResultType.TypeObject);
    const uint32_t declared = member->ArgumentTypes.GetLength();
    for (uint32_t i = 0; i < declared; ++i) {
      const EWideString *argumentName = member->ArgumentNames.GetAt(i);
      if (argumentName == nullptr || argumentName->GetText() == nullptr) {
        // An image keeps no argument names: the arguments it leaves out still pass.
        prototype->flags |= kProtoVariadic;
        continue;
      }
      const BVSTypeInfo *type = member->ArgumentTypes.GetAt(i);
      CMClass *cls = ClassOfType(ctx, type != nullptr ? type->TypeObject : nullptr);
      if (cls == nullptr && ctx != nullptr) cls = ctx->GetCachedClass(kCachedObject);
      prototype->AddParameter(cls, argumentName->GetText());
    }
  }
  function->AddPrototype(prototype, true);
  return function;
}

}  // namespace Calmeth
