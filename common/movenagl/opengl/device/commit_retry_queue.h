// Image and vertex-buffer commits that reached the render thread while another thread held
// the system lock. Rather than each of them coming back on its own (and each waiting for the
// lock on every turn of the render thread), they wait here and one posted retry tries the lock
// for all of them.
#pragma once

#include <vector>

#include "system/thread/s_critical_section.h"
#include "system/thread/s_procedure.h"

namespace MovenaGL {

class CommitRetryQueue {
 public:
  CommitRetryQueue() = default;
  // Steps never retried are deleted: their context is gone.
  ~CommitRetryQueue() { Discard(); }
  CommitRetryQueue(const CommitRetryQueue &) = delete;
  CommitRetryQueue &operator=(const CommitRetryQueue &) = delete;

  // Takes the step (a heap procedure, deleted after its run); true when no retry is pending,
  // so the caller must post one.
  bool Park(SSystem::SProcedure *step);
  // The retry's turn: every parked step, to run and delete; the next Park posts a new retry.
  std::vector<SSystem::SProcedure *> TakeAll();
  // Deletes every parked step unrun (the retry could not be posted).
  void Discard();

 private:
  SSystem::SCriticalSection lock_;
  std::vector<SSystem::SProcedure *> parked_;
  bool retryPending_ = false;
};

}  // namespace MovenaGL
