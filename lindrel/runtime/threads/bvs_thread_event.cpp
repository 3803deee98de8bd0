/*
 * Gives scripts the "ThreadEvent" object: a manual-reset event held through an atomic pointer,
 * with value_ beside it as a readable copy of its state (1 set, 0 reset, -1 once freed). A script
 * call is first turned from a name into an index, then dispatched on that index, and its result is
 * pushed as an integer. Waits go through the calling context. Saving keeps only the value, from
 * which loading builds a new event.
 */
#include "lindrel/runtime/threads/bvs_thread_event.h"

#include <mutex>
#include <new>
#include <string>

#include "base/bsl_file_object.h"
#include "base/bsl_sync_object.h"
#include "base/e_stream_buffer.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/objects/context_services.h"
#include "lindrel/runtime/setup/member_names.h"
#include "lindrel/runtime/strings/string_members.h"
#include "lindrel/runtime/threads/thread_arguments.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BVSThreadEvent, "BVSThreadEvent", BVSObject)

namespace {

// The order must match the kThreadEvent member table, because InvokeMemberFunction switches on the
// index that FindMember returned.
enum Member : int32_t { kCreate, kDelete, kWait, kSet, kReset, kValue };

using BVSStringMembers::PushInteger;

// Reads slot 1: the argument count includes slot 0, so a count of 1 means the optional value was
// left out.
const char *OptionalInteger(const ObjectList &arguments, int32_t defaultValue, int32_t *value) {
  return OptionalIntegerArgument(arguments, 1, defaultValue, value);
}

}  // namespace

BVSThreadEvent::BVSThreadEvent() = default;

BVSThreadEvent::~BVSThreadEvent() { FreeHandle(); }

// Overwrites handle_ without freeing what it held, so the caller must first find it null, as
// Create does.
bool BVSThreadEvent::MakeHandle(bool signalled) {
  auto *handle = new (std::nothrow) BSLSyncObject();
  if (handle == nullptr) return false;
  handle->kind = 0;
  handle->manualReset = 1;
  handle->signalled = signalled ? 1 : 0;
  handle_.store(handle);
  return true;
}

// The exchange hands the pointer to one caller only, so two overlapping calls cannot both delete
// it.
void BVSThreadEvent::FreeHandle() {
  BSLSyncObject *handle = handle_.exchange(nullptr);
  value_.store(-1);
  if (handle == nullptr) return;
  // Keeps the delete from overlapping code that holds this same lock while it looks at the object.
  std::lock_guard<std::mutex> lock(BSLSyncWaitLock());
  delete handle;
}

// An existing event is never replaced: Create(true) followed by Create(false) returns kFailed and
// leaves value_ at 1. Delete has to come between them.
int32_t BVSThreadEvent::Create(bool signalled) {
  if (handle_.load() != nullptr || !MakeHandle(signalled)) return kFailed;
  value_.store(signalled ? 1 : 0);
  return 0;
}

int32_t BVSThreadEvent::Delete() {
  FreeHandle();
  return 0;
}

void BVSThreadEvent::Set() {
  // value_ follows only a call that reports success; a result of 0 leaves the old value in place.
  if (BSLSetEvent(handle_.load()) != 0) value_.store(1);
}

void BVSThreadEvent::Reset() {
  if (BSLResetEvent(handle_.load()) != 0) value_.store(0);
}

int32_t BVSThreadEvent::Wait(int32_t timeoutMs, BVSContextServices *context) {
  if (context == nullptr) return kFailed;
  // The wait is requested as abortable because a thread's stop or suspension signals its context's
  // kWaitAbort event.
  return context->WaitForObject(handle_.load(), timeoutMs, BVSContextServices::kWaitAbortable);
}

const wchar_t *BVSThreadEvent::GetTypeName() const { return L"ThreadEvent"; }

BVSObject *BVSThreadEvent::IsTypeOf(const wchar_t *name) {
  return name != nullptr && std::wstring(name) == L"ThreadEvent" ? this : nullptr;
}

// The copy shares neither handle nor state. BVSThread::Begin duplicates arguments that are not
// references, so a thread must receive the event by reference to wait on the same one.
BVSObject *BVSThreadEvent::Duplicate() { return new BVSThreadEvent(); }

