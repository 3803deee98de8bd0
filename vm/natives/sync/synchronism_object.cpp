/*
 * Lets machine threads wait on events, semaphores and mutexes through one shared loop, CommonWait.
 * An object is available while value_ is above 0, and wake_ mirrors that state; both change under
 * lock_, so a new state change must update them together. A successful wait calls OnAcquired while
 * the lock is still held, and there each class decides what is used up: nothing, one count or the
 * whole mutex. Saving writes the value followed by the class's own fields, and loading reads them
 * in the same order.
 */
#include "vm/natives/sync/synchronism_object.h"

#include <SDL3/SDL_timer.h>

#include <algorithm>

#include "vm/machine/standard_vm.h"
#include "vm/natives/family_support.h"
#include "vm/objects/stream_io.h"
#include "vm/processor/context_shell.h"
#include "vm/threads/thread_object.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BVSMovena2::SynchronismObject, "BVSMovena2::SynchronismObject",
                            BVSMovena2::Object)
BSL_IMPLEMENT_RUNTIME_CLASS(BVSMovena2::SignalEventObject, "BVSMovena2::SignalEventObject",
                            BVSMovena2::SynchronismObject)
BSL_IMPLEMENT_RUNTIME_CLASS(BVSMovena2::SemaphoreObject, "BVSMovena2::SemaphoreObject",
                            BVSMovena2::SynchronismObject)
BSL_IMPLEMENT_RUNTIME_CLASS(BVSMovena2::MutexObject, "BVSMovena2::MutexObject",
                            BVSMovena2::SynchronismObject)

