// Wraps a procedure so that the thread that posted it can wait until another thread has run
// it. Whichever side is last (the executing thread after OnEnd, or the last waiter) frees
// the wrapper when the delete-when-done flag is set.
//
// Posting and waiting:
//   auto *sync = new SSyncProcedure(work);
//   queue.Post(sync);
//   sync->WaitForCompletion(-1);
//   sync->ReleaseByPoster();  // frees it now, or lets the executing thread free it
#pragma once

#include <cstdint>

#include "base/bsl_object.h"
#include "system/thread/s_critical_section.h"
#include "system/thread/s_procedure.h"
#include "system/thread/s_signal_event.h"

namespace SSystem {

class SSyncProcedure : public BSLObject, public SProcedure {
  BSL_DECLARE_RUNTIME_CLASS(SSyncProcedure)

 public:
  explicit SSyncProcedure(SProcedure *wrapped = nullptr) : wrapped_(wrapped) {}
  SSyncProcedure(const SSyncProcedure &) = delete;
  SSyncProcedure &operator=(const SSyncProcedure &) = delete;
  ~SSyncProcedure() override = default;

  void Execute() override;
  void OnBegin() override;
  // Completes the hand-over: ends (and, when owned, deletes) the wrapped procedure, signals
  // the waiters, and frees this object when it should die and no one waits.
  void OnEnd() override;

  // 0 when the wrapped procedure has run, 4 on time-out. May free the object when it was
  // finished, the delete-when-done flag is set and this was the last waiter.
  int32_t WaitForCompletion(int64_t timeout_ms);

  // The poster lets go after waiting (or giving up): sets the delete-when-done flag and
  // frees the wrapper at once when it has finished; otherwise the executing thread frees it.
  void ReleaseByPoster();

  void SetDeleteWhenDone(bool value);
  void SetOwnsWrapped(bool value) { ownsWrapped_ = value; }
  bool IsFinished();
  int32_t GetWaitingCount();
  SProcedure *GetWrapped() const { return wrapped_; }

 private:
  bool deleteWhenDone_ = false;
  bool finished_ = false;
  bool ownsWrapped_ = false;
  int32_t waiting_ = 0;
  SProcedure *wrapped_;
  SSignalEvent completion_;
  SCriticalSection lock_;
};

}  // namespace SSystem
