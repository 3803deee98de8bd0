// Tasks: a script function run on a context of its own, stepped by whoever calls proceed; and
// threads: tasks whose begin starts one OS thread that runs them in 10 ms slices.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "sorvath/objects/l_generic_obj.h"
#include "sorvath/vm/l_context.h"

namespace Sorvath {

class LFunctionObj;
class LVirtualMachine;

class LTaskObj : public LGenericObj {
 public:
  explicit LTaskObj(LClass *cls);
  // The generic part is copied; the context and the run state start fresh.
  LTaskObj(const LTaskObj &source);
  ~LTaskObj() override;
  LObject *Clone() override;
  LObject *Duplicate() override;

  // Runs the unfinished call for at most msec milliseconds; true once finished.
  bool Proceed(int64_t msec);
  // Blocks this OS thread until finished (negative), at most msec, or not at all (0).
  bool WaitFinished(int64_t msec);
  // Aborts the call: at once when stepped, in the next slice when threaded.
  void Finish();
  virtual void OnFinished();
  bool IsFinished() const { return m_bFinished.load(std::memory_order_acquire) != 0; }

  static LContext::CallResult SyncCallMemberFunction(LTaskObj *task, LObject *object,
                                                     const char32_t *name, const LValue *args,
                                                     uint64_t argc);

  static void method_begin(LContext &context);
  static void method_proceed(LContext &context);
  static void method_isFinished(LContext &context);
  static void method_waitFor0(LContext &context);
  static void method_waitFor1(LContext &context);
  static void method_getReturned(LContext &context);
  static void method_getUnhandledException(LContext &context);
  static void method_finish(LContext &context);
  static void method_throw(LContext &context);
  static void method_getCurrent(LContext &context);
  static void method_rest(LContext &context);

  static thread_local LTaskObj *t_pCurrent;

  LContext m_context;
  LObjPtr m_pFunction;
  LContext::CallRecord m_record;
  // Set by begin (1: stepped by proceed, 0: a thread of its own); Finish reads it on any thread.
  std::atomic<uint8_t> m_bStepped{0};
  std::atomic<uint8_t> m_bFinished{0};
  std::mutex m_mtxFinished;
  std::condition_variable m_cvFinished;

 protected:
  // Sets the function and begins its call; true when it ended at once.
  bool BeginTask(LFunctionObj *function);
  // One slice of the context on this thread; finishes the task when the call ended.
  void RunSlice(int64_t msec);
};

// True when a context whose native runs a slice of `running` on this OS thread is to stop (a
// stop function that answers yes is turned into that context's abort). The slice cannot end
// that context's run until it returns, so it looks for the stop itself.
bool OuterStopPosted(const LContext &running);

class LThreadObj : public LTaskObj {
 public:
  explicit LThreadObj(LClass *cls);
  LThreadObj(const LThreadObj &source);
  ~LThreadObj() override;
  LObject *Clone() override;
  LObject *Duplicate() override;
  void OnFinished() override;

  static void method_begin(LContext &context);
  static void method_getReturned(LContext &context);
  static void method_getCurrent(LContext &context);
  static void method_sleep(LContext &context);

  // Joins the OS thread, or lets it go when it is the calling thread itself.
  void JoinThread();
  bool IsOwnThread() const;
  // True on an OS thread that runs a script thread of vm.
  static bool IsScriptThreadOf(const LVirtualMachine *vm);

  std::unique_ptr<std::thread> m_pThread;
  // Tests only: called on a script thread between the end of its call and the release of
  // its thread object, the window in which the machine may be released.
  static inline void (*s_pfnLeavingForTests)() = nullptr;
  LThreadObj *m_pPrevRunning = nullptr;
  LThreadObj *m_pNextRunning = nullptr;

 private:
  void ThreadMain();
  // The runtime's end asks the task to finish while its OS thread counts among the script
  // threads (from begin until the end of ThreadMain).
  static void StopCounted(void *thread);
  uint64_t m_nCensusPlace = 0;
};

}  // namespace Sorvath
