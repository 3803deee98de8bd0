/*
 * Supplies the steps from which a call to a class member function is built. Script functions are
 * looked up in the execution image by their qualified name and entered by moving the context's
 * instruction pointer; native ones are resolved on a receiver object and described in a handle.
 * Arguments are copied into the context's own list, which owns the copies. Functions that can fail
 * return a message, with null meaning success.
 */
#include "script/runtime/structures/member_calls.h"

#include <new>

#include "script/runtime/containers/bvs_array.h"
#include "script/runtime/containers/element_copy.h"
#include "script/runtime/context/bvs_context.h"
#include "script/runtime/image/bvs_execution_image.h"
#include "script/runtime/numbers/bvs_integer.h"
#include "script/runtime/pointers/bvs_pointer_reference.h"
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

// Null when the services object is not a full execution context; ImageOf passes that on as a null
// image.
BVSContext *ExecutionContextOf(BVSContextServices *services) {
  return dynamic_cast<BVSContext *>(services);
}

BVSExecutionImage *ImageOf(BVSContextServices *services) {
  BVSContext *context = ExecutionContextOf(services);
  return context != nullptr ? context->GetImage() : nullptr;
}

// Looks up "Type::member", for example "Sprite" and "Move" as "Sprite::Move". A null part counts
// as empty, so a null type name searches for "::Move".
const FunctionEntry *FindTypeFunction(BVSExecutionImage *image, const wchar_t *typeName,
                                      const wchar_t *member) {
  if (image == nullptr) return nullptr;
  EWideString name(typeName != nullptr ? typeName : L"");
  name += L"::";
  name += member != nullptr ? member : L"";
  return image->FindFunction(name.GetText());
}

// Pushes the current instruction pointer as the return address, so the caller must have set ip to
// the place where execution resumes. The push and the jump come before the entry is checked, and a
// kBadEntry result does not undo them.
const char *EnterFunction(BVSContext *context, uint32_t address) {
  context->PushObject(BVSInteger::Create(context, context->ip, BVSInteger::kFull));
  context->ip = address;
  BVSExecutionImage *image = context->GetImage();
  const uint8_t *code = image != nullptr ? image->GetCodeStart() : nullptr;
  // The range test must precede the read of the code byte. A valid entry begins with the
  // kEnterNamespace opcode.
  if (code == nullptr || address >= image->GetCodeLength() || code[address] != kEnterNamespace) {
    return kBadEntry;
  }
  const uint32_t frames = context->objectStack.GetBlockCount();
  // Marks the topmost stack block as the beginning of a frame.
  if (frames > 0) context->objectStack.GetBlock(frames - 1)->flags |= BVSStack::EStackBlock::kFrameBegins;
  return nullptr;
}

// Replaces the context's arguments with copies, leaving the caller's list untouched. Null items
// are skipped, so the positions close up: A, null, B becomes A, B.
void CopyCallArguments(BVSContext *context, ObjectList &arguments) {
  ObjectList &own = context->arguments.Elements();
  // When the list is already the context's own, deleting the old elements would destroy the very
  // arguments to be copied.
  if (&arguments == &own) return;
  context->arguments.DeleteElements();
  for (uint32_t i = 0; i < arguments.count; ++i) {
    BVSObject *argument = arguments.items[i];
    if (argument == nullptr) continue;
    BVSObject *copy = nullptr;
    // References are rebuilt to point at the same target, so the callee reaches the caller's
    // object; other values are duplicated. A pointer reference carries a byte offset, element type
    // and flag besides, and these must be copied too.
    if (argument->GetKind() == BVSKind::kPointerReference) {
      auto *from = static_cast<BVSPointerReference *>(argument);
      auto *to = static_cast<BVSPointerReference *>(
          TakePooled(context, BVSKind::kPointerReference, BSL_RUNTIME_CLASS(BVSPointerReference)));
      // An empty pool falls back to a plain allocation that returns null instead of throwing.
      if (to == nullptr) to = new (std::nothrow) BVSPointerReference();
      if (to != nullptr) {
        to->SetReference(from->GetTarget(), context, from->GetMemberOffset(), from->GetMemberCount(),
                         from->GetFunctionOffset());
        to->SetByteOffset(from->GetByteOffset());
        to->SetElementType(from->GetElementType());
        to->SetFlag(from->GetFlag());
      }
      copy = to;
    } else if (argument->GetKind() == BVSKind::kReference) {
      auto *from = static_cast<BVSReference *>(argument);
      BVSReference *to = BVSElements::PooledReference(context);
      if (to != nullptr) {
        to->SetReference(from->GetTarget(), context, from->GetMemberOffset(), from->GetMemberCount(),
                         from->GetFunctionOffset());
      }
      copy = to;
    } else {
      copy = argument->Duplicate();
    }
    // A copy the list did not take still belongs to this function and is deleted here.
    if (copy != nullptr && own.Add(copy) < 0) delete copy;
  }
}

void CopyStoredRecord(const BVSClassInfo::MemberFunction &function, BVSObject *object,
                      MemberFunctionHandle *handle) {
  handle->kind = static_cast<uint32_t>(function.Kind);
  handle->object = object;
  handle->memberOffset = function.MemberBase;
  handle->memberCount = function.MemberCount;
  handle->functionOffset = function.FunctionBase;
  handle->reserved = function.ExtraWord1;
  handle->functionIndex = static_cast<int32_t>(function.FunctionEntry);
}

// Each link is tested before it is followed, so a function without a cast or class counts as not
// native.
bool IsNativeMember(const BVSClassInfo::MemberFunction &function) {
  return function.Cast != nullptr && function.Cast->Class != nullptr &&
         function.Cast->Class->IsNativeClass();
}

// Finds the receiver among the owner's elements, follows references, and asks it for the member by
// name. The handle is written only on success.
const char *ResolveNativeMember(BVSContextServices *context, BVSArray &owner,
                                const BVSClassInfo::MemberFunction &function,
                                MemberFunctionHandle *handle) {
  BVSObject *receiver = nullptr;
  if (function.ObjectIndex < owner.GetCount()) {
    receiver = FollowReferences(owner.Elements().items[function.ObjectIndex]);
  }
  if (receiver == nullptr) return kNoReceiver;
  int32_t index = -1;
  const char *message = receiver->ResolveMemberFunction(context, &index, function.Name.GetText());
  // A null message with a negative index is also a failure, and is reported as kInvalidIndex.
  if (message != nullptr || index < 0) {
    const wchar_t *receiverType = receiver->GetTypeName();
    kestrin::platform::sdl::LogMessage(4, "LegacyLindrel",
                                       "Unimplemented native member: %ls::%ls (receiver %ls)",
                                       function.DefiningClass.GetText(), function.Name.GetText(),
                                       receiverType != nullptr ? receiverType : L"");
    return message != nullptr ? message : kInvalidIndex;
  }
  CopyStoredRecord(function, receiver, handle);
  // These fields replace the values just copied from the stored record, since the call goes by the
  // receiver's own index; only the object and the reserved word remain from the copy.
  handle->kind = 0;
  handle->memberOffset = 0;
  handle->memberCount = -1;
  handle->functionOffset = 0;
  handle->functionIndex = index;
  return nullptr;
}

}  // namespace BVSMemberCalls
