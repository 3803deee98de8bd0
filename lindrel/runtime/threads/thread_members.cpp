// The Thread's side of the object contract and its script member functions: BeginThread,
// IsThreadRunning, GetThreadResult, SetExceptionHandler.
#include <string>

#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/setup/member_names.h"
#include "lindrel/runtime/stack/bvs_stack.h"
#include "lindrel/runtime/strings/string_members.h"
#include "lindrel/runtime/threads/bvs_thread.h"
#include "lindrel/runtime/threads/thread_arguments.h"
#include "base/e_stream_buffer.h"

namespace {

// These are the indexes that ResolveMemberFunction takes from the runtime's Thread member table
// and InvokeMemberFunction switches on, so their order has to match that table.
enum Member : int32_t { kBeginThread, kIsThreadRunning, kGetThreadResult, kSetExceptionHandler };

// Falls back to a plain allocation when the pool gives nothing, so callers use the result without
// a null check.
BVSReference *NewReference(BVSContextServices *context) {
  auto *pooled = static_cast<BVSReference *>(
      TakePooled(context, BVSKind::kReference, BSL_RUNTIME_CLASS(BVSReference)));
  return pooled != nullptr ? pooled : new BVSReference();
}

using BVSStringMembers::PushInteger;

// Takes every item from `first` on out of a call's list (the call's slots become empty).
void MoveArguments(ObjectList &from, uint32_t first, ObjectList &to) {
  for (uint32_t i = first; i < from.count; ++i) {
    to.Add(from.items[i]);
    // With the slot emptied the object sits in one list only and cannot be released through both.
    from.items[i] = nullptr;
  }
}

void ReleaseAll(BVSContextServices *context, ObjectList &list) {
  for (uint32_t i = 0; i < list.count; ++i) {
    BVSObject *object = list.items[i];
    // The slot is cleared before the release, so the list never points at an object that may
    // already be gone.
    list.items[i] = nullptr;
    context->ReleaseTemporary(object);
  }
  list.count = 0;
}

}  // namespace

const wchar_t *BVSThread::GetTypeName() const { return L"Thread"; }

// The duplicate is a fresh Thread: it takes over neither the handler nor the context nor a running
// body.
BVSObject *BVSThread::Duplicate() { return new BVSThread(); }

const char *BVSThread::Assign(BVSContextServices *, BVSObject *) {
  return "定義されていない Thread への代入です";
}
const char *BVSThread::UnaryOperation(BVSContextServices *, uint32_t) {
  return "定義されていない Thread の単項演算子です";
}
const char *BVSThread::BinaryOperation(BVSContextServices *, uint32_t, BVSObject *) {
  return "定義されていない Thread の演算子です";
}
const char *BVSThread::Compare(BVSContextServices *, int32_t *, uint32_t, BVSObject *) {
  return "定義されていない Thread の比較です";
}

// Any subscript is accepted here; one that names no element shows up later, when GetElementAt
// returns null for it.
const char *BVSThread::ResolveElementIndex(int32_t *elementIndex, int32_t subscript) {
  *elementIndex = subscript;
  return nullptr;
}

const char *BVSThread::ResolveElementName(int32_t *elementIndex, const wchar_t *name) {
  if (name != nullptr && std::wstring(name) == L"stack") {
    *elementIndex = 0;
    return nullptr;
  }
  return "定義されていないメンバへの参照です";
}

// The indexes are the parent slots that LinkChildren assigns: -1 the handler reference, 0 the
// stack, 1 the argument array. The handler reference is part of the thread itself and can be had
// without a context; the other two cannot.
BVSObject *BVSThread::GetElementAt(int32_t elementIndex) {
  if (elementIndex == -1) return &handlerReference_;
  if (!context_) return nullptr;
  if (elementIndex == 0) return context_->GetStack();
  if (elementIndex == 1) return context_->GetArgumentArray();
  return nullptr;
}

BVSObject *BVSThread::SetElementAt(int32_t, BVSObject *) { return nullptr; }

const char *BVSThread::ResolveMemberFunction(BVSContextServices *, int32_t *functionIndex,
                                             const wchar_t *name) {
  const int32_t index = BVSRuntime::FindMember(BVSRuntime::MemberTable::kThread, name);
  if (index < 0) return "定義されていない Thread のメンバ関数への参照です";
  *functionIndex = index;
  return nullptr;
}

// A call that succeeds pushes exactly one result, and one that returns a message pushes none. The
// receiver counts as an argument, so a count of 1 means that the script passed nothing.
const char *BVSThread::InvokeMemberFunction(BVSContextServices *context, int32_t functionIndex,
                                            ObjectList &arguments) {
  switch (functionIndex) {
    case kBeginThread: return BeginThreadMember(context, arguments);
    case kIsThreadRunning:
      if (arguments.count != 1) return BVSMessage::kArgumentCount;
      PushInteger(context, IsRunning() ? -1 : 0);
      return nullptr;
    case kGetThreadResult: return GetThreadResultMember(context, arguments);
    case kSetExceptionHandler: {
      if (arguments.count != 2) return BVSMessage::kArgumentCount;
      EWideString name;
      // The name is converted into a local first: a failed conversion leaves the earlier handler
      // name in force, and the thread mutex is not held while converting.
      if (const char *message = context->GetStringArgument(name, arguments, 1, nullptr)) {
        return message;
      }
      {
        std::lock_guard<std::recursive_mutex> lock(threadMutex_);
        handlerName_ = name;
      }
      PushInteger(context, 0);
      return nullptr;
    }
    default: return "定義されていない Thread のメンバ関数を呼び出しています";
  }
}

