#include "common/movenagl/opengl/device/gl_release_queue.h"

#include <utility>

namespace MovenaGL {

using ScopedLock = SSystem::SCriticalSection::ScopedLock;

GLReleaseQueue::~GLReleaseQueue() { DiscardAll(); }

void GLReleaseQueue::DiscardAll() {
  std::vector<SSystem::SProcedure *> batch;
  {
    ScopedLock scoped(&lock_);
    batch.swap(waiting_);
  }
  // Outside the lock: a procedure's end may release further names.
  for (SSystem::SProcedure *procedure : batch) delete procedure;
}

size_t GLReleaseQueue::Append(SSystem::SProcedure *procedure) {
  if (procedure == nullptr) return GetCount();
  ScopedLock scoped(&lock_);
  waiting_.push_back(procedure);
  return waiting_.size();
}

size_t GLReleaseQueue::RunAll() {
  size_t run = 0;
  for (;;) {
    std::vector<SSystem::SProcedure *> batch;
    {
      ScopedLock scoped(&lock_);
      batch.swap(waiting_);
    }
    if (batch.empty()) return run;
    // Outside the lock: a procedure may release further names, which queue for the next round.
    for (SSystem::SProcedure *procedure : batch) procedure->Run();
    run += batch.size();
  }
}

size_t GLReleaseQueue::GetCount() {
  ScopedLock scoped(&lock_);
  return waiting_.size();
}

}  // namespace MovenaGL
