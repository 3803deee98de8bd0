#include "lindrel/runtime/threads/bvs_thread.h"
#include "lindrel/runtime/threads/bvs_thread_event.h"

#include "base/bsl_sync_object.h"
#include "base/text_encoding.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "system/memory/script_limits.h"
#include "lindrel/runtime/setup/script_runtime.h"
#include "lindrel/runtime/stack/bvs_stack.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "system/platform/port_log.h"
#include "system/thread/s_critical_section.h"
#include "system/thread/s_sharable_mutex.h"
#include "system/thread/script_system_lock.h"
#include "system/thread/system_locks.h"

#include <mutex>
#include <unordered_set>
#include <vector>

BSL_IMPLEMENT_RUNTIME_CLASS(BVSThread, "BVSThread", BVSObject)

namespace {

using Ctx = BVSContextServices;
using ListLock = SSystem::SCriticalSection::ScopedLock;

thread_local BVSThread *t_currentThread = nullptr;

// Every Thread object, so that the game's stop reaches threads that no context lists any more.
std::mutex g_threadRegistryMutex;
std::unordered_set<BVSThread *> &ThreadRegistry() {
  static auto *registry = new std::unordered_set<BVSThread *>();
  return *registry;
}

// Objects dropped by their own bodies, running or ended, waiting to be freed (under
// g_threadRegistryMutex): whoever takes one out of the set frees it.
std::unordered_set<BVSThread *> &DroppedThreads() {
  static auto *dropped = new std::unordered_set<BVSThread *>();
  return *dropped;
}

void DestroyAndFree(BVSThread *thread) {
  thread->~BVSThread();
  BVSObject::operator delete(thread, sizeof(BVSThread));
}

// How long the destructor waits for a stopped thread before it says so in the log (it still
// waits: the thread runs the context this object owns). A stopped thread ends at its next
// instruction or wait, so this is reached only by a thread stuck in one native call.
constexpr uint32_t kThreadStopReportMs = 5000;

BSLSyncObject *Event(BVSContextServices *context, Ctx::ContextEvent which) {
  return context != nullptr ? context->GetEvent(which) : nullptr;
}

}  // namespace

BVSThread::BVSThread(BVSContextServices *creator) {
  FreeDroppedThreads();
  {
    std::lock_guard<std::mutex> lock(g_threadRegistryMutex);
    ThreadRegistry().insert(this);
  }
  if (creator != nullptr) AttachToContext(creator);
}

BVSThread::~BVSThread() {
  {
    std::lock_guard<std::mutex> lock(g_threadRegistryMutex);
    ThreadRegistry().erase(this);
  }
  if (IsRunning() && Terminate(static_cast<int32_t>(kThreadStopReportMs)) == kTimeOut) {
    kestrin::platform::sdl::LogMessage(3, "LegacyLindrel", "A script thread did not stop within %u ms; waiting for it",
                                       kThreadStopReportMs);
    Terminate(-1);
  }
  if (ownerContext_ != nullptr) {
    ListLock lock(BVSRuntime::ThreadListMutex());
    UnlinkFromOwner();
    ownerContext_ = nullptr;
    liveThreads_.fetch_sub(1);
  }
  // The host thread must be gone before the context it runs.
  host_.JoinHost();
  handlerReference_.SetReference(nullptr, context_.get());
}

BVSThread *BVSThread::Current() { return t_currentThread; }

void BVSThread::operator delete(BVSThread *thread, std::destroying_delete_t) {
  if (thread == nullptr) return;
  if (thread == t_currentThread) {
    thread->droppedByBody_.store(true);
    std::lock_guard<std::mutex> lock(g_threadRegistryMutex);
    DroppedThreads().insert(thread);
    return;
  }
  DestroyAndFree(thread);
  FreeDroppedThreads();
}

void BVSThread::FreeDroppedThreads() {
  std::vector<BVSThread *> ended;
  {
    std::lock_guard<std::mutex> lock(g_threadRegistryMutex);
    std::unordered_set<BVSThread *> &dropped = DroppedThreads();
    for (auto at = dropped.begin(); at != dropped.end();) {
      if ((*at)->IsRunning()) {
        ++at;
      } else {
        ended.push_back(*at);
        at = dropped.erase(at);
      }
    }
  }
  // Each waits for its host thread's last steps (the done event, the join) in its end.
  for (BVSThread *thread : ended) DestroyAndFree(thread);
}

void BVSThread::StopAllThreads() {
  // Calls the engine's threads make into the game's image stop with it.
  SSystem::RequestScriptStop();
  std::lock_guard<std::mutex> lock(g_threadRegistryMutex);
  for (BVSThread *thread : ThreadRegistry()) thread->RequestStop();
}