// Starts the thread either from a function name followed by its arguments or from a by-name
// object. Only a missing argument or an unreadable name is a script error; a start that does not
// come about is reported as the number kFailed.
const char *BVSThread::BeginThreadMember(BVSContextServices *context, ObjectList &arguments) {
  if (arguments.count < 2) return BVSMessage::kArgumentCount;
  BVSObject *first = FollowReferences(arguments.items[1]);
  const bool objectForm = first != nullptr && first->GetKind() == BVSKind::kByName;
  EWideString name;
  if (!objectForm) {
    if (const char *message = context->GetStringArgument(name, arguments, 1, nullptr)) {
      return message;
    }
  }
  if (context != ownerContext_) AttachToContext(context);
  // Preset to failure, so that a missing image, an unknown function name or a cast that does not
  // fit all end in kFailed without reaching Begin.
  BVSRuntime::LegacyResult result = BVSRuntime::LegacyResult::Code(kFailed);
  ObjectList list;
  if (!objectForm) {
    // The receiver and the function name stay behind: of five items, numbers 2, 3 and 4 move over.
    // They move before the lookup, so an unknown name also leaves them to ReleaseAll below.
    MoveArguments(arguments, 2, list);
    uint32_t entry = 0;
    if (context_ && context_->GetImage() != nullptr &&
        context_->FindFunctionEntry(name.GetText(), &entry)) {
      result = Begin(entry, list);
    }
  } else if (context_ && context_->GetImage() != nullptr) {
    CastResult cast{};
    MemberFunctionHandle handle{};
    if (first->CastTo(&cast, L"ThreadProcedure") == nullptr && cast.object != nullptr &&
        cast.object->GetMemberFunctionAt(context_.get(), &handle, cast.functionOffset) ==
            nullptr &&
        handle.kind == 1) {
      handlerReference_.SetReference(cast.object, context_.get(), cast.memberOffset,
                                     cast.memberCount, cast.functionOffset);
      // In this form the new body gets a single argument, the reference to the procedure. Further
      // script arguments stay in the caller's list and are not passed on.
      auto *procedure = new BVSReference();
      procedure->SetReference(handle.Object(), context_.get(), handle.memberOffset,
                              handle.memberCount, handle.functionOffset);
      list.Add(procedure);
      result = Begin(static_cast<uint32_t>(handle.functionIndex), list);
    }
  }
  // Runs whether or not Begin was reached and releases whatever is still in the list.
  ReleaseAll(context, list);
  // A message text from Begin is not passed on; the script sees kFailed in its place.
  PushInteger(context, result.text != nullptr ? kFailed : result.code);
  return nullptr;
}

const char *BVSThread::GetThreadResultMember(BVSContextServices *context,
                                             ObjectList &arguments) {
  if (arguments.count > 2) return BVSMessage::kArgumentCount;
  int32_t timeout = -1;
  if (const char *message = OptionalIntegerArgument(arguments, 1, -1, &timeout)) return message;
  // A thread that is not running skips the wait. Any wait result other than 0, be it time-out,
  // abort or failure, gives an empty reference, which the script cannot tell from an empty return
  // value.
  if (IsRunning() &&
      context->WaitForObject(host_.GetDoneEvent(), timeout, BVSContextServices::kWaitAbortable) !=
          0) {
    context->PushObject(NewReference(context));
    return nullptr;
  }
  BVSObject *value = context_ ? context_->GetReturnValue() : nullptr;
  BVSObject *result = nullptr;
  if (value == nullptr) {
    result = NewReference(context);
  } else if (value->GetKind() == BVSKind::kReference) {
    BVSReference *reference = NewReference(context);
    // The new reference points at the same target but is made for the calling context; the target
    // itself is not copied.
    reference->SetReference(static_cast<BVSReference *>(value)->GetTarget(), context);
    result = reference;
  } else {
    // The script gets a copy and the thread keeps its own value, so the result can be asked for
    // again. A value that cannot be duplicated is given as an empty reference.
    result = value->Duplicate();
    if (result == nullptr) result = NewReference(context);
  }
  context->PushObject(result);
  return nullptr;
}

const char *BVSThread::DumpObject(EStreamBuffer *out, uint32_t level,
                                  BVSContextServices *context) {
  auto write = [out](const std::string &text) {
    out->Write(text.data(), static_cast<uint32_t>(text.size()));
  };
  if (!IsRunning() || !context_) {
    write("停止");
    return nullptr;
  }
  // The label is indented by one tab more than the level: level 1 writes two tabs before "stack",
  // and the stack's own dump continues at level 3.
  write("実行中" + std::string(level, '\t') + "\tstack ");
  return context_->GetStack()->DumpObject(out, level + 2, context);
}
