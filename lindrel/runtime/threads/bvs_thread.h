// The script class "Thread": a script function run on a host thread of its own, with an
// execution context of its own that its owner context makes. The context hands every
// instruction step and state change to the thread, which checks its stop request and
// suspend count there; nothing locks script execution itself. Saving and loading a thread
// (thread_saving.cpp) keeps a running thread running across a saved game.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "base/e_wide_string.h"
#include "lindrel/runtime/objects/bvs_object.h"
#include "lindrel/runtime/objects/context_services.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/threads/legacy_thread_host.h"

class BVSThread : public BVSObject {
  BSL_DECLARE_RUNTIME_CLASS(BVSThread)

 public:
  // Results of the thread operations.
  static constexpr int32_t kDone = 0;
  static constexpr int32_t kFailed = 1;
  static constexpr int32_t kAborted = 2;
  static constexpr int32_t kTimeOut = 4;
  static constexpr int32_t kOwnThread = 5;

  // A thread attached to its creating context; without one, a thread with no owner yet.
  explicit BVSThread(BVSContextServices *creator = nullptr);
  ~BVSThread() override;

  using BVSObject::operator delete;
  // A body that drops the last hold of its own Thread (removes the array element that held
  // it, say) would free the context it runs on and the hooks of its steps under it. Such a
  // delete leaves the object alive: the body runs on to its end, and the object is freed
  // afterwards by the next thread made or deleted (never on its own host thread, which the
  // object's end must join). When its owner context goes first, the thread is ended and
  // freed with it, as a thread held by one of the context's values would be.
  static void operator delete(BVSThread *thread, std::destroying_delete_t);
  // Frees the objects dropped by their own bodies whose bodies have ended.
  static void FreeDroppedThreads();

  // Moves the thread to the context's thread list and binds its context to that image.
  virtual BVSRuntime::LegacyResult AttachToContext(BVSContextServices *context);
  // Starts the thread at a function with copies of the arguments: 0 started, 1 running
  // already or failed, or the binding's failure.
  virtual BVSRuntime::LegacyResult Begin(uint32_t entry, const ObjectList &arguments);
  virtual int32_t Terminate(int32_t timeoutMs);
  virtual int32_t Suspend(int32_t timeoutMs);
  virtual int32_t Resume();
  // The body on the host thread.
  virtual int32_t Run();
  virtual void SuspendForSave(BVSContextServices *context);
  virtual void ResumeAfterSave(BVSContextServices *context);
  virtual void SuspendForLoad(BVSContextServices *context);
  virtual void RestartAfterLoad(BVSContextServices *context);
  // A save's or load's suspension in two halves, so that the thread-list mutex is held only to
  // count it and not while the thread comes to rest: a thread on its way there may need the
  // list itself (a ThreadMutex, a thread it begins or drops). True: wait for IsAtRestForSave.
  bool BeginSuspendForSave();
  // True once the thread rests (or has ended), without waiting.
  bool IsAtRestForSave();

  bool IsRunning() const { return host_.IsHostRunning(); }
  BVSContextServices *GetThreadContext() const { return context_.get(); }
  // Where the thread stood at its last step; safe from any thread.
  uint32_t Position() const { return position_.load(std::memory_order_relaxed); }
  BVSContextServices *GetOwnerContext() const { return ownerContext_; }
  BVSThread *GetNextInList() const { return next_; }
  int32_t GetSuspendCount() const { return suspendCount_.load(); }
  bool IsLoadPending() const { return loadPending_; }
  EWideString GetHandlerName();
  BVSReference &HandlerReference() { return handlerReference_; }

  // The thread whose body runs on the calling host thread; null on the game's main thread.
  static BVSThread *Current();
  // Threads attached to a context, over all contexts.
  static int32_t LiveCount() { return liveThreads_.load(std::memory_order_relaxed); }
  // Unlinks every thread of a context that is going away (they keep running ownerless).
  static void ForgetContext(BVSContextServices *context);
  // Every thread listed under the context and, since a thread begun by a thread's body is
  // listed under that thread's own context, under each such context in turn; each once.
  // The caller holds the thread-list mutex (a listed thread lives while it is held).
  static std::vector<BVSThread *> ThreadsUnder(BVSContextServices *context);
  // The game's stop: refuses every later Begin (until the runtime's stop is cleared) and asks
  // every running thread to end, waking its waits; returns without waiting.
  static void StopAllThreads();