void BVSThread::RequestStop() {
  std::lock_guard<std::recursive_mutex> lock(threadMutex_);
  if (!context_ || !host_.HasDoneEvent()) return;
  stopRequested_ = true;
  context_->SetBaseExecutionState(Ctx::kFinished);
  BSLSetEvent(Event(context_.get(), Ctx::ContextEvent::kWaitAbort));
}

void BVSThread::ForgetContext(BVSContextServices *context) {
  if (context == nullptr) return;
  std::vector<BVSThread *> dropped;
  {
    ListLock lock(BVSRuntime::ThreadListMutex());
    BVSThread **head = context->ThreadListHead();
    for (BVSThread *thread = *head; thread != nullptr;) {
      BVSThread *next = thread->next_;
      if (thread->droppedByBody_.load()) dropped.push_back(thread);
      thread->previous_ = thread->next_ = nullptr;
      thread->ownerContext_ = nullptr;
      liveThreads_.fetch_sub(1);
      thread = next;
    }
    *head = nullptr;
  }
  // A thread whose body dropped its object has no holder to end it with the context's
  // values: it ends here, before the image it runs goes with the context.
  std::vector<BVSThread *> ending;
  {
    std::lock_guard<std::mutex> lock(g_threadRegistryMutex);
    for (BVSThread *thread : dropped) {
      if (DroppedThreads().erase(thread) != 0) ending.push_back(thread);
    }
  }
  for (BVSThread *thread : ending) DestroyAndFree(thread);
  FreeDroppedThreads();
}

std::vector<BVSThread *> BVSThread::ThreadsUnder(BVSContextServices *context) {
  std::vector<BVSThread *> threads;
  std::unordered_set<BVSThread *> seen;
  std::vector<BVSContextServices *> contexts;
  if (context != nullptr) contexts.push_back(context);
  while (!contexts.empty()) {
    BVSContextServices *owner = contexts.back();
    contexts.pop_back();
    for (BVSThread *thread = *owner->ThreadListHead(); thread != nullptr; thread = thread->next_) {
      if (!seen.insert(thread).second) continue;
      threads.push_back(thread);
      if (thread->context_) contexts.push_back(thread->context_.get());
    }
  }
  return threads;
}

void BVSThread::UnlinkFromOwner() {
  if (ownerContext_ == nullptr) return;
  BVSThread **head = ownerContext_->ThreadListHead();
  if (previous_ != nullptr) {
    previous_->next_ = next_;
  } else if (*head == this) {
    *head = next_;
  }
  if (next_ != nullptr) next_->previous_ = previous_;
  previous_ = next_ = nullptr;
}

BVSRuntime::LegacyResult BVSThread::AttachToContext(BVSContextServices *context) {
  if (context == nullptr) return BVSRuntime::LegacyResult::Code(kFailed);
  if (ownerContext_ == nullptr) liveThreads_.fetch_add(1);
  {
    ListLock lock(BVSRuntime::ThreadListMutex());
    UnlinkFromOwner();
    ownerContext_ = context;
    BVSThread **head = context->ThreadListHead();
    next_ = *head;
    if (next_ != nullptr) next_->previous_ = this;
    *head = this;
  }
  if (!context_) context_.reset(context->CreateThreadContext(&hooks_));
  if (!context_) return BVSRuntime::LegacyResult::Code(kFailed);
  return context_->InitializeContext(context->GetImage());
}

BVSRuntime::LegacyResult BVSThread::Begin(uint32_t entry, const ObjectList &arguments) {
  using BVSRuntime::LegacyResult;
  if (host_.HasDoneEvent()) {
    if (IsRunning()) return LegacyResult::Code(kFailed);
    if (!host_.OnHostThread()) host_.JoinHost();
  }
  if (!context_ || context_->GetImage() == nullptr) return LegacyResult::Code(kFailed);
  const LegacyResult bound = context_->InitializeContext(context_->GetImage());
  if (!bound.IsSuccess()) return bound;
  {
    std::lock_guard<std::recursive_mutex> lock(threadMutex_);
    // After the game's stop no thread begins (checked under the lock the stop takes for
    // each thread, so a stop never misses a thread that begins at the same time).
    if (SSystem::IsScriptStopRequested()) return LegacyResult::Code(kFailed);
    stopRequested_ = false;
    suspendCount_.exchange(0);
    BSLResetEvent(Event(context_.get(), Ctx::ContextEvent::kWaitAbort));
    BSLResetEvent(Event(context_.get(), Ctx::ContextEvent::kIdle));
  }
  context_->SetInstructionPosition(entry);
  context_->GetStack()->Clear();
  BVSArray *argumentArray = context_->GetArgumentArray();
  argumentArray->DeleteElements();
  for (uint32_t i = 0; i < arguments.count; ++i) {
    BVSObject *argument = arguments.items[i];
    BVSObject *copy = nullptr;
    if (argument != nullptr && argument->GetKind() == BVSKind::kReference) {
      auto *source = static_cast<BVSReference *>(argument);
      auto *reference = new BVSReference();
      reference->SetReference(source->GetTarget(), context_.get(), source->GetMemberOffset(),
                              source->GetMemberCount(), source->GetFunctionOffset());
      copy = reference;
    } else if (argument != nullptr) {
      copy = argument->Duplicate();
    }
    if (argumentArray->Elements().Add(copy) < 0) {
      delete copy;
      return LegacyResult::Code(kFailed);
    }
  }
  if (host_.HasDoneEvent()) return LegacyResult::Code(kFailed);
  if (!StartHostWithinLimit()) return LegacyResult::Code(kFailed);
  return {};
}

