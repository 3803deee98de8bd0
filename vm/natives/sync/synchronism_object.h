// The waitable heap objects: a manual-reset signal event, a counting semaphore with a maximum
// and a recursive mutex owned by a machine thread. A wait tests the value under the object's
// lock and sleeps outside it on the wake event in slices of at most 10 ms, so a stop request
// to the waiting thread ends it within a slice.
#pragma once

#include <cstdint>

#include "vm/objects/vm_object.h"
#include "system/thread/s_critical_section.h"
#include "system/thread/s_signal_event.h"

namespace BVSMovena2 {

class SynchronismObject : public Object {
  BSL_DECLARE_RUNTIME_CLASS(SynchronismObject)

 public:
  enum : int32_t { kAcquired = 0, kStopped = 2, kTimedOut = 4 };

  int64_t Value();
  // Timeout in milliseconds, -1 without limit: 0 acquired, 2 the caller was stopped, 4 timed out.
  virtual int32_t Wait(ProcessorContext *context, int64_t timeoutMs);

  int32_t SaveObject(SSystem::SFileInterface *stream, VirtualMachine *machine,
                     ProcessorContext *context) override;
  int32_t LoadObject(SSystem::SFileInterface *stream, VirtualMachine *machine,
                     ProcessorContext *context) override;

 protected:
  // Under the value lock, once the value was found above 0.
  virtual void OnAcquired(ProcessorContext *context) = 0;
  virtual bool SaveFields(SSystem::SFileInterface *) { return true; }
  virtual bool LoadFields(SSystem::SFileInterface *) { return true; }
  int32_t CommonWait(ProcessorContext *context, int64_t timeoutMs);
  void SetWake() { wake_.SetSignal(); }
  void ClearWake() { wake_.ResetSignal(); }
  // The heap selector of the calling thread object, 0 when none.
  static uint32_t CallerIdentity(ProcessorContext *context);

  SSystem::SSignalEvent wake_;
  SSystem::SCriticalSection lock_;
  int64_t value_ = 0;
};

class SignalEventObject : public SynchronismObject {
  BSL_DECLARE_RUNTIME_CLASS(SignalEventObject)

 public:
  explicit SignalEventObject(bool signalled = false);
  const wchar_t *GetTypeName() const override;
  void SetSignal();
  void ResetSignal();

 protected:
  void OnAcquired(ProcessorContext *) override {}
};

class SemaphoreObject : public SynchronismObject {
  BSL_DECLARE_RUNTIME_CLASS(SemaphoreObject)

 public:
  SemaphoreObject(int64_t count = 1, int64_t maximum = 1);
  const wchar_t *GetTypeName() const override;
  void Release();
  int64_t GetMaximum() const { return maximum_; }

 protected:
  void OnAcquired(ProcessorContext *context) override;
  bool SaveFields(SSystem::SFileInterface *stream) override;
  bool LoadFields(SSystem::SFileInterface *stream) override;

 private:
  int64_t maximum_;
};

class MutexObject : public SynchronismObject {
  BSL_DECLARE_RUNTIME_CLASS(MutexObject)

 public:
  MutexObject();
  const wchar_t *GetTypeName() const override;
  int32_t Wait(ProcessorContext *context, int64_t timeoutMs) override;
  void Release(ProcessorContext *context);
  uint32_t GetOwner() const { return owner_; }
  uint32_t GetRecursion() const { return recursion_; }

 protected:
  void OnAcquired(ProcessorContext *context) override;
  bool SaveFields(SSystem::SFileInterface *stream) override;
  bool LoadFields(SSystem::SFileInterface *stream) override;

 private:
  uint32_t owner_ = 0;
  uint32_t recursion_ = 0;
};

}  // namespace BVSMovena2