namespace BVSMovena2 {

using ValueLock = SSystem::SCriticalSection::ScopedLock;

int64_t SynchronismObject::Value() {
  ValueLock hold(&lock_);
  return value_;
}

uint32_t SynchronismObject::CallerIdentity(ProcessorContext *context) {
  if (context == nullptr) return 0;
  ThreadObject *thread = BVSMovena2Processor::ShellOf(context)->GetThreadObject();
  // Callers without a thread object all share identity 0, so a mutex cannot tell them apart.
  return thread != nullptr ? thread->GetSelector() : 0;
}

int32_t SynchronismObject::Wait(ProcessorContext *context, int64_t timeoutMs) {
  return CommonWait(context, timeoutMs);
}

int32_t SynchronismObject::CommonWait(ProcessorContext *context, int64_t timeoutMs) {
  // Tested before the value, so a stopped context takes nothing even when the object is free.
  if (!IsContextRunning(context)) return kStopped;
  StandardVM *machine = MachineOf(context);
  const uint64_t start = SDL_GetTicks();
  for (;;) {
    {
      ValueLock hold(&lock_);
      if (value_ > 0) {
        OnAcquired(context);
        return kAcquired;
      }
      // Cleared under the same lock that guards the test. Done after unlocking, it could erase a
      // signal that had just arrived.
      ClearWake();
    }
    int64_t slice = 10;
    if (timeoutMs != -1) {
      const auto elapsed = static_cast<int64_t>(SDL_GetTicks() - start);
      const int64_t rest = timeoutMs - elapsed;
      // A timeout of 0 still gets the one test above. With 25 the slices are about 10, 10 and 5.
      // Negative values other than -1 end here at once.
      if (rest <= 0) return kTimedOut;
      slice = std::min<int64_t>(rest, 10);
    }
    if (machine == nullptr) return kStopped;
    // Waking up proves nothing, as another waiter may have been faster, so any other result leads
    // back to the value test.
    if (machine->WaitForThread(context, &wake_, slice) == kStopped) return kStopped;
    // A stop that lands with the wake-up still ends the wait: a stopping thread must not
    // take a count or a mutex it will never give back.
    if (!IsContextRunning(context)) return kStopped;
  }
}

int32_t SynchronismObject::SaveObject(SSystem::SFileInterface *stream, VirtualMachine *, ProcessorContext *) {
  ValueLock hold(&lock_);
  return WriteU64(stream, static_cast<uint64_t>(value_)) && SaveFields(stream) ? 0 : 1;
}

int32_t SynchronismObject::LoadObject(SSystem::SFileInterface *stream, VirtualMachine *, ProcessorContext *) {
  ValueLock hold(&lock_);
  uint64_t value = 0;
  if (!ReadU64(stream, value)) return 1;
  value_ = static_cast<int64_t>(value);
  // The wake event is not saved; it is rebuilt from the loaded value.
  if (value_ > 0) {
    SetWake();
  } else {
    ClearWake();
  }
  return LoadFields(stream) ? 0 : 1;
}

SignalEventObject::SignalEventObject(bool signalled) {
  value_ = signalled ? 1 : 0;
  if (signalled) SetWake();
}

const wchar_t *SignalEventObject::GetTypeName() const { return L"SSystem::SignalEvent"; }

void SignalEventObject::SetSignal() {
  ValueLock hold(&lock_);
  // Waiting does not use the signal up: value_ stays 1 and waiters keep passing until ResetSignal.
  value_ = 1;
  SetWake();
}

void SignalEventObject::ResetSignal() {
  ValueLock hold(&lock_);
  value_ = 0;
  ClearWake();
}

SemaphoreObject::SemaphoreObject(int64_t count, int64_t maximum) : maximum_(maximum) {
  value_ = std::min(count, maximum);
  if (value_ > 0) SetWake();
}

const wchar_t *SemaphoreObject::GetTypeName() const { return L"SSystem::Semaphore"; }

void SemaphoreObject::OnAcquired(ProcessorContext *) {
  if (value_ > 0) --value_;
  // While counts remain, the event stays set for the next waiter: going from 2 to 1 keeps it, from
  // 1 to 0 clears it.
  if (value_ <= 0) ClearWake();
}

void SemaphoreObject::Release() {
  ValueLock hold(&lock_);
  if (value_ < maximum_) {
    ++value_;
    SetWake();
  }
}

bool SemaphoreObject::SaveFields(SSystem::SFileInterface *stream) {
  return WriteU64(stream, static_cast<uint64_t>(maximum_));
}

bool SemaphoreObject::LoadFields(SSystem::SFileInterface *stream) {
  uint64_t maximum = 0;
  if (!ReadU64(stream, maximum)) return false;
  maximum_ = static_cast<int64_t>(maximum);
  return true;
}

MutexObject::MutexObject() {
  value_ = 1;
  SetWake();
}

const wchar_t *MutexObject::GetTypeName() const { return L"SSystem::Mutex"; }

int32_t MutexObject::Wait(ProcessorContext *context, int64_t timeoutMs) {
  {
    ValueLock hold(&lock_);
    const uint32_t caller = CallerIdentity(context);
    // The recursion test is needed besides the owner, because owner 0 can mean a free mutex as
    // well as a caller without a thread object.
    if (recursion_ != 0 && owner_ == caller) {
      ++recursion_;
      return kAcquired;
    }
  }
  return CommonWait(context, timeoutMs);
}

void MutexObject::OnAcquired(ProcessorContext *context) {
  owner_ = CallerIdentity(context);
  recursion_ = 1;
  value_ = 0;
  ClearWake();
}

void MutexObject::Release(ProcessorContext *context) {
  ValueLock hold(&lock_);
  if (CallerIdentity(context) != owner_) return;
  // Two waits by the owner need two releases: 2 to 1 returns here, 1 to 0 goes on to free the
  // mutex. The zero test keeps the unsigned count from wrapping.
  if (recursion_ != 0 && --recursion_ != 0) return;
  owner_ = 0;
  value_ = 1;
  SetWake();
}

bool MutexObject::SaveFields(SSystem::SFileInterface *stream) {
  return WriteU32(stream, owner_) && WriteU32(stream, recursion_);
}

bool MutexObject::LoadFields(SSystem::SFileInterface *stream) {
  return ReadU32(stream, owner_) && ReadU32(stream, recursion_);
}

}  // namespace BVSMovena2