bool BVSThread::StartHostWithinLimit() {
  const uint32_t maxLive = SSystem::MaxScriptThreads();
  if (host_.StartHost(maxLive)) return true;
  if (LegacyThreadHost::LiveHostCount() >= maxLive) {
    SSystem::NoteScriptLimitReached(SSystem::ScriptLimit::kThreads, SSystem::ScriptLanguage::kLindrel);
  }
  return false;
}

int32_t BVSThread::AdjustedState(int32_t requested) const {
  if (requested != Ctx::kRunning && requested != Ctx::kSuspended) return requested;
  if (stopRequested_ || SSystem::IsScriptStopRequested()) return Ctx::kFinished;
  return suspendCount_.load() > 0 ? Ctx::kSuspended : requested;
}

BVSRuntime::LegacyResult BVSThread::Hooks::ExecuteInstruction(BVSContextServices *context) {
  thread_->position_.store(context->GetInstructionPosition(), std::memory_order_relaxed);
  std::unique_lock<std::recursive_mutex> lock(thread_->threadMutex_);
  int32_t state;
  if (thread_->stopRequested_ || SSystem::IsScriptStopRequested()) {
    state = Ctx::kFinished;
  } else if (thread_->suspendCount_.load() == 0) {
    lock.unlock();
    return context->ExecuteBaseInstruction();
  } else {
    state = Ctx::kSuspended;
  }
  context->SetBaseExecutionState(state);
  return {};
}

void BVSThread::Hooks::WhileParked(BVSContextServices *) {
  if (SSystem::SystemLock == nullptr) return;
  if (thread_->saveWaiting_.load()) {
    if (thread_->setAside_ == 0) thread_->setAside_ = SSystem::UnlockAllSystem();
  } else {
    // The save is over but the thread stays paused (its script paused it): its levels back.
    thread_->TakeBackSetAsideLocks();
  }
}

void BVSThread::Hooks::AfterParked(BVSContextServices *) { thread_->TakeBackSetAsideLocks(); }

void BVSThread::TakeBackSetAsideLocks() {
  if (setAside_ <= 0) return;
  // Waits for the save to have let the lock go; the levels are the script's again.
  SSystem::SystemLock->LockRestore(setAside_);
  setAside_ = 0;
}

int32_t BVSThread::Hooks::SetExecutionState(BVSContextServices *context, int32_t state) {
  std::lock_guard<std::recursive_mutex> lock(thread_->threadMutex_);
  return context->SetBaseExecutionState(thread_->AdjustedState(state));
}

int32_t BVSThread::Terminate(int32_t timeoutMs) {
  if (!host_.HasDoneEvent()) return kDone;
  {
    std::lock_guard<std::recursive_mutex> lock(threadMutex_);
    stopRequested_ = true;
    context_->SetBaseExecutionState(Ctx::kFinished);
    BSLSetEvent(Event(context_.get(), Ctx::ContextEvent::kWaitAbort));
  }
  if (host_.OnHostThread()) return kOwnThread;
  BSLSyncObject *done = host_.GetDoneEvent();
  const uint32_t timeout = timeoutMs < 0 ? kBSLWaitInfinite : static_cast<uint32_t>(timeoutMs);
  if (BSLWaitForMultipleObjects(1, &done, false, timeout) != 0) return kTimeOut;
  host_.JoinHost();
  return kDone;
}

int32_t BVSThread::Suspend(int32_t timeoutMs) {
  if (!context_) return kFailed;
  if (const int32_t begun = BeginSuspend(); begun != kWaitForRest) return begun;
  BSLSyncObject *idle = Event(context_.get(), Ctx::ContextEvent::kIdle);
  const uint32_t timeout = timeoutMs < 0 ? kBSLWaitInfinite : static_cast<uint32_t>(timeoutMs);
  if (idle == nullptr || BSLWaitForMultipleObjects(1, &idle, false, timeout) != 0) {
    return kTimeOut;
  }
  context_->ResetWaitEvent();
  return kDone;
}

