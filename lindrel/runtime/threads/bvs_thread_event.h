// The script classes "ThreadEvent" (a manual-reset event) and "ThreadMutex" (a recursive
// lock held by a script thread). Both wait through the waiting context's interruptible
// wait, so that suspending or stopping a waiting script thread ends its wait. A mutex keeps
// its count and owner under the thread-list mutex and uses its event as the sign that it
// may have become free.
#pragma once

#include <atomic>
#include <cstdint>

#include "lindrel/runtime/objects/bvs_object.h"
#include "lindrel/runtime/references/bvs_reference.h"

struct BSLSyncObject;

class BVSThreadEvent : public BVSObject {
  BSL_DECLARE_RUNTIME_CLASS(BVSThreadEvent)

 public:
  // Wait results.
  static constexpr int32_t kSignalled = 0;
  static constexpr int32_t kFailed = 1;
  static constexpr int32_t kAborted = 2;
  static constexpr int32_t kTimeOut = 4;

  BVSThreadEvent();
  ~BVSThreadEvent() override;

  // 0 made, 1 a handle exists or none can be made.
  virtual int32_t Create(bool flag);
  virtual int32_t Delete();
  virtual void Set();
  virtual void Reset();
  virtual int32_t Wait(int32_t timeoutMs, BVSContextServices *context);

  // -1 without handle; an event's signal (1 or 0), a mutex's lock count.
  int32_t GetValue() const { return value_.load(); }

  const wchar_t *GetTypeName() const override;
  BVSObject *IsTypeOf(const wchar_t *name) override;
  BVSObject *Duplicate() override;
  const char *Assign(BVSContextServices *context, BVSObject *source) override;
  const char *UnaryOperation(BVSContextServices *context, uint32_t code) override;
  const char *BinaryOperation(BVSContextServices *context, uint32_t code,
                              BVSObject *operand) override;
  const char *Compare(BVSContextServices *context, int32_t *truth, uint32_t code,
                      BVSObject *operand) override;
  const char *ResolveMemberFunction(BVSContextServices *context, int32_t *functionIndex,
                                    const wchar_t *name) override;
  const char *InvokeMemberFunction(BVSContextServices *context, int32_t functionIndex,
                                   ObjectList &arguments) override;
  const char *Serialize(BSLFileObject *file, BVSContextServices *context) override;
  const char *Deserialize(BSLFileObject *file, BVSContextServices *context) override;
  const char *DumpObject(EStreamBuffer *out, uint32_t level, BVSContextServices *context) override;

 protected:
  // A new manual-reset event handle; false when it cannot be made.
  bool MakeHandle(bool signalled);
  void FreeHandle();

  std::atomic<BSLSyncObject *> handle_{nullptr};
  std::atomic<int32_t> value_{-1};
};

class BVSThreadMutex : public BVSThreadEvent {
  BSL_DECLARE_RUNTIME_CLASS(BVSThreadMutex)

 public:
  BVSThreadMutex();
  ~BVSThreadMutex() override;

  int32_t Create(bool owned) override;
  int32_t Delete() override;
  void Set() override;
  void Reset() override;
  int32_t Wait(int32_t timeoutMs, BVSContextServices *context) override;

  // The holding script thread; null when free and when the game's main thread holds it.
  BVSObject *GetOwner() const { return ownerReference_.GetTarget(); }
  // A script thread's body has ended: every mutex it still holds, at any depth, is free
  // again and its waiters are woken (none would ever be given it back otherwise).
  static void ReleaseHeldBy(BVSObject *thread);

  const wchar_t *GetTypeName() const override;
  BVSObject *IsTypeOf(const wchar_t *name) override;
  BVSObject *Duplicate() override;
  const char *Assign(BVSContextServices *context, BVSObject *source) override;
  void LinkChildren() override;
  void NotifyReferences(BVSContextServices *context) override;
  const char *ResolveLoadedReferences(BVSContextServices *context) override;
  const char *Serialize(BSLFileObject *file, BVSContextServices *context) override;
  const char *Deserialize(BSLFileObject *file, BVSContextServices *context) override;
  const char *DumpObject(EStreamBuffer *out, uint32_t level, BVSContextServices *context) override;

 private:
  // Takes the free mutex for the calling thread; under the thread-list mutex.
  void TakeLocked();

  BVSReference ownerReference_;
};
