/*
 * Turns a member name into something that can be called. Script functions are looked up in the
 * image by their joined name and entered by moving the context's instruction pointer. Native
 * members instead let the receiver object resolve the name, and its index goes into a call record
 * aimed at that receiver. Functions that can fail return a message, with null for success. The
 * context's argument list is filled here too, with copies.
 */
#include "lindrel/runtime/structures/member_calls.h"

#include <new>

#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "system/platform/port_log.h"

namespace BVSMemberCalls {

const char kNoImage[] = "実行イメージのない関数呼び出しです。";
const char kNoFunction[] = "構造体の定義されていない関数を呼び出しています。";
const char kNoClassMember[] = "定義されていないクラスのメンバ関数を呼び出しています。";
const char kNoReceiver[] = "Native member has no receiver";
const char kInvalidIndex[] = "Native member resolution returned an invalid index";
const char kBadEntry[] = "不正な関数エントリです。";

namespace {
// The opcode with which the code of every legacy function begins.
constexpr uint8_t kEnterNamespace = 4;
}  // namespace

BVSContext *ExecutionContextOf(BVSContextServices *services) {
  return dynamic_cast<BVSContext *>(services);
}

BVSExecutionImage *ImageOf(BVSContextServices *services) {
  BVSContext *context = ExecutionContextOf(services);
  return context != nullptr ? context->GetImage() : nullptr;
}

// Type "Foo" and member "Bar" look up "Foo::Bar"; a null type looks up "::Bar".
const FunctionEntry *FindTypeFunction(BVSExecutionImage *image, const wchar_t *typeName,
                                      const wchar_t *member) {
  if (image == nullptr) return nullptr;
  EWideString name(typeName != nullptr ? typeName : L"");
  name += L"::";
  name += member != nullptr ? member : L"";
  return image->FindFunction(name.GetText());
}

const char *EnterFunction(BVSContext *context, uint32_t address) {
  // The push must come before the instruction pointer is overwritten, since it saves the place to
  // return to.
  context->PushObject(BVSInteger::Create(context, context->ip, BVSInteger::kFull));
  context->ip = address;
  BVSExecutionImage *image = context->GetImage();
  const uint8_t *code = image != nullptr ? image->GetCodeStart() : nullptr;
  // The null test also covers a missing image, and the length test must come before the byte is
  // read.
  if (code == nullptr || address >= image->GetCodeLength() || code[address] != kEnterNamespace) {
    return kBadEntry;
  }
  const uint32_t frames = context->objectStack.GetBlockCount();
  if (frames > 0) context->objectStack.GetBlock(frames - 1)->flags |= BVSStack::EStackBlock::kFrameBegins;
  return nullptr;
}

void CopyStoredRecord(const BVSClassInfo::MemberFunction &function, BVSObject *object,
                      MemberFunctionHandle *handle) {
  handle->kind = static_cast<uint32_t>(function.Kind);
  handle->SetObject(object);
  handle->memberOffset = function.MemberBase;
  handle->memberCount = function.MemberCount;
  handle->functionOffset = function.FunctionBase;
  handle->reserved = function.ExtraWord1;
  handle->functionIndex = static_cast<int32_t>(function.FunctionEntry);
}

// A member count of -1 with both offsets 0 means the whole object, not the part a cast entry would
// select.
void SetWholeObjectRecord(MemberFunctionHandle *handle, uint32_t kind, BVSObject *object,
                          int32_t functionValue) {
  handle->kind = kind;
  handle->SetObject(object);
  handle->memberOffset = 0;
  handle->memberCount = -1;
  handle->functionOffset = 0;
  handle->functionIndex = functionValue;
}

bool IsNativeMember(const BVSClassInfo::MemberFunction &function) {
  return function.Cast != nullptr && function.Cast->Class != nullptr &&
         function.Cast->Class->IsNativeClass();
}

// A receiver index past the owner's members leaves the receiver null, which the shared step
// reports as kNoReceiver.
const char *ResolveNativeMember(BVSContextServices *context, BVSArray &owner,
                                const BVSClassInfo::MemberFunction &function,
                                MemberFunctionHandle *handle) {
  BVSObject *receiver = nullptr;
  if (function.ObjectIndex < owner.GetCount()) {
    receiver = FollowReferences(owner.Elements().items[function.ObjectIndex]);
  }
  return ResolveNativeMemberOn(context, receiver, function, handle);
}

const char *ResolveNativeMemberOn(BVSContextServices *context, BVSObject *receiver,
                                  const BVSClassInfo::MemberFunction &function,
                                  MemberFunctionHandle *handle) {
  if (receiver == nullptr) return kNoReceiver;
  int32_t index = -1;
  const char *message = receiver->ResolveMemberFunction(context, &index, function.Name.GetText());
  // A negative index without a message counts as a failure too. The receiver's own message is
  // passed on when there is one, and the handle is left unchanged.
  if (message != nullptr || index < 0) {
    const wchar_t *receiverType = receiver->GetTypeName();
    kestrin::platform::sdl::LogMessage(4, "LegacyLindrel",
                                       "Unimplemented native member: %ls::%ls (receiver %ls)",
                                       function.DefiningClass.GetText(), function.Name.GetText(),
                                       receiverType != nullptr ? receiverType : L"");
    return message != nullptr ? message : kInvalidIndex;
  }
  // The second call overwrites every field the first one set except the reserved word, which is
  // what remains of the stored record. In the opposite order the class's function entry would
  // replace the index the receiver just gave.
  CopyStoredRecord(function, receiver, handle);
  SetWholeObjectRecord(handle, 0, receiver, index);
  return nullptr;
}

}  // namespace BVSMemberCalls

// The caller's list keeps its objects; the context gets copies of them.
void BVSContext::SetCallArguments(ObjectList &list) {
  ObjectList &own = arguments.Elements();
  // Clearing comes first below, so a call with the context's own list would lose the arguments it
  // was meant to set.
  if (&list == &own) return;
  ClearArguments();
  for (uint32_t i = 0; i < list.count; ++i) {
    // Null entries are skipped, not kept as gaps: a list of a, null, b arrives as two arguments,
    // with b second.
    if (list.items[i] == nullptr) continue;
    BVSObject *copy = CopyArgument(list.items[i]);
    if (copy != nullptr && own.Add(copy) < 0) delete copy;
  }
}