int32_t BVSThread::BeginSuspend() {
  {
    std::lock_guard<std::recursive_mutex> lock(threadMutex_);
    if (suspendCount_.fetch_add(1) != 0) return kDone;
    context_->SetBaseExecutionState(stopRequested_ ? Ctx::kFinished : Ctx::kSuspended);
  }
  if (host_.OnHostThread()) return kOwnThread;
  BSLSetEvent(Event(context_.get(), Ctx::ContextEvent::kWaitAbort));
  return kWaitForRest;
}

bool BVSThread::BeginSuspendForSave() {
  if (!context_ || !IsRunning()) return false;
  // Told before the pause: a thread already paused by its script sets its levels aside too.
  saveWaiting_ = true;
  return BeginSuspend() == kWaitForRest;
}

bool BVSThread::IsAtRestForSave() {
  BSLSyncObject *idle = Event(context_.get(), Ctx::ContextEvent::kIdle);
  if (idle == nullptr) return true;  // as Suspend: nothing to wait on
  if (BSLWaitForMultipleObjects(1, &idle, false, 0) != 0) return !IsRunning();
  context_->ResetWaitEvent();
  return true;
}

int32_t BVSThread::Resume() {
  if (!context_) return kDone;
  std::lock_guard<std::recursive_mutex> lock(threadMutex_);
  int32_t count = suspendCount_.load();
  do {
    if (count == 0) return kDone;
  } while (!suspendCount_.compare_exchange_weak(count, count - 1));
  if (count - 1 != 0) return kDone;
  context_->ResetWaitEvent();
  const int32_t state = stopRequested_ ? Ctx::kFinished
                        : suspendCount_.load() > 0 ? Ctx::kSuspended
                                                   : Ctx::kRunning;
  context_->SetBaseExecutionState(state);
  return host_.OnHostThread() ? kOwnThread : kDone;
}

void BVSThread::SuspendForSave(BVSContextServices *) {
  if (IsRunning()) Suspend(-1);
}

void BVSThread::ResumeAfterSave(BVSContextServices *) {
  saveWaiting_ = false;
  if (IsRunning()) Resume();
}

void BVSThread::SuspendForLoad(BVSContextServices *) {
  if (IsRunning()) Suspend(-1);
}

int32_t BVSThread::Run() {
  t_currentThread = this;
  // A window lock the thread's script still holds at its end goes back here, on its thread.
  SSystem::ScriptSystemLockScope locks;
  const BVSRuntime::LegacyResult result = context_->Execute(Ctx::kRunning);
  if (!result.IsSuccess()) ReportFailure(result);
  suspendCount_.exchange(0);
  context_->ReleaseContext();
  // An ended thread reads as finished, whatever state its run loop set back.
  context_->SetBaseExecutionState(Ctx::kFinished);
  // Last of what touches the context: a waiter woken here finds the body's work all done.
  BVSThreadMutex::ReleaseHeldBy(this);
  t_currentThread = nullptr;
  return 0;
}

EWideString BVSThread::GetHandlerName() {
  std::lock_guard<std::recursive_mutex> lock(threadMutex_);
  return handlerName_;
}

// The thread's script failed: its handler (the procedure object's next member function, or
// the named function) gets the message, and the log gets it in any case.
void BVSThread::ReportFailure(const BVSRuntime::LegacyResult &result) {
  const char *message = BVSRuntime::GetLegacyErrorMessage(result);
  EWideString wideMessage;
  DecodeEncodedText(message, static_cast<uint32_t>(std::char_traits<char>::length(message)),
                    kEncodingUTF8, wideMessage);
  BVSContextServices *context = context_.get();
  ObjectList arguments;
  bool called = false;
  if (BVSObject *target = handlerReference_.GetTarget()) {
    MemberFunctionHandle handle{};
    if (target->GetMemberFunctionAt(context, &handle,
                                    handlerReference_.GetFunctionOffset() + 1) == nullptr &&
        handle.kind == 1) {
      auto *object = new BVSReference();
      object->SetReference(handle.Object(), context, handle.memberOffset, handle.memberCount,
                           handle.functionOffset);
      arguments.Add(object);
      arguments.Add(new BVSString(wideMessage.GetText()));
      context->CallFunction(static_cast<uint32_t>(handle.functionIndex), arguments);
      called = true;
    }
  }
  uint32_t entry = 0;
  const EWideString name = GetHandlerName();
  if (!called && name.GetLength() != 0 && context->GetImage() != nullptr &&
      context->FindFunctionEntry(name.GetText(), &entry)) {
    arguments.Add(new BVSString(wideMessage.GetText()));
    context->CallFunction(entry, arguments);
  }
  arguments.DeleteAll();
  kestrin::platform::sdl::LogMessage(1, "LegacyLindrel", "%s",
                                     (std::string("スレッドで例外が発生しました；\n") + message +
                                      "\n\n")
                                         .c_str());
}
