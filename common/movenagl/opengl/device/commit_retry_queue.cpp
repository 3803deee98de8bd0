#include "common/movenagl/opengl/device/commit_retry_queue.h"

namespace MovenaGL {

using ScopedLock = SSystem::SCriticalSection::ScopedLock;

bool CommitRetryQueue::Park(SSystem::SProcedure *step) {
  ScopedLock scoped(&lock_);
  parked_.push_back(step);
  if (retryPending_) return false;
  retryPending_ = true;
  return true;
}

std::vector<SSystem::SProcedure *> CommitRetryQueue::TakeAll() {
  std::vector<SSystem::SProcedure *> steps;
  ScopedLock scoped(&lock_);
  steps.swap(parked_);
  retryPending_ = false;
  return steps;
}

void CommitRetryQueue::Discard() {
  // Outside the lock: a step's end wakes the caller waiting for it.
  for (SSystem::SProcedure *step : TakeAll()) delete step;
}

}  // namespace MovenaGL
