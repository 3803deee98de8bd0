// The ThreadMutex: a count and an owner kept under the thread-list mutex, and an event that
// is signalled while the mutex may be free. The game's main thread has no thread object, so
// it holds a mutex with an empty owner; what it holds it may take again, and what it does not
// hold (a free mutex) it takes through the event like any script thread, so that a script
// thread is kept out while the main thread holds it.
#include <chrono>
#include <unordered_set>
#include <string>

#include "base/bsl_file_object.h"
#include "base/bsl_sync_object.h"
#include "base/e_stream_buffer.h"
#include "lindrel/runtime/objects/context_services.h"
#include "lindrel/runtime/setup/script_runtime.h"
#include "lindrel/runtime/threads/bvs_thread.h"
#include "lindrel/runtime/threads/bvs_thread_event.h"
#include "system/thread/s_critical_section.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BVSThreadMutex, "BVSThreadMutex", BVSThreadEvent)

namespace {

using ListLock = SSystem::SCriticalSection::ScopedLock;

BVSObject *Me() { return BVSThread::Current(); }

// Every mutex, so that a thread's end finds those it holds (under the thread-list mutex).
std::unordered_set<BVSThreadMutex *> &Mutexes() {
  static auto *mutexes = new std::unordered_set<BVSThreadMutex *>();
  return *mutexes;
}

}  // namespace

BVSThreadMutex::BVSThreadMutex() {
  ListLock lock(BVSRuntime::ThreadListMutex());
  Mutexes().insert(this);
}

BVSThreadMutex::~BVSThreadMutex() {
  ListLock lock(BVSRuntime::ThreadListMutex());
  Mutexes().erase(this);
  ownerReference_.SetReference(nullptr, nullptr);
}

void BVSThreadMutex::ReleaseHeldBy(BVSObject *thread) {
  if (thread == nullptr) return;
  ListLock lock(BVSRuntime::ThreadListMutex());
  for (BVSThreadMutex *mutex : Mutexes()) {
    if (mutex->value_.load() <= 0 || mutex->GetOwner() != thread) continue;
    mutex->value_.store(0);
    mutex->ownerReference_.SetReference(nullptr, nullptr);
    BSLSetEvent(mutex->handle_.load());
  }
}

int32_t BVSThreadMutex::Create(bool owned) {
  ListLock lock(BVSRuntime::ThreadListMutex());
  if (handle_.load() != nullptr || !MakeHandle(!owned)) return kFailed;
  value_.store(owned ? 1 : 0);
  ownerReference_.SetReference(owned ? Me() : nullptr, nullptr);
  return 0;
}

int32_t BVSThreadMutex::Delete() {
  ListLock lock(BVSRuntime::ThreadListMutex());
  FreeHandle();
  ownerReference_.SetReference(nullptr, nullptr);
  return 0;
}

void BVSThreadMutex::Set() {}

void BVSThreadMutex::Reset() {
  ListLock lock(BVSRuntime::ThreadListMutex());
  if (value_.load() <= 0 || GetOwner() != Me()) return;
  if (value_.fetch_sub(1) - 1 == 0) {
    ownerReference_.SetReference(nullptr, nullptr);
    BSLSetEvent(handle_.load());
  }
}

void BVSThreadMutex::TakeLocked() {
  BSLResetEvent(handle_.load());
  value_.store(1);
  ownerReference_.SetReference(Me(), nullptr);
}

int32_t BVSThreadMutex::Wait(int32_t timeoutMs, BVSContextServices *context) {
  {
    // Again by its holder. A free mutex (count 0) also has no owner; it is never taken here.
    ListLock lock(BVSRuntime::ThreadListMutex());
    if (value_.load() > 0 && GetOwner() == Me()) {
      value_.fetch_add(1);
      return 0;
    }
  }
  if (context == nullptr || handle_.load() == nullptr) return kFailed;
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    int32_t remaining = -1;
    if (timeoutMs >= 0) {
      const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - start)
                             .count();
      remaining = spent >= timeoutMs ? 0 : static_cast<int32_t>(timeoutMs - spent);
    }
    const int32_t result =
        context->WaitForObject(handle_.load(), remaining, BVSContextServices::kWaitAbortable);
    if (result == kAborted || result == kFailed) return result;
    if (result == kTimeOut) return kTimeOut;  // the wait used up what was left
    if (result == kSignalled) {
      ListLock lock(BVSRuntime::ThreadListMutex());
      if (value_.load() == 0 && handle_.load() != nullptr) {
        TakeLocked();
        return 0;
      }
    }
    if (timeoutMs >= 0 && remaining == 0) return kTimeOut;
  }
}

const wchar_t *BVSThreadMutex::GetTypeName() const { return L"ThreadMutex"; }

BVSObject *BVSThreadMutex::IsTypeOf(const wchar_t *name) {
  if (name == nullptr) return nullptr;
  const std::wstring text(name);
  return text == L"ThreadMutex" || text == L"ThreadEvent" ? this : nullptr;
}

BVSObject *BVSThreadMutex::Duplicate() { return new BVSThreadMutex(); }

const char *BVSThreadMutex::Assign(BVSContextServices *, BVSObject *) {
  return "定義されていない ThreadMutex への代入です";
}

void BVSThreadMutex::LinkChildren() {
  ownerReference_.SetParent(this, -1);
  ownerReference_.LinkChildren();
}

void BVSThreadMutex::NotifyReferences(BVSContextServices *context) {
  ownerReference_.NotifyReferences(context);
}

const char *BVSThreadMutex::ResolveLoadedReferences(BVSContextServices *context) {
  return ownerReference_.ResolveLoadedReferences(context);
}

const char *BVSThreadMutex::Serialize(BSLFileObject *file, BVSContextServices *context) {
  const int32_t value = GetValue();
  if (file->Write(&value, 4) != 4) return BVSRuntime::LegacyCodeMessage(1);
  return ownerReference_.Serialize(file, context);
}

const char *BVSThreadMutex::Deserialize(BSLFileObject *file, BVSContextServices *context) {
  Delete();
  int32_t count = -1;
  if (file->Read(&count, 4) != 4) count = -1;
  if (ownerReference_.Deserialize(file, context) != nullptr) {
    return BVSRuntime::LegacyCodeMessage(1);
  }
  if (count >= 0) {
    ListLock lock(BVSRuntime::ThreadListMutex());
    if (MakeHandle(count == 0)) value_.store(count);
  }
  return nullptr;
}

const char *BVSThreadMutex::DumpObject(EStreamBuffer *out, uint32_t, BVSContextServices *) {
  const int32_t value = GetValue();
  if (value < 0) return nullptr;
  const std::string text = std::to_string(value);
  out->Write(text.data(), static_cast<uint32_t>(text.size()));
  return nullptr;
}
