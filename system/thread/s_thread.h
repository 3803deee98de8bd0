// The system library's thread: a POSIX thread that runs one procedure and is itself waitable
// (the wait ends when the procedure has finished). Also the pool of stock threads that run
// short functions without creating a thread each time, and each thread's table of named
// pointer values.
#pragma once

#include <pthread.h>

#include <cstdint>

#include "system/string/s_string.h"
#include "system/thread/s_procedure.h"
#include "system/thread/s_signal_event.h"
#include "system/thread/s_synchronism.h"

namespace SSystem {

class SThread : public SSynchronism {
 public:
  class StockThreadProcedure;

  SThread() = default;
  SThread(const SThread &) = delete;
  SThread &operator=(const SThread &) = delete;
  // Waits for the procedure without limit and joins the thread.
  ~SThread() override;

  // 0 once the procedure has finished, 4 on time-out.
  int32_t Wait(int64_t timeout_ms) override;
  // Waits for the end without limit and joins; the object can begin again afterwards.
  virtual void EndThread();
  // The end event's state: above 0 once the procedure has finished.
  virtual int32_t GetEndFlag() const;
  int32_t GetState() const override { return GetEndFlag(); }
  virtual bool IsRunning() const;
  // Starts a thread running the procedure. 1 when a procedure is already set or the thread
  // cannot be created.
  virtual int32_t BeginThread(SProcedure *procedure);

  // Counts the next thread begun as a script thread under this census place
  // (script_thread_census.h): its stop is disarmed once the procedure has run, and the place
  // left as the very last step of the thread. The caller that sets it leaves it itself when
  // BeginThread fails.
  void SetScriptThreadPlace(uint64_t place) { pendingScriptPlace_ = place; }

  SProcedure *GetProcedure() const { return procedure_; }
  // Threads of derived classes keep a text here.
  SString &GetText() { return text_; }

  // The SThread running the calling thread, or null for threads not started by one.
  static SThread *GetCurrentThread();

  // Runs function(data) on a pooled thread and returns that thread, or null when no thread
  // could be started. A null function stops the thread taken (waiting up to 10 s for it).
  static SThread *RunOnStockThread(void (*function)(void *), void *data);
  // Stops every idle stock thread (system end). Busy ones are left alone.
  static void StopStockThreads();
  // The number of idle stock threads, and of all stock threads alive.
  static int32_t GetIdleStockThreadCount();
  static int32_t GetStockThreadCount();

  // Sets the calling thread's named value; returns the previous one, or null for a new name.
  // Names compare exactly; a null name is the empty name.
  static void *SetLocalStorage(const wchar_t *name, void *value);
  // The calling thread's named value, or null.
  static void *GetLocalStorage(const wchar_t *name);
  // Frees the calling thread's table of named values.
  static void ReleaseThreadLocalStorage();

 protected:
  SSignalEvent &GetEndEvent() { return endEvent_; }
  // Two events for derived thread classes.
  SSignalEvent auxiliaryEvents_[2];
  int32_t auxiliaryValue_ = 1;

 private:
  static void *StartRoutine(void *self);

  SProcedure *procedure_ = nullptr;
  bool started_ = false;
  pthread_t handle_{};
  bool hasHandle_ = false;
  SSignalEvent endEvent_;
  SString text_;
  // The place the next BeginThread hands on (the caller's own), and the place a thread begun
  // took, which only that thread reads: a refused begin never touches the running thread's.
  uint64_t pendingScriptPlace_ = 0;
  uint64_t scriptThreadPlace_ = 0;
};

}  // namespace SSystem
