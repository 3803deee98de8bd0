// Calls from native code into machine code: the main thread, the call thread (under the
// system lock), pooled threads, virtual calls through a machine object's function table, and
// the wait for a context's end.
#include <cstring>

#include "vm/core/runtime.h"
#include "vm/machine/standard_vm.h"
#include "vm/processor/context_shell.h"
#include "vm/threads/thread_object.h"
#include "system/platform/sleep.h"
#include "system/platform/trace.h"
#include "system/thread/s_synchronism.h"
#include "system/thread/script_system_lock.h"
#include "system/thread/system_locks.h"
#include <SDL3/SDL_timer.h>

namespace BVSMovena2 {
namespace {

namespace Status = BVSMovena2Processor::Status;
using BVSMovena2Processor::kRunning;

}  // namespace

ThreadObject *StandardVM::GetMainThread() {
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  if (mainThread_ == nullptr) mainThread_ = NewAttachedThread();
  return mainThread_;
}

ThreadObject *StandardVM::LockCallThread() {
  if (SSystem::SystemLock != nullptr) SSystem::SystemLock->Wait(-1);
  if (callThread_ == nullptr) callThread_ = NewAttachedThread();
  return callThread_;
}

void StandardVM::UnlockCallThread(ThreadObject *) {
  if (SSystem::SystemLock != nullptr) SSystem::SystemLock->Unlock();
}

ThreadObject *StandardVM::TakePooledThread() {
  {
    SSystem::SCriticalSection::ScopedLock hold(SSystem::ReferenceLock);
    if (!pool_.empty()) {
      ThreadObject *thread = pool_.back();
      pool_.pop_back();
      if (thread != nullptr) return thread;
    }
  }
  return NewAttachedThread();
}

void StandardVM::ReturnPooledThread(ThreadObject *thread) {
  SSystem::SCriticalSection::ScopedLock hold(SSystem::ReferenceLock);
  pool_.push_back(thread);
}

uint64_t StandardVM::CallOn(ThreadObject *thread, uint64_t address, const uint64_t *arguments,
                            uint32_t count) {
  if (thread == nullptr) return 0;
  // The engine's call into the machine's code (a handler, a listener): a system lock the code
  // still holds as it returns goes back here, on the engine's thread, as a script thread's
  // run and the other languages' engine calls give theirs back.
  SSystem::ScriptSystemLockScope locks;
  const wchar_t *failure = thread->CallFunction(address, arguments, count);
  if (failure == nullptr) return thread->registers[BVSMovena2Processor::Register::kAcc];
  // The thread reports what failed while the code ran; only a failed push is still unreported.
  if (!thread->WasFailureReported()) ReportUnhandledException(thread, failure);
  return 0;
}

uint64_t StandardVM::CallFunction(uint64_t address, const uint64_t *arguments, uint32_t count) {
  ThreadObject *thread = LockCallThread();
  const uint64_t result = CallOn(thread, address, arguments, count);
  UnlockCallThread(thread);
  return result;
}

uint64_t StandardVM::CallFunctionOnPooledThread(uint64_t address, const uint64_t *arguments,
                                                uint32_t count) {
  ThreadObject *thread = TakePooledThread();
  const uint64_t result = CallOn(thread, address, arguments, count);
  if (thread != nullptr) ReturnPooledThread(thread);
  return result;
}

bool StandardVM::ReadVirtualEntry(uint64_t object, int32_t number, uint64_t &function) {
  uint64_t table = 0;
  if (!ReadMemory(object, &table, 8)) {
    SSystem::Trace("invalid object %08X:%08X to call virtual #%d\n", SelectorOf(object),
                   OffsetOf(object), number);
    return false;
  }
  if (!ReadMemory(table + static_cast<uint64_t>(static_cast<int64_t>(number)) * 8, &function, 8)) {
    SSystem::Trace("invalid index %08X:%08X to call virtual #%d\n", SelectorOf(object),
                   OffsetOf(object), number);
    return false;
  }
  return true;
}

uint64_t StandardVM::CallVirtualFunction(uint64_t object, int32_t number, const uint64_t *arguments,
                                         uint32_t count) {
  uint64_t function = 0;
  return ReadVirtualEntry(object, number, function) ? CallFunction(function, arguments, count) : 0;
}

uint64_t StandardVM::CallVirtualFunctionOnPooledThread(uint64_t object, int32_t number,
                                                       const uint64_t *arguments, uint32_t count) {
  uint64_t function = 0;
  return ReadVirtualEntry(object, number, function)
             ? CallFunctionOnPooledThread(function, arguments, count)
             : 0;
}

int32_t StandardVM::WaitForThread(ProcessorContext *context, SSystem::SSynchronism *waiter,
                                  int64_t timeoutMs) {
  if (context == nullptr || context->runState.load() != kRunning) return 2;
  const uint64_t start = SDL_GetTicks();
  // Only -1 waits without limit; any other negative time-out has passed at the first look.
  const bool limited = timeoutMs != -1;
  while (context->runState.load() == kRunning) {
    int64_t step = 10;
    if (limited) {
      // Short looks at first, growing with the time already waited, up to 10 ms.
      const int64_t elapsed = static_cast<int64_t>(SDL_GetTicks() - start);
      step = elapsed < 1 ? 1 : elapsed > 10 ? 10 : elapsed;
    }
    if (waiter != nullptr) {
      if (waiter->Wait(step) == 0) return 0;
    } else {
      SDL_Delay(static_cast<Uint32>(step));
    }
    if (limited && static_cast<int64_t>(SDL_GetTicks() - start) >= timeoutMs) {
      return 4;
    }
  }
  return 2;
}

uint32_t StandardVM::OnBreak(ProcessorContext *context, uint32_t current) {
  if (context != nullptr) BVSMovena2Processor::ShellOf(context)->ClearStatusBits(Status::kBreak);
  return current & ~Status::kBreak;
}

}  // namespace BVSMovena2
