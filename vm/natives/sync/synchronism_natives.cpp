// The "SSystem_SignalEvent_", "SSystem_Semaphore_", "SSystem_Mutex_" and
// "SSystem_Synchronism_" natives.
#include "vm/natives/family_natives.h"
#include "vm/natives/family_support.h"
#include "vm/natives/sync/synchronism_object.h"

namespace BVSMovena2 {

// These three give the default state: an event that is not signalled, a semaphore with count 1 and
// maximum 1, and a free mutex. Unlike the Create natives, they return the object without
// registering it.
Object *NewSignalEventObject(ProcessorContext *, uint32_t) { return new SignalEventObject; }
Object *NewSemaphoreObject(ProcessorContext *, uint32_t) { return new SemaphoreObject; }
Object *NewMutexObject(ProcessorContext *, uint32_t) { return new MutexObject; }

const wchar_t *SignalEventNative_Create(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  // Any non-zero argument creates the event already signalled.
  ResultRegister(c) = RegisterNewObject(c, new SignalEventObject(args[0] != 0), 0);
  return nullptr;
}

const wchar_t *SemaphoreNative_Create(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  // The constructor caps the count at the maximum, so a request for 5 with a maximum of 3 starts
  // at 3.
  auto *semaphore = new SemaphoreObject(static_cast<int64_t>(args[0]), static_cast<int64_t>(args[1]));
  ResultRegister(c) = RegisterNewObject(c, semaphore, 0);
  return nullptr;
}

const wchar_t *MutexNative_Create(ProcessorContext *c, uint64_t *) {
  ResultRegister(c) = RegisterNewObject(c, new MutexObject, 0);
  return nullptr;
}

const wchar_t *SynchronismNative_Value(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  // Looked up by the base class, so events, semaphores and mutexes all work here and in Wait.
  auto *object = LookUpObject<SynchronismObject>(c, args[0]);
  if (object == nullptr) return L"invalid this pointer at Synchronism::Value";
  ResultRegister(c) = static_cast<uint64_t>(object->Value());
  return nullptr;
}

const wchar_t *SynchronismNative_Wait(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  auto *object = LookUpObject<SynchronismObject>(c, args[0]);
  if (object == nullptr) return L"invalid this pointer at Synchronism::Wait";
  // The call is virtual, which lets a mutex handle re-entry by its owner. Timing out or being
  // stopped is an ordinary result (4 or 2); only a bad object gives a failure text.
  ResultRegister(c) = static_cast<uint64_t>(object->Wait(c, static_cast<int64_t>(args[1])));
  return nullptr;
}

const wchar_t *SignalEventNative_SetSignal(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  // The exact kind is required here: the selector of a semaphore or mutex is refused like an
  // invalid one.
  auto *event = LookUpObject<SignalEventObject>(c, args[0]);
  if (event == nullptr) return L"invalid this pointer at SignalEvent::SetSignal";
  event->SetSignal();
  return nullptr;
}

const wchar_t *SignalEventNative_ResetSignal(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  auto *event = LookUpObject<SignalEventObject>(c, args[0]);
  if (event == nullptr) return L"invalid this pointer at SignalEvent::ResetSignal";
  event->ResetSignal();
  return nullptr;
}

const wchar_t *SemaphoreNative_Release(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  auto *semaphore = LookUpObject<SemaphoreObject>(c, args[0]);
  if (semaphore == nullptr) return L"invalid this pointer at SSemaphore::Release";
  // At the maximum the release has no effect, and the script is not told.
  semaphore->Release();
  return nullptr;
}

const wchar_t *MutexNative_Release(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  auto *mutex = LookUpObject<MutexObject>(c, args[0]);
  if (mutex == nullptr) return L"invalid this pointer at Mutex::Release";
  // The context is passed on because only the owning thread's release counts.
  mutex->Release(c);
  return nullptr;
}

}  // namespace BVSMovena2