const char *BVSThreadEvent::Assign(BVSContextServices *context, BVSObject *source) {
  BVSObject *value = FollowReferences(source);
  int64_t number = 0;
  if (value == nullptr || value->GetKind() != BVSKind::kInteger ||
      value->ToInteger(&number) != nullptr) {
    return "定義されていない ThreadEvent への代入です";
  }
  // Any nonzero integer sets the event, so assigning 5 leaves value_ at 1, not 5.
  if (number != 0) {
    Set();
  } else {
    Reset();
  }
  context->ReleaseTemporary(source);
  return nullptr;
}

const char *BVSThreadEvent::UnaryOperation(BVSContextServices *, uint32_t) {
  return "定義されていない ThreadEvent の単項演算子です";
}
const char *BVSThreadEvent::BinaryOperation(BVSContextServices *, uint32_t, BVSObject *) {
  return "定義されていない ThreadEvent の演算子です";
}
const char *BVSThreadEvent::Compare(BVSContextServices *, int32_t *, uint32_t, BVSObject *) {
  return "定義されていない ThreadEvent の比較です";
}

const char *BVSThreadEvent::ResolveMemberFunction(BVSContextServices *, int32_t *functionIndex,
                                                  const wchar_t *name) {
  const int32_t index = BVSRuntime::FindMember(BVSRuntime::MemberTable::kThreadEvent, name);
  if (index < 0) return "定義されていない ThreadEvent のメンバ関数への参照です";
  *functionIndex = index;
  return nullptr;
}

const char *BVSThreadEvent::InvokeMemberFunction(BVSContextServices *context,
                                                 int32_t functionIndex, ObjectList &arguments) {
  const uint32_t count = arguments.count;
  int32_t number = 0;
  switch (functionIndex) {
    case kCreate:
      if (count < 1 || count > 2) return BVSMessage::kArgumentCount;
      if (const char *message = OptionalInteger(arguments, 0, &number)) return message;
      PushInteger(context, Create(number != 0));
      return nullptr;
    case kDelete:
      if (count != 1) return BVSMessage::kArgumentCount;
      PushInteger(context, Delete());
      return nullptr;
    case kWait:
      if (count < 1 || count > 2) return BVSMessage::kArgumentCount;
      if (const char *message = OptionalInteger(arguments, -1, &number)) return message;
      PushInteger(context, Wait(number, context));
      return nullptr;
    case kSet:
      if (count < 1 || count > 2) return BVSMessage::kArgumentCount;
      // With no argument this sets the event; an explicit 0 resets it.
      if (const char *message = OptionalInteger(arguments, 1, &number)) return message;
      if (number != 0) {
        Set();
      } else {
        Reset();
      }
      PushInteger(context, 0);
      return nullptr;
    case kReset:
      if (count != 1) return BVSMessage::kArgumentCount;
      Reset();
      PushInteger(context, 0);
      return nullptr;
    case kValue:
      if (count != 1) return BVSMessage::kArgumentCount;
      PushInteger(context, GetValue());
      return nullptr;
    default: return "定義されていない ThreadEvent のメンバ関数を呼び出しています";
  }
}

const char *BVSThreadEvent::Serialize(BSLFileObject *file, BVSContextServices *) {
  const int32_t value = GetValue();
  return file->Write(&value, 4) == 4 ? nullptr : BVSRuntime::LegacyCodeMessage(1);
}

const char *BVSThreadEvent::Deserialize(BSLFileObject *file, BVSContextServices *) {
  // Create refuses while a handle exists, so the old event goes first.
  Delete();
  int32_t value = -1;
  // A short read may have changed some bytes of value, so it is put back to -1; the load then
  // succeeds with no event created.
  if (file->Read(&value, 4) != 4) value = -1;
  if (value >= 0) Create(value != 0);
  return nullptr;
}

const char *BVSThreadEvent::DumpObject(EStreamBuffer *out, uint32_t, BVSContextServices *) {
  const int32_t value = GetValue();
  if (value < 0) return nullptr;
  const char *text = value != 0 ? "true" : "false";
  out->Write(text, static_cast<uint32_t>(std::char_traits<char>::length(text)));
  return nullptr;
}
