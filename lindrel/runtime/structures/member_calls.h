// What the member-function calls of structures and naked-memory structures share: finding a
// script function of the image by type and member name, entering a function inside the
// running context, the call record stored with a class's member function, and the native
// member reached through a receiver member.
#pragma once

#include <cstdint>

#include "lindrel/runtime/objects/bvs_object.h"
#include "lindrel/runtime/types/bvs_class_info.h"

class BVSArray;
class BVSContext;
class BVSContextServices;
class BVSExecutionImage;
struct FunctionEntry;

namespace BVSMemberCalls {

extern const char kNoImage[];          // "実行イメージのない関数呼び出しです。"
extern const char kNoFunction[];       // "構造体の定義されていない関数を呼び出しています。"
extern const char kNoClassMember[];    // "定義されていないクラスのメンバ関数を呼び出しています。"
extern const char kNoReceiver[];       // "Native member has no receiver"
extern const char kInvalidIndex[];     // "Native member resolution returned an invalid index"
extern const char kBadEntry[];         // "不正な関数エントリです。"

// The execution context behind the services, or null (a test double, for instance).
BVSContext *ExecutionContextOf(BVSContextServices *services);
// The context's image, or null.
BVSExecutionImage *ImageOf(BVSContextServices *services);
// The image function named type "::" member (null names as empty), or null.
const FunctionEntry *FindTypeFunction(BVSExecutionImage *image, const wchar_t *typeName,
                                      const wchar_t *member);
// Leaves the context at the function's entry: the old instruction pointer pushed as the return
// address, the instruction pointer at address, the innermost frame marked as a call boundary.
// kBadEntry when address is outside the code or its byte is not the namespace entry (4); the
// return address and the new instruction pointer stay then.
const char *EnterFunction(BVSContext *context, uint32_t address);
// The record stored with a member function, aimed at object.
void CopyStoredRecord(const BVSClassInfo::MemberFunction &function, BVSObject *object,
                      MemberFunctionHandle *handle);
// A record of the kind on the whole of object with the function value (the reserved word
// is left as it was).
void SetWholeObjectRecord(MemberFunctionHandle *handle, uint32_t kind, BVSObject *object,
                          int32_t functionValue);
// A member function of a native class goes to the object held in its receiver member
// (references followed): a kind 0 record on the receiver with its own function index.
const char *ResolveNativeMember(BVSContextServices *context, BVSArray &owner,
                                const BVSClassInfo::MemberFunction &function,
                                MemberFunctionHandle *handle);
// The same on a receiver already found: an object of the native class itself (a String whose
// class is "String") is its own receiver.
const char *ResolveNativeMemberOn(BVSContextServices *context, BVSObject *receiver,
                                  const BVSClassInfo::MemberFunction &function,
                                  MemberFunctionHandle *handle);
// Whether the member function belongs to a native class (its cast's target is native).
bool IsNativeMember(const BVSClassInfo::MemberFunction &function);

}  // namespace BVSMemberCalls

namespace BVSMemberCalls {

// Runs the class's destructors on object, each with a temporary aimed at the object through
// the entry's view: a reference, or for a naked-memory structure a pointer reference at the
// entry's cast offset. They run on the image's private context (the given one without an
// image); each keeps that context's instruction pointer. Failures are not reported. Nothing
// runs without an execution context.
void RunDestructors(BVSContextServices *services, BVSObject *object, BVSClassInfo *classInfo,
                    bool naked);

}  // namespace BVSMemberCalls
