// One job split into up to 32 parts that run at once: part 0 on the calling thread, the
// others on borrowed stock threads. The process shares processors - 1 assisting threads
// among all parallel procedures; when none is free the caller does all the work itself.
// Derived objects usually live on the caller's stack.
#pragma once

#include <cstdint>

#include "system/thread/s_critical_section.h"
#include "system/thread/s_signal_event.h"

namespace SSystem {

class SParallelProcedure {
 public:
  static constexpr uint32_t kMaxParts = 32;

  // Called with the procedure's lock held: fills the part's record with the next unit of work
  // and returns true, or returns false when no work is left.
  virtual bool FetchWork(void *part) = 0;
  // Processes the unit in the part's record, without the lock.
  virtual void DoWork(void *part) = 0;

  // Runs the procedure over min(count, 32) part records and returns when all work is done.
  void ExecuteParallel(void *const *parts, uint32_t count);

  // Free assisting threads of the process (tests).
  static int32_t GetFreeAssistingThreadCount();

 protected:
  SParallelProcedure() = default;
  ~SParallelProcedure() = default;

  // Recruiting in turn: the caller takes on only the first assisting thread and starts on part
  // 0 at once, and each assistant takes on the next before its own first unit (the caller does
  // not try again when one cannot be had). For a part 0 whose serial work the others wait on,
  // which each recruit (a thread's wake-up) would hold back.
  void SetRecruitingInTurn(bool inTurn) { recruitInTurn_ = inTurn; }
  // After its last unit, the caller watches for up to `pauses` pauses for the assistants to
  // leave before it sleeps (0, the default: it sleeps at once). For a procedure whose parts end
  // within microseconds of each other, where the caller's wake-up would be most of its wait.
  void SetFinishWatch(uint32_t pauses) { finishWatch_ = pauses; }
  // Leaving assistants behind: ExecuteParallel returns once part 0 has no more work, without
  // waiting for the assistants to leave (a thread the system holds up may take milliseconds
  // to). For a procedure whose part 0 itself waits until the work is done, and whose object
  // outlives the call: the next ExecuteParallel waits for them first, and its owner calls
  // WaitForAssistants before the object ends.
  void SetLeavingAssistantsBehind(bool behind) { leaveBehind_ = behind; }
  void WaitForAssistants();

 private:
  struct Assignment {
    SParallelProcedure *procedure;
    void *part;
    Assignment *next;  // recruited by this part's thread, in turn (else null)
  };
  static void AssistingRoutine(void *assignment);
  bool Recruit(Assignment *assignment);
  void LeaveAssistant();

  SCriticalSection lock_;
  int32_t activeAssistants_ = 0;
  // The assistants' assignments, which a thread left behind may still read.
  Assignment assignments_[kMaxParts];
  bool recruitInTurn_ = false;
  bool leaveBehind_ = false;
  uint32_t finishWatch_ = 0;
  SSignalEvent finished_;
};

}  // namespace SSystem
