// A member function of a class object looked up through the reference a member call's
// receiver is, in line: what the reference's and the object's look-ups give (two virtual calls
// and the class's out of line), for the member calls that bind in place on every call.
#pragma once

#include <cstdint>

#include "lindrel/runtime/objects/bvs_object.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "lindrel/runtime/types/bvs_class_info.h"

namespace BVSLegacy {

// As `self->GetMemberFunctionAt(context, record, index)`: a class object's own (not native)
// member is copied from its class's record here, through the references between (a base
// class's variable, each adding its function offset as its own look-up adds it); every other
// receiver, index or member is asked as before, which gives the same record or the failure.
inline const char *LookUpMemberAt(BVSContextServices *context, BVSReference *self, int32_t index,
                                  MemberFunctionHandle *record) {
  constexpr int kMostBetween = 4;
  uint32_t at = static_cast<uint32_t>(index) + static_cast<uint32_t>(self->GetFunctionOffset());
  BVSObject *target = self->GetTarget();
  for (int between = 0; target != nullptr && target->GetKind() == BVSKind::kReference && between < kMostBetween;
       ++between) {
    const auto *inner = static_cast<const BVSReference *>(target);
    at += static_cast<uint32_t>(inner->GetFunctionOffset());
    target = inner->GetTarget();
  }
  BVSClassInfo *info = target != nullptr ? target->GetClassInfo() : nullptr;
  if (info != nullptr && target->GetKind() != BVSKind::kReference &&
      target->GetRuntimeClass() == BSL_RUNTIME_CLASS(BVSStructure)) {
    const BVSClassInfo::MemberFunction *function =
        static_cast<int32_t>(at) >= 0 ? info->MemberFunctions.GetAt(at) : nullptr;
    const bool native = function != nullptr && function->Cast != nullptr && function->Cast->Class != nullptr &&
                        function->Cast->Class->IsNativeClass();
    if (function != nullptr && !native) {
      record->kind = static_cast<uint32_t>(function->Kind);
      record->SetObject(target);
      record->memberOffset = function->MemberBase;
      record->memberCount = function->MemberCount;
      record->functionOffset = function->FunctionBase;
      record->reserved = function->ExtraWord1;
      record->functionIndex = static_cast<int32_t>(function->FunctionEntry);
      return nullptr;
    }
  }
  return self->GetMemberFunctionAt(context, record, index);
}

}  // namespace BVSLegacy