  const wchar_t *GetTypeName() const override;
  BVSObject *Duplicate() override;
  const char *Assign(BVSContextServices *context, BVSObject *source) override;
  const char *UnaryOperation(BVSContextServices *context, uint32_t code) override;
  const char *BinaryOperation(BVSContextServices *context, uint32_t code,
                              BVSObject *operand) override;
  const char *Compare(BVSContextServices *context, int32_t *truth, uint32_t code,
                      BVSObject *operand) override;
  const char *ResolveElementIndex(int32_t *elementIndex, int32_t subscript) override;
  const char *ResolveElementName(int32_t *elementIndex, const wchar_t *name) override;
  BVSObject *GetElementAt(int32_t elementIndex) override;
  BVSObject *SetElementAt(int32_t elementIndex, BVSObject *value) override;
  const char *ResolveMemberFunction(BVSContextServices *context, int32_t *functionIndex,
                                    const wchar_t *name) override;
  const char *InvokeMemberFunction(BVSContextServices *context, int32_t functionIndex,
                                   ObjectList &arguments) override;
  void LinkChildren() override;
  void NotifyReferences(BVSContextServices *context) override;
  const char *ResolveLoadedReferences(BVSContextServices *context) override;
  const char *Serialize(BSLFileObject *file, BVSContextServices *context) override;
  const char *Deserialize(BSLFileObject *file, BVSContextServices *context) override;
  const char *DumpObject(EStreamBuffer *out, uint32_t level, BVSContextServices *context) override;

  static const char kRunningLoad[];    // "Cannot load state into a running thread"
  static const char kNakedStackLoad[];  // "Saved naked stack does not resolve to a legacy Buffer"

 private:
  // Thread objects attached to an owner context, over the whole process.
  static inline std::atomic<int32_t> liveThreads_{0};

  class Host : public LegacyThreadHost {
   public:
    explicit Host(BVSThread *thread) : thread_(thread) {}
    int32_t RunThread() override { return thread_->Run(); }
    void RequestHostStop() override { thread_->RequestStop(); }

   private:
    BVSThread *thread_;
  };
  class Hooks : public BVSContextServices::ThreadHooks {
   public:
    explicit Hooks(BVSThread *thread) : thread_(thread) {}
    BVSRuntime::LegacyResult ExecuteInstruction(BVSContextServices *context) override;
    int32_t SetExecutionState(BVSContextServices *context, int32_t state) override;
    void WhileParked(BVSContextServices *context) override;
    void AfterParked(BVSContextServices *context) override;

   private:
    BVSThread *thread_;
  };

  // Terminate's request without the wait.
  void RequestStop();
  // On the thread: the system lock levels it set aside for a save, taken back.
  void TakeBackSetAsideLocks();
  // The state a requested running or suspended state becomes (under threadMutex_).
  int32_t AdjustedState(int32_t requested) const;
  void UnlinkFromOwner();  // under the thread-list mutex
  // Starts the host thread while fewer script threads live than the limit allows (the log
  // notes the limit when it refuses); false when the host did not start.
  bool StartHostWithinLimit();
  void ReportFailure(const BVSRuntime::LegacyResult &result);
  // Member functions (thread_members.cpp).
  const char *BeginThreadMember(BVSContextServices *context, ObjectList &arguments);
  const char *GetThreadResultMember(BVSContextServices *context, ObjectList &arguments);
  // Saving (thread_saving.cpp).
  void ResetForLoad();
  void ReleaseState();
  // Suspend's first half: counts and tells the thread; kWaitForRest when the caller must wait.
  static constexpr int32_t kWaitForRest = -1;
  int32_t BeginSuspend();
  void ClearSavedHeader();

  Host host_{this};  // first: destroyed last, after the context it runs
  Hooks hooks_{this};
  BVSContextServices *ownerContext_ = nullptr;
  mutable std::recursive_mutex threadMutex_;
  bool stopRequested_ = false;
  std::unique_ptr<BVSContextServices> context_;
  std::atomic<int32_t> suspendCount_{0};
  // The thread's instruction position, published before each step for other threads to read
  // (the state documents sample running threads without stopping them).
  std::atomic<uint32_t> position_{0};
  EWideString handlerName_;
  BVSReference handlerReference_;
  BVSThread *previous_ = nullptr;
  BVSThread *next_ = nullptr;
  bool loadPending_ = false;
  std::atomic<bool> droppedByBody_{false};  // set on the host thread, inside Run
  // A save or load pausing the thread waits for the exclusive system lock: parked, the thread
  // sets its levels of that lock aside (a window lock its script holds) and takes them back
  // as the pause ends. setAside_ is the thread's own.
  std::atomic<bool> saveWaiting_{false};
  int32_t setAside_ = 0;
  int32_t savedState_ = 0;
  int32_t savedSuspendCount_ = 0;
  int32_t savedNameLength_ = 0;
};
