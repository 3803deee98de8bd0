// Member functions of structures: a name or index turned into a call. Dynamic structures call
// the image's functions named after their type ("T::draw"), static ones their class's member
// functions, native members go to the object in their receiver member, and a dynamic
// structure that knows no such function asks its "parent".
#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "lindrel/runtime/structures/member_calls.h"
#include "lindrel/runtime/types/bvs_class_info.h"

using namespace BVSMemberCalls;

const char *BVSStructure::ResolveMemberFunction(BVSContextServices *context, int32_t *functionIndex,
                                                const wchar_t *name) {
  BVSExecutionImage *image = ImageOf(context);
  if (image == nullptr) return kNoImage;
  if (const FunctionEntry *entry = FindTypeFunction(image, typeName_, name)) {
    *functionIndex = static_cast<int32_t>(entry->entry.address);
    return nullptr;
  }
  if (IsStatic()) return kNoFunction;
  BVSObject *parent = Parent();
  return parent != nullptr ? parent->ResolveMemberFunction(context, functionIndex, name) : kNoFunction;
}

const char *BVSStructure::ResolveClassMember(BVSContextServices *context, MemberFunctionHandle *handle,
                                             int32_t index) {
  BVSClassInfo *c = GetClassInfo();
  BVSClassInfo::MemberFunction *function =
      index >= 0 ? c->MemberFunctions.GetAt(static_cast<uint32_t>(index)) : nullptr;
  if (function == nullptr) return kNoClassMember;
  if (IsNativeMember(*function)) return ResolveNativeMember(context, *this, *function, handle);
  CopyStoredRecord(*function, this, handle);
  return nullptr;
}

const char *BVSStructure::GetMemberFunction(BVSContextServices *context, MemberFunctionHandle *handle,
                                            const wchar_t *name) {
  if (BVSClassInfo *c = GetClassInfo()) {
    return ResolveClassMember(context, handle, c->MemberFunctionNames.FindTag(name));
  }
  BVSExecutionImage *image = ImageOf(context);
  if (image == nullptr) return kNoImage;
  if (const FunctionEntry *entry = FindTypeFunction(image, typeName_, name)) {
    SetWholeObjectRecord(handle, 1, this, static_cast<int32_t>(entry->entry.address));
    return nullptr;
  }
  BVSObject *parent = Parent();
  return parent != nullptr ? parent->GetMemberFunction(context, handle, name) : kNoFunction;
}

const char *BVSStructure::GetMemberFunctionAt(BVSContextServices *context, MemberFunctionHandle *handle,
                                              int32_t functionIndex) {
  if (IsStatic()) return ResolveClassMember(context, handle, functionIndex);
  // The call instruction hands the index back to InvokeMemberFunction as a code address.
  SetWholeObjectRecord(handle, 0, this, functionIndex);
  return nullptr;
}

const char *BVSStructure::InvokeMemberFunction(BVSContextServices *services, int32_t functionIndex,
                                               ObjectList &arguments) {
  BVSContext *context = ExecutionContextOf(services);
  if (context == nullptr) return kNoImage;
  if (const char *message = EnterFunction(context, static_cast<uint32_t>(functionIndex))) return message;
  context->SetCallArguments(arguments);
  return nullptr;
}
